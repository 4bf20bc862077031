#!/usr/bin/env bash
# The store-fault drill: a station in process on a store that fails inside, the way SQLite
# tests its own error paths (tests/unit/station/storefault_drill_test.cpp). The Nth write or
# sync fails, or every write from the Nth on (a full disk), for EVERY N across a storm of 200
# changes and a restart; the unit tier takes every seventh N only. Prints, for each kind of
# fault, the points tried and failed and the comes lost in a store put aside.
#   scripts/storefault-drill.sh
# The test comes from the build tree $MORLEC_BUILD_DIR (default build).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORLEC_BUILD_DIR:-$root/build}
log=$(mktemp -t storefault-drill-XXXXXX.log)
MORLEC_FAULT_STRIDE=1 "$build/tests/station_storefault_drill_test" >"$log" 2>&1
rc=$?
grep -E 'points tried|FAILED  \]' "$log"
if [ "$rc" = 0 ]; then rm -f "$log"; else echo "kept $log"; exit 1; fi
