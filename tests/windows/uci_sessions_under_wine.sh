#!/usr/bin/env bash
# Packs the release folder from a Windows build's bin folder and runs the scripted UCI sessions of the
# Linux front end against the korvane-uci.exe in it, under Wine; the session test also compares each
# timing-free session's output with korvane-uci's (the one beside SESSION_TEST), line for line. Further
# session tests (the xboard sessions) run against the same program after it:
# uci_sessions_under_wine.sh SESSION_TEST PACKAGE_SCRIPT BITS WINDOWS_BIN WORK_DIR [SESSION_TEST...]
# (run through under_wine.sh, which names the Wine loader in KORVANE_WINE). BITS 32 packs the Korvane
# folder, 64 the Korvane64 folder.
set -euo pipefail
session_test=$1 package=$2 bits=$3 windows_bin=$4 work=$5
shift 5
more_tests=("$@")
prefix=$work/wine-prefix
case $bits in
  32) folder=Korvane ;;
  64) folder=Korvane64 ;;
  *) echo "uci_sessions_under_wine: BITS is 32 or 64, not '$bits'" >&2; exit 2 ;;
esac

linux_uci=$(dirname "$session_test")/korvane-uci
for test in "$session_test" "${more_tests[@]}" "$linux_uci"; do
  if [ ! -x "$test" ]; then
    echo "uci_sessions_under_wine: $test is missing; build the Linux tree first (scripts/build.sh build)" >&2
    exit 1
  fi
done
wine=$KORVANE_WINE
# Headless, quiet, and in a prefix of the build folder's own; a persistent server keeps each session's
# start short. Only this prefix's server and programs are stopped at the end.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads Unix file names in the locale's encoding; the folder names below are UTF-8.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k >/dev/null 2>&1 || true; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
"$wine" wineboot --init >/dev/null 2>&1

# Only the release folder's files are beside the program.
bash "$package" --bin$bits "$windows_bin" "$work/release" >/dev/null
front_end=$work/release/$folder/korvane-uci.exe
packed=$(cd "$work/release" && cmake -E tar tf Korvane.zip | LC_ALL=C sort | tr '\n' ' ')
f=$folder
case $bits in
  32) expected="$f/ $f/Korvane.eng $f/README.txt $f/korvane-uci.exe " ;;
  64) expected="$f/ $f/README.txt $f/korvane-uci.exe " ;;
esac
if [ "$packed" != "$expected" ]; then
  echo "uci_sessions_under_wine: Korvane.zip holds: $packed" >&2
  exit 1
fi

# The program needs nothing beside it, and its folder may have any name: here a copy of the folder
# without its Korvane.eng, named with a space and letters beyond the ANSI code page. It answers a
# session there (a mate in one must be found; --module, which earlier versions read, is accepted and
# noted on standard error) and prints the Linux program's bench. The session ends with its input,
# not with quit: the end of the input lets the search finish, where a quit read at once would stop
# it before its first move.
other="$work/Шахматы Korvane"
rm -rf "$other"
cp -r "$work/release/$folder" "$other"
rm -f "$other/Korvane.eng"
status=0
answer=$(printf 'uci\r\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\r\ngo depth 3\r\n' |
         "$wine" "$other/korvane-uci.exe" --module missing.eng 2>"$work/stderr.txt" | tr -d '\r') || status=$?
if [ $status -ne 0 ] || ! grep -qx uciok <<<"$answer" || ! grep -qx 'bestmove a1a8' <<<"$answer" ||
   ! grep -q -- '--module missing.eng is not used' "$work/stderr.txt"; then
  printf 'uci_sessions_under_wine: from %s, status %s and:\n%s\n' "$other" $status "$answer" >&2
  cat "$work/stderr.txt" >&2
  exit 1
fi
bench_lines() { tr -d '\r' | grep -E '^(Nodes searched|Signature) +:'; }
linux_bench=$("$linux_uci" bench --depth 4 | bench_lines)
windows_bench=$("$wine" "$other/korvane-uci.exe" bench --depth 4 | bench_lines) || true
if [ "$windows_bench" != "$linux_bench" ]; then
  printf 'uci_sessions_under_wine: bench --depth 4 from %s:\n%s\nnot as on Linux:\n%s\n' "$other" \
    "$windows_bench" "$linux_bench" >&2
  exit 1
fi

KORVANE_UCI_COMMAND="$wine $front_end" "$session_test" --gtest_brief=1
for test in "${more_tests[@]}"; do
  KORVANE_UCI_COMMAND="$wine $front_end" "$test" --gtest_brief=1
done
