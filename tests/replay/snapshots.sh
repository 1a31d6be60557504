#!/usr/bin/env bash
# volley-replay's checksums and snapshots: --checksums prints the world's
# checksum after each tick, --save-state N FILE saves the world after tick N,
# --load-state FILE starts from it and goes on exactly as the run it was saved
# from. Bad values and unreadable or foreign snapshot files are refused before
# the first tick.
#   bash snapshots.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: snapshots.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
export DISPLAY=

# replay SCRIPT_FILE [OPTIONS...]: leaves status, out, err.
replay() {
    local script=$1
    shift
    (cd "$run" && "$tool" "$@" < "$script" > "$work/out" 2> "$work/err")
    status=$?
}

# Two minutes of the computer against itself, with a player's keys now and then.
bash "$(dirname "$0")/../../tools/bench/cvc_script.sh" 14400 |
    awk 'NR % 700 < 40 { print $0 " 4 83"; next } { print }' > "$work/play.keys"
head -n 5000 "$work/play.keys" > "$work/first.keys"
tail -n +5001 "$work/play.keys" > "$work/rest.keys"

# --- one checksum line per tick, the same on every run
replay "$work/play.keys" --checksums
check "--checksums: status" "$status" 0
check "--checksums: a line per tick" "$(wc -l < "$work/out")" 14400
check "--checksums: TICK and 16 hex digits" "$(grep -cEx '[0-9]+ [0-9a-f]{16}' "$work/out")" 14400
check "--checksums: ticks counted from 1" "$(awk 'NR != $1' "$work/out" | head -1)" ""
ok "--checksums: the world changes under them" test "$(cut -d' ' -f2 "$work/out" | sort -u | wc -l)" -gt 10000
cp "$work/out" "$work/whole.sums"
replay "$work/play.keys" --checksums
ok "--checksums: a second run gives the same" cmp -s "$work/out" "$work/whole.sums"

# --- saved after tick 5000, loaded, the rest: the same checksums
replay "$work/first.keys" --save-state 5000 "$work/after5000"
check "--save-state: status" "$status" 0
ok "--save-state: a snapshot was written" test -s "$work/after5000"
replay "$work/rest.keys" --load-state "$work/after5000" --checksums
check "--load-state: status" "$status" 0
tail -n +5001 "$work/whole.sums" | awk '{ print NR, $2 }' > "$work/expected"
ok "--load-state: the rest goes on as the whole run did" cmp -s "$work/out" "$work/expected"
replay "$work/play.keys" --save-state 5000 "$work/again"
ok "--save-state: the same snapshot from a longer script" cmp -s "$work/again" "$work/after5000"

# --- a run that never reaches the tick to save
printf '0.0625\n0.0625\n' > "$work/two.keys"
replay "$work/two.keys" --save-state 3 "$work/never"
check "a snapshot after the end: status" "$status" 1
ok "a snapshot after the end: said so" grep -qF "the run ended after tick 2, before tick 3" "$work/err"
printf '0.0625\n0.0625 59\n0.0625\n' > "$work/escape.keys"
replay "$work/escape.keys" --save-state 2 "$work/never"
check "Escape before the tick to save: status" "$status" 1

# --- a run that never reaches its tick leaves an existing file as it was
printf 'what was there before\n' > "$work/kept"
cp "$work/kept" "$work/kept.before"
replay "$work/two.keys" --save-state 3 "$work/kept"
check "an existing file, the tick never reached: status" "$status" 1
ok "an existing file, the tick never reached: untouched" cmp -s "$work/kept" "$work/kept.before"
replay "$work/escape.keys" --save-state 2 "$work/kept"
ok "an existing file, Escape before the tick: untouched" cmp -s "$work/kept" "$work/kept.before"
replay "$work/two.keys" --save-state 3 "$work/not-there"
ok "a new file, the tick never reached: not made" test ! -e "$work/not-there"
replay "$work/two.keys" --save-state 2 "$work/kept"
check "an existing file, the tick reached: status" "$status" 0
ok "an existing file, the tick reached: a snapshot replaces it" cmp -s <(head -c 1 "$work/kept") <(head -c 1 "$work/after5000")

# --- refused before the first tick
head -c 100 "$work/after5000" > "$work/cut-short"
cp "$work/after5000" "$work/one-more" && printf '\0' >> "$work/one-more"
printf 'not a world' > "$work/text"
: > "$work/empty"
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[0] += 1; open(sys.argv[2], "wb").write(d)' \
    "$work/after5000" "$work/other-format"
# Worlds that decode but that no tick makes, drawn or not: refused, never drawn.
# The doubles' places in the encoding (world/snapshot.cpp): the two timers
# after the format byte; after the four switches, the ball's lock and its 13
# doubles, its radius last; each player's score, 9 doubles, its radius last,
# and 3 keys; the net's 4 edges.
python3 - "$work/after5000" "$work" <<'PATCH'
import struct, sys
good = open(sys.argv[1], "rb").read()
doubles = [1, 9] + [22 + 8 * i for i in range(13)]
for player in (126, 214):
    doubles += [player + 4 + 8 * i for i in range(9)]
doubles += [302 + 8 * i for i in range(4)]
def patched(name, places, value):
    data = bytearray(good)
    for at in places:
        data[at:at + len(value)] = value
    open(sys.argv[2] + "/" + name, "wb").write(data)
patched("radius-0", [194], struct.pack("<d", 0.0))
patched("ball-radius-0", [118], struct.pack("<d", 0.0))
patched("all-subnormal", doubles, struct.pack("<d", 5e-324))
patched("score-near-overflow", [126], struct.pack("<i", 2**31 - 2))
PATCH
while IFS='|' read -r args said; do
    args=${args//WORK/$work}
    said=${said//WORK/$work}
    # shellcheck disable=SC2086
    replay "$work/two.keys" $args
    check "$args: status" "$status" 2
    check "$args: no tick played" "$(cat "$work/out")" ""
    ok "$args: says '$said'" grep -qF -- "$said" "$work/err"
done <<'TABLE'
--trace --checksums|--trace and --checksums: one or the other
--save-state 0 WORK/s|--save-state 0: takes a tick from 1
--save-state x WORK/s|--save-state x: takes a tick from 1
--save-state 5|no value after --save-state
--save-state 5 WORK/no/such/folder/s|--save-state WORK/no/such/folder/s: No such file or directory
--load-state|no value after --load-state
--load-state WORK/missing|--load-state WORK/missing: No such file or directory
--load-state WORK|--load-state WORK: not a regular file
--load-state WORK/empty|not a snapshot of the world
--load-state WORK/text|not a snapshot of the world
--load-state WORK/other-format|not a snapshot of the world
--load-state WORK/cut-short|not a snapshot of the world: the bytes end before the world does
--load-state WORK/one-more|not a snapshot of the world: bytes are left over after the world
--load-state WORK/radius-0 --draw|not a snapshot of the world: a player's radius is not the court's
--load-state WORK/ball-radius-0 --draw|not a snapshot of the world: the ball's radius is not a whole number
--load-state WORK/all-subnormal --draw|not a snapshot of the world: the net is not where the court puts it
--load-state WORK/score-near-overflow|not a snapshot of the world: a score is out of range
TABLE
finish
