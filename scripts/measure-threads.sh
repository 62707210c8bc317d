#!/usr/bin/env bash
# Measures how much sooner korvane-uci finishes a fixed depth on several threads than on one: for 20
# openings (tests/data/openings.epd) and 10 middlegames, the depth that one thread finishes in 2 to 20
# seconds, searched on 1 thread and on THREADS threads in turn, RUNS times each; prints each position's
# median times and their ratio, then the median ratio. The one-thread searches log every root move's
# nodes (debug on) into OUT/nodes.log, from which `korvane simulate-threads OUT/nodes.log` estimates the
# speedup of more threads. Needs an idle machine with at least THREADS cores.
#   scripts/measure-threads.sh [THREADS] [RUNS] [OUT]   (default 2 threads, 3 runs, build/threads/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
threads=${1:-2}
runs=${2:-3}
out=${3:-$root/build/threads}
uci=${KORVANE_UCI:-$root/build/bin/korvane-uci}
[ -x "$uci" ] || "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release
mkdir -p "$out"
: > "$out/nodes.log"

middlegames=(
  "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"
  "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
  "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7"
  "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 0 1"
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 12"
  "r2q1rk1/1b2bppp/p2ppn2/1p6/3BP3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 12"
  "r1b2rk1/2q1bppp/p2ppn2/1p6/3BP3/2N2Q2/PPP1BPPP/R4RK1 w - - 0 12"
  "2r2rk1/pp1bqppp/2n1pn2/3p4/2PP4/P1N1PN2/1P1Q1PPP/R3KB1R w KQ - 0 12"
  "r2qr1k1/pb3ppp/1p1b1n2/2ppN3/3P4/2PBP3/PP1N1PPP/R2Q1RK1 w - - 0 12"
)
positions=()
while IFS= read -r line; do positions+=("$line"); done < <(head -n 20 "$root/tests/data/openings.epd")
positions+=("${middlegames[@]}")
# MEASURE_FROM=N skips the first N positions (to finish an interrupted run).
positions=("${positions[@]:${MEASURE_FROM:-0}}")

# Searches the position to the depth; prints the milliseconds korvane-uci says the search took.
search() {
  local count=$1 fen=$2 depth=$3 log=${4:-/dev/null}
  printf 'debug on\nsetoption name Threads value %s\nposition fen %s\ngo depth %s\n' "$count" "$fen" "$depth" |
    "$uci" | tee -a "$log" | awk '/^info depth [0-9]+ seldepth [0-9]+ nodes / { for (i = 1; i < NF; ++i) if ($i == "time") t = $(i + 1) } END { print t }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ratios=()
printf '%-78s %5s %9s %9s %6s\n' "position" "depth" "1 thread" "$threads thr." "ratio"
for fen in "${positions[@]}"; do
  # The shallowest depth from 4 on that one thread takes 2 seconds or more for, unless it takes over 20.
  # A search that ends early (a forced mate) never takes long: such a position is left out.
  depth=4
  while :; do
    ms=$(search 1 "$fen" "$depth")
    [ "$ms" -lt 2000 ] || break
    depth=$((depth + 1))
    if [ "$depth" -gt 30 ]; then echo "$fen: no depth up to 30 takes 2 seconds; left out" >&2; continue 2; fi
  done
  [ "$ms" -le 20000 ] || depth=$((depth - 1))
  one=()
  many=()
  for ((run = 0; run < runs; ++run)); do
    if [ "$run" -eq 0 ]; then one+=("$(search 1 "$fen" "$depth" "$out/nodes.log")"); else one+=("$(search 1 "$fen" "$depth")"); fi
    many+=("$(search "$threads" "$fen" "$depth")")
  done
  t1=$(printf '%s\n' "${one[@]}" | median)
  tn=$(printf '%s\n' "${many[@]}" | median)
  ratio=$(awk -v a="$t1" -v b="$tn" 'BEGIN { printf "%.2f", a / b }')
  ratios+=("$ratio")
  printf '%-78s %5s %9s %9s %6s\n' "$fen" "$depth" "$t1" "$tn" "$ratio"
done
echo "median ratio over ${#ratios[@]} positions: $(printf '%s\n' "${ratios[@]}" | median)"
echo "root moves' node counts for the simulation: $out/nodes.log"
