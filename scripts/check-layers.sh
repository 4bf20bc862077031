#!/usr/bin/env bash
# Checks that every arrow between the layers points down (see the architecture notes):
#   includes  - platform/ includes nothing above it; lib/utils nothing of config/, wincc/,
#               pager/, store/, station/; the core (lib/utils, config/, wincc/, pager/, store/)
#               and station/ nothing of the windows (app/, dialogs/), the simulators, the
#               tools or the tests; the windows (app/, dialogs/) nothing of the simulators, the
#               tools or the tests, and dialogs/ nothing of app/; no Qt header and no socket or
#               process header in the core or station/; no POSIX header anywhere above the
#               platform (the core, station/ and the windows), as a Windows build replaces
#               platform/ and nothing else; Qt's local 8-bit conversions nowhere, as the
#               program's texts are Latin-1 and platform/qttext converts them;
#   link lines - in a configured build tree, no core or station target links Qt, a window,
#               simulator, tool or test target, at any depth, nor the socket library of the
#               platform (morlec_platform_ipc) or another socket or process library, at any
#               depth either (it links the interface-only platform pieces, and the program
#               links their socket implementations); no window target (morlec_gui,
#               morlec_dialogs, the program) links a simulator, tool or test target; no
#               platform target links anything above the platform; no simulator or tool
#               target links a core, station or window target, at any depth.
#   sim/, tools/ - the simulators and tools share lib/utils and the platform's wire code with
#               the program, nothing of the core, station/ or the windows.
# The link lines are read from a fresh tree configured beside the given one, with its
# options, in a temporary folder: the check changes no tree it checks.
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

core=(lib config wincc pager store)
windows=(app dialogs)
forbid_includes "platform/ includes a layer above it" \
    '(lib|config|wincc|pager|store|station|app|dialogs|sim|tools|tests|bench)/' platform
forbid_includes "lib/utils includes a layer above it" '(config|wincc|pager|store|station)/' lib
forbid_includes "a simulator or tool includes the core, station/ or the windows" \
    '(config|wincc|pager|store|station|app|dialogs)/' sim tools
forbid_includes "the core includes station/" 'station/' config wincc pager store
forbid_includes "store/ includes a layer above it" '(config|wincc|pager)/' store
forbid_includes "the core or station/ includes the windows, a simulator, a tool or a test" \
    '(app|dialogs|sim|tools|tests|bench)/' "${core[@]}" station
forbid_includes "a window includes a simulator, a tool or a test" \
    '(sim|tools|tests|bench)/' "${windows[@]}"
forbid_includes "dialogs/ includes app/" 'app/' dialogs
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

# POSIX lives in platform/ alone: a Windows build replaces that folder and nothing else.
# The C++ standard headers (<csignal>, <cerrno>, <thread>) stay allowed everywhere.
posix_headers='(unistd|fcntl|signal|poll|pthread|dirent|pwd|grp|spawn|termios|dlfcn|glob|netdb'
posix_headers+='|sched|semaphore|syslog|libgen|fnmatch|wordexp|mqueue|aio|utime|utmpx?|ifaddrs'
posix_headers+='|langinfo|iconv|strings|sys/[A-Za-z0-9_]+|netinet/[A-Za-z0-9_]+'
posix_headers+='|arpa/[A-Za-z0-9_]+|net/[A-Za-z0-9_]+)\.h[>"]'
posix_hits=$(grep -rnE --include='*.cpp' --include='*.h' \
                 "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$posix_headers" \
                 $(for f in "${core[@]}" station "${windows[@]}"; do [ -d "$f" ] && echo "$f"; done) ||
             true)
if [ -n "$posix_hits" ]; then
    fail "a layer above platform/ includes a POSIX header:"
    echo "$posix_hits" >&2
fi

# The program's texts are Latin-1 and Qt's local 8-bit codec is UTF-8 here: every Qt text
# conversion goes through platform/qttext.
local8bit=$(grep -rnE --include='*.cpp' --include='*.h' '(from|to)Local8Bit' \
                $(for f in "${core[@]}" station "${windows[@]}" platform; do
                      [ -d "$f" ] && echo "$f"; done) | grep -v '^platform/qttext/' || true)
if [ -n "$local8bit" ]; then
    fail "a Qt text conversion outside platform/qttext (ToQString, ToLatin1):"
    echo "$local8bit" >&2
fi

# ---- Link lines ------------------------------------------------------------------------

if [ ! -f "$build/CMakeCache.txt" ]; then
    fail "$build is no configured build tree: configure it first (cmake -S . -B $build)"
    exit 1
fi
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
# The given tree's own options (MORLEC_*, the build type, the compilers, where packages are
# looked for, the generator) set up a tree of its own in the temporary folder, whose
# dependency graph is read: one edge "from -> to" per entry of a target's link line (public,
# private and interface alike). Running cmake --graphviz on the given tree would configure
# it again.
options=()
while IFS= read -r entry; do
    options+=("-D$entry")
done < <(grep -E '^(MORLEC_[A-Z_]+|CMAKE_BUILD_TYPE|CMAKE_C_COMPILER|CMAKE_CXX_COMPILER|CMAKE_MAKE_PROGRAM|CMAKE_PREFIX_PATH|CMAKE_TOOLCHAIN_FILE):[A-Z]+=' \
             "$build/CMakeCache.txt")
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
if ! cmake -S "$root" -B "$graph/tree" ${generator:+-G "$generator"} "${options[@]}" \
         --graphviz="$graph/deps.dot" >"$graph/configure.log" 2>&1; then
    cat "$graph/configure.log" >&2
    fail "the copy of $build could not be configured"
    exit 1
fi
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

above_platform='^morlec_(utils|config|wincc|pager|store|core|station|gui|app|dialogs|sim|tools|test)(_|$)|^(morlec|wincc-sim|tavrix-sim|vesk)$'
never_in_core='^Qt[0-9]*::|^morlec_(gui|app|dialogs|sim|tools|test)(_|$)'
# Socket and process libraries: the platform's own, its socket implementations (the Tavrix
# class, the client of wincc-sim) and any event loop or process spawning library.
never_in_core_closure='^morlec_platform_(ipc|tavrix)$|socket|^PkgConfig::(UV|LIBUV)$|^uv(_a)?$|asio|spawn|childprocess'
never_in_sim_or_tool='^morlec_(config|wincc|pager|store|core|station|gui|app|dialogs)(_|$)'
never_in_windows='^morlec_(sim|tools|test)(_|$)|^(wincc-sim|tavrix-sim|vesk)$'

for target in "${!deps[@]}"; do
    if [[ "$target" =~ ^morlec_(utils|config|wincc|pager|store|core|station)(_|$) ]]; then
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
    elif [[ "$target" =~ ^morlec_(gui|app|dialogs)(_|$)|^morlec$ ]]; then
        while IFS= read -r dep; do
            if [[ -n "$dep" && "$dep" =~ $never_in_windows ]]; then
                fail "window target $target links $dep"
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
