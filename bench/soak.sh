#!/usr/bin/env bash
# bench/soak.sh: the fault soak (tools/kiv_soak). Builds kiv-soak in a plain
# RelWithDebInfo build and runs it: 200 downloads through the engine, each
# meeting a fault drawn from the seed, against a package host on loopback;
# prints a line per download and the summary, and exits 1 when a target is
# missed. Arguments go to kiv-soak (--seed, --runs, --time-limit, --parallel,
# --hang-bound). Not part of the tests; a few minutes on two cores.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(bash "$root/scripts/build.sh" --launcher) >/dev/null
nice cmake --build "$build" -j"$(nproc)" --target kiv-soak >/dev/null
exec nice "$build/tools/kiv-soak" "$@"
