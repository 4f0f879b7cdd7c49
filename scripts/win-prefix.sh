#!/usr/bin/env bash
# win-prefix.sh [32|64|demo]...: creates the Wine prefixes the Windows tests
# run in (default: 32 and 64), under the cache folder, quiet and
# non-interactive: a 32-bit one (32-bit Windows) and a 64-bit one (where the
# 32-bit programs run under WOW64), whose windows live on Wine's display-less
# driver; and "demo", a 32-bit one whose windows show on the X display (the
# Windows demo's virtual one). In all of them a CJK font stands in for the
# skin's. An existing prefix of the same Wine version is kept. Prints each
# prefix's path.
set -euo pipefail
base=${XDG_CACHE_HOME:-$HOME/.cache}/kiv/wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A prefix is remade when Wine or these settings change.
version="$(wine --version) $(sha256sum "$0" | cut -c1-12)"
mkdir -p "$base"
exec 9>"$base/.lock"
flock 9
[ $# -gt 0 ] || set -- 32 64
for bits in "$@"; do
  case $bits in
    32 | 64) export WINEPREFIX=$base/win$bits WINEARCH=win$bits ;;
    demo) export WINEPREFIX=$base/demo WINEARCH=win32 ;;
    *) echo "win-prefix: 32, 64 or demo, not $bits" >&2; exit 2 ;;
  esac
  if [ "$(cat "$WINEPREFIX/.kiv-ready" 2>/dev/null)" != "$version" ]; then
    start=$(date +%s)
    [ ! -d "$WINEPREFIX" ] || WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1
    # A crashing program ends instead of waiting on a crash dialog; the test
    # prefixes' windows live on Wine's display-less driver (no X server
    # needed); no window is handed to a window manager (hiding one would stall).
    if [ "$bits" != demo ]; then
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
    fi
    # The skin's font, whose Chinese texts need a CJK face (fonts-wqy-microhei).
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
    # The host's root (Z:, through which the tests hand programs and files
    # over) is a network drive to the programs, not a fixed one: the
    # installer saves its packages on the fixed drive with the most free
    # space, which would otherwise now and then be Z: - outside the prefix,
    # left there for the next run to reuse.
    wine reg add 'HKLM\Software\Wine\Drives' /v 'z:' /t REG_SZ /d network /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    echo "$version" >"$WINEPREFIX/.kiv-ready"
    echo "win-prefix: created $WINEPREFIX in $(($(date +%s) - start)) s" >&2
  fi
  echo "$WINEPREFIX"
done
