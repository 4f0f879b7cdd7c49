#!/usr/bin/env bash
# wine_platform_run.sh MODE PLATFORM CONFIG PACKAGES PROGRAM CLOSE_WINDOW
# A run of the Windows build under Wine (the prefix KIV_WINE_PREFIX names, as
# scripts/win-run.sh takes it) against the demo platform on loopback:
# PLATFORM (the Linux build's kiv-platform) starts on its default ports with
# CONFIG and the NSIS packages of PACKAGES, and PROGRAM runs against it over
# verified TLS. MODE:
#   install  PROGRAM is kiv-install.exe: the run without the window installs
#            the .NET Framework stand-in and the product
#   window   PROGRAM is kiv-on-platform.exe: the installer itself, through
#            its window, with a scripted user who ticks the terms, installs
#            and starts the product; its fork copy installs and starts the
#            companion
# Checked: the run's end, the product's window (closed again with
# CLOSE_WINDOW, close_window.exe), the installed files and the framework
# record in the prefix, and what the platform received (the run statistics
# reports and the analytics events). The installer's traces in the prefix go
# before and after the run.
set -euo pipefail
mode=$1 platform=$2 config=$3 packages=$4 program=$5 closer=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/win-run.sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX=${KIV_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv/wine/win32}
drive=$WINEPREFIX/drive_c
work=$(mktemp -d)
platform_pid=
fail() {
  echo "FAILED: $*"
  echo "--- $(basename "$program")"
  cat "$work/run.out" 2>/dev/null || true
  echo "--- the installer's logs"
  cat "$drive"/users/*/Temp/Tarnwick/KIV/*.log 2>/dev/null | tail -60 || true
  echo "--- kiv-platform"
  cat "$work/platform.out" 2>/dev/null || true
  exit 1
}

# shellcheck source=wine_installer_traces.sh
source "$(dirname "$0")/wine_installer_traces.sh"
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
export KIV_INSTALL_PLATFORM_DATA="Z:${work//\//\\}\\data"
printf '%s\n' '[{"wait_for": "lay_before", "click": "cbx_agree"},' \
  '{"wait_for": "lay_before", "click": "btn_install"},' '{"wait_for": "lay_after", "click": "btn_run"}]' \
  >"$work/desk_user.json"
export KIV_INSTALL_DESK_USER="Z:${work//\//\\}\\desk_user.json"

status=0
timeout 240 bash "$run" "$program" >"$work/run.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "$(basename "$program") ended with $status"
log() { cat "$drive"/users/*/Temp/Tarnwick/KIV/twKIV*.log; }
case $mode in
  install)
    for line in "installed     task 9876 (donet): exit code 0" "installed     task 10527 (product): exit code 0" \
                "end           exit code 0"; do
      grep -qF "$line" "$work/run.out" || fail "no line \"$line\""
    done
    reports=1
    ;;
  window)
    for line in "[INFO] desk user clicks btn_run." "[INFO] KivWnd Install success." \
                "[INFO] KivWnd CloseKIV, page_visible=[0][0][1][0]."; do
      log | grep -qF "$line" || fail "no log line \"$line\""
    done
    # The fork copy installs the companion on its own and ends by itself.
    for _ in $(seq 600); do
      grep -qF "[INFO] exit!" "$drive"/users/*/Temp/Tarnwick/KIV/twForkKIV.log 2>/dev/null && break
      sleep 0.1
    done
    grep -qF "[INFO] exit!" "$drive"/users/*/Temp/Tarnwick/KIV/twForkKIV.log 2>/dev/null ||
      fail "the fork copy did not end"
    ls "$drive"/Program\ Files*/Tarnwick/Tarnwick\ Mosswell/Mosswell.exe >/dev/null 2>&1 ||
      fail "the companion was not installed"
    # The fork copy starts the companion at its end.
    bash "$run" "$closer" KivDemoApp Mosswell 10000 || fail "the companion's window did not show (or stayed)"
    reports=2
    ;;
  *) fail "no mode $mode" ;;
esac

bash "$run" "$closer" KivDemoApp Inkwell 10000 || fail "the product's window did not show (or stayed)"
for file in Inkwell.exe settings.ini; do
  ls "$drive"/Program\ Files*/Tarnwick/Tarnwick\ Inkwell/$file >/dev/null 2>&1 || fail "the product's $file is missing"
done
wine reg query 'HKLM\Software\Microsoft\NET Framework Setup\NDP\v4\Full' /v Version /reg:32 2>/dev/null |
  grep -q 4.0.30319 || fail "the .NET Framework stand-in left no record"

received=$work/data/received
installed=$(grep '"path":"/platform/rest/v2/downloader/track"' "$received/platform.jsonl" |
  grep -c '"installstatus":"3"' || true)
[ "$installed" = "$reports" ] || fail "the platform received $installed reports of an installed product, not $reports"
# Events raised before the end (the product's start comes right before the
# analytics stop, which may leave it staged for the next run, as designed).
for event in downloader_config downloader_download downloader_install; do
  grep -q "\"event\":\"$event\"" "$received/collector.jsonl" || fail "the collector received no $event"
done
echo "$mode run under Wine ($(basename "$WINEPREFIX")): installed; the platform received $reports report(s) and the events"
