#!/usr/bin/env bash
# The bad-store drill: the end-to-end test of bad store files and old journals before a start
# (tests/e2e/morlec/morlec_badstore_test.cpp: a link to /dev/zero, a folder, a FIFO, a
# gigabyte of garbage, a read-only file, a flipped byte in a page, an old journal that is a
# link to /dev/zero or a gigabyte large) run ROUNDS times with the real programs. Each round
# checks every come paged once across a restart, the file kept and morlec's peak resident
# memory below 200 MB; the highest peak of each case is printed.
#   scripts/badstore-drill.sh [ROUNDS]      (default 20)
# The programs and the test come from the build tree $MORLEC_BUILD_DIR (default build).
# Exit 0 when every round passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-20}
build=${MORLEC_BUILD_DIR:-$root/build}
log=$(mktemp -t badstore-drill-XXXXXX.log)
passed=0
for r in $(seq "$rounds"); do
    if ctest --test-dir "$build" -R '^morlec_badstore_e2e_test$' -V >>"$log" 2>&1; then
        passed=$((passed + 1))
    else
        echo "round $r failed"
    fi
done
grep -o '[A-Za-z]*: peak resident memory [0-9]* KiB' "$log" |
    awk '{ name=$1; kib=$5; if (kib > peak[name]) peak[name]=kib }
         END { for (n in peak) printf "  %s highest peak %d KiB\n", n, peak[n] }' | sort
echo "bad store files, $rounds rounds: $passed passed"
if [ "$passed" = "$rounds" ]; then rm -f "$log"; else echo "kept $log"; exit 1; fi
