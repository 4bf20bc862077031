#!/usr/bin/env bash
# Takes the user's guide's screenshots of the real windows (the GUI tests guide_gui_test and
# guide_english_gui_test) and puts them into docs/guide/, replacing the ones there.
#   scripts/guide-screenshots.sh [build-folder]   (default: build, configured if it is not)
# Run it after any change to a window, and commit the PNGs it leaves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"
if [ ! -f "$build/build.ninja" ]; then
    scripts/install-deps.sh
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMORLEC_GUI=ON -DMORLEC_BENCH=OFF >/dev/null
fi
tests=(guide_gui_test guide_english_gui_test)
cmake --build "$build" -j4 --target "${tests[@]}"
# The tests save into the build's screenshots folder; old shots there must not be taken for
# new ones.
rm -f "$build"/screenshots/guide-*.png
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure \
    -R "^($(IFS='|'; echo "${tests[*]}"))\$"
shopt -s nullglob
taken=("$build"/screenshots/guide-*.png)
[ "${#taken[@]}" -gt 0 ] || { echo "guide-screenshots: the tests saved no screenshot" >&2; exit 1; }
mkdir -p docs/guide
rm -f docs/guide/guide-*.png
cp "${taken[@]}" docs/guide/
echo "guide-screenshots: ${#taken[@]} screenshots in docs/guide/:"
(cd docs/guide && ls guide-*.png)
