#!/usr/bin/env python3
"""Download benchmark: kiv-fetch against aria2c, axel and curl on loopback
(S1, S2, resume), and against aria2c and axel on a slow link shared with a
competing download (S3, bench/shared_link.py, in network namespaces of its
own).

Started by bench/run.sh. Every figure comes from this run: MB/s (10^6 bytes
per second of wall time, digest check included where the tool does one),
CPU seconds (user + system of the tool's process tree), peak RSS, and the
ratio of kiv-fetch to each peer. Each transfer has a time limit, so the
whole run is bounded.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PEER_TIME_LIMIT = 600  # seconds for any one transfer
CURL_S2_LIMIT = 20     # curl at 4 MB/s would take minutes: its rate shows in 20 s


def write_random_file(path, size):
    digest = hashlib.md5()
    chunk = 16 << 20
    with open(path, "wb") as out:
        left = size
        while left:
            block = os.urandom(min(chunk, left))
            digest.update(block)
            out.write(block)
            left -= len(block)
    return digest.hexdigest()


def file_md5(path):
    digest = hashlib.md5()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(16 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class Nginx:
    """nginx serving `root`, one server per name: {name: (port, limit_rate or
    None)}, all on `address`, each with its own access log. `launcher` goes
    before the nginx command (e.g. nsenter into another network namespace)."""

    def __init__(self, folder, root, servers, address="127.0.0.2", launcher=()):
        self.folder = folder
        self.address = address
        self.ports = {name: port for name, (port, _) in servers.items()}
        conf = os.path.join(folder, "nginx.conf")
        blocks = ""
        for name, (port, limit) in servers.items():
            limit = f"    limit_rate {limit};\n" if limit else ""
            blocks += (f"  server {{\n    listen {address}:{port};\n    root {root};\n"
                       f"    access_log {folder}/{name}.log bench;\n{limit}  }}\n")
        with open(conf, "w") as out:
            out.write(f"""daemon off;
worker_processes 2;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
events {{ worker_connections 4096; }}
http {{
  sendfile on;
  log_format bench '$request_method $status $body_bytes_sent';
  client_body_temp_path {folder}/tmp_body;
  proxy_temp_path {folder}/tmp_proxy;
  fastcgi_temp_path {folder}/tmp_fastcgi;
  uwsgi_temp_path {folder}/tmp_uwsgi;
  scgi_temp_path {folder}/tmp_scgi;
{blocks}}}
""")
        self.process = subprocess.Popen(list(launcher) + ["nginx", "-c", conf, "-p", folder],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if all(port_open(address, p) for p in self.ports.values()):
                return
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("nginx did not come up: see " + folder + "/error.log")

    def url(self, scenario, name):
        return f"http://{self.address}:{self.ports[scenario]}/{name}"

    def served_bytes(self, scenario, skip_lines):
        """GET body bytes of the log lines after the first `skip_lines`."""
        lines = self.log_lines(scenario)[skip_lines:]
        return sum(int(line.split()[2]) for line in lines if line.startswith("GET"))

    def log_lines(self, scenario):
        path = os.path.join(self.folder, scenario + ".log")
        if not os.path.exists(path):
            return []
        with open(path) as source:
            return source.read().splitlines()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def free_port(address="127.0.0.2"):
    import socket
    with socket.socket() as s:
        s.bind((address, 0))
        return s.getsockname()[1]


def port_open(address, port):
    import socket
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex((address, port)) == 0


def measure(command, env=None, limit=PEER_TIME_LIMIT):
    """Runs `command` under GNU time; wall seconds, CPU seconds, peak RSS
    (KiB), exit code. (A child forked from this interpreter would inherit
    its RSS high-water mark, so the figures come from time's own child.)"""
    with tempfile.NamedTemporaryFile("r") as report:
        timed = ["/usr/bin/time", "-q", "-f", "%e %U %S %M %x", "-o", report.name,
                 "timeout", "-s", "KILL", str(limit)] + command
        subprocess.run(timed, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        fields = report.read().split()
    wall, user, system, rss, code = fields[-5:]
    return float(wall), float(user) + float(system), int(rss), int(code)


def tool_commands(args, url, md5, out_dir, scenario):
    out = os.path.join(out_dir, "big.bin")
    env = dict(os.environ, KIV_SIM_SANDBOX=os.path.join(out_dir, "sandbox"))
    curl = ["curl", "-s", "-o", out, url]
    if scenario == "S2":
        curl[1:1] = ["--max-time", str(CURL_S2_LIMIT)]
    return {
        "kiv-fetch": ([args.kiv_fetch, url, "C:\\dl", md5], env,
                      os.path.join(out_dir, "sandbox", "C", "dl", "big.bin")),
        "aria2c": (["aria2c", "-x16", "-s16", "-k1M", f"--checksum=md5={md5}", "-d", out_dir,
                    "-o", "big.bin", "--allow-overwrite=true", "--auto-file-renaming=false",
                    "--console-log-level=warn", "--summary-interval=0", url], None, out),
        "axel": (["axel", "-n", "24", "-q", "-o", out, url], None, out),
        "curl": (curl, None, out),
    }


# S1's target: kiv-fetch, its MD5 check included, at no less than this share
# of the speed of curl, which checks nothing.
S1_TARGET_OF_CURL = 0.85


def run_scenario(args, nginx, md5, size, scenario, out_dir):
    """The runs go round the tools (kiv-fetch, aria2c, axel, curl, then
    again), so that a change of the machine's load during the scenario
    weighs on every tool alike; medians and ratios follow."""
    print(f"\n{scenario}: " + ("unthrottled" if scenario == "S1" else "limit_rate 4m per connection"))
    print(f"{'tool':10} {'run':>3} {'MB/s':>8} {'CPU s':>7} {'CPU s/GiB':>9} {'peak RSS MiB':>12} {'exit':>4} {'bytes':>12}")
    url = nginx.url(scenario, "big.bin")
    tools = args.tools.split(",")
    commands = {tool: entry for tool, entry in tool_commands(args, url, md5, out_dir, scenario).items()
                if tool in tools}
    rows = {tool: [] for tool in commands}
    for run in range(args.runs):
        for tool, (command, env, out) in commands.items():
            shutil.rmtree(out_dir, ignore_errors=True)
            os.makedirs(out_dir)
            wall, cpu, rss, code = measure(command, env)
            got = os.path.getsize(out) if os.path.exists(out) else 0
            complete = got == size and (tool == "curl" and scenario == "S2" or file_md5(out) == md5)
            mbs = got / wall / 1e6
            usable = complete or (tool == "curl" and scenario == "S2")
            # A run that did not deliver the file has no throughput: it counts
            # as 0 MB/s in the median, never as the speed of its partial bytes.
            rows[tool].append((mbs if usable else 0.0, cpu / (got / (1 << 30)) if got else float("inf"), rss / 1024))
            flag = "" if usable else "  INCOMPLETE/BAD"
            print(f"{tool:10} {run + 1:>3} {mbs:8.1f} {cpu:7.2f} {rows[tool][-1][1]:9.2f} {rss / 1024:12.1f} "
                  f"{code:>4} {got:>12}{flag}", flush=True)
    results = {tool: tuple(sorted(r[i] for r in runs)[len(runs) // 2] for i in range(3))
               for tool, runs in rows.items()}
    kiv = results.get("kiv-fetch")
    print(f"{scenario} medians and ratios (kiv-fetch / peer):")
    for tool, (mbs, cpu_gib, rss) in results.items():
        ratio = "" if tool == "kiv-fetch" or not kiv or not mbs else (
            f"  MB/s x{kiv[0] / mbs:.2f}  CPU/GiB x{kiv[1] / cpu_gib:.2f}  RSS x{kiv[2] / rss:.2f}")
        print(f"  {tool:10} {mbs:8.1f} MB/s {cpu_gib:6.2f} CPU s/GiB {rss:7.1f} MiB{ratio}")
    return results


def s1_target_met(results):
    """Prints S1's target line; False when it is missed. Without both
    kiv-fetch and curl in the run there is nothing to hold it against."""
    kiv, curl = results.get("kiv-fetch"), results.get("curl")
    if not kiv or not curl:
        print("S1 target: not checked (needs --tools with kiv-fetch and curl)")
        return True
    ratio = kiv[0] / curl[0] if curl[0] else 0.0
    met = ratio >= S1_TARGET_OF_CURL
    print(f"S1 target: kiv-fetch (MD5 checked) / curl = {ratio:.2f}, needs >= {S1_TARGET_OF_CURL:.2f}: "
          + ("met" if met else "MISSED"))
    return met


def run_resume(args, nginx, md5, size, out_dir):
    print(f"\nResume: kiv-fetch killed (SIGKILL) at a random moment under S2, then restarted; {args.resume_runs} times")
    url = nginx.url("S2", "big.bin")
    command, env, out = tool_commands(args, url, md5, out_dir, "S2")["kiv-fetch"]
    worst = 0
    failures = 0
    for run in range(args.resume_runs):
        shutil.rmtree(out_dir, ignore_errors=True)
        os.makedirs(out_dir)
        skip = len(nginx.log_lines("S2"))
        delay = random.uniform(1.0, 6.0)
        first = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        first.send_signal(signal.SIGKILL)
        first.wait()
        _, _, _, code = measure(command, env)
        time.sleep(0.5)  # nginx logs a request once it has ended
        twice = nginx.served_bytes("S2", skip) - size
        ok = code == 0 and os.path.exists(out) and file_md5(out) == md5
        failures += 0 if ok else 1
        worst = max(worst, twice)
        print(f"  run {run + 1:2}: killed after {delay:4.1f} s, fetched twice {twice / (1 << 20):7.1f} MiB, "
              f"exit {code}, MD5 {'right' if ok else 'WRONG'}")
    print(f"  worst: {worst / (1 << 20):.1f} MiB fetched twice; wrong results: {failures}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kiv-fetch", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--resume-runs", type=int, default=10)
    parser.add_argument("--shared-size-mib", type=int, default=512, help="the file of S3")
    parser.add_argument("--scenarios", default="S1,S2,resume,S3",
                        help="comma-separated subset of S1, S2, resume, S3")
    parser.add_argument("--tools", default="kiv-fetch,aria2c,axel,curl",
                        help="comma-separated subset of kiv-fetch, aria2c, axel, curl (S1, S2; S3 has no curl)")
    args = parser.parse_args()
    chosen = args.scenarios.split(",")
    failed = False
    if any(scenario in chosen for scenario in ("S1", "S2", "resume")):
        failed = not run_loopback(args, chosen)
    if "S3" in chosen:
        failed = run_shared_link(args) != 0 or failed
    return 1 if failed else 0


def run_shared_link(args):
    """S3 runs in a private network namespace of its own (bench/shared_link.py)."""
    if os.geteuid() != 0:
        print("\nS3: needs root (network namespaces, a traffic shaper): not run")
        return 1
    sys.stdout.flush()
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shared_link.py")
    return subprocess.run(["unshare", "-n", sys.executable, script, "--kiv-fetch", args.kiv_fetch,
                           "--size-mib", str(args.shared_size_mib), "--runs", str(args.runs),
                           "--tools", args.tools]).returncode


def served_random_file(prefix, size):
    """A work folder with www/big.bin of `size` random bytes for nginx to
    serve: (work folder, www folder, MD5)."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.chmod(work, 0o755)  # nginx's workers read the file as another user
    root = os.path.join(work, "www")
    os.makedirs(root)
    return work, root, write_random_file(os.path.join(root, "big.bin"), size)


def run_loopback(args, chosen):
    """S1, S2 and resume: nginx on 127.0.0.2 with a 1 GiB file. False when
    S1's target is missed."""
    size = args.size_mib << 20
    work, root, md5 = served_random_file("kiv-bench-", size)
    nginx = None
    try:
        print(f"file: {size} bytes, MD5 {md5}; {os.cpu_count()} CPUs")
        nginx = Nginx(work, root, {"S1": (free_port(), None), "S2": (free_port(), "4m")})
        out_dir = os.path.join(work, "out")
        met = True
        for scenario in ("S1", "S2"):
            if scenario in chosen:
                results = run_scenario(args, nginx, md5, size, scenario, out_dir)
                met = s1_target_met(results) if scenario == "S1" else met
        if "resume" in chosen:
            run_resume(args, nginx, md5, size, out_dir)
        return met
    finally:
        if nginx:
            nginx.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
