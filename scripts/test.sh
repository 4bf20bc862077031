#!/usr/bin/env bash
# Installs what is missing, checks the formatting and the layers, builds Morlec with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test (unit, gui, e2e, tsan),
# then builds the concurrency tests with ThreadSanitizer and runs them, then builds the release
# tree that scripts/bench.sh uses (build/release) and runs its unit and gui tiers, as a
# packager would, then runs each fuzzer for a short while. Each tree's tests run from the
# tree's own folder. A warning in the project's code fails every build (MORLEC_WERROR).
#   MORLEC_FUZZ_SECONDS  seconds per fuzzer (default 10; 0 skips the fuzzers)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Every tracked C++ file is formatted as .clang-format says; a file that is not fails with
# the lines clang-format would change.
check_format() {
    local files=()
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
    [ ${#files[@]} -gt 0 ] || return 0
    clang-format --dry-run --Werror "${files[@]}"
}

scripts/install-deps.sh
echo "== format"
check_format

export CC=clang CXX=clang++
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)

# The benchmarks are built and run by scripts/bench.sh in a release tree, never here.
echo "== build (address, undefined)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLEC_SANITIZE=address,undefined \
      -DMORLEC_BENCH=OFF >/dev/null
echo "== layers"
scripts/check-layers.sh build
cmake --build build -j "$jobs"

echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build (thread)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLEC_SANITIZE=thread \
      -DMORLEC_GUI=OFF -DMORLEC_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target morlec_tsan_tests
echo "== tests under ThreadSanitizer"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    ctest --test-dir build/tsan -L tsan --output-on-failure

# The tree of scripts/bench.sh, configured as it configures it, so neither script makes the
# other build it anew.
echo "== build (release)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORLEC_GUI=ON >/dev/null
cmake --build build/release -j "$jobs"
echo "== unit and gui tests of the release tree"
(cd build/release && ctest -L 'unit|gui' --output-on-failure -j "$jobs")

seconds=${MORLEC_FUZZ_SECONDS:-10}
if [ "$seconds" != "0" ]; then
    echo "== fuzzers (${seconds}s each)"
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLEC_FUZZ=ON \
          -DMORLEC_SANITIZE=address,undefined -DMORLEC_GUI=OFF -DMORLEC_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs" --target morlec_fuzzers
    scripts/fuzz.sh "$seconds"
fi
echo "== all tests passed"
