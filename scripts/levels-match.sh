#!/usr/bin/env bash
# Plays a match for the skill levels' ratings and appends its games to a PGN file, so that a run can be
# stopped and resumed: games already in the file for the same pairing are not played again.
#
#   FASTCHESS=/path/to/fastchess scripts/levels-match.sh PLAYER PLAYER GAMES TC PGN
#
#   PLAYER: L<level> (korvane-uci at that Skill Level), E<rating> (korvane-uci with UCI_LimitStrength
#           and that UCI_Elo) or SF<rating> (Stockfish with UCI_LimitStrength and that UCI_Elo), with
#           @TC after it for a time control of its own (SF1350@5+0.05).
#   GAMES:  how many games the pairing should have in the file; each opening is played with both colours.
#   TC:     the time control of players without one, in fastchess's form, e.g. 10+0.1.
#   KORVANE: korvane-uci to play (build/bin/korvane-uci by default); STOCKFISH: /usr/games/stockfish by
#   default; OPENINGS: an EPD file of openings (tests/data/openings.epd by default).
#
# One game at a time, under nice. The match tool is not part of the project: build or install one and
# give its path.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
first=$1 second=$2 games=$3 tc=$4 pgn=$5
fastchess=${FASTCHESS:?set FASTCHESS to the match tool}
korvane=${KORVANE:-$here/build/bin/korvane-uci}
stockfish=${STOCKFISH:-/usr/games/stockfish}
openings=${OPENINGS:-$here/tests/data/openings.epd}

player() {
  local who=${1%@*} clock=$tc
  [[ $1 == *@* ]] && clock=${1#*@}
  case $who in
    L*) echo "name=Korvane-$who cmd=$korvane tc=$clock option.Skill Level=${who#L}" ;;
    E*) echo "name=Korvane-$who cmd=$korvane tc=$clock option.UCI_LimitStrength=true option.UCI_Elo=${who#E}" ;;
    SF*) echo "name=Stockfish-$who cmd=$stockfish tc=$clock option.Threads=1 option.Hash=16 option.UCI_LimitStrength=true option.UCI_Elo=${who#SF}" ;;
    *) echo "unknown player $1" >&2; exit 2 ;;
  esac
}

# Games of this pairing already in the file, either colour.
played=0
if [[ -f $pgn ]]; then
  played=$(awk -v a="${first%@*}" -v b="${second%@*}" '
    /^\[White / { w = $0 } /^\[Black / { k = $0 }
    /^\[Result / { if ((index(w, "-" a "\"") && index(k, "-" b "\"")) || (index(w, "-" b "\"") && index(k, "-" a "\""))) n++ }
    END { print n + 0 }' "$pgn")
fi
left=$(( games - played ))
if (( left <= 0 )); then echo "$first - $second: $played games already"; exit 0; fi
rounds=$(( (left + 1) / 2 ))
start=$(( played / 2 + 1 ))

args=()
for side in first second; do
  described=$([[ $side == first ]] && player "$first" || player "$second")
  args+=(-engine)
  while read -r word; do args+=("$word"); done < <(sed 's/ option\./\noption./g; s/^name=\([^ ]*\) cmd=\([^ ]*\) tc=\([^ ]*\)/name=\1\ncmd=\2\ntc=\3/' <<<"$described")
done
nice -n 10 "$fastchess" "${args[@]}" -each proto=uci \
  -openings file="$openings" format=epd order=sequential start="$start" \
  -rounds "$rounds" -repeat -concurrency 1 -recover \
  -pgnout file="$pgn" notation=uci -log file=/dev/null level=warn
