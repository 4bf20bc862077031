#!/usr/bin/env bash
# A walk through the peers Morlec talks to: the SCADA runtime simulator wincc-sim running the
# example plant, the paging-server simulator tavrix-sim with the example recipient table, and
# the trace viewer vesk. Morlec's own window joins them once it is built; until then this
# shows each peer doing its part of an alarm's road, driven by their control commands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
export CC=clang CXX=clang++
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLEC_SANITIZE=address,undefined >/dev/null
cmake --build build -j "$(nproc)" --target wincc-sim tavrix-sim vesk >/dev/null
bin="$root/build/bin"

work=$(mktemp -d)
export MORLEC_RUNTIME_DIR="$work/run"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a program in the background and waits for its READY line.
start() {
    local name=$1; shift
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q READY "$work/$name.out" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "$name did not start:"; cat "$work/$name.err"; exit 1
}

start vesk "$bin/vesk" --output "$work/vesk.log"
start wincc "$bin/wincc-sim" serve --project examples/wincc/klaeranlage.sim \
    --as 'C:\Projekte\Klaeranlage\Klaeranlage.MCP' --run --journal "$work/acks.log"
start tavrix "$bin/tavrix-sim" serve --targets examples/tavrix/targets.tsv --journal "$work/tavrix.log"

echo "== wincc-sim runs the example plant"
"$bin/wincc-sim" ctl status
echo "== message 1001 comes, is acknowledged and goes"
"$bin/wincc-sim" ctl raise 1001
"$bin/wincc-sim" ctl ack 1001
"$bin/wincc-sim" ctl clear 1001
echo "== tavrix-sim: the calls it holds (Morlec raises them once its window runs)"
"$bin/tavrix-sim" ctl calls || true
echo "== the acknowledgement journal of wincc-sim"
"$bin/wincc-sim" ctl journal
echo "== the command journal of tavrix-sim"
"$bin/tavrix-sim" ctl journal
echo
echo "The simulators ran in $MORLEC_RUNTIME_DIR; see docs/ for every control command."
