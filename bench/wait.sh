#!/usr/bin/env bash
# bench/wait.sh: what a user waits for, on the whole installer (see
# bench/user_wait.py): the first page, the install click to the first
# package byte, and the installation against curl plus the packages' own
# runs, on the simulated machine and under Wine, three runs each, with the
# release kiv.exe's size when scripts/release.sh has built it. Builds the
# Linux build (build/) and the Windows build (build-win/, on the Linux
# build's kiv-platform) it needs; the Wine runs take the platform's default
# ports under /tmp/kiv-default-ports.lock. Arguments go to user_wait.py
# (--machines sim,win32,win64, --runs, --keep). Exit code 1 when a target
# is missed. Not part of the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIV_BUILD_DIR:-$root/build}"
win_build="${KIV_WIN_BUILD_DIR:-$root/build-win}"
"$root/scripts/deps.sh"
"$root/scripts/deps.sh" curl
launcher=$(bash "$root/scripts/build.sh" --launcher)
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher >/dev/null
cmake --build "$build" -j"$(nproc)" --target kiv-on-platform kiv-platform kiv-desktop-shell demo_packages >/dev/null
if [[ "$*" != *--machines* || "$*" == *win* ]]; then
  deps=$(bash "$root/scripts/win-deps.sh")
  # shellcheck disable=SC2086
  # Optimised as shipped, as scripts/test.sh builds it.
  cmake -S "$root" -B "$win_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BACKEND=win -DKIV_WIN_DEPS="$deps" \
    -DKIV_PLATFORM_PROGRAM="$build/tools/kiv_platform/kiv-platform" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" $launcher >/dev/null
  cmake --build "$win_build" -j"$(nproc)" --target kiv-on-platform demo_nsis_packages close_window >/dev/null
  bash "$root/scripts/win-prefix.sh" 32 64 >/dev/null
fi
exec python3 "$root/bench/user_wait.py" --build "$build" --win-build "$win_build" "$@"
