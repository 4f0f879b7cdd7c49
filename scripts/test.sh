#!/usr/bin/env bash
# Builds and runs every test: the Linux build under AddressSanitizer and
# UndefinedBehaviorSanitizer (every test; a plain build would run the same
# optimised code without the checks, so it is left to the demo), the
# engine's and the manager's tests under ThreadSanitizer, then the Windows build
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

# The layers whose threads share data, under ThreadSanitizer: the engine's
# and the manager's tests.
t=$(date +%s)
echo "== build $root/build-tsan (engine and manager tests)"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=thread "${checked[@]}" \
  $(bash "$root/scripts/build.sh" --launcher) >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)" --target engine_tests manager_tests
lap "build build-tsan" "$t"
t=$(date +%s)
echo "== test $root/build-tsan (engine and manager tests)"
for layer in engine manager; do
  ctest --test-dir "$root/build-tsan/$layer" --output-on-failure -j"$(nproc)" || status=1
done
lap "test build-tsan" "$t"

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
