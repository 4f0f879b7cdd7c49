#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds the Linux (sim) build in DIR.
# build.sh --launcher: prints the generator and compiler-launcher options it uses.
# Compilers run through ccache when it is installed; the cache is keyed on
# paths relative to the tree, so a fresh clone elsewhere reuses it. Ninja,
# when installed, keeps both cores busy across the layers' libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
if command -v ninja >/dev/null; then
  launcher=(-G Ninja)
fi
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  launcher+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ "${1:-}" = --launcher ]; then
  echo "${launcher[@]}"
  exit 0
fi
dir=$1
shift
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
