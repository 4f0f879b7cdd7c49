#!/usr/bin/env python3
"""What a user waits for, on the whole installer. Started by bench/wait.sh;
not part of the tests.

The installer runs through its window with the demo's scripted user (who
ticks the terms, clicks install and, on the last page, starts the product)
against kiv-platform on loopback, a few times on each machine: the simulated
one (the Linux build's kiv-on-platform, the platform on ephemeral ports) and
Wine (the Windows build's kiv-on-platform.exe in a test prefix, the platform
on its default ports under /tmp/kiv-default-ports.lock). The moments come
from the installer's log, followed as it grows (every 2 ms: its lines only
carry whole seconds), and from the platform's record of its package answers:

  first page     the process's start (its log's first line; under Wine also
                 the launch of `wine`) to "KivWnd on screen": the window
                 shown, and on Windows painted, with its first page
  first byte     "desk user clicks btn_install." to the first body bytes the
                 package host sent after it (on loopback the installer has
                 them the same moment)
  installation   the click to "KivWnd Install success.", against the same
                 packages fetched one after another by curl from the same
                 host plus the packages' own runs (each "RunExe:" line to
                 its "RunExe ret=")

Each figure is printed with its median and worst run and its target; a
target is met when the median meets it. The size of the release kiv.exe
(scripts/release.sh) is printed beside them when it has been built. Exit
code 1 when a target is missed.
"""
import argparse
import datetime
import fcntl
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kill_campaign import Machine, Platform, demo_machine  # noqa: E402

FIRST_PAGE_TARGET = 0.5     # seconds from the process's start
FIRST_BYTE_TARGET = 0.5     # seconds from the install click
INSTALL_RATIO_TARGET = 1.2  # installation against transfer + the packages' runs
RELEASE_SIZE_TARGET = 1 << 20
RUN_LIMIT = 240             # seconds for one run of the installer
SETTLE_LIMIT = 120          # seconds for its fork copy to end
WINE_LOCK = "/tmp/kiv-default-ports.lock"

START_LINE = "[INFO] start, fork=[0]."
ON_SCREEN_LINE = "[INFO] KivWnd on screen,"
CLICK_LINE = "[INFO] desk user clicks btn_install."
INSTALLED_LINE = "[INFO] KivWnd Install success."
FORK_END_LINE = "[INFO] exit!"
PACKAGE_URL = re.compile(r"\[INFO\] multi, download id=\[\d+\], url=\[([^\]]+)\]")


class LogWatch(threading.Thread):
    """Follows the log files matching a pattern and notes when each line
    appeared (time.time()); lines of one file in order."""

    def __init__(self, pattern):
        super().__init__(daemon=True)
        self.pattern = pattern
        self.seen = []  # (time, file name, line)
        self.offsets, self.partial = {}, {}
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            self.poll()
            time.sleep(0.002)
        self.poll()

    def poll(self):
        for path in glob.glob(self.pattern):
            try:
                with open(path, "rb") as log:
                    log.seek(self.offsets.get(path, 0))
                    data = log.read()
            except OSError:
                continue
            if not data:
                continue
            now = time.time()
            self.offsets[path] = self.offsets.get(path, 0) + len(data)
            *lines, self.partial[path] = (self.partial.get(path, b"") + data).split(b"\n")
            name = os.path.basename(path)
            self.seen += [(now, name, line.decode("utf-8", "replace")) for line in lines]

    def stop(self):
        self.stopping.set()
        self.join()

    def save(self, path, since):
        """The lines with the seconds since `since` at which they appeared."""
        with open(path, "w") as out:
            out.writelines(f"{when - since:8.3f} {name:14} {line}\n" for when, name, line in self.seen)

    def first(self, text, name="twKIV.log"):
        """When the first line of `name` holding `text` appeared; None if none did."""
        return next((when for when, log, line in self.seen if log == name and text in line), None)

    def lines(self, name="twKIV.log"):
        return [(when, line) for when, log, line in self.seen if log == name]


def utc_seconds(text):
    """The platform's "2026-12-13T21:12:57.123Z" as seconds since the epoch."""
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
        tzinfo=datetime.timezone.utc).timestamp()


def package_runs(watch):
    """Seconds of each package's run: from its "RunExe:" line to the next
    "RunExe ret=" line."""
    runs, started = [], None
    for when, line in watch.lines():
        if "[INFO] RunExe: " in line:
            started = when
        elif "[INFO] RunExe ret=" in line and started is not None:
            runs.append(when - started)
            started = None
    return runs


def first_byte_after(platform, moment):
    """When the package host first sent body bytes of an answer that began
    after `moment`; None if it sent none."""
    lines, _ = platform.lines("packages")
    sent = [utc_seconds(line["first_sent"]) for line in lines if line.get("first_sent")]
    sent = [when for when in sent if when >= moment]
    return min(sent) if sent else None


def curl_transfer(urls, folder):
    """Seconds curl takes to fetch `urls` one after another into `folder`."""
    started = time.monotonic()
    for number, url in enumerate(urls):
        subprocess.run(["curl", "-sSf", "--noproxy", "*", "-o", os.path.join(folder, f"{number}.bin"), url],
                       check=True)
    return time.monotonic() - started


def measure(watch, launched, platform, folder):
    """The figures of one run; raises RuntimeError when a moment is missing."""
    moments = {"start": watch.first(START_LINE), "page": watch.first(ON_SCREEN_LINE),
               "click": watch.first(CLICK_LINE), "installed": watch.first(INSTALLED_LINE)}
    missing = [name for name, when in moments.items() if when is None]
    if missing:
        raise RuntimeError("no log line for " + ", ".join(missing))
    byte = first_byte_after(platform, moments["click"])
    if byte is None:
        raise RuntimeError("the package host sent nothing after the click")
    urls = [match.group(1) for _, line in watch.lines() if (match := PACKAGE_URL.search(line))]
    runs = package_runs(watch)
    transfer = curl_transfer(urls, folder)
    installation = moments["installed"] - moments["click"]
    return {"page_from_start": moments["page"] - moments["start"], "page_from_launch": moments["page"] - launched,
            "first_byte": byte - moments["click"], "installation": installation, "transfer": transfer,
            "runs": sum(runs), "ratio": installation / (transfer + sum(runs)), "packages": len(urls)}


def run_to_end(process, watch):
    """Waits for the installer's end (its exit code, or "timeout"), then
    for its fork copy's, which installs the companion in the background."""
    try:
        code = process.wait(timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        code = "timeout"
    if watch.first("Fork install dependent") is not None:
        deadline = time.monotonic() + SETTLE_LIMIT
        while time.monotonic() < deadline and watch.first(FORK_END_LINE, "twForkKIV.log") is None:
            time.sleep(0.05)
    return code


# ---------------------------------------------------------- the machines ---

def sim_runs(args, work):
    build = args.build
    platform = Platform(os.path.join(build, "tools/kiv_platform/kiv-platform"), work,
                        os.path.join(build, "demo-packages"),
                        os.path.join(args.source, "tools/kiv_platform/demo/platform.json"), 0)
    try:
        machine = demo_machine(args.source, build, work, platform)
        # The screen is not drawn on the terminal: a user's machine draws it.
        machine.pop("screen", None)
        profile = os.path.join(work, "machine.json")
        with open(profile, "w") as out:
            json.dump(machine, out)
        context = types.SimpleNamespace(platform=platform, profile=profile, resume_profile=profile,
                                        args=types.SimpleNamespace(kiv_on_platform=args.kiv_on_platform))
        results = []
        for run in range(args.runs):
            folder = os.path.join(work, f"sim-{run}")
            machine = Machine(context, folder)
            watch = LogWatch(os.path.join(machine.sandbox, "C/Users/*/AppData/Local/Temp/Tarnwick/KIV/tw*.log"))
            watch.start()
            launched = time.time()
            process = machine.start(False, "installer")
            code = run_to_end(process, watch)
            machine.settle()
            watch.stop()
            watch.save(os.path.join(folder, "timeline.txt"), launched)
            if code != 0:
                raise RuntimeError(f"the installer ended with {code}: see {folder}")
            results.append(measure(watch, launched, platform, folder))
            print(f"  sim run {run + 1}: " + describe(results[-1]), flush=True)
        return results
    finally:
        platform.stop()


def wine_runs(args, work, prefix):
    """Under the lock of the platform's default ports, which the Windows
    build's product configuration names."""
    with open(WINE_LOCK, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        platform = Platform(args.platform_program, work, os.path.join(args.win_build, "demo-packages"),
                            os.path.join(args.source, "tools/kiv_platform/demo/platform.json"), 0, default_ports=True)
        try:
            return [wine_run(args, work, prefix, platform, run) for run in range(args.runs)]
        finally:
            platform.stop()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wine_run(args, work, prefix, platform, run):
    folder = os.path.join(work, f"{os.path.basename(prefix)}-{run}")
    os.makedirs(folder)
    desk = os.path.join(folder, "desk_user.json")
    with open(desk, "w") as out:
        json.dump([{"wait_for": "lay_before", "click": "cbx_agree"},
                   {"wait_for": "lay_before", "click": "btn_install"},
                   {"wait_for": "lay_after", "click": "btn_run"}], out)
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
               KIV_INSTALL_PLATFORM_DATA=windows_path(platform.data), KIV_INSTALL_DESK_USER=windows_path(desk))
    traces = os.path.join(args.source, "tools/kiv_install/wine_installer_traces.sh")

    def forget_run():
        subprocess.run(["bash", "-c", f"source '{traces}' && forget_run"], env=env, check=True)

    # A fresh machine: no installation, log or record of an earlier run; and
    # none left behind for the tests that share the prefix.
    forget_run()
    try:
        return measured_wine_run(args, prefix, platform, run, folder, env)
    finally:
        forget_run()


def measured_wine_run(args, prefix, platform, run, folder, env):
    watch = LogWatch(os.path.join(prefix, "drive_c/users/*/Temp/Tarnwick/KIV/tw*.log"))
    watch.start()
    with open(os.path.join(folder, "installer.out"), "wb") as output:
        launched = time.time()
        process = subprocess.Popen(["wine", args.win_installer], env=env, stdout=output, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
    code = run_to_end(process, watch)
    # The programs the run started show their windows until closed.
    for title, limit in (("Mosswell", "2000"), ("Inkwell", "10000")):
        subprocess.run(["wine", args.close_window, "KivDemoApp", title, limit], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watch.stop()
    watch.save(os.path.join(folder, "timeline.txt"), launched)
    if code != 0:
        raise RuntimeError(f"the installer ended with {code} under Wine: see {folder}")
    result = measure(watch, launched, platform, folder)
    print(f"  {os.path.basename(prefix)} run {run + 1}: " + describe(result), flush=True)
    return result


# ------------------------------------------------------------- the table ---

def describe(result):
    return (f"first page {result['page_from_start']:.3f} s ({result['page_from_launch']:.3f} s from the launch), "
            f"first byte {result['first_byte']:.3f} s, installation {result['installation']:.2f} s against "
            f"{result['transfer']:.2f} s transfer + {result['runs']:.2f} s runs of {result['packages']} packages")


ROWS = [  # key, label, format, target (None: shown only)
    ("page_from_start", "first page, from the process's start", "{:.3f} s", FIRST_PAGE_TARGET),
    ("page_from_launch", "first page, from the launch", "{:.3f} s", None),
    ("first_byte", "install click to first package byte", "{:.3f} s", FIRST_BYTE_TARGET),
    ("installation", "installation (click to installed)", "{:.2f} s", None),
    ("transfer", "  the packages by curl, one after another", "{:.2f} s", None),
    ("runs", "  the packages' own runs", "{:.2f} s", None),
    ("ratio", "installation / (curl + runs)", "{:.2f}x", INSTALL_RATIO_TARGET),
]


def table(machines):
    """Prints the table; the labels of the targets missed."""
    missed = []
    print(f"\n{'':44} {'machine':10} {'median':>9} {'worst':>9} {'target':>9}")
    for key, label, unit, target in ROWS:
        for name, results in machines.items():
            values = [result[key] for result in results]
            median, worst = statistics.median(values), max(values)
            verdict = ""
            if target is not None:
                verdict = unit.format(target)
                if median > target:
                    verdict += "  MISSED"
                    missed.append(f"{label} on {name}")
                elif worst > target:
                    verdict += "  (worst over)"
            print(f"{label:44} {name:10} {unit.format(median):>9} {unit.format(worst):>9} {verdict:>9}")
    return missed


def release_size(path):
    if not os.path.exists(path):
        print(f"\nrelease kiv.exe: not built ({path}; bash scripts/release.sh makes it)")
        return
    size = os.path.getsize(path)
    verdict = "within" if size <= RELEASE_SIZE_TARGET else "over"
    print(f"\nrelease kiv.exe: {size} bytes ({size / (1 << 20):.2f} MiB), {verdict} the 1 MiB target "
          f"(scripts/release.sh holds it to that; {path})")


def main():
    parser = argparse.ArgumentParser()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--source", default=source)
    parser.add_argument("--build", default=os.path.join(source, "build"), help="the plain sim build folder")
    parser.add_argument("--win-build", default=os.path.join(source, "build-win"), help="the Windows build folder")
    parser.add_argument("--machines", default="sim,win32",
                        help="comma-separated subset of sim, win32, win64 (the Wine test prefixes)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--release-exe", default=os.path.join(source, "build-release/dist/kiv.exe"))
    parser.add_argument("--keep", action="store_true", help="keep the runs' machines and logs")
    args = parser.parse_args()
    args.kiv_on_platform = os.path.join(args.build, "tools/kiv_install/kiv-on-platform")
    args.platform_program = os.path.join(args.build, "tools/kiv_platform/kiv-platform")
    args.win_installer = os.path.join(args.win_build, "tools/kiv_install/kiv-on-platform.exe")
    args.close_window = os.path.join(args.win_build, "tools/close_window.exe")
    wine_base = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "kiv/wine")

    work = tempfile.mkdtemp(prefix="kiv-user-wait-")
    print(f"what a user waits for: {args.runs} runs on each machine ({args.machines}); the runs in {work}")
    machines = {}
    try:
        for name in args.machines.split(","):
            machine_work = os.path.join(work, name)
            os.makedirs(machine_work)
            if name == "sim":
                machines[name] = sim_runs(args, machine_work)
            else:
                machines[f"wine {name}"] = wine_runs(args, machine_work, os.path.join(wine_base, name))
    finally:
        if not args.keep:
            subprocess.run(["rm", "-rf", work])
    missed = table(machines)
    print("\nThe Wine figures from the launch include Wine's own start; the target is the process's start.")
    release_size(args.release_exe)
    if missed:
        print("\nMISSED: " + "; ".join(missed))
        return 1
    print("\nevery target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
