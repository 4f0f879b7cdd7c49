#!/usr/bin/env bash
# demo_windows.sh (bash scripts/demo.sh --windows): the Windows build's
# installer under Wine, through its window, against the local demo platform:
# on the user's own display when DISPLAY names one (the real window, for the
# user to click), else on a virtual display (Xvfb) with a scripted user. Builds both builds (the Linux one for
# kiv-platform, the Windows one for the installer and the NSIS packages),
# starts kiv-platform on its default ports with a package host slowed down
# so that the download can be watched, and runs kiv-on-platform.exe (the
# installer pointed at the platform and trusting its CA) in the Wine prefix
# "demo". On the virtual display the scripted user ticks the terms, installs
# and starts the product, and the screen is photographed as it changes
# (build-win/demo-screens/, one PNG per change). At the end the script shows
# where the products were installed in the prefix and what the platform
# received. KIV_LANGUAGE=en builds the window's texts in English.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=received_summary.sh
source "$root/scripts/received_summary.sh"
# shellcheck source=../tools/kiv_install/wine_installer_traces.sh
source "$root/tools/kiv_install/wine_installer_traces.sh"
bash "$root/scripts/deps.sh"
bash "$root/scripts/deps.sh" xvfb imagemagick
build=$root/build
build_win=$root/build-win
bash "$root/scripts/build.sh" "$build" -DKIV_LANGUAGE="${KIV_LANGUAGE:-zh-CN}" >/dev/null
bash "$root/scripts/build.sh" "$build_win" -DKIV_BACKEND=win -DKIV_WIN_DEPS="$(bash "$root/scripts/win-deps.sh")" \
  -DKIV_LANGUAGE="${KIV_LANGUAGE:-zh-CN}" >/dev/null
export WINEPREFIX KIV_WINE_PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$(bash "$root/scripts/win-prefix.sh" demo)
KIV_WINE_PREFIX=$WINEPREFIX  # the prefix scripts/win-run.sh runs the programs in
drive=$WINEPREFIX/drive_c
screens=$build_win/demo-screens
work=$(mktemp -d)
data=$build_win/demo-platform-data  # kept for a look afterwards, made afresh
rm -rf "$screens" "$data"
mkdir -p "$screens"

# The user's display, else a virtual one: the first free number from 90 on.
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$display
fi
platform_pid=
finish() {
  [ -z "$platform_pid" ] || { kill "$platform_pid" 2>/dev/null; wait "$platform_pid" 2>/dev/null || true; }
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT
forget_run

# The demo platform, each answer of its package host at 40 kB/s: with the
# installer's ranges some seconds for the packages, to watch the progress.
sed 's/^{/{"package_host": {"bytes_per_second": 40000},/' "$root/tools/kiv_platform/demo/platform.json" \
  >"$work/platform.json"
"$build/tools/kiv_platform/kiv-platform" --data "$data" --config "$work/platform.json" \
  --folder "$build_win/demo-packages" >"$work/platform.out" 2>&1 &
platform_pid=$!
for _ in $(seq 100); do [ -s "$data/ports.json" ] && break; sleep 0.1; done
[ -s "$data/ports.json" ] || { cat "$work/platform.out" >&2; exit 1; }
printf '%s\n' '[{"wait_for": "lay_before", "click": "cbx_agree"},' \
  '{"wait_for": "lay_before", "click": "btn_install"},' '{"wait_for": "lay_after", "click": "btn_run"}]' \
  >"$work/desk_user.json"

desk_user=
if [ -n "$xvfb_pid" ]; then
  echo "The installer starts under Wine ($WINEPREFIX) on the virtual display $DISPLAY;"
  echo "the screen is photographed into $screens as it changes."
  desk_user="Z:${work//\//\\}\\desk_user.json"
else
  echo "The installer starts under Wine ($WINEPREFIX) on your display $DISPLAY: install the product."
fi
KIV_INSTALL_PLATFORM_DATA="Z:${data//\//\\}" KIV_INSTALL_DESK_USER=$desk_user \
  timeout 900 bash "$root/scripts/win-run.sh" "$build_win/tools/kiv_install/kiv-on-platform.exe" &
installer_pid=$!
shots=0 last=
while [ -n "$xvfb_pid" ] && kill -0 "$installer_pid" 2>/dev/null; do
  if import -window root "$work/shot.png" 2>/dev/null; then
    sum=$(md5sum <"$work/shot.png")
    if [ "$sum" != "$last" ]; then
      shots=$((shots + 1))
      cp "$work/shot.png" "$screens/$(printf %02d $shots).png"
      last=$sum
    fi
  fi
  sleep 0.2
done
status=0
wait "$installer_pid" || status=$?

logs=$(echo "$drive"/users/*/Temp/Tarnwick/KIV)
echo "The fork copy installs the companion product in the background..."
for _ in $(seq 1200); do
  grep -q "\[INFO\] exit!" "$logs/twForkKIV.log" 2>/dev/null && break
  sleep 0.1
done
# The product the scripted user started and the companion the fork copy
# started (their windows have no size on the screen) end.
for program in Inkwell Mosswell; do
  bash "$root/scripts/win-run.sh" "$build_win/tools/close_window.exe" KivDemoApp "$program" 5000 ||
    echo "($program's window did not show)"
done
for folder in "$drive"/Program\ Files*/Tarnwick/*/; do
  echo
  echo "Installed into $folder:"
  ls -l "$folder" | tail -n +2
done
echo
declare -A before=()
show_received "$data"
echo
[ -z "$xvfb_pid" ] || echo "Screens: $(ls "$screens" | wc -l) pictures in $screens"
echo "The installer's logs: $logs/twKIV.log, $logs/twForkKIV.log"
echo "The installer ended with exit code $status; stopping kiv-platform${xvfb_pid:+ and the virtual display}."
exit $status
