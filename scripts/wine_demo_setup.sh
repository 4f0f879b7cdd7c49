# Sourced by the scripts that run the Windows build's installer under Wine
# against the local demo platform on a display (demo_windows.sh,
# screens.sh). Builds both builds (the Linux one for kiv-platform, the
# Windows one for the installer and the NSIS packages; KIV_LANGUAGE=en for
# English texts), makes the Wine prefix "demo" (X11 driver), and uses the
# user's display when DISPLAY names one, else starts a virtual one (Xvfb).
# Then:
#   start_platform DATA CONFIG PACKAGES   kiv-platform on its default ports
#   stop_platform
#   run_installer DESK_JSON SHOTS         kiv-on-platform.exe with that scripted
#       user (empty: the person at the display), photographing the virtual
#       screen into SHOTS-NN.png as it changes; sets `status`
#   wait_for_fork_copy; close_products
# Everything started here ends with the script.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
logs="$drive/users/$(id -un)/Temp/Tarnwick/KIV"
work=$(mktemp -d)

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
stop_platform() {
  [ -z "$platform_pid" ] || { kill "$platform_pid" 2>/dev/null; wait "$platform_pid" 2>/dev/null || true; }
  platform_pid=
}
finish() {
  stop_platform
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT

start_platform() {
  local data=$1 config=$2 packages=$3
  rm -f "$data/ports.json"
  "$build/tools/kiv_platform/kiv-platform" --data "$data" --config "$config" --folder "$packages" \
    >"$work/platform.out" 2>&1 &
  platform_pid=$!
  for _ in $(seq 100); do [ -s "$data/ports.json" ] && break; sleep 0.1; done
  [ -s "$data/ports.json" ] || { cat "$work/platform.out" >&2; exit 1; }
  export KIV_INSTALL_PLATFORM_DATA="Z:${data//\//\\}"
}

run_installer() {
  local desk=$1 shots=$2 count=0 last= sum pid
  local file=
  if [ -n "$desk" ]; then
    printf '%s\n' "$desk" >"$work/desk_user.json"
    file="Z:${work//\//\\}\\desk_user.json"
  fi
  KIV_INSTALL_DESK_USER=$file timeout 900 bash "$root/scripts/win-run.sh" \
    "$build_win/tools/kiv_install/kiv-on-platform.exe" &
  pid=$!
  while [ -n "$xvfb_pid" ] && kill -0 "$pid" 2>/dev/null; do
    if import -window root "$work/shot.png" 2>/dev/null; then
      sum=$(md5sum <"$work/shot.png")
      if [ "$sum" != "$last" ]; then
        count=$((count + 1))
        cp "$work/shot.png" "$shots-$(printf %02d $count).png"
        last=$sum
      fi
    fi
    sleep 0.2
  done
  status=0
  wait "$pid" || status=$?
}

wait_for_fork_copy() {
  if grep -q "Fork install dependent" "$logs"/twKIV*.log 2>/dev/null; then
    echo "The fork copy installs the companion product in the background..."
    for _ in $(seq 1200); do
      grep -q "\[INFO\] exit!" "$logs/twForkKIV.log" 2>/dev/null && break
      sleep 0.1
    done
  fi
}

# The product the scripted user started and the companion the fork copy
# started end (their windows have no size on the screen).
close_products() {
  for program in Inkwell Mosswell; do
    bash "$root/scripts/win-run.sh" "$build_win/tools/close_window.exe" KivDemoApp "$program" 3000 >/dev/null || true
  done
}
