#!/usr/bin/env bash
# wine_install_run.sh PLATFORM CONFIG PACKAGES KIV_INSTALL CLOSE_WINDOW
# The installer's run without its window, as the Windows build makes it,
# under Wine (the prefix KIV_WINE_PREFIX names, as scripts/win-run.sh takes
# it) against the demo platform on loopback: PLATFORM (the Linux build's
# kiv-platform) starts on its default ports with CONFIG and the NSIS packages of
# PACKAGES; KIV_INSTALL (kiv-install.exe) then installs the .NET Framework
# stand-in and the product, elevated through the shell, over verified TLS.
# Checked: the run's own account, the product's window (closed again with
# CLOSE_WINDOW, close_window.exe), the installed files and framework record
# in the prefix, and what the platform received (the run statistics report
# and the analytics events). The installer's traces in the prefix go before
# and after the run.
set -euo pipefail
platform=$1 config=$2 packages=$3 installer=$4 closer=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/win-run.sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEPREFIX=${KIV_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv/wine/win32}
work=$(mktemp -d)
platform_pid=
fail() {
  echo "FAILED: $*"
  echo "--- kiv-install"
  cat "$work/run.out" 2>/dev/null || true
  echo "--- kiv-platform"
  cat "$work/platform.out" 2>/dev/null || true
  exit 1
}

# What the installer leaves in the machine: its folders, the product's and the
# framework's records (both registry views).
forget_run() {
  local drive=$WINEPREFIX/drive_c
  rm -rf "$drive/users/Public/Documents/Tarnwick" "$drive/Program Files/Tarnwick/Tarnwick Inkwell" \
         "$drive/Program Files (x86)/Tarnwick/Tarnwick Inkwell"
  for key in 'HKLM\Software\Tarnwick\Tarnwick Inkwell' 'HKLM\Software\Microsoft\NET Framework Setup\NDP\v4'; do
    for view in 32 64; do wine reg delete "$key" /f /reg:$view >/dev/null 2>&1 || true; done
  done
}
finish() {
  [ -z "$platform_pid" ] || { kill "$platform_pid" 2>/dev/null; wait "$platform_pid" 2>/dev/null || true; }
  forget_run
  rm -rf "$work"
}
trap finish EXIT
forget_run

# On its default ports: the product configuration built into the installer
# names them (a Windows machine has no profile to replace it).
"$platform" --data "$work/data" --config "$config" --folder "$packages" >"$work/platform.out" 2>&1 &
platform_pid=$!
for _ in $(seq 100); do [ -s "$work/data/ports.json" ] && break; sleep 0.1; done
[ -s "$work/data/ports.json" ] || fail "kiv-platform wrote no ports.json"

status=0
KIV_INSTALL_PLATFORM_DATA="Z:${work//\//\\}\\data" bash "$run" "$installer" >"$work/run.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "kiv-install ended with $status"
for line in "installed     task 9876 (donet): exit code 0" "installed     task 10527 (product): exit code 0" \
            "end           exit code 0"; do
  grep -qF "$line" "$work/run.out" || fail "no line \"$line\""
done

bash "$run" "$closer" KivDemoApp Inkwell 10000 || fail "the product's window did not show (or stayed)"
folder=$(sed -n 's/^installed     Tarnwick Inkwell into //p' "$work/run.out")
unix_folder=$(wine winepath -u "$folder" 2>/dev/null | tr -d '\r')
for file in Inkwell.exe settings.ini; do
  [ -f "$unix_folder/$file" ] || fail "$folder$file is missing"
done
wine reg query 'HKLM\Software\Microsoft\NET Framework Setup\NDP\v4\Full' /v Version /reg:32 2>/dev/null |
  grep -q 4.0.30319 || fail "the .NET Framework stand-in left no record"

received=$work/data/received
grep '"path":"/platform/rest/v2/downloader/track"' "$received/platform.jsonl" |
  grep -q '"installstatus":"3"' || fail "the platform received no report of an installed product"
# Events raised before the end (the product's start comes right before the
# analytics stop, which may leave it staged for the next run, as designed).
for event in downloader_config downloader_download downloader_install; do
  grep -q "\"event\":\"$event\"" "$received/collector.jsonl" || fail "the collector received no $event"
done
echo "installed under Wine ($(basename "$WINEPREFIX")) into $folder; the platform received the report and the events"
