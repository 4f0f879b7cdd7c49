#!/usr/bin/env python3
"""Kill campaigns: programs killed with SIGKILL at random moments, started
again, and checked. Started by bench/kill.sh; not part of the tests.

fetch:     kiv-fetch downloads a random file from nginx on loopback
           (limit_rate per connection, so a download lasts seconds), killed
           at a random moment and started again to its end; the MD5 must be
           right and at most --max-twice-mib fetched twice (nginx's log).
installer: the whole installer (kiv-on-platform, simulated machine) against
           kiv-platform on ephemeral ports with a slow package host, killed
           at a random moment of its run and started again (without a click
           when it resumes); it must end installed, never leave its run
           configuration cut, never run a package twice at once, and the
           platform must receive only well-formed lines and reports.

Each campaign prints a line per run and a summary; the exit code is 1 when a
target is missed.
"""
import argparse
import glob
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import Nginx, file_md5, free_port, served_random_file  # noqa: E402

FETCH_TIME_LIMIT = 300    # seconds for one restarted kiv-fetch
INSTALL_TIME_LIMIT = 240  # seconds for one run of the installer to its end
SETTLE_LIMIT = 120        # seconds for the fork copy and packages to end


# ---------------------------------------------------------------- fetch ---

def fetch_campaign(args):
    size = args.fetch_size_mib << 20
    work, root, md5 = served_random_file("kiv-kill-fetch-", size)
    nginx = None
    try:
        # The rate of bench.py's S2: each connection held to 4 MB/s.
        nginx = Nginx(work, root, {"S2": (free_port(), "4m")})
        url = nginx.url("S2", "big.bin")
        out_dir = os.path.join(work, "out")
        env = dict(os.environ, KIV_SIM_SANDBOX=os.path.join(out_dir, "sandbox"))
        command = [args.kiv_fetch, url, "C:\\dl", md5]
        out = os.path.join(out_dir, "sandbox", "C", "dl", "big.bin")

        def fresh():
            shutil.rmtree(out_dir, ignore_errors=True)
            os.makedirs(out_dir)

        fresh()
        time.sleep(0.3)
        skip = len(nginx.log_lines("S2"))
        started = time.monotonic()
        code = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=FETCH_TIME_LIMIT).returncode
        whole = time.monotonic() - started
        if code != 0 or file_md5(out) != md5:
            print(f"fetch: the uninterrupted download failed (exit {code})")
            return 1
        time.sleep(0.5)
        over = nginx.served_bytes("S2", skip) - size
        print(f"\nfetch: {size >> 20} MiB at limit_rate 4m per connection, {whole:.1f} s uninterrupted "
              f"(nginx sent {over / (1 << 20):.1f} MiB more than the file); "
              f"{args.fetch_runs} runs killed (SIGKILL) at a random moment within it, then restarted")
        worst, wrong = 0, 0
        for run in range(args.fetch_runs):
            fresh()
            time.sleep(0.3)  # nginx logs a request once it has ended
            skip = len(nginx.log_lines("S2"))
            delay = random.uniform(0.05, whole)
            events = os.path.join(work, "first.txt")
            with open(events, "wb") as first_out:
                first = subprocess.Popen(command, env=env, stdout=first_out, stderr=subprocess.DEVNULL)
                time.sleep(delay)
                first.send_signal(signal.SIGKILL)
                first.wait()
            time.sleep(0.5)
            served_first = nginx.served_bytes("S2", skip)
            skip_second = len(nginx.log_lines("S2"))
            received = last_progress(events)
            try:
                code = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      timeout=FETCH_TIME_LIMIT).returncode
            except subprocess.TimeoutExpired:
                code = "timeout"
            time.sleep(0.5)
            kept = size - nginx.served_bytes("S2", skip_second)
            twice = max(0, nginx.served_bytes("S2", skip) - size)
            ok = code == 0 and os.path.exists(out) and file_md5(out) == md5
            wrong += 0 if ok else 1
            worst = max(worst, twice)
            mib = 1 << 20
            # Sent by nginx before the kill = read by kiv-fetch + left in the
            # sockets; of what it read, the next run keeps what a record held.
            print(f"  run {run + 1:2}: killed after {delay:5.2f} s: sent {served_first / mib:6.1f} MiB, read "
                  f"{received / mib:6.1f}, kept {max(0, kept) / mib:6.1f}; fetched twice {twice / mib:6.1f} MiB, "
                  f"exit {code}, MD5 {'right' if ok else 'WRONG'}", flush=True)
        limit = args.max_twice_mib << 20
        missed = wrong > 0 or worst > limit
        print(f"fetch summary: {args.fetch_runs - wrong}/{args.fetch_runs} right "
              f"({100.0 * (args.fetch_runs - wrong) / args.fetch_runs:.0f} %), worst {worst / (1 << 20):.1f} MiB "
              f"fetched twice (target: 100 %, at most {args.max_twice_mib} MiB): {'MISSED' if missed else 'met'}")
        return 1 if missed else 0
    finally:
        if nginx:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)


def last_progress(events):
    """The downloaded count of kiv-fetch's last "OnProgress 1 N ..." line."""
    last = 0
    with open(events, errors="replace") as source:
        for line in source:
            fields = line.split()
            if len(fields) >= 3 and fields[0] == "OnProgress" and fields[2].isdigit():
                last = int(fields[2])
    return last


# ------------------------------------------------------------ installer ---

class Platform:
    """kiv-platform on ephemeral ports (or, with `default_ports`, on its
    own, which the installer built for Windows names) with the demo
    configuration, its package host at `rate` bytes per second (0: as fast
    as it can), serving `folder`."""

    def __init__(self, program, work, folder, demo_config, rate, default_ports=False):
        self.data = os.path.join(work, "platform-data")
        config = os.path.join(work, "platform.json")
        with open(demo_config) as source:
            settings = json.load(source)
        settings["package_host"] = {"bytes_per_second": rate}
        with open(config, "w") as out:
            json.dump(settings, out)
        self.output = open(os.path.join(work, "platform.out"), "wb")
        ports = [] if default_ports else ["--port", "0", "--package-port", "0", "--bind", "127.0.0.1,127.0.0.2"]
        self.process = subprocess.Popen([program, "--data", self.data, "--folder", folder, "--config", config] + ports,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        for _ in range(200):
            try:
                with open(os.path.join(self.data, "ports.json")) as source:
                    ports = json.load(source)
                self.port, self.package_port = ports["port"], ports["package_port"]
                return
            except (OSError, ValueError, KeyError):
                time.sleep(0.1)
        raise RuntimeError("kiv-platform did not start: see " + work + "/platform.out")

    def lines(self, service):
        """(parsed lines, unparsable lines) of a service's received file."""
        parsed, broken = [], []
        path = os.path.join(self.data, "received", service + ".jsonl")
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    try:
                        parsed.append(json.loads(line))
                    except ValueError:
                        broken.append(line[:200])
        return parsed, broken

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.output.close()


def sandbox_processes(sandbox, programs_only=False):
    """{pid: host path of its program} of the processes on the machine of
    `sandbox` (its variable in their environment, or their program in it;
    only the latter with `programs_only`, which is cheaper)."""
    found = {}
    marker = ("KIV_SIM_SANDBOX=" + sandbox).encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
            if exe.startswith(sandbox + "/"):
                found[int(entry)] = exe.removesuffix(" (deleted)")
                continue
            if programs_only:
                continue
            with open(f"/proc/{entry}/environ", "rb") as source:
                environ = source.read()
        except OSError:
            continue
        if marker in environ:
            found[int(entry)] = exe.removesuffix(" (deleted)")
    return found


class PackageWatch(threading.Thread):
    """Follows the machine's processes; notes when two runs of one package
    (the same program name) are alive at once."""

    PACKAGE = re.compile(r"(_setup_x(86|64)|netfx_setup)\.exe$")

    def __init__(self, sandbox):
        super().__init__(daemon=True)
        self.sandbox = sandbox
        self.overlaps = []
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            names = {}
            for pid, exe in sandbox_processes(self.sandbox, programs_only=True).items():
                if self.PACKAGE.search(exe):
                    names.setdefault(os.path.basename(exe), []).append(pid)
            for name, pids in names.items():
                if len(pids) > 1:
                    self.overlaps.append(f"{name} x{len(pids)} (pids {pids})")
            self.stopping.wait(0.05)

    def stop(self):
        self.stopping.set()
        self.join()


class Machine:
    """One simulated machine (a sandbox folder) and the installer on it."""

    def __init__(self, campaign, folder):
        self.c = campaign
        self.sandbox = os.path.join(folder, "sandbox")
        self.folder = folder
        os.makedirs(self.sandbox)

    def env(self, resume):
        return dict(os.environ, KIV_SIM_SANDBOX=self.sandbox, KIV_INSTALL_PLATFORM_DATA=self.c.platform.data,
                    KIV_SIM_PROFILE=self.c.resume_profile if resume else self.c.profile)

    def start(self, resume, name):
        output = open(os.path.join(self.folder, name + ".out"), "wb")
        process = subprocess.Popen([self.c.args.kiv_on_platform], env=self.env(resume), stdout=output,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        output.close()
        return process

    def host(self, windows_path):
        return os.path.join(self.sandbox, windows_path.replace("\\", "/").replace(":", "", 1))

    def log(self, name="twKIV.log"):
        found = glob.glob(os.path.join(self.sandbox, "C/Users/*/AppData/Local/Temp/Tarnwick/KIV/" + name))
        if not found:
            return ""
        with open(found[0], encoding="utf-8", errors="replace") as source:
            return source.read()

    def run_config(self):
        """'missing', 'resume', 'other' or 'CUT: why' for the run configuration file."""
        path = self.host("C:\\Users\\Public\\Documents\\Tarnwick\\KIV_DOWNTASK_10527.xml")
        if not os.path.exists(path):
            return "missing"
        try:
            with open(path, "rb") as source:
                root = ElementTree.fromstring(source.read())
        except (OSError, ElementTree.ParseError) as error:
            return f"CUT: {error}"
        names = [child.tag for child in root]
        wanted = ["Status", "JoinExp", "SelectLang", "InstallPath", "AgreeExtInstall", "TmpPackagePath"]
        if root.tag != "config" or names != wanted:
            return f"CUT: root {root.tag} with {names}"
        return "resume" if (root.findtext("Status") or "").strip() == "1" else "other"

    def installed(self):
        return os.path.exists(self.host("C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\Inkwell.exe"))

    def package_starts(self):
        starts = 0
        path = os.path.join(self.sandbox, "journal.jsonl")
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    if '"process_start"' in line and "inkwell_setup_x" in line:
                        starts += 1
        return starts

    def settle(self):
        """Waits (bounded) for the machine's installers and packages to end,
        then ends what the product start left (the product's program, the
        shell); False when an installer or a package was still running."""
        busy = re.compile(r"(kiv-on-platform|_setup_x(86|64)\.exe|netfx_setup\.exe)$")
        deadline = time.monotonic() + SETTLE_LIMIT
        while time.monotonic() < deadline:
            if not any(busy.search(exe) for exe in sandbox_processes(self.sandbox).values()):
                break
            time.sleep(0.2)
        else:
            self.end_all()
            return False
        self.end_all()
        return True

    def close_product(self):
        """The user closes the product's program that a run started (an
        install over the running product stops at its prompt)."""
        for pid, exe in sandbox_processes(self.sandbox).items():
            if os.path.basename(exe) in ("Inkwell.exe", "Mosswell.exe"):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass

    def end_all(self):
        for pid in sandbox_processes(self.sandbox):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def phase_of(log):
    if "[INFO] KivWnd Install success." in log or "[INFO] KivWnd CloseKIV" in log:
        return "exit"
    if "[INFO] KivMgr InstallTask pid:" in log:
        return "installation"
    if "[INFO] KivWnd Download, call kiv mgr." in log:
        return "download"
    return "preparation"


def demo_machine(source, build, work, platform):
    """The demo's machine profile (its scripted user ticks the terms,
    installs and starts the product) with the product configuration, kept
    in `work`, naming `platform`'s ports."""
    with open(os.path.join(source, "resources/product.xml")) as original:
        xml = original.read()
    xml = xml.replace(":18443/", f":{platform.port}/").replace(":18480/", f":{platform.package_port}/")
    product_xml = os.path.join(work, "product.xml")
    with open(product_xml, "w") as out:
        out.write(xml)
    with open(os.path.join(build, "tools/kiv_install/demo_machine.json")) as original:
        machine = json.load(original)
    machine["resources"] = {"XML/106": {"file": product_xml}}
    return machine


class InstallerCampaign:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        build = args.build
        packages = os.path.join(work, "packages")
        shutil.copytree(os.path.join(build, "demo-packages"), packages)
        # Slow package steps, so that kills land inside the installation too.
        product = os.path.join(packages, "inkwell_setup_x64.exe")
        subprocess.run(["bash", os.path.join(args.source, "tools/demo_packages/configure-package.sh"), product,
                        product, f"step_ms={args.step_ms}"], check=True)
        rate = max(1, os.path.getsize(product) // args.download_seconds)
        self.platform = Platform(os.path.join(build, "tools/kiv_platform/kiv-platform"), work, packages,
                                 os.path.join(args.source, "tools/kiv_platform/demo/platform.json"), rate)
        machine = demo_machine(args.source, build, work, self.platform)
        self.profile = os.path.join(work, "machine.json")
        with open(self.profile, "w") as out:
            json.dump(machine, out)
        # A resumed run starts downloading by itself: the user only starts
        # the product at the end.
        machine["desk_user"] = [{"wait_for": "lay_after", "click": "btn_run"}]
        self.resume_profile = os.path.join(work, "machine-resume.json")
        with open(self.resume_profile, "w") as out:
            json.dump(machine, out)
        self.rate = rate

    def run_to_end(self, machine, resume, name):
        process = machine.start(resume, name)
        try:
            return process.wait(timeout=INSTALL_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return "timeout"

    def baseline(self):
        machine = Machine(self, os.path.join(self.work, "baseline"))
        watch = PackageWatch(machine.sandbox)
        watch.start()
        started = time.monotonic()
        code = self.run_to_end(machine, False, "run")
        whole = time.monotonic() - started
        settled = machine.settle()
        watch.stop()
        if code != 0 or not machine.installed() or not settled or watch.overlaps:
            raise RuntimeError(f"the uninterrupted run failed (exit {code}); see {machine.folder}")
        return whole

    def platform_faults(self, seen):
        """Faults among the platform's lines after the counts in `seen`
        (updated): unparsable lines, refused reports, collector errors."""
        faults = []
        received = os.path.join(self.platform.data, "received")
        for path in sorted(glob.glob(os.path.join(received, "*.jsonl"))):
            service = os.path.basename(path)[:-len(".jsonl")]
            parsed, broken = self.platform.lines(service)
            faults += [f"{service}: not JSON: {line!r}" for line in broken]
            for line in parsed[seen.get(service, 0):]:
                if line.get("path") == "/platform/rest/v2/downloader/track":
                    body = line.get("body")
                    if line.get("answer_code") != 0 or not isinstance(body, dict) or not body.get("product_id"):
                        faults.append(f"report refused or without product: {json.dumps(line)[:200]}")
                if service == "collector" and (line.get("error") or line.get("refused")):
                    faults.append(f"collector: {line.get('error') or line.get('refused')}")
            seen[service] = len(parsed) + len(broken)
        return faults

    def reports(self, seen_tracks):
        parsed, _ = self.platform.lines("platform")
        tracks = [line for line in parsed if line.get("path") == "/platform/rest/v2/downloader/track"
                  and isinstance(line.get("body"), dict) and str(line["body"].get("product_id")) == "10527"]
        return tracks[seen_tracks:], len(tracks)

    def run(self, whole):
        print(f"\ninstaller: kiv-on-platform on the simulated machine, package host at {self.rate} bytes/s "
              f"(product package ~{self.args.download_seconds} s, its steps {self.args.step_ms} ms); "
              f"{whole:.1f} s uninterrupted; {self.args.installer_runs} runs killed (SIGKILL) at a random "
              "moment within it, then started again to the end")
        seen = {}
        self.platform_faults(seen)
        _, seen_tracks = self.reports(0)
        failed = 0
        phases = {}
        for run in range(self.args.installer_runs):
            machine = Machine(self, os.path.join(self.work, f"run{run + 1:02}"))
            watch = PackageWatch(machine.sandbox)
            watch.start()
            faults = []
            delay = random.uniform(0.0, whole)
            first = machine.start(False, "first")
            time.sleep(delay)
            first.send_signal(signal.SIGKILL)
            first.wait()
            first_log = machine.log()
            phase = phase_of(first_log)
            phases[phase] = phases.get(phase, 0) + 1
            after_kill = machine.run_config()
            if after_kill.startswith("CUT"):
                faults.append("run configuration after the kill " + after_kill)
            resume = after_kill == "resume"
            machine.close_product()
            code = self.run_to_end(machine, resume, "second")
            second_log = machine.log()[len(first_log):] if machine.log().startswith(first_log) else machine.log()
            if code != 0:
                faults.append(f"second run exit {code}")
            if not machine.installed():
                faults.append("not installed")
            if resume and "[INFO] KivWnd CloseKIV" not in second_log:
                faults.append("the resumed run did not reach its end")
            settled = machine.settle()
            watch.stop()
            if not settled:
                faults.append("installer or package still running after the end")
            at_end = machine.run_config()
            if at_end.startswith("CUT"):
                faults.append("run configuration at the end " + at_end)
            faults += [f"package twice at once: {o}" for o in sorted(set(watch.overlaps))]
            faults += self.platform_faults(seen)
            new_reports, seen_tracks = self.reports(seen_tracks)
            if not new_reports:
                faults.append("no run report reached the platform")
            statuses = ",".join(str(r["body"].get("installstatus", "?")) for r in new_reports)
            ok = not faults
            failed += 0 if ok else 1
            print(f"  run {run + 1:2}: killed after {delay:5.2f} s in {phase:12} run config {after_kill:7}, "
                  f"started again {'resuming' if resume else 'with clicks'}, exit {code}, "
                  f"{'installed' if machine.installed() else 'NOT installed'}, product package runs "
                  f"{machine.package_starts()}, reports installstatus [{statuses}]: "
                  f"{'ok' if ok else 'FAULT: ' + '; '.join(faults)}", flush=True)
            if ok and not self.args.keep:
                shutil.rmtree(machine.folder, ignore_errors=True)
        runs = self.args.installer_runs
        print(f"installer summary: {runs - failed}/{runs} runs ended installed and clean "
              f"(kills by phase: {', '.join(f'{k} {v}' for k, v in sorted(phases.items()))}); "
              f"target 100 %: {'MISSED' if failed else 'met'}" + (f"; machines kept in {self.work}" if failed else ""))
        return 1 if failed else 0


def installer_campaign(args):
    work = tempfile.mkdtemp(prefix="kiv-kill-installer-")
    campaign = None
    code = 1
    try:
        campaign = InstallerCampaign(args, work)
        code = campaign.run(campaign.baseline())
        return code
    finally:
        if campaign:
            campaign.platform.stop()
        if code == 0 and not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--campaigns", default="fetch,installer", help="comma-separated subset of fetch, installer")
    parser.add_argument("--build", required=True, help="the plain sim build folder")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--kiv-fetch")
    parser.add_argument("--kiv-on-platform")
    parser.add_argument("--fetch-runs", type=int, default=50)
    parser.add_argument("--fetch-size-mib", type=int, default=256)
    parser.add_argument("--max-twice-mib", type=int, default=64)
    parser.add_argument("--installer-runs", type=int, default=30)
    parser.add_argument("--download-seconds", type=int, default=4, help="how long the product package downloads")
    parser.add_argument("--step-ms", type=int, default=400, help="the product package's pause between its steps")
    parser.add_argument("--seed", type=int, help="for the random moments (default: from the clock)")
    parser.add_argument("--keep", action="store_true", help="keep every run's machine")
    args = parser.parse_args()
    args.kiv_fetch = args.kiv_fetch or os.path.join(args.build, "tools/kiv-fetch")
    args.kiv_on_platform = args.kiv_on_platform or os.path.join(args.build, "tools/kiv_install/kiv-on-platform")
    seed = args.seed if args.seed is not None else int(time.time())
    random.seed(seed)
    print(f"kill campaigns, seed {seed}")
    chosen = args.campaigns.split(",")
    codes = []
    if "fetch" in chosen:
        codes.append(fetch_campaign(args))
    if "installer" in chosen:
        codes.append(installer_campaign(args))
    return 1 if any(codes) else 0


if __name__ == "__main__":
    sys.exit(main())
