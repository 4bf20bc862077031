#!/usr/bin/env bash
# Morlec through a short shift at the example plant. Installs what is missing, builds, then
# starts the SCADA runtime simulator wincc-sim (examples/wincc/klaeranlage.sim), the paging-
# server simulator tavrix-sim (examples/tavrix/targets.tsv), the trace viewer vesk and morlec
# in a temporary program folder and runtime folder with a prepared configuration. Alarms
# come, are acknowledged in WinCC and on the pager, go; the station turns Standby and back.
# Prints what each side saw and stops everything it started.
#
#   scripts/demo.sh          the shift, then morlec is stopped as a service manager stops
#                            it (SIGTERM), and tavrix-sim serves on
#   scripts/demo.sh --keep   the shift, then the window stays open for you to try (needs a
#                            display); closing the window ends the demo
#   scripts/demo.sh --installed [--journal]
#                            the shift with the installed programs of the packages
#                            (scripts/package.sh) instead of the build tree's: morlec keeps
#                            its files in $XDG_CONFIG_HOME/morlec, under a temporary
#                            XDG_CONFIG_HOME; with --journal vesk also sends Morlec's lines
#                            to the systemd journal, and the demo finds them there
#
# Ends with status 0 when every step happened, otherwise with 1 and the step that did not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

keep=0
installed=0
journal=0
for arg in "$@"; do
    case "$arg" in
        --keep) keep=1 ;;
        --installed) installed=1 ;;
        --journal) journal=1 ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "usage: scripts/demo.sh [--keep] [--installed [--journal]]" >&2; exit 2 ;;
    esac
done
if [ "$journal" = 1 ] && [ "$installed" = 0 ]; then
    echo "demo: --journal goes with --installed" >&2
    exit 2
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    if [ "$keep" = 1 ]; then
        echo "demo: --keep leaves the window open for you, which needs a display" >&2
        exit 2
    fi
    # No display: the window is drawn off screen.
    export QT_QPA_PLATFORM=offscreen
fi

# ---- Build: the tree scripts/test.sh makes, so no second tree is built -----------------------
examples=examples
if [ "$installed" = 1 ]; then
    bin=/usr/bin
    for p in morlec wincc-sim tavrix-sim vesk; do
        if [ ! -x "$bin/$p" ]; then
            echo "demo: $bin/$p is not installed (scripts/package.sh, then" \
                 "apt install ./build/package/*.deb)" >&2
            exit 2
        fi
    done
    # The examples as the simulators' package installs them, when it does.
    [ -d /usr/share/doc/morlec-sim/examples ] && examples=/usr/share/doc/morlec-sim/examples
else
scripts/install-deps.sh
export CC=clang CXX=clang++
echo "== building morlec, wincc-sim, tavrix-sim and vesk in build/ (a while the first time)"
buildlog=$(mktemp -t morlec-demo-build-XXXXXX.log)
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DMORLEC_SANITIZE=address,undefined &&
       cmake --build build -j "$(nproc)" --target morlec wincc-sim tavrix-sim vesk; } \
       >"$buildlog" 2>&1; then
    tail -n 40 "$buildlog" >&2
    echo "demo: FAILED: the build did not succeed (whole log: $buildlog)" >&2
    exit 1
fi
rm -f "$buildlog"
bin="$root/build/bin"
fi
plant=examples/wincc/klaeranlage.sim
recipients=examples/tavrix/targets.tsv
if [ "$examples" != examples ]; then
    plant=$examples/klaeranlage.sim
    recipients=$examples/targets.tsv
fi

# ---- Folders and the processes the demo owns ---------------------------------------------------
work=$(mktemp -d -t morlec-demo-XXXXXX)
prog="$work/program"
if [ "$installed" = 1 ]; then
    # The installed morlec keeps its files in its folder under the configuration folder.
    export XDG_CONFIG_HOME="$work/config"
    prog="$XDG_CONFIG_HOME/morlec"
    mkdir -m 700 "$XDG_CONFIG_HOME"
fi
export MORLEC_RUNTIME_DIR="$work/run"
mkdir -m 700 "$MORLEC_RUNTIME_DIR" "$prog"
pids=()
morlec_pid=""
failed=0
# The build is the sanitized one of scripts/test.sh. On a desktop the window system's D-Bus
# library keeps a buffer to the end, which the leak check would count against morlec.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

cleanup() {
    local p
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
    # Each has ten seconds for its orderly end, then it is killed.
    for p in "${pids[@]}"; do
        for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    if [ "$failed" = 1 ]; then
        echo "demo: the files of this run are kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    failed=1
    echo >&2
    echo "demo: FAILED: $*" >&2
    for f in tavrix.journal acks.journal vesk.log morlec.err; do
        [ -s "$work/$f" ] && { echo "--- $f (last lines)" >&2; tail -n 15 "$work/$f" >&2; }
    done
    exit 1
}

# Polls until the file holds the text; fails with the description at the deadline.
wait_for() {
    local file=$1 text=$2 what=$3 seconds=${4:-20}
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "$what (no \"$text\" in $(basename "$file") after ${seconds}s)"
}

count_of() {
    local n
    n=$(grep -cF -- "$2" "$1" 2>/dev/null) || true
    echo "${n:-0}"
}

# Starts a program in the background and waits for its READY line.
start() {
    local name=$1; shift
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    for _ in $(seq 300); do
        grep -q '^READY$' "$work/$name.out" 2>/dev/null && return 0
        kill -0 "$!" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/$name.err" >&2
    fail "$name did not start"
}

wincc() { "$bin/wincc-sim" ctl "$@" >/dev/null || fail "wincc-sim ctl $* was refused"; }
tavrix() { "$bin/tavrix-sim" ctl "$@" >/dev/null || fail "tavrix-sim ctl $* was refused"; }

# Whether the station is active (Master) shows nowhere outside its window. A recipient's
# acknowledgement, though, is fed back to WinCC only by an active station, so a CallSigned
# event for the catalogue's probe message 9999 (which the plant does not have) tells:
# wincc-sim journals the acknowledgement, as failed, exactly while the station is active.
probe='[CallSigned("Demo","",":9999")]'

wait_active() {
    local before
    for _ in $(seq 100); do
        before=$(count_of "$work/acks.journal" "ack 9999 ")
        tavrix event "$probe"
        for _ in $(seq 3); do
            [ "$(count_of "$work/acks.journal" "ack 9999 ")" -gt "$before" ] && return 0
            sleep 0.1
        done
    done
    fail "$1"
}

# The station reads its redundancy state once a second; once it is Standby, a probe goes
# unanswered, where an active station answers within milliseconds.
wait_standby() {
    local before answered deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        before=$(count_of "$work/acks.journal" "ack 9999 ")
        tavrix event "$probe"
        answered=0
        for _ in $(seq 15); do
            if [ "$(count_of "$work/acks.journal" "ack 9999 ")" -gt "$before" ]; then
                answered=1
                break
            fi
            sleep 0.1
        done
        [ "$answered" = 0 ] && return 0
    done
    fail "$1"
}

# ---- The prepared program folder ---------------------------------------------------------------
project='C:\Projekte\Klaeranlage\Klaeranlage.MCP'
if [ "$installed" = 1 ]; then
    morlec=$bin/morlec
else
    cp "$bin/morlec" "$prog/morlec"
    morlec=$prog/morlec
fi
# Section "Settings" in Latin-1 with CR LF: every message is forwarded; an acknowledgement in
# WinCC acknowledges the call ("als Quittung"), a message that goes marks its call gone
# ("als Gehend Ereignis"); a recipient's acknowledgement is fed back to WinCC; "Schulz" is paged
# when a message names no recipient of its own; closing the window ends the program.
printf '%s\r\n' '[Settings]' "Project=$project" 'SendAllMessages=1' 'HandleSigning=2' \
    'HandleGoing=2' 'SignTavrixToCC=1' 'DefaultTarget=Schulz' 'OnCloseAction=2' \
    >"$prog/morlec.cfg"
# The catalogue, as an import of text blocks 1 and 2 would make it, with the operator's
# choices: every message selected, message 1003 paged to Meier.1 (the early shift's
# standby); and the probe message 9999, not selected.
awk '
    function flush() {
        if (number == "") return
        printf "%s\t1\t%s\t%s\t%s: %s\t\t5\r\n", number, number == 1003 ? "Meier.1" : "", class, b1, b2
    }
    /^message / { flush(); number = $2; class = $3; b1 = ""; b2 = ""; next }
    /^text 1 /  { b1 = substr($0, 8) }
    /^text 2 /  { b2 = substr($0, 8); gsub(/@[^@]*@/, "{Wert}", b2) }
    END         { flush(); printf "9999\t0\t\t4\tDemo-Probe\t\t0\r\n" }
' "$plant" | iconv -f UTF-8 -t ISO-8859-1//TRANSLIT >"$prog/Klaeranlage.MLX"

# ---- The peers, then morlec --------------------------------------------------------------------
echo "== Morlec demo: a short shift at the sewage plant Klaeranlage Nord"
echo "   program folder $prog"
echo "   runtime folder $MORLEC_RUNTIME_DIR"
vesk_journal=()
if [ "$journal" = 1 ]; then
    vesk_journal=(--journal)
    journal_since=$(date +%s)
fi
start vesk "$bin/vesk" --output "$work/vesk.log" "${vesk_journal[@]}"
start wincc "$bin/wincc-sim" serve --project "$plant" --as "$project" \
    --run --journal "$work/acks.journal"
start tavrix "$bin/tavrix-sim" serve --targets "$recipients" \
    --journal "$work/tavrix.journal"
echo "-- vesk, wincc-sim (running the plant as $project) and tavrix-sim are up"

"$morlec" -DEBUG >"$work/morlec.out" 2>"$work/morlec.err" &
morlec_pid=$!
pids+=("$morlec_pid")
wait_for "$work/vesk.log" "MSRTStartMsgService:00000000" "morlec did not connect to the running project"
wait_active "morlec connected but its station never became active"
echo "-- $morlec -DEBUG started, connected to the running project; the station is Master"

echo "1. Three alarms come: 1001, 1003 and 1004"
wincc raise 1001
wincc raise 1003
wincc raise 1004
for n in 1001 1003 1004; do
    wait_for "$work/tavrix.journal" "\"Morlec\",\":$n\",)]" "alarm $n was not paged"
done
echo "   -> paged: 1001 and 1004 to Schulz (the default), 1003 to Meier.1 (its own recipient)"

echo "2. The operator acknowledges 1001 in WinCC"
wincc ack 1001
wait_for "$work/tavrix.journal" "[SignCid(:1001)]" "the acknowledgement of 1001 did not reach tavrix-sim"
echo "   -> tavrix-sim: the call of 1001 is acknowledged (SignCid)"

echo "3. Meier.1 acknowledges the call of 1003 on the pager"
tavrix ack :1003 Meier.1
wait_for "$work/acks.journal" "ack 1003 service" "the pager's acknowledgement of 1003 did not reach wincc-sim"
grep -F "ack 1003 service" "$work/acks.journal" | grep -q " ok$" ||
    fail "wincc-sim refused the acknowledgement of 1003"
echo "   -> wincc-sim was asked to acknowledge 1003 and did"

echo "4. 1004 goes"
wincc clear 1004
wait_for "$work/tavrix.journal" "[GoneCid(:1004)]" "the end of 1004 did not reach tavrix-sim"
echo "   -> tavrix-sim: the call of 1004 is marked gone (GoneCid)"

echo "5. The station turns Standby (redundancy state 2); alarm 1005 comes and goes"
wincc redundancy 2
wait_standby "the station did not turn Standby"
wincc raise 1005
wincc clear 1005
# The link reports both notifications; by the second, the first has been handled.
wait_for "$work/vesk.log" "MSGMODIFY 1005" "morlec did not see alarm 1005"
if grep -qF ':1005' "$work/tavrix.journal"; then
    fail "alarm 1005 reached tavrix-sim although the station is Standby"
fi
echo "   -> morlec saw 1005 come and go and paged no one"

echo "6. The station is Master again (redundancy state 1); alarm 1006 comes"
wincc redundancy 1
wait_active "the station did not become Master again"
wincc raise 1006
wait_for "$work/tavrix.journal" "\"Morlec\",\":1006\",)]" "alarm 1006 was not paged"
echo "   -> paged: 1006 to Schulz"

calls=$("$bin/tavrix-sim" ctl calls) || fail "tavrix-sim did not list its calls"

if [ "$keep" = 0 ]; then
    # A signal is no logoff: morlec ends as "Morlec beenden" ends it, and tells Tavrix to end
    # only when "Mit Morlec auch Tavrix beenden" is ticked, which the demo's settings leave
    # off. Only the end of the desktop session sends "[exit()]" whatever the setting says.
    echo "7. morlec is stopped (SIGTERM, as kill or systemctl stop send it)"
    kill -TERM "$morlec_pid"
    status=0
    wait "$morlec_pid" || status=$?
    [ "$status" = 0 ] || fail "morlec ended with status $status"
    if grep -qF "[exit()]" "$work/tavrix.journal"; then
        fail "morlec told tavrix-sim to end, although \"Mit Morlec auch Tavrix beenden\" is off"
    fi
    "$bin/tavrix-sim" ctl calls >/dev/null || fail "tavrix-sim no longer serves after morlec's end"
    echo "   -> morlec ended in order with status 0; tavrix-sim, told nothing, still serves"
fi

if [ "$installed" = 1 ]; then
    # The installed program took its settings from its folder and wrote nothing beside itself.
    for f in morlec.cfg morlec.cfg2 Klaeranlage.MLX; do
        [ ! -e "$bin/$f" ] || fail "the installed morlec wrote $bin/$f"
    done
    "$morlec" --help | grep -qxF "Program folder: $prog" ||
        fail "morlec --help does not name the program folder $prog"
    echo "-- the installed morlec kept its files in $prog"
fi
if [ "$journal" = 1 ]; then
    # journald takes the lines asynchronously: wait for them with a deadline.
    jlines() { journalctl --no-pager -o cat -t morlec --since "@$journal_since" "$@" 2>/dev/null; }
    for _ in $(seq 100); do
        jlines | grep -F "MSRTStartMsgService:00000000" >/dev/null && break
        sleep 0.1
    done
    jlines | grep -F "MSRTStartMsgService:00000000" >/dev/null ||
        fail "the journal holds no line of morlec (journalctl -t morlec)"
    # A reader may see an entry before the fields it is indexed by: the priority is looked
    # for with the same deadline.
    for _ in $(seq 100); do
        jlines -p info..info | grep -F "MSRTStartMsgService:00000000" >/dev/null && break
        sleep 0.1
    done
    jlines -p info..info | grep -F "MSRTStartMsgService:00000000" >/dev/null ||
        fail "the journal holds morlec's lines, but not with the priority info"
    # The acknowledgements of the demo's probe message fail in WinCC; those lines are errors.
    errors=$(jlines -p err | grep -c .) || true
    echo "-- the journal holds Morlec's lines: $(jlines | grep -c .) under the identifier" \
         "morlec, $errors of them with priority err or higher"
fi

# ---- The account -------------------------------------------------------------------------------
# The probe lines of message 9999 are the demo's own questions, not the shift's.
echo
echo "== What each side saw"
echo "-- tavrix-sim, every command it accepted (its journal):"
awk '!/:9999/ { print "   " $0 }' "$work/tavrix.journal"
echo "-- tavrix-sim, its calls (number, state, call id, recipient, priority, text, by whom):"
printf '%s\n' "$calls" | awk -F '\t' '{ printf "   %-3s %-13s %-7s %-8s %s  %-55s %s\n", $1, $2, $3, $4, $5, $6, $7 }'
echo "-- wincc-sim, the acknowledgements it was asked for (its journal):"
awk '!/^ack 9999 / { print "   " $0 }' "$work/acks.journal"
echo "-- vesk, Morlec's diagnostic lines:"
awk '!/9999/ { print "   " $0 }' "$work/vesk.log"
echo "   (the demo's probes of the station's state, message 9999, are left out above)"

if [ "$keep" = 1 ]; then
    echo
    echo "== The window stays open: try it. Closing it ends Morlec and the demo."
    status=0
    wait "$morlec_pid" || status=$?
    [ "$status" = 0 ] || fail "morlec ended with status $status"
    echo "-- morlec ended; stopping the simulators and vesk"
fi
echo
echo "== The demo ran every step."
