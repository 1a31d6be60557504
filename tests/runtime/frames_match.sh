#!/usr/bin/env bash
# volley-replay's frames, built on Allegro and on our runtime, agree pixel by
# pixel within a tolerance over a script of rallies (hit words, points), key 3
# painting the court, key 4 loading it back and the trails of keys 1 and 2;
# and the comparison catches a frame that leaves out a player, the ball, the
# net, a hit word or the score (the runtime's test-only fault switch).
#   bash frames_match.sh ALLEGRO_BUILD OWN_BUILD
source "$(dirname "$0")/lib.bash"
compare=$ALLEGRO_BUILD/runtime-compare-frames
[ -x "$compare" ] || { echo "FAIL: no $compare"; exit 1; }

# The tolerance. Letters differ: Allegro renders them with FreeType, hinted,
# our runtime with stb_truetype, unhinted, so the edges of the score and of
# the hit words differ by a few tens of levels in a few dozen pixels. All else
# is drawn to the same rules and matches exactly. Leaving anything out moves
# thousands of pixels by far more.
largest_difference=64
most_changed=300

awk 'BEGIN {
    dt = "0.008333333333333333"
    for (tick = 1; tick <= 720; ++tick) {
        keys = ""
        if (tick == 1) keys = " 36"                      # 9: the computer plays left
        if (tick == 42) keys = " 27"                     # 0: and right
        if (tick >= 200 && tick < 203) keys = " 30"      # 3: paint the court
        if (tick >= 300 && tick < 302) keys = " 31"      # 4: load it back
        if (tick >= 350 && tick < 420) keys = " 28"      # 1: lower the fade, trails
        if (tick >= 560 && tick < 600) keys = " 29"      # 2: raise it again
        print dt keys
    }
}' > "$work/script"

# frames BUILD DIR: writes every 20th frame of the script into DIR.
frames() {
    mkdir "$2"
    (cd "$run" && "$1/volley-replay" --draw --frames "$2" --frame-every 20 < "$work/script" > /dev/null 2> "$work/err")
    check "frames from $1" "$?" 0
}

frames "$ALLEGRO_BUILD" "$work/allegro"
frames "$OWN_BUILD" "$work/own"
"$compare" "$work/allegro" "$work/own" "$largest_difference" "$most_changed" > "$work/compared"
status=$?
check "our runtime's frames against Allegro's ($(tail -n 1 "$work/compared"))" "$status" 0

# Hit words and a change of score must be in the frames compared, or leaving
# them out could not be caught.
(cd "$run" && "$OWN_BUILD/volley-replay" < "$work/script" > /dev/null 2> "$work/summary")
checks=$((checks + 1))
grep -q 'score [0-9]*:[0-9]*$' "$work/summary" && ! grep -q 'score 0:0$' "$work/summary" ||
    fail "no point is scored in the script: $(cat "$work/summary")"

for thing in left-player right-player ball net word score; do
    rm -rf "$work/faulty"
    mkdir "$work/faulty"
    (cd "$run" && VOLLEY_RUNTIME_LEAVE_OUT=$thing "$OWN_BUILD/volley-replay" --draw --frames "$work/faulty" \
        --frame-every 20 < "$work/script" > /dev/null 2> "$work/err")
    "$compare" "$work/allegro" "$work/faulty" "$largest_difference" "$most_changed" > "$work/compared"
    status=$?
    check "frames without the $thing are caught ($(tail -n 1 "$work/compared"))" "$status" 1
done

finish
