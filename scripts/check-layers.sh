#!/usr/bin/env bash
# Checks that every arrow between the layers points down (see the architecture notes):
#   includes  - platform/ includes nothing above it; lib/utils nothing of config/, wincc/,
#               pager/, station/; the core (lib/utils, config/, wincc/, pager/) and station/
#               nothing of the windows (app/, dialogs/), the simulators, the tools or the tests;
#               no Qt header and no socket or process header in the core or station/;
#   link lines - in a configured build tree, no core or station target links Qt, a window,
#               simulator, tool or test target, at any depth, nor the socket library of the
#               platform (morlec_platform_ipc) or another socket or process library, at any
#               depth either (it links the interface-only platform pieces, and the program
#               links their socket implementations); no platform target links anything above
#               the platform; no simulator or tool target links a core, station or window
#               target, at any depth.
#   sim/, tools/ - the simulators and tools share lib/utils and the platform's wire code with
#               the program, nothing of the core, station/ or the windows.
#   scripts/check-layers.sh [build-dir]   (default: build; configured with cmake already)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build}
status=0

fail() {
    echo "check-layers: $1" >&2
    status=1
}

# ---- Includes --------------------------------------------------------------------------

# forbid_includes <what> <pattern of the included path> <folder>...: fails for every
# include line of the folders' C++ files whose path matches.
forbid_includes() {
    local what=$1 pattern=$2
    shift 2
    local folders=()
    for folder in "$@"; do
        [ -d "$folder" ] && folders+=("$folder")
    done
    [ ${#folders[@]} -gt 0 ] || return 0
    local hits
    hits=$(grep -rnE --include='*.cpp' --include='*.h' \
               "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "${folders[@]}" || true)
    if [ -n "$hits" ]; then
        fail "$what:"
        echo "$hits" >&2
    fi
}

core=(lib config wincc pager)
forbid_includes "platform/ includes a layer above it" \
    '(lib|config|wincc|pager|station|app|dialogs|sim|tools|tests|bench)/' platform
forbid_includes "lib/utils includes a layer above it" '(config|wincc|pager|station)/' lib
forbid_includes "a simulator or tool includes the core, station/ or the windows" \
    '(config|wincc|pager|station|app|dialogs)/' sim tools
forbid_includes "the core includes station/" 'station/' config wincc pager
forbid_includes "the core or station/ includes the windows, a simulator, a tool or a test" \
    '(app|dialogs|sim|tools|tests|bench)/' "${core[@]}" station
forbid_includes "the core or station/ includes a Qt header" \
    '(Qt[A-Za-z]*/)?Q[A-Za-z]+(\.h)?[>"]' "${core[@]}" station
forbid_includes "the core or station/ includes a socket or process header" \
    'sys/socket\.h|sys/un\.h|netinet/|arpa/|netdb\.h|spawn\.h|sys/wait\.h|uv\.h|asio' \
    "${core[@]}" station
# Files go through platform/fs, whose in-memory backend tests and fuzzers install, so the
# core and station/ name no file header of the system or of the standard library. <cstdio>
# stays allowed: its formatting is plain C++, and UtilsReadLine reads a file of the C library.
forbid_includes "the core or station/ includes a file header instead of platform/fs" \
    'unistd\.h|fcntl\.h|sys/(stat|types|file|mman)\.h|dirent\.h|glob\.h|filesystem>|fstream>' \
    "${core[@]}" station

# ---- Link lines ------------------------------------------------------------------------

if [ ! -f "$build/CMakeCache.txt" ]; then
    fail "$build is no configured build tree: configure it first (cmake -S . -B $build)"
    exit 1
fi
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
# The dependency graph of the configured tree: one edge "from -> to" per entry of a
# target's link line (public, private and interface alike).
cmake --graphviz="$graph/deps.dot" "$build" >/dev/null
declare -A deps=()
while IFS= read -r edge; do
    from=${edge%% -> *}
    to=${edge#* -> }
    deps[$from]+="$to"$'\n'
done < <(sed -n 's/^[[:space:]]*"node[0-9]*" -> "node[0-9]*".*\/\/ \(.* -> .*\)$/\1/p' "$graph/deps.dot")

# Every target that `target` links, at any depth.
closure() {
    local -A seen=()
    local queue=("$1") next
    while [ ${#queue[@]} -gt 0 ]; do
        next=${queue[0]}
        queue=("${queue[@]:1}")
        while IFS= read -r dep; do
            [ -n "$dep" ] && [ -z "${seen[$dep]:-}" ] || continue
            seen[$dep]=1
            queue+=("$dep")
        done <<< "${deps[$next]:-}"
    done
    printf '%s\n' "${!seen[@]}"
}

above_platform='^morlec_(utils|config|wincc|pager|core|station|gui|app|dialogs|sim|tools|test)(_|$)|^(wincc-sim|tavrix-sim|vesk)$'
never_in_core='^Qt[0-9]*::|^morlec_(gui|app|dialogs|sim|tools|test)(_|$)'
# Socket and process libraries: the platform's own, its socket implementations (the Tavrix
# class, the client of wincc-sim) and any event loop or process spawning library.
never_in_core_closure='^morlec_platform_(ipc|tavrix)$|socket|^PkgConfig::(UV|LIBUV)$|^uv(_a)?$|asio|spawn|childprocess'
never_in_sim_or_tool='^morlec_(config|wincc|pager|core|station|gui|app|dialogs)(_|$)'

for target in "${!deps[@]}"; do
    if [[ "$target" =~ ^morlec_(utils|config|wincc|pager|core|station)(_|$) ]]; then
        while IFS= read -r dep; do
            if [[ -n "$dep" && "$dep" =~ $never_in_core ]]; then
                fail "core target $target links $dep"
            fi
        done < <(closure "$target")
        while IFS= read -r dep; do
            if [[ -n "$dep" && "$dep" =~ $never_in_core_closure ]]; then
                fail "core target $target links the socket or process library $dep"
            fi
        done < <(closure "$target")
    elif [[ "$target" =~ ^morlec_(sim|tools)(_|$)|^(wincc-sim|tavrix-sim|vesk)$ ]]; then
        while IFS= read -r dep; do
            if [[ -n "$dep" && "$dep" =~ $never_in_sim_or_tool ]]; then
                fail "simulator or tool target $target links $dep"
            fi
        done < <(closure "$target")
    elif [[ "$target" =~ ^morlec_platform(_|$) ]]; then
        while IFS= read -r dep; do
            if [[ -n "$dep" && "$dep" =~ $above_platform ]]; then
                fail "platform target $target links $dep"
            fi
        done < <(closure "$target")
    fi
done

exit $status
