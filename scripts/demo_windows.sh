#!/usr/bin/env bash
# demo_windows.sh (bash scripts/demo.sh --windows): the Windows build's
# installer under Wine, through its window, against the local demo platform:
# on the user's own display when DISPLAY names one (the real window, for the
# user to click), else on a virtual display (Xvfb) with a scripted user.
# kiv-platform serves the NSIS packages with its package host slowed down so
# that the download can be watched; kiv-on-platform.exe (the installer
# pointed at the platform and trusting its CA) runs in the Wine prefix
# "demo". On the virtual display the scripted user ticks the terms, installs
# and starts the product, and the screen is photographed as it changes
# (build-win/demo-screens/, one PNG per change). At the end the script shows
# where the products were installed in the prefix and what the platform
# received. KIV_LANGUAGE=en builds the window's texts in English.
set -euo pipefail
# shellcheck source=wine_demo_setup.sh
source "$(dirname "$0")/wine_demo_setup.sh"
# shellcheck source=received_summary.sh
source "$root/scripts/received_summary.sh"
screens=$build_win/demo-screens
data=$build_win/demo-platform-data  # kept for a look afterwards, made afresh
rm -rf "$screens" "$data"
mkdir -p "$screens"
forget_run

# Each answer of the package host at 40 kB/s: with the installer's ranges
# some seconds for the packages, to watch the progress.
sed 's/^{/{"package_host": {"bytes_per_second": 40000},/' "$root/tools/kiv_platform/demo/platform.json" \
  >"$work/platform.json"
start_platform "$data" "$work/platform.json" "$build_win/demo-packages"
desk=
if [ -n "$xvfb_pid" ]; then
  echo "The installer starts under Wine ($WINEPREFIX) on the virtual display $DISPLAY;"
  echo "the screen is photographed into $screens as it changes."
  desk='[{"wait_for": "lay_before", "click": "cbx_agree"}, {"wait_for": "lay_before", "click": "btn_install"},
         {"wait_for": "lay_after", "click": "btn_run"}]'
else
  echo "The installer starts under Wine ($WINEPREFIX) on your display $DISPLAY: install the product."
fi
run_installer "$desk" "$screens/screen"
wait_for_fork_copy
close_products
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
