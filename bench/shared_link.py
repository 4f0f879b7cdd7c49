#!/usr/bin/env python3
"""Scenario S3: the download shares a slow link with a competing download.

bench.py starts this file under `unshare -n` (as root), so everything lives in
a private network namespace, "the client machine", and ends with the run. A
second namespace, "the server", holds nginx; a veth pair joins the two and a
token bucket on the server's end (300 Mbit/s by default) is the shared link.
The server is a namespace of its own because the engine's flow rule counts
the TCP segments its machine receives (/proc/net/snmp InSegs, per namespace):
with server and client in one namespace the server's received ACKs would be
counted as incoming traffic too, and the rule would see a share of about two
thirds even with the link to itself. Segmentation offload is off on the
server's end (gso_max_segs 1), so the client receives real 1448-byte
segments, one InSegs each, as a Windows machine behind a real link does.

Both ends carry 127.77.0.x addresses (route_localnet on, loopback left down
in both namespaces so its 127/8 route does not take them): nothing here has
an address outside loopback's range, and nothing leaves the namespaces.

Eight curl processes, each fetching the file again as soon as it has it,
compete for the link for the whole measurement: eight long TCP flows, always
eight, whatever the measured tool does (aria2c -x8 on a finite file would
drop connections as its pieces run out, and is one of the measured tools).

kiv-fetch runs once with the link to itself first, for reference (what its
ranges do without competition: the flow rule should see nearly all the
traffic as its own). Then kiv-fetch, aria2c -x16 -s16 and axel -n 24 are
measured in turn (run 1 of
each, then run 2 of each, ...), so a change in the machine's load falls on
all of them alike. Each run's share of the link is the tool's body bytes
(nginx's log of its own server: what nginx handed to the tool's connections,
so bytes a tool cut short by closing a connection count too, and a share can
come out a little above 100%) over the payload the client's end of the
link received during the run (its counters from /proc/net/dev less 66
header bytes a frame: Ethernet 14, IPv4 20, TCP with timestamps 32).
kiv-fetch's log gives its initial plan, the peak of ranges running at once
and what the flow rule saw.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import bench

SERVER_ADDRESS = "127.77.0.1"
CLIENT_ADDRESS = "127.77.0.2"
CLIENT_LINK, SERVER_LINK = "kivc", "kivs"
HEADER_BYTES = 66
COMPETING_CONNECTIONS = 8
WARM_UP = 3.0  # seconds for the competing flows to fill the link
MEASURED = ("kiv-fetch", "aria2c", "axel")


def run(command, namespace_pid=None):
    prefix = ["nsenter", "-t", str(namespace_pid), "-n"] if namespace_pid else []
    subprocess.run(prefix + command, check=True)


class ServerNamespace:
    """A holder process in a network namespace of its own, joined to this
    one by the link; nginx is started into it with `launcher`."""

    def __init__(self, rate, burst, latency):
        own = os.readlink("/proc/self/ns/net")
        self.holder = subprocess.Popen(["unshare", "-n", "sleep", "infinity"])
        path = f"/proc/{self.holder.pid}/ns/net"
        while os.readlink(path) == own:
            time.sleep(0.01)
        pid = self.holder.pid
        run(["ip", "link", "add", CLIENT_LINK, "type", "veth", "peer", "name", SERVER_LINK, "netns", str(pid)])
        for ends, link, address, peer in ((None, CLIENT_LINK, CLIENT_ADDRESS, SERVER_ADDRESS),
                                          (pid, SERVER_LINK, SERVER_ADDRESS, CLIENT_ADDRESS)):
            for name in ("all", link):
                run(["sysctl", "-qw", f"net.ipv4.conf.{name}.route_localnet=1"], ends)
            run(["ip", "addr", "add", address, "peer", peer, "dev", link], ends)
            run(["ip", "link", "set", link, "up"], ends)
        run(["ip", "link", "set", SERVER_LINK, "gso_max_size", "1500", "gso_max_segs", "1"], pid)
        run(["tc", "qdisc", "add", "dev", SERVER_LINK, "root", "tbf", "rate", rate, "burst", burst,
             "latency", latency], pid)
        self.launcher = ["nsenter", "-t", str(pid), "-n"]

    def stop(self):
        self.holder.kill()
        self.holder.wait()


def link_payload():
    """Payload bytes the client's end of the link has received so far."""
    with open("/proc/net/dev") as source:
        for line in source:
            name, _, counters = line.partition(":")
            if name.strip() == CLIENT_LINK:
                fields = counters.split()
                return int(fields[0]) - HEADER_BYTES * int(fields[1])
    raise RuntimeError(f"{CLIENT_LINK} is missing from /proc/net/dev")


class CompetingDownload:
    """COMPETING_CONNECTIONS curl processes, each fetching `url` again as
    soon as it has it, until stop()."""

    def __init__(self, url):
        self.url = url
        self.stopping = False
        self.lock = threading.Lock()
        self.current = {}
        self.threads = [threading.Thread(target=self.loop, args=(i,)) for i in range(COMPETING_CONNECTIONS)]
        for thread in self.threads:
            thread.start()

    def loop(self, slot):
        while True:
            with self.lock:
                if self.stopping:
                    return
                process = subprocess.Popen(["curl", "-s", "-o", "/dev/null", self.url])
                self.current[slot] = process
            process.wait()

    def running(self):
        with self.lock:
            return sum(1 for process in self.current.values() if process.poll() is None)

    def stop(self):
        with self.lock:
            self.stopping = True
            for process in self.current.values():
                if process.poll() is None:
                    process.terminate()
        for thread in self.threads:
            thread.join()


class RangeLog:
    """What kiv-fetch's log tells of its ranges: the planned count, the peak
    running at once (range init lines up, success/failed lines down), how
    many it created, the flow rule's thread counts and shares."""

    START = re.compile(r"multi, start retry=\[\d+\], thread=\[(\d+)\]")
    FLOW = re.compile(r"thread_cnt=\[(\d+)\], flow_rate=\[([\d.]+)\]")

    def __init__(self, path):
        self.planned = 0
        self.peak = self.created = running = 0
        self.flows = []
        text = open(path, errors="replace").read() if os.path.exists(path) else ""
        for line in text.splitlines():
            if start := self.START.search(line):
                self.planned = self.planned or int(start.group(1))
            elif "], init, host=" in line:
                self.created += 1
                running += 1
                self.peak = max(self.peak, running)
            elif "], success. range(" in line or "], failed! range(" in line:
                running -= 1
            elif flow := self.FLOW.search(line):
                self.flows.append((int(flow.group(1)), float(flow.group(2))))

    def summary(self):
        shares = sorted(share for _, share in self.flows)
        seen = f"flow rule {len(shares)}x, share {shares[0]:.2f}..{shares[-1]:.2f}, max thread_cnt " \
               f"{max(count for count, _ in self.flows)}" if shares else "flow rule never logged"
        return f"plan {self.planned}, peak {self.peak} at once, {self.created} created; {seen}"


def tool_setups(args, url, md5, out_dir):
    setups = bench.tool_commands(args, url, md5, out_dir, "S3")
    command, env, out = setups["kiv-fetch"]
    setups["kiv-fetch"] = (command, dict(env, KIV_FETCH_LOG="C:\\kiv-fetch.log"), out)
    return setups


def measure_run(nginx, tool, setup, md5, size, out_dir):
    command, env, out = setup
    shutil.rmtree(out_dir, ignore_errors=True)
    log = os.path.join(out_dir, "sandbox", "C", "kiv-fetch.log")
    os.makedirs(os.path.dirname(log))  # the log's folder: drive C of kiv-fetch's machine
    skip = len(nginx.log_lines("tool"))
    before = link_payload()
    wall, cpu, rss, code = bench.measure(command, env)
    carried = link_payload() - before
    time.sleep(0.5)  # nginx logs a request once it has ended
    own = nginx.served_bytes("tool", skip)
    got = os.path.getsize(out) if os.path.exists(out) else 0
    complete = code == 0 and got == size and bench.file_md5(out) == md5
    ranges = RangeLog(log) if tool == "kiv-fetch" else None
    return {"wall": wall, "cpu": cpu, "code": code, "own": own, "share": own / carried if carried else 0.0,
            "complete": complete, "ranges": ranges}


def print_row(tool, run, row, competing):
    flag = "" if row["complete"] else "  INCOMPLETE/BAD"
    ranges = row["ranges"].summary() if row["ranges"] else ""
    print(f"{tool:10} {run:>5} {row['wall']:7.1f} {row['own'] / row['wall'] / 1e6:6.1f} {row['share']:6.1%} "
          f"{row['cpu']:6.2f} {row['code']:>4} {competing:>9}  {ranges}{flag}", flush=True)


def report(results, planned_runs):
    print("S3 medians (complete runs; kiv-fetch time / peer time < 1 means kiv-fetch finished first):")
    medians = {}
    for tool, rows in results.items():
        walls = sorted(row["wall"] for row in rows if row["complete"])
        shares = sorted(row["share"] for row in rows if row["complete"])
        if len(walls) == planned_runs:
            medians[tool] = walls[len(walls) // 2]
            print(f"  {tool:10} {medians[tool]:7.1f} s  share {shares[len(shares) // 2]:5.1%}")
        else:
            print(f"  {tool:10} {planned_runs - len(walls)} of {planned_runs} runs incomplete: no median")
    kiv = medians.get("kiv-fetch")
    ahead = kiv is not None
    for tool in results:
        if tool == "kiv-fetch":
            continue
        if kiv is None or tool not in medians:
            ahead = False
            continue
        ratio = kiv / medians[tool]
        ahead = ahead and ratio < 1
        print(f"  kiv-fetch / {tool:8} time x{ratio:.2f}")
    grew = "kiv-fetch" in results and all(
        row["ranges"].peak > row["ranges"].planned > 0 for row in results["kiv-fetch"])
    print(f"S3 target: kiv-fetch ahead of every peer: {'yes' if ahead else 'NO'}; "
          f"its range count above the plan in every run: {'yes' if grew else 'NO'}")
    return 0 if ahead and grew else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kiv-fetch", required=True)
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tools", default=",".join(MEASURED))
    parser.add_argument("--rate", default="300mbit")
    parser.add_argument("--burst", default="64kb")
    parser.add_argument("--latency", default="25ms")
    args = parser.parse_args()
    tools = [tool for tool in MEASURED if tool in args.tools.split(",")]

    work = tempfile.mkdtemp(prefix="kiv-bench-s3-")
    os.chmod(work, 0o755)  # nginx's workers read the file as another user
    server = nginx = competitor = None
    try:
        root = os.path.join(work, "www")
        os.makedirs(root)
        size = args.size_mib << 20
        md5 = bench.write_random_file(os.path.join(root, "big.bin"), size)
        server = ServerNamespace(args.rate, args.burst, args.latency)
        nginx = bench.Nginx(work, root, {"tool": (8080, None), "competitor": (8081, None)},
                            address=SERVER_ADDRESS, launcher=server.launcher)
        print(f"\nS3: {size} bytes over a {args.rate} link (tbf burst {args.burst} latency {args.latency}) "
              f"shared with {COMPETING_CONNECTIONS} competing curl downloads; {os.cpu_count()} CPUs")
        print(f"{'tool':10} {'run':>5} {'time s':>7} {'MB/s':>6} {'share':>6} {'CPU s':>6} {'exit':>4} "
              f"{'competing':>9}  ranges (kiv-fetch)")
        out_dir = os.path.join(work, "out")
        setups = tool_setups(args, nginx.url("tool", "big.bin"), md5, out_dir)
        if "kiv-fetch" in tools:  # for reference: the ranges with the link to itself
            print_row("kiv-fetch", "alone", measure_run(nginx, "kiv-fetch", setups["kiv-fetch"], md5, size, out_dir), 0)
        competitor = CompetingDownload(nginx.url("competitor", "big.bin"))
        time.sleep(WARM_UP)
        results = {tool: [] for tool in tools}
        for number in range(1, args.runs + 1):
            for tool in tools:
                competing = competitor.running()
                results[tool].append(measure_run(nginx, tool, setups[tool], md5, size, out_dir))
                print_row(tool, number, results[tool][-1], competing)
        return report(results, args.runs)
    finally:
        if competitor:
            competitor.stop()
        if nginx:
            nginx.stop()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
