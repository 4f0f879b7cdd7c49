#!/usr/bin/env bash
# bench/run.sh: the download benchmark. Installs the peers (aria2, axel) when
# missing, builds kiv-fetch, and runs bench.py: nginx on loopback serving a
# 1 GiB random file; kiv-fetch (with the MD5 check), aria2c (with its MD5
# check), axel -n 24 and curl, three runs each (taking turns), unthrottled
# (S1; exit code 1 when kiv-fetch's median speed, MD5 check included, is
# below 0.85 x curl's) and with limit_rate 4m per connection (S2); then
# kiv-fetch killed with SIGKILL at a random moment and restarted, ten
# times; then S3 (bench/shared_link.py, as
# root): in a private network namespace, a 512 MiB file over a 300 Mbit/s
# link (a veth pair to nginx's own namespace, tbf) that 8 curl downloads
# share the whole time (after one reference run of kiv-fetch with the link
# to itself): kiv-fetch, aria2c -x16 -s16 and axel -n 24, three
# runs each: time, share of the link, and kiv-fetch's ranges from its log
# (plan, peak at once, what the flow rule saw); exit code 1 unless kiv-fetch
# finishes ahead of both and its range count grows above its plan in every
# run. Arguments go to bench.py (--size-mib, --shared-size-mib, --runs,
# --resume-runs, --scenarios S1,S2,resume,S3, --tools
# kiv-fetch,aria2c,axel,curl). Not part of the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIV_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh" nginx aria2 axel curl iproute2 procps
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target kiv-fetch >/dev/null
exec python3 "$root/bench/bench.py" --kiv-fetch "$build/tools/kiv-fetch" "$@"
