#!/usr/bin/env bash
# Keys 9 and 0 hand both players to the computer; left alone, the two play
# until a point is scored, and Escape then ends the game with status 0.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

# Seconds of computer play before giving up on a point. The sanitized game in
# Xvfb runs behind real time: its first point came after 4 to 35 s here,
# the longer times with other tests running alongside.
play_limit=60

start_xvfb
start_game
wait_for_window >/dev/null
wait_for_court
sleep 1
screenshot_with_scores "$WORK_DIR/start.png"

# The word "computer" beside a side's score says the computer plays it: its
# box, between that score and the middle, holds text pixels.
declare -A label_box=([left]=120x30+262+50 [right]=120x30+636+50)
label_pixels() {  # IMAGE SIDE
    changed_pixels "$1" "$(background_png)" 8% "${label_box[$2]}"
}
for side in left right; do
    (( $(label_pixels "$WORK_DIR/start.png" $side) < 20 )) || fail "the $side side has a label before any switch"
done

# A switch locks both switches for 0.25 s of game time, which passes more
# slowly than real time here, and a tap the game ran no tick during is lost:
# each key is tapped until its side's label shows, looked for up to 5 s after
# each tap.
switch_to_computer() {  # KEY SIDE
    local tap look
    for tap in 1 2 3 4 5; do
        hold_key "$1"
        for look in $(seq 25); do
            screenshot "$WORK_DIR/label.png"
            if (( $(label_pixels "$WORK_DIR/label.png" "$2") >= 100 )); then
                echo "key $1: the computer plays the $2 side (tap $tap, look $look)"
                return 0
            fi
            sleep 0.2
        done
    done
    fail "key $1 tapped 5 times: no computer label on the $2 side"
}
switch_to_computer 9 left
switch_to_computer 0 right
echo "keys 9 and 0 held: both players under computer control"

# A side's score has changed when the shape of its score line differs from
# the 0 : 0 one on three screenshots in a row: the ball or a hit word crossing
# the line passes within one. Shapes, not colours, are compared, because the
# text shows brighter on frames that follow a late timer tick; a digit that
# changes moves some 300 pixels, a brighter text none.
declare -A home=([left]=256 [right]=768) changed_in_a_row=([left]=0 [right]=0) scored_after=()
declare -A columns=() moved=()
for side in left right; do
    area=${side^^}_SCORE_AREA
    foreground_mask "$WORK_DIR/start.png" "${!area}" "$WORK_DIR/start-$side.png"
    echo "the $side score line at 0 : 0 covers $(mask_pixels "$WORK_DIR/start-$side.png") pixels"
done
start=$SECONDS
while (( SECONDS - start < play_limit )); do
    sleep 1
    process_running "$GAME_PID" || { show_game_output; fail "the game ended by itself"; }
    screenshot "$WORK_DIR/now.png"
    for side in left right; do
        column=$(dome_column "$WORK_DIR/now.png" $side)
        columns[$side]+=" ${column:--}"
        [[ -n $column ]] && (( column - home[$side] > 20 || home[$side] - column > 20 )) &&
            moved[$side]=1
        area=${side^^}_SCORE_AREA
        foreground_mask "$WORK_DIR/now.png" "${!area}" "$WORK_DIR/now-$side.png"
        # A late tick's frame hides the score lines: it tells nothing.
        (( $(mask_pixels "$WORK_DIR/now-$side.png") >= 1000 )) || continue
        changed=$(mask_shape_change "$WORK_DIR/start-$side.png" "$WORK_DIR/now-$side.png")
        if (( changed >= 100 )); then
            changed_in_a_row[$side]=$(( changed_in_a_row[$side] + 1 ))
        else
            changed_in_a_row[$side]=0
        fi
        if (( changed_in_a_row[$side] == 3 )) && [[ -z ${scored_after[$side]:-} ]]; then
            scored_after[$side]=$(( SECONDS - start ))
            echo "the $side score line changed ($changed pixels; seen from ${scored_after[$side]} s of computer play on)"
        fi
    done
    (( ${#scored_after[@]} >= 1 && ${#moved[@]} == 2 )) && break
done
mkdir -p "$BUILD_DIR/screenshots"
cp "$WORK_DIR/now.png" "$BUILD_DIR/screenshots/rally.png"
echo "last screenshot saved to $BUILD_DIR/screenshots/rally.png"

# Nobody touches the movement keys, so players that left their starting
# columns were run by the computer.
for side in left right; do
    echo "$side dome's column on row 590, per screenshot (- in the air):${columns[$side]}"
    [[ -n ${moved[$side]:-} ]] ||
        fail "the $side player never left column ${home[$side]}: it was not handed to the computer"
done
echo "ok: both players moved on their own"
(( ${#scored_after[@]} >= 1 )) ||
    fail "no score line changed in $play_limit s of computer play (see rally.png)"
echo "ok: the computer players scored (score lines changed: ${!scored_after[*]})"

# Bounded as the other window tests' ends are: a sanitized game's exit (its
# leak check) on a busy machine may take seconds; the time is said below.
escape_until_exit 20
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape: exit status $GAME_STATUS, expected 0"; }
echo "ok: Escape ended the game with status 0, ${GAME_EXIT_SECONDS} s after the key went down"
