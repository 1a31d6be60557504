#!/usr/bin/env bash
# volley-fuzz end to end: a seed plays the same run every time, the replay
# script a run writes brings volley-replay to the world the run ended with
# (painted or not), and a run that breaks an invariant says so with its seed
# and tick, exits 1 and leaves a script of its ticks.
#   bash replay_matches.sh BUILD_DIR
set -u

BUILD_DIR=$(cd "${1:?usage: replay_matches.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
fuzz=$BUILD_DIR/volley-fuzz
replay=$tool
contains() {  # contains DESCRIPTION FILE TEXT
    checks=$((checks + 1))
    grep -qF -- "$3" "$2" || fail "$1: no '$3' in: $(cat "$2")"
}

[ -x "$fuzz" ] && [ -x "$replay" ] || { echo "FAIL: build volley-fuzz and volley-replay first"; exit 1; }
export DISPLAY=

# fuzz_then_replay NAME [OPTIONS...]: a fuzz run writing its script and final
# world, then the replay of that script; leaves NAME.fuzz, NAME.replay.
fuzz_then_replay() {
    local name=$1
    shift
    local draw=()
    [[ " $* " == *" --draw "* ]] && draw=(--draw)
    (cd "$run" && "$fuzz" "$@" --script "$work/$name.keys" --final-trace > "$work/$name.fuzz" 2> "$work/$name.err")
    check "$name: fuzz exit status" "$?" 0
    (cd "$run" && "$replay" --trace "${draw[@]}" < "$work/$name.keys" 2> "$work/$name.replay.err" |
        tail -n 1 > "$work/$name.replay")
    check "$name: replay exit status" "${PIPESTATUS[0]}" 0
    checks=$((checks + 1))
    [ -s "$work/$name.fuzz" ] && cmp -s "$work/$name.fuzz" "$work/$name.replay" ||
        fail "$name: the replay ends elsewhere: fuzz '$(cat "$work/$name.fuzz")', replay '$(cat "$work/$name.replay")'"
}

fuzz_then_replay plain --seed 11 --ticks 20000
contains "the seed is printed" "$work/plain.err" "seed 11, 20000 ticks ("
contains "the totals are printed" "$work/plain.err" "most live hit words"
checks=$((checks + 1))
grep -q '^# tick [0-9]* held Escape' "$work/plain.keys" || fail "20000 ticks held no Escape"

# The same seed again: the same run.
(cd "$run" && "$fuzz" --seed 11 --ticks 20000 --final-trace > "$work/again.fuzz" 2> /dev/null)
checks=$((checks + 1))
cmp -s "$work/plain.fuzz" "$work/again.fuzz" || fail "seed 11 ended elsewhere the second time"

fuzz_then_replay painted --seed 12 --ticks 300 --draw
fuzz_then_replay steady --seed 13 --ticks 5000 --steady
contains "steady: the script says how it was made" "$work/steady.keys" "# volley-fuzz --seed 13 --steady: its first 5000 ticks"

# A ball wider than the court breaks the walls rule at the first tick.
mkdir "$work/wide"
cp "$run/test_font.ttf" "$run/background.tga" "$work/wide/"
python3 - "$work/wide/ball2.tga" <<'PY'
import struct, sys
width, height = 1100, 40
header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
with open(sys.argv[1], "wb") as f:
    f.write(header + bytes(width * height * 4))
PY
(cd "$work/wide" && "$fuzz" --seed 5 --ticks 100 > "$work/wide.out" 2> "$work/wide.err")
check "a broken rule: exit status" "$?" 1
contains "a broken rule: seed and tick" "$work/wide.err" "seed 5, tick 1 "
contains "a broken rule: the invariant" "$work/wide.err" "ball-within-walls: ball.x = "
contains "a broken rule: how to replay" "$work/wide.err" "volley-replay --trace < volley-fuzz-5.keys"
checks=$((checks + 1))
[ "$(grep -vc '^#' "$work/wide/volley-fuzz-5.keys")" -le 1 ] && head -1 "$work/wide/volley-fuzz-5.keys" | grep -q '^# volley-fuzz --seed 5' ||
    fail "the failure script should hold the one tick played: $(cat "$work/wide/volley-fuzz-5.keys")"

(cd "$run" && "$fuzz" --ticks 1x > /dev/null 2> "$work/bad.err")
check "a bad option: exit status" "$?" 2

finish
