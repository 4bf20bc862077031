#!/usr/bin/env bash
# The core folders are plain C++: no Qt header may appear in them.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rlE '#include *[<"]Q[A-Za-z]' lib wincc pager config 2>/dev/null || true)
if [ -n "$hits" ]; then
    echo "A core folder includes a Qt header:" >&2
    echo "$hits" >&2
    exit 1
fi
