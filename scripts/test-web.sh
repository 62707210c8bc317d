#!/usr/bin/env bash
# Tests the web build against the native one: the bench under Node must print the native bench's node
# count and signature; korvane-uci's scripted sessions run against the worker's engine under Node (line
# for line where timing does not enter); the engine's files stay under 500 KB; the page's modules are
# unit-tested under Node; and the page is played, analysed and reviewed in headless Chromium
# (transcript and screenshots in build-web/).
#   test-web.sh [NATIVE_BUILD_DIR]   (default build/, built if missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build}
"$root/scripts/install-web-deps.sh" --browser
[ -x "$native/bin/korvane" ] && [ -x "$native/bin/uci_session_test" ] || "$root/scripts/build.sh" "${native#$root/}" -DCMAKE_BUILD_TYPE=Release
"$root/scripts/build-web.sh"
site="$root/build-web/site"
node=$(command -v node)

echo "== bench: native and WebAssembly under Node"
native_bench=$("$native/bin/korvane" bench | grep -E '^(Nodes searched|Signature) ')
web_bench=$(echo bench | timeout 600 "$node" "$root/web/engine/node/korvane-uci.js" "$site/engine" | grep -E '^(Nodes searched|Signature) ')
paste -d'|' <(echo "$native_bench" | sed 's/^/native: /') <(echo "$web_bench" | sed 's/^/  web: /')
[ "$native_bench" = "$web_bench" ] || { echo "test-web: the web bench differs from the native one" >&2; exit 1; }

echo "== the engine's files"
size=$(cat "$site/engine/sizes.txt")
echo "$size bytes"
[ "$size" -lt 500000 ] || { echo "test-web: the engine's files exceed 500 KB" >&2; exit 1; }

echo "== korvane-uci's sessions against the worker's engine under Node"
KORVANE_UCI_COMMAND="$node $root/web/engine/node/korvane-uci.js $site/engine" \
  timeout 1200 "$native/bin/uci_session_test" --gtest_brief=1

echo "== every root value with 1 and 3 searcher workers, as korvane-uci gives them"
# Each root move's first move and score at the last depth, MultiPV covering every move.
root_values() {
  printf 'setoption name Threads value %s\nsetoption name MultiPV value 256\nposition fen %s\ngo depth %s\n' "$2" "$3" "$4" |
    timeout 300 $1 | awk -v d="$4" '$1 == "info" && $2 == "depth" && $3 == d && / multipv / {
      line = $0; sub(/.* pv /, "", line); split(line, pv, " "); score = $0; sub(/.* score /, "", score)
      split(score, s, " "); print pv[1], s[1], s[2] }' | sort
}
while IFS='|' read -r fen depth; do
  reference=$(root_values "$native/bin/korvane-uci" 1 "$fen" "$depth")
  [ -n "$reference" ] || { echo "test-web: korvane-uci gave no root values for $fen" >&2; exit 1; }
  for threads in 1 3; do
    values=$(root_values "$node $root/web/engine/node/korvane-uci.js $site/engine" "$threads" "$fen" "$depth")
    [ "$values" = "$reference" ] || { echo "test-web: $threads workers differ from korvane-uci on $fen" >&2; exit 1; }
  done
  echo "$(echo "$reference" | wc -l) root values alike at depth $depth: $fen"
done <<'POSITIONS'
r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8|4
8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|6
6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1|4
POSITIONS

echo "== the page's modules under Node"
"$node" --test "$root/web/test/modules.test.mjs"

echo "== the page in headless Chromium"
timeout 900 "$node" "$root/web/test/browser-test.mjs" "$site" "$root/build-web" | tee "$root/build-web/browser-test.txt"
