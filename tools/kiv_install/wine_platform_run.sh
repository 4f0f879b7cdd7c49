#!/usr/bin/env bash
# wine_platform_run.sh MODE PLATFORM CONFIG PACKAGES PROGRAM CLOSE_WINDOW [KIV_INSTALL]
# A run of the Windows build under Wine (the prefix KIV_WINE_PREFIX names, as
# scripts/win-run.sh takes it) against the demo platform on loopback:
# PLATFORM (the Linux build's kiv-platform) starts on its default ports with
# CONFIG and the NSIS packages of PACKAGES, and PROGRAM runs against it over
# verified TLS. MODE:
#   install    PROGRAM is kiv-install.exe: the run without the window
#              installs the .NET Framework stand-in and the product
#   window     PROGRAM is kiv-on-platform.exe: the installer itself, through
#              its window, with a scripted user who ticks the terms, installs
#              and starts the product; its fork copy installs the companion
#   outage     the same while the package host answers 503 twelve times
#   retention  the user closes the first page, takes the retention offer
#              with an e-mail address, accepts the terms and installs
#   failing    the product's package fails every time: after eight retries
#              the failed page, from which the user sends a support report
#   crash      the installer faults during the download: its dump beside it,
#              the crash in the run's report
#   running    KIV_INSTALL (kiv-install.exe) installs and starts the product
#              first; the installer then stops the user's install click with
#              the running-product prompt, and the user leaves
#   killed     the installer is killed while it downloads a product package
#              large enough for a resume record; started again, it goes on
#              without a click and fetches only what the first run lacked
#   proxy      as window, the prefix's proxy setting naming a tinyproxy on
#              loopback for all but "localhost" (the services): the packages
#              come through it
# Checked: the run's end, the windows of the programs it started (closed
# again with CLOSE_WINDOW, close_window.exe), the installed files and the
# framework record in the prefix, and what the platform received (the run
# statistics reports, the analytics events, what the scenario sends). The
# installer's traces in the prefix go before and after the run.
set -euo pipefail
mode=$1 platform=$2 config=$3 packages=$4 program=$5 closer=$6 first=${7:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/win-run.sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX=${KIV_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/kiv/wine/win32}
drive=$WINEPREFIX/drive_c
work=$(mktemp -d)
received=$work/data/received
platform_pid=
fail() {
  echo "FAILED: $*"
  echo "--- $(basename "$program")"
  cat "$work/run.out" 2>/dev/null || true
  echo "--- the installer's log (an earlier run's is kept beside it with the date in its name)"
  tail -60 "$drive"/users/*/Temp/Tarnwick/KIV/twKIV.log 2>/dev/null || true
  echo "--- its fork copy's log"
  tail -30 "$drive"/users/*/Temp/Tarnwick/KIV/twForkKIV.log 2>/dev/null || true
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

# The proxy mode: the current user's connection settings in the prefix (the
# binary "DefaultConnectionSettings" that WinHttpGetIEProxyConfigForCurrentUser
# reads: version 0x46, a counter, flags 3 = direct and a manual proxy, then
# the proxy, the bypass list and the script URL, each as a length and ANSI
# characters) name a tinyproxy on an ephemeral port. The setting is removed
# again however the run ends: other runs share the prefix.
connections='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections'
proxy_pid=
dword_hex() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
text_hex() { dword_hex ${#1}; printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
proxy_start() {
  local port
  for _ in $(seq 5); do
    port=$(shuf -i 20000-60000 -n 1)
    printf 'Port %s\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogFile "%s"\nLogLevel Connect\n' \
      "$port" "$work/tinyproxy.log" >"$work/tinyproxy.conf"
    tinyproxy -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 &
    proxy_pid=$!
    for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill "$proxy_pid" 2>/dev/null; wait "$proxy_pid" 2>/dev/null || true; proxy_pid=
  done
  [ -n "$proxy_pid" ] || fail "tinyproxy did not come up: $(cat "$work/tinyproxy.out")"
  trap 'proxy_stop; finish' EXIT
  wine reg add "$connections" /v DefaultConnectionSettings /t REG_BINARY /f \
    /d "$(dword_hex 70)$(dword_hex 0)$(dword_hex 3)$(text_hex "127.0.0.1:$port")$(text_hex '<-loopback>;localhost')$(dword_hex 0)" \
    >/dev/null 2>&1 || fail "could not set the prefix's proxy"
}
proxy_stop() {
  wine reg delete "$connections" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
  [ -z "$proxy_pid" ] || { kill "$proxy_pid" 2>/dev/null; wait "$proxy_pid" 2>/dev/null || true; }
}

# The scenario: the platform's configuration and packages, the scripted user.
desk='{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"},
      {"wait_for": "lay_after", "click": "btn_run"}'
case $mode in
  install | window) ;;
  proxy) proxy_start ;;
  outage) config_lines='"package_host": {"unavailable_first": 12},' ;;
  retention)
    desk='{"wait_for": "lay_before", "click": "btn_close"}, {"click": "edit_email", "type": "me@example.com"},
          {"click": "btn_ok"}, {"click": "btn_agree_install"}, {"wait_for": "lay_after", "click": "btn_run"}' ;;
  crash)
    config_lines='"package_host": {"bytes_per_second": 1500},'
    desk='{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"}'
    export KIV_INSTALL_FAULT_AFTER_MS=4000
    rm -f "$program.dmp" ;;
  running)
    desk='{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"},
          {"click": "btn_ok"}, {"wait_for": "lay_before", "click": "btn_close"}, {"click": "btn_cancel"}' ;;
  failing)
    desk='{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"},
          {"wait_for": "lay_failed", "click": "edit_contact", "type": "me@example.com"},
          {"click": "btn_send_report"}, {"click": "btn_ok"}'
    cp -r "$packages" "$work/packages"
    for package in inkwell_setup_x86.exe inkwell_setup_x64.exe; do
      bash "$root/tools/demo_packages/configure-package.sh" "$packages/$package" "$work/packages/$package" exit=1603
    done
    packages=$work/packages ;;
  killed)
    # Past the 30 MiB from which the download keeps a resume record: the
    # product packages with 40 MiB after their program (which they ignore),
    # each answer held so that the download lasts a couple of minutes.
    # 60 MiB after their program (which they ignore), each of the 24 answers
    # held so that the download would last some 16 s: the record comes half
    # way, which leaves seconds to kill the run before the package is whole.
    cp -r "$packages" "$work/packages"
    for package in inkwell_setup_x86.exe inkwell_setup_x64.exe; do
      { cat "$packages/$package"; head -c $((60 << 20)) /dev/urandom; } >"$work/padded.exe"
      bash "$root/tools/demo_packages/configure-package.sh" "$work/padded.exe" "$work/packages/$package"
    done
    packages=$work/packages
    padded_size=$(stat -c %s "$work/packages/inkwell_setup_x64.exe")
    config_lines="\"package_host\": {\"bytes_per_second\": $((padded_size / 24 / 16))},"
    desk='{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"}' ;;
  *) fail "no mode $mode" ;;
esac
sed "s/^{/{${config_lines:-}/" "$config" >"$work/platform.json"
echo "[$desk]" >"$work/desk_user.json"

# On its default ports: the product configuration built into the installer
# names them (a Windows machine has no profile to replace it).
"$platform" --data "$work/data" --config "$work/platform.json" --folder "$packages" >"$work/platform.out" 2>&1 &
platform_pid=$!
for _ in $(seq 100); do [ -s "$work/data/ports.json" ] && break; sleep 0.1; done
[ -s "$work/data/ports.json" ] || fail "kiv-platform wrote no ports.json"
export KIV_INSTALL_PLATFORM_DATA="Z:${work//\//\\}\\data"
export KIV_INSTALL_DESK_USER="Z:${work//\//\\}\\desk_user.json"

# The PID of the Windows program in this prefix whose command line starts
# with the Windows path matching PATTERN (grep -E), if one runs.
prefix_process() {
  local proc
  for proc in /proc/[0-9]*; do
    # (A process may end meanwhile: its files go, which is no error here.)
    { tr '\0' '\n' <"$proc/cmdline"; } 2>/dev/null | sed -n 1p | grep -E "$1" >/dev/null || continue
    { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -xF "WINEPREFIX=$WINEPREFIX" >/dev/null || continue
    echo "${proc#/proc/}"
    return 0
  done
  return 1
}
# The body bytes the package host sent of the product's packages so far.
product_bytes_sent() {
  grep -F '"path":"/packages/inkwell_setup_x' "$received/packages.jsonl" 2>/dev/null |
    sed -n 's/.*"sent":\([0-9]*\).*/\1/p' | awk '{ sum += $1 } END { print sum + 0 }'
}
# Runs the installer until its temporary product package holds a resume
# record (the file grows past the package's size), then kills it by its PID.
kill_while_downloading() {
  local temp pid size=0 before
  bash "$run" "$program" >"$work/first.out" 2>&1 &
  local first=$!
  for _ in $(seq 1200); do
    for temp in "$drive"/users/Public/Documents/Tarnwick/inkwell_setup_x*.exe.~P2S; do
      size=$(stat -c %s "$temp" 2>/dev/null || echo 0)
    done
    [ "$size" -gt "$padded_size" ] && break
    sleep 0.05
  done
  [ "$size" -gt "$padded_size" ] || fail "no resume record in the temporary package: $(cat "$work/first.out")"
  pid=$(prefix_process 'kiv-on-platform\.exe$') || fail "the installer's process is not found"
  kill -KILL "$pid"
  echo "killed the installer with $size bytes in its temporary package"
  wait "$first" 2>/dev/null || true
  ls "$drive"/Program\ Files*/Tarnwick/Tarnwick\ Inkwell/Inkwell.exe >/dev/null 2>&1 &&
    fail "the product was installed before the kill"
  # The host notes an answer when it finds its client gone: all are noted
  # once the sum stays the same for a second.
  before=-1
  for _ in $(seq 20); do
    [ "$(product_bytes_sent)" = "$before" ] && break
    before=$(product_bytes_sent)
    sleep 1
  done
}

status=0
if [ "$mode" = running ]; then
  timeout 240 bash "$run" "$first" >"$work/first.out" 2>&1 || fail "the first run failed: $(cat "$work/first.out")"
  # The product the first run started runs before the installer comes again.
  running() { prefix_process 'Tarnwick Inkwell.Inkwell\.exe' >/dev/null; }
  for _ in $(seq 100); do running && break; sleep 0.1; done
  running || fail "the product the first run started does not run"
  sleep 1  # and shows its window
fi
if [ "$mode" = killed ]; then
  kill_while_downloading
  echo '[{"wait_for": "lay_after", "click": "btn_run"}]' >"$work/desk_user.json"
  sent_before=$(product_bytes_sent)
fi
timeout 240 bash "$run" "$program" >"$work/run.out" 2>&1 || status=$?
echo "the installer ended"
# The installer's logs: its own and those of earlier runs, which a run keeps
# beside it with the date in their names. (Searched as files: under pipefail
# a grep -q that ends a pipe early fails the pipe's writer.)
log_has() { grep -qF "$1" "$drive"/users/*/Temp/Tarnwick/KIV/twKIV*.log 2>/dev/null; }
expect_log() {
  for line in "$@"; do log_has "$line" || fail "no log line \"$line\""; done
}
# The platform's record of `path` (of the service file `$1`), with `text`.
expect_received() {
  grep "\"path\":\"$2\"" "$received/$1.jsonl" 2>/dev/null | grep -F "$3" >/dev/null ||
    fail "the platform received no $2 with $3"
}
if [ "$mode" = crash ]; then
  [ "$status" != 0 ] || fail "the installer did not end by its fault"
  expect_log "[ERROR] crash, code=["
  [ -s "$program.dmp" ] || fail "no dump beside the installer"
  rm -f "$program.dmp"
  expect_received platform /platform/rest/v2/downloader/track '"closetype":"5"'
  expect_received platform /platform/rest/v2/downloader/track '"crash":"1"'
  echo "crash run under Wine ($(basename "$WINEPREFIX")): the dump and the report as expected"
  exit 0
fi
case $mode in
  install)
    [ "$status" = 0 ] || fail "kiv-install ended with $status"
    for line in "installed     task 9876 (donet): exit code 0" "installed     task 10527 (product): exit code 0" \
                "end           exit code 0"; do
      grep -qF "$line" "$work/run.out" || fail "no line \"$line\""
    done
    ;;
  failing)
    expect_log "[INFO] KivWnd OnInstall, retry=[8]." "[WARN] KivWnd OnInstall, last retry failed!"
    expect_received product /v1/support/tickets "install  error_code=[ 1603 ]"
    expect_received product /v1/support/tickets me@example.com
    expect_received platform /platform/rest/v2/downloader/track '"closetype":"10"'
    ;;
  running)
    expect_log "[INFO] show product running tip, product=[Inkwell.exe]." "[INFO] show product running tip, ret=[1]."
    log_has "KivWnd Download, call kiv mgr" && fail "the download started over the running product"
    ;;
  *)
    [ "$status" = 0 ] || fail "the installer ended with $status"
    expect_log "[INFO] desk user clicks btn_run." "[INFO] KivWnd Install success." \
               "[INFO] KivWnd CloseKIV, page_visible=[0][0][1][0]."
    ;;
esac
case $mode in
  outage)
    refused=$(grep -c '"status":503' "$received/packages.jsonl" || true)
    [ "$refused" = 12 ] || fail "the package host refused $refused requests, not 12" ;;
  retention) expect_received product /v1/product/downloader/recovery/123/apply me@example.com ;;
  killed)
    # The second run takes from the record what the first had (at least the
    # 30 MiB after which a record is written) and fetches the rest: the host
    # sends that, give or take what was in flight when ranges were split.
    expect_log "[INFO] multi, resume download."
    cached=$(sed -n 's/.*multi, total=\[[0-9]*\], cached=\[\([0-9]*\)\].*/\1/p' "$drive"/users/*/Temp/Tarnwick/KIV/twKIV.log | tail -n 1)
    [ "${cached:-0}" -ge $((30 << 20)) ] || fail "the second run took ${cached:-no} bytes from the record"
    second=$(($(product_bytes_sent) - sent_before))
    [ "$second" -gt 0 ] && [ "$second" -lt $((padded_size - cached + (12 << 20))) ] ||
      fail "the second run fetched $second bytes with $cached of $padded_size cached"
    echo "killed run: $cached of $padded_size bytes taken from the record, $second fetched again"
    ;;
  proxy)
    grep -qE "Request \(file descriptor [0-9]+\): GET http://127\.0\.0\.1:18480/packages/inkwell_setup_x(86|64)\.exe" \
      "$work/tinyproxy.log" || fail "the product's package was not asked for through the proxy"
    grep -qF "CONNECT localhost:" "$work/tinyproxy.log" && fail "a service on the bypass list went through the proxy"
    expect_log "[INFO] multi, through a proxy: no address pinning, host=[127.0.0.1:18480]." \
               "routes=[DIRECT], from=[bypass list]" ;;
esac

# Through the window, the fork copy installs the companion once the packages
# are downloaded and ends by itself.
reports_installed=1
if [ "$mode" != install ] && [ "$mode" != running ]; then
  for _ in $(seq 600); do
    grep -qF "[INFO] exit!" "$drive"/users/*/Temp/Tarnwick/KIV/twForkKIV.log 2>/dev/null && break
    sleep 0.1
  done
  grep -qF "[INFO] exit!" "$drive"/users/*/Temp/Tarnwick/KIV/twForkKIV.log 2>/dev/null ||
    fail "the fork copy did not end"
  ls "$drive"/Program\ Files*/Tarnwick/Tarnwick\ Mosswell/Mosswell.exe >/dev/null 2>&1 ||
    fail "the companion was not installed"
  # The fork copy starts the companion only when the installer's window has
  # gone by then, which the run does not decide: its window, if any, goes.
  bash "$run" "$closer" KivDemoApp Mosswell 2000 >/dev/null || true
  [ "$mode" = failing ] || reports_installed=2
fi
if [ "$mode" != failing ]; then
  bash "$run" "$closer" KivDemoApp Inkwell 10000 || fail "the product's window did not show (or stayed)"
  for file in Inkwell.exe settings.ini; do
    ls "$drive"/Program\ Files*/Tarnwick/Tarnwick\ Inkwell/$file >/dev/null 2>&1 || fail "the product's $file is missing"
  done
fi
wine reg query 'HKLM\Software\Microsoft\NET Framework Setup\NDP\v4\Full' /v Version /reg:32 2>/dev/null |
  grep 4.0.30319 >/dev/null || fail "the .NET Framework stand-in left no record"
installed=$(grep '"path":"/platform/rest/v2/downloader/track"' "$received/platform.jsonl" |
  grep -c '"installstatus":"3"' || true)
[ "$installed" = "$reports_installed" ] ||
  fail "the platform received $installed reports of an installed product, not $reports_installed"
# Events raised before the end (the product's start comes right before the
# analytics stop, which may leave it staged for the next run, as designed).
for event in downloader_config downloader_download downloader_install; do
  grep -q "\"event\":\"$event\"" "$received/collector.jsonl" || fail "the collector received no $event"
done
echo "$mode run under Wine ($(basename "$WINEPREFIX")): as expected; the platform received the reports and events"
