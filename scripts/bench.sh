#!/usr/bin/env bash
# Builds a release tree without sanitizers in build/release and runs every benchmark.
#   scripts/bench.sh [benchmark-name-filter]
#   MORLEC_IDLE_SECONDS  how long the idle morlec's processor time is taken (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORLEC_GUI=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target morlec_benchmarks
cmake --build build/release -j "$(nproc)" --target wincc-sim tavrix-sim vesk morlec
export MORLEC_BIN_DIR="$root/build/release/bin" MORLEC_SOURCE_DIR="$root"
shopt -s nullglob
for b in build/release/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    name=$(basename "$b")
    [ -n "${1:-}" ] && [[ "$name" != *"$1"* ]] && continue
    echo "== $name"
    "$b"
done
