#!/usr/bin/env bash
# Builds the installer and runs a whole installation through its window:
# starts the local demo platform (kiv-platform) on its default ports, runs
# the installer on a fresh simulated machine (a sandbox under the user's
# cache folder, or KIV_SIM_SANDBOX) whose profile (demo_machine.json) adds
# the .NET Framework 3.5 the demo product needs, draws the machine's screen
# on the terminal and has a user accept the terms, install and start the
# product; then shows where the product was installed and what the platform
# received, and stops the platform. KIV_SIM_PROFILE names another profile
# (for a user who closes, cancels or refuses); KIV_LANGUAGE=en builds the
# window's texts in English instead of simplified Chinese.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" != --windows ] || exec bash "$root/scripts/demo_windows.sh"
# shellcheck source=received_summary.sh
source "$root/scripts/received_summary.sh"
build=$root/build
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" "$build" -DKIV_LANGUAGE="${KIV_LANGUAGE:-zh-CN}" >/dev/null

data=$build/platform-data
sandbox=${KIV_SIM_SANDBOX:-$HOME/.cache/kiv/demo-machine}
profile=${KIV_SIM_PROFILE:-$build/tools/kiv_install/demo_machine.json}
# The default machine starts fresh: a product installed by an earlier run
# would make the installer ask before installing over it.
[ -n "${KIV_SIM_SANDBOX:-}" ] || rm -rf "$sandbox"
mkdir -p "$data/received"
rm -f "$data/ports.json"
# What the platform received before this run stays out of the summary.
declare -A before
for service in platform product collector httpdns; do
  file=$data/received/$service.jsonl
  before[$service]=$( [ -f "$file" ] && wc -l < "$file" || echo 0 )
done

"$build/tools/kiv_platform/kiv-platform" --data "$data" > "$build/kiv-platform.out" 2>&1 &
platform_pid=$!
stop_platform() {
  kill "$platform_pid" 2>/dev/null || true
  wait "$platform_pid" 2>/dev/null || true
}
trap stop_platform EXIT
for _ in $(seq 200); do
  [ -s "$data/ports.json" ] && break
  kill -0 "$platform_pid" 2>/dev/null || { cat "$build/kiv-platform.out" >&2; exit 1; }
  sleep 0.1
done
echo "kiv-platform runs (PID $platform_pid): https://127.0.0.1:18443/, packages on http://127.0.0.1:18480/packages/"
echo

status=0
echo "The installer starts on the simulated machine ($sandbox); its screen follows."
KIV_SIM_PROFILE=$profile KIV_SIM_SANDBOX=$sandbox KIV_INSTALL_PLATFORM_DATA=$data \
  timeout 300 "$build/tools/kiv_install/kiv-on-platform" || status=$?

# The companion product is installed by the installer's fork copy, which
# goes on in the background after the window closed.
logs="$sandbox/C/Users/me/AppData/Local/Temp/Tarnwick/KIV"
if grep -q "Fork install dependent" "$logs/twKIV.log" 2>/dev/null; then
  echo "The fork copy installs the companion product in the background..."
  for _ in $(seq 1200); do
    grep -q "\[INFO\] exit!" "$logs/twForkKIV.log" 2>/dev/null && break
    sleep 0.1
  done
fi
for product in "Program Files/Tarnwick/Tarnwick Inkwell" "Program Files (x86)/Tarnwick/Tarnwick Mosswell"; do
  folder="$sandbox/C/$product"
  echo
  echo "Installed into C:\\${product//\//\\}\\ ($folder):"
  ls -l "$folder" 2>/dev/null | tail -n +2 || echo "  (nothing)"
done
echo
show_received "$data"
echo
echo "The installer's logs: $logs/twKIV.log, $logs/twForkKIV.log"
echo "The installer ended with exit code $status; stopping kiv-platform (PID $platform_pid)."
exit $status
