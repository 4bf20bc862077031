#!/usr/bin/env bash
# The page-kill drill: morlec is killed with SIGKILL at a random moment of every round while
# the example plant's alarms come and go, with tavrix-sim up, slowed (300 ms a command),
# killed, or stopped (SIGSTOP) during the round and healthy again before morlec starts anew.
# At the end every come morlec decided (the "queued" rows of a send2 in its page log, which are
# committed with the command) is held against the send2 tavrix-sim accepted for that message:
# a come without one is lost, one more is doubled, and the doubles morlec announced are
# counted. The page log is read with python3's sqlite3.
#   scripts/pagekill-drill.sh MODE [ROUNDS]      MODE: up, slow, killed or stopped
# The programs come from build/release/bin (scripts/bench.sh builds them) or $MORLEC_BIN_DIR.
# Exit 0 when nothing was lost and no double went unannounced; the run's files are kept
# otherwise.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:?MODE: up, slow, killed or stopped}; rounds=${2:-5}
bin=${MORLEC_BIN_DIR:-$root/build/release/bin}
work=$(mktemp -d -t pagekill-XXXXXX)
export MORLEC_RUNTIME_DIR=$work/run; mkdir -m 700 "$MORLEC_RUNTIME_DIR" "$work/prog"
plant=$root/examples/wincc/klaeranlage.sim; recipients=$root/examples/tavrix/targets.tsv
project='C:\Projekte\Klaeranlage\Klaeranlage.MCP'
cp "$bin/morlec" "$work/prog/morlec"
printf '%s\r\n' '[Settings]' "Project=$project" 'SendAllMessages=1' 'HandleSigning=0' \
    'HandleGoing=0' 'SignTavrixToCC=1' 'DefaultTarget=Schulz' 'OnCloseAction=2' >"$work/prog/morlec.cfg"
awk '/^message / { if (n!="") printf "%s\t1\t\t%s\tT%s\t\t5\r\n", n, c, n; n=$2; c=$3 }
     END { printf "%s\t1\t\t%s\tT%s\t\t5\r\n", n, c, n }' "$plant" >"$work/prog/Klaeranlage.MLX"
pids=()
start() { local name=$1; shift; "$@" >"$work/$name.out" 2>"$work/$name.err" & local p=$!
  for _ in $(seq 300); do grep -q '^READY$' "$work/$name.out" 2>/dev/null && break; sleep 0.05; done; echo $p; }
vesk=$(start vesk "$bin/vesk" --output "$work/vesk.log")
wincc=$(start wincc "$bin/wincc-sim" serve --project "$plant" --as "$project" --run --journal "$work/acks.journal")
tav() { start tavrix "$bin/tavrix-sim" serve --targets "$recipients" --journal "$work/tavrix.journal"; }
tavrix=$(tav)
morlec_start() { (cd "$work/prog" && exec ./morlec -DEBUG >>"$work/morlec.out" 2>>"$work/morlec.err") & morlec=$!; }
connected() { local before=$1; for _ in $(seq 200); do
  [ "$(grep -c 'MSRTStartMsgService:00000000' "$work/vesk.log")" -gt "$before" ] && return 0; sleep 0.05; done; return 1; }
export QT_QPA_PLATFORM=offscreen
nums=$(awk '/^message /{print $2}' "$plant")
c=$(grep -c 'MSRTStartMsgService:00000000' "$work/vesk.log"); morlec_start; connected "$c" || echo "first start did not connect"
for r in $(seq "$rounds"); do
  case $mode in
    slow) "$bin/tavrix-sim" ctl slow 300 >/dev/null ;;
    killed) kill -9 "$tavrix" 2>/dev/null ;;
    stopped) kill -STOP "$tavrix" ;;
  esac
  # alarms come and go for a while; morlec is killed at a random moment within it
  killat=$(( RANDOM % 40 + 5 )); i=0
  for _ in 1 2 3; do for n in $nums; do
    "$bin/wincc-sim" ctl raise "$n" >/dev/null 2>&1; "$bin/wincc-sim" ctl clear "$n" >/dev/null 2>&1
    i=$((i+1)); [ $i = $killat ] && kill -9 "$morlec"
  done; done
  kill -9 "$morlec" 2>/dev/null; wait "$morlec" 2>/dev/null
  case $mode in
    slow) "$bin/tavrix-sim" ctl slow 0 >/dev/null ;;
    killed) tavrix=$(tav) ;;
    stopped) kill -CONT "$tavrix" ;;
  esac
  c=$(grep -c 'MSRTStartMsgService:00000000' "$work/vesk.log"); morlec_start; connected "$c" || echo "round $r: no reconnect"
done
# drain: the last start delivers what waits
sleep 8
kill -TERM "$morlec"; wait "$morlec" 2>/dev/null
lost=0; doubled=0; decided=0; sent=0
queued() { python3 - "$work/prog/morlec.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for number, count in db.execute("SELECT msg_number, count(*) FROM page_log WHERE step = 10"
                                " AND command LIKE '[send2(%' GROUP BY msg_number"):
    print(number, count)
PY
}
queued >"$work/queued.txt"
for n in $nums; do
  d=$(awk -v n="$n" '$1 == n { print $2 }' "$work/queued.txt"); d=${d:-0}
  s=$(grep -c "\"Morlec\",\":$n\",)]" "$work/tavrix.journal")
  decided=$((decided+d)); sent=$((sent+s))
  [ "$s" -lt "$d" ] && lost=$((lost + d - s)); [ "$s" -gt "$d" ] && doubled=$((doubled + s - d))
done
announced=$(grep -c "may have it twice" "$work/vesk.log")
echo "mode $mode, $rounds kills: comes decided $decided, send2 $sent, lost $lost, doubled $doubled (announced $announced)"
kill "$vesk" "$wincc" "$tavrix" 2>/dev/null; kill -CONT "$tavrix" 2>/dev/null; sleep 0.5
if [ "$lost" = 0 ] && [ "$doubled" -le "$announced" ]; then
  rm -rf "$work"
else
  echo "kept $work"
  exit 1
fi
