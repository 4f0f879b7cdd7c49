#!/usr/bin/env bash
# bench/kill.sh: the kill campaigns (bench/kill_campaign.py). Installs nginx
# when missing, builds what they run (kiv-fetch, kiv-platform,
# kiv-on-platform, the demo packages) in a plain RelWithDebInfo build, and
# runs them: kiv-fetch killed at 50 random moments, the whole installer on
# the simulated machine at 30. Arguments go to kill_campaign.py
# (--campaigns fetch,installer, --fetch-runs, --installer-runs, --seed,
# --keep ...). Not part of the tests; about 15 minutes on two cores.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIV_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh" nginx-light
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(bash "$root/scripts/build.sh" --launcher) >/dev/null
nice cmake --build "$build" -j"$(nproc)" --target kiv-fetch kiv-platform kiv-on-platform demo_packages >/dev/null
exec python3 "$root/bench/kill_campaign.py" --build "$build" "$@"
