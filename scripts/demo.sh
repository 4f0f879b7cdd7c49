#!/usr/bin/env bash
# Builds the installer's tools and runs the whole installation without the
# window: starts the local demo platform (kiv-platform) on its default ports,
# runs kiv-install on the default simulated machine (a sandbox under the
# user's cache folder, or KIV_SIM_SANDBOX; the machine's profile adds the .NET
# Framework 3.5 the demo product needs), shows where the product was
# installed and what the platform received, and stops the platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" "$build" >/dev/null

data=$build/platform-data
sandbox=${KIV_SIM_SANDBOX:-$HOME/.cache/kiv/sandbox}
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
KIV_SIM_PROFILE=$build/tools/kiv_install/demo_machine.json KIV_SIM_SANDBOX=$sandbox \
  "$build/tools/kiv_install/kiv-install" || status=$?

folder="$sandbox/C/Program Files/Tarnwick/Tarnwick Inkwell"
echo
echo "Installed into C:\\Program Files\\Tarnwick\\Tarnwick Inkwell\\ ($folder):"
ls -l "$folder" 2>/dev/null | tail -n +2 || echo "  (nothing)"
echo
echo "What kiv-platform received in this run (all of it: $data/received/, https://127.0.0.1:18443/):"
for service in platform product collector httpdns; do
  file=$data/received/$service.jsonl
  [ -f "$file" ] || continue
  new=$(tail -n +"$((before[$service] + 1))" "$file")
  [ -n "$new" ] || continue
  echo "  $service:"
  grep -o '"path":"[^"]*"' <<<"$new" | sort | uniq -c | sed 's/"path":"\(.*\)"/\1/; s/^/    /'
  if [ "$service" = collector ]; then
    echo "    events:"
    grep -o '"event":"[^"]*"' <<<"$new" | sort | uniq -c | sed 's/"event":"\(.*\)"/\1/; s/^/      /'
  fi
done
report=$(grep '/downloader/track' <<<"$(tail -n +"$((before[platform] + 1))" "$data/received/platform.jsonl" 2>/dev/null)" | tail -1 || true)
if [ -n "$report" ]; then
  echo "  run statistics report:"
  grep -o '"\(product_id\|downstatus\|downcode\|installstatus\|installcode\|closetype\|retry\|prodstartcode\)":[^,}]*' <<<"$report" |
    sed 's/^/    /'
fi
echo
echo "kiv-install ended with exit code $status; stopping kiv-platform (PID $platform_pid)."
exit $status
