#!/usr/bin/env bash
# Builds and runs every test: the Linux build under AddressSanitizer and
# UndefinedBehaviorSanitizer (every test; a plain build would run the same
# optimised code without the checks, so it is left to the demo), every
# Linux test again under ThreadSanitizer, then the Windows build
# (kiv.exe and the tests that need no simulated machine) under Wine, once in
# a 32-bit prefix and once in a 64-bit one (WOW64); the Windows tests include
# the check that kiv.exe imports system DLLs only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true  # see build.sh
started=$(date +%s)
bash "$root/scripts/deps.sh"
status=0
times=()
lap() {  # lap LABEL START: notes how long a step took
  times+=("$1: $(($(date +%s) - $2)) s")
}
run() {
  local dir=$1 t
  shift
  t=$(date +%s)
  echo "== build $dir $*"
  bash "$root/scripts/build.sh" "$dir" "$@"
  lap "build $(basename "$dir")" "$t"
  t=$(date +%s)
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=1
  lap "test $(basename "$dir")" "$t"
}
# The sanitizer builds at -O1 with line tables only: about half the compile
# time of -O2 -g, with the same checks and file:line in every report.
checked=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  run "$root/build-asan" -DKIV_SANITIZE=address,undefined "${checked[@]}"

# Every Linux test again under ThreadSanitizer: each layer starts threads
# of its own (downloads, the window's message loop, analytics, the
# simulated machine's message sockets), and the programs the tests start
# (kiv-platform, the installer, the test programs) are built with it too.
# Every process writes its reports into one folder, so that a race in a
# program whose test does not look at how it ended fails the run as well;
# scripts/tsan.supp says what is left out and why.
races=$root/build-tsan/races
rm -rf "$races"
mkdir -p "$races"
TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp log_path=$races/race" \
  run "$root/build-tsan" -DKIV_SANITIZE=thread "${checked[@]}"
if compgen -G "$races/race.*" >/dev/null; then
  echo "== ThreadSanitizer reports ($races)"
  cat "$races"/race.*
  status=1
fi

t=$(date +%s)
win_deps=$(bash "$root/scripts/win-deps.sh")
mapfile -t prefixes < <(bash "$root/scripts/win-prefix.sh" 32 64)
lap "Windows dependencies and Wine prefixes" "$t"
t=$(date +%s)
echo "== build $root/build-win"
# Optimised as shipped, with line tables only (all a Wine backtrace reads);
# the Windows tests include kiv-install.exe's run against the ASan build's
# kiv-platform.
bash "$root/scripts/build.sh" "$root/build-win" -DKIV_BACKEND=win -DKIV_WIN_DEPS="$win_deps" \
  -DKIV_PLATFORM_PROGRAM="$root/build-asan/tools/kiv_platform/kiv-platform" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
lap "build build-win" "$t"
for prefix in "${prefixes[@]}"; do
  t=$(date +%s)
  echo "== test $root/build-win under Wine, $(basename "$prefix") prefix"
  KIV_WINE_PREFIX=$prefix ctest --test-dir "$root/build-win" --output-on-failure -j"$(nproc)" || status=1
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  lap "test build-win ($(basename "$prefix"))" "$t"
done

lap "total" "$started"
printf '== time\n'
printf '  %s\n' "${times[@]}"
exit $status
