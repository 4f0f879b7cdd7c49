#!/usr/bin/env bash
# screens.sh: pictures of the installer's window under Wine on a virtual
# display (Xvfb), page by page and box by box, as a user meets them, into
# build-win/screens/ (one PNG per change of the screen, named after the run):
#   failed  a package that fails every time: the progress, the failed page,
#           the contact typed, the "report sent" message box
#   offer   the first page, the settings area, the close that brings the
#           retention offer's box, the terms box, the download under the
#           mask, the last page (the demo product's terms are web pages,
#           opened outside the window)
#   tip     the same again: the platform refuses the address a second time,
#           and the mask shows its tip during the download
# KIV_LANGUAGE=en pictures the English build.
set -euo pipefail
unset DISPLAY  # always the virtual display
# shellcheck source=wine_demo_setup.sh
source "$(dirname "$0")/wine_demo_setup.sh"
screens=$build_win/screens
rm -rf "$screens"
mkdir -p "$screens"
sed 's/^{/{"package_host": {"bytes_per_second": 40000},/' "$root/tools/kiv_platform/demo/platform.json" \
  >"$work/platform.json"

# One run on a fresh machine, against the platform that runs.
route() {
  local name=$1 desk=$2
  forget_run
  run_installer "$desk" "$screens/$name"
  wait_for_fork_copy
  close_products
  echo "$name: $(ls "$screens/$name"-*.png 2>/dev/null | wc -l) pictures (the installer ended with $status)"
}

cp -r "$build_win/demo-packages" "$work/failing"
for package in inkwell_setup_x86.exe inkwell_setup_x64.exe; do
  bash "$root/tools/demo_packages/configure-package.sh" "$build_win/demo-packages/$package" \
    "$work/failing/$package" exit=1603
done
start_platform "$work/data" "$work/platform.json" "$work/failing"
route failed '[{"wait_for": "lay_before", "click": "cbx_agree"},
  {"wait_for": "lay_before", "click": "btn_install"},
  {"wait_for": "lay_failed", "click": "edit_contact", "type": "me@example.com"},
  {"click": "btn_send_report"}, {"click": "btn_ok"}]'
stop_platform
# The platform remembers the address of the first offer taken: the second
# time it refuses it.
start_platform "$work/data" "$work/platform.json" "$build_win/demo-packages"
offer='[{"wait_for": "lay_before", "click": "btn_settings"}, {"click": "btn_upIcon"},
  {"click": "btn_eula"}, {"click": "btn_eula"}, {"wait_for": "lay_before", "click": "btn_close"},
  {"click": "edit_email", "type": "me@example.com"}, {"click": "btn_ok"}, {"click": "btn_agree_install"},
  {"wait_for": "lay_after", "click": "btn_run"}]'
route offer "$offer"
route tip "$offer"
stop_platform
forget_run
echo "Pictures: $screens"
