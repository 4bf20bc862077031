#!/usr/bin/env bash
# Runs every fuzzer of build/fuzz for the given seconds (default 180), each on its seed
# corpus under tests/fuzz/corpus/<name> when there is one. A fuzzer that fails ends the run
# and leaves its working folder, whose path it prints.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-180}
shopt -s nullglob
fuzzers=(build/fuzz/fuzz/*)
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzzers built (build/fuzz)"; exit 0; }
for f in "${fuzzers[@]}"; do
    name=$(basename "$f")
    work=$(mktemp -d)
    seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    echo "-- $name"
    if ! (cd "$work" && "$root/$f" -max_total_time="$seconds" -print_final_stats=0 "$work" \
        "${seeds[@]/#/$root/}" 2>"$work/log"); then
        tail -50 "$work/log"
        # The folder keeps the log, the input that failed (crash-*, leak-*, timeout-*) and
        # the corpus the run grew, to reproduce it with: <fuzzer> <that input>.
        echo "$name failed; its log, failing input and corpus are kept in $work" >&2
        exit 1
    fi
    tail -1 "$work/log"
    rm -rf "$work"
done
