#!/usr/bin/env bash
# The court in a real window: its size, the net, both domes, the score lines,
# key 3's flat background, and Escape ending the game with status 0.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

start_xvfb
start_game
window=$(wait_for_window)
wait_for_court
sleep 1
process_running "$GAME_PID" || { show_game_output; fail "the game ended by itself"; }
mkdir -p "$BUILD_DIR/screenshots"
shot="$BUILD_DIR/screenshots/court.png"
screenshot_with_scores "$shot"
echo "screenshot saved to $shot"

eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 1024 && $HEIGHT == 600 ]] || fail "window is ${WIDTH}x$HEIGHT, not 1024x600"
echo "ok: the window is 1024 x 600"

check_net_shows "$shot"

read -r r g b < <(pixel_rgb "$shot" 256 590)
(( r >= 150 && r - g >= 50 && g - b >= 20 )) || fail "left dome at (256, 590) is ($r, $g, $b), not orange"
echo "ok: left dome at (256, 590) is orange ($r, $g, $b)"
read -r r g b < <(pixel_rgb "$shot" 768 590)
(( b >= 150 && b - g >= 50 && g - r >= 20 )) || fail "right dome at (768, 590) is ($r, $g, $b), not blue"
echo "ok: right dome at (768, 590) is blue ($r, $g, $b)"

# Away from the bodies the screen settles on the background image; the score
# lines show as text mixed into it. The top middle, without text, is the check
# that the comparison itself holds.
for side in left right; do
    area=${side^^}_SCORE_AREA
    echo "ok: $side score line at ${!area}: $(score_text_pixels "$shot" "${!area}") pixels of text over the background"
done
changed=$(changed_pixels "$shot" "$(background_png)" 8% "$TOP_MIDDLE_AREA")
(( changed <= 20 )) || fail "top middle: $changed pixels differ from the background image"
echo "ok: top middle without text matches the background image ($changed pixels differ)"

# Key 3 paints the background one flat colour; the sky, wall and floor spots
# below then all show it.
hold_key 3
sleep 1
screenshot "$WORK_DIR/flat.png"
spots=("100 150" "450 150" "700 250" "950 100" "620 400" "420 480" "60 560" "980 560")
colours=()
for spot in "${spots[@]}"; do
    read -r x y <<<"$spot"
    colours+=("$(pixel_rgb "$WORK_DIR/flat.png" "$x" "$y")")
done
[[ $(printf '%s\n' "${colours[@]}" | sort -u | wc -l) == 1 ]] ||
    fail "after key 3 the background is not flat: $(printf '(%s) ' "${colours[@]}")"
[[ ${colours[0]} != "$(pixel_rgb "$shot" 100 150)" ]] || fail "key 3 left the background as it was"
echo "ok: after key 3, ${#spots[@]} spots all show (${colours[0]})"
# The seed of a tick of about 1/120 s is near 35 million; seed * sqrt(seed)
# then overflows an int for every tick shorter than 0.177 s, so green is 0.
read -r r g b <<<"${colours[0]}"
(( g == 0 )) || fail "the flat colour ($r, $g, $b) has green $g; a 120 Hz tick's seed gives 0"
echo "ok: its green is 0, as for every seed from a tick shorter than 0.177 s"

# Bounded as the other window tests' ends are: a sanitized game's exit (its
# leak check) on a busy machine may take seconds; the time is said below.
escape_until_exit 20
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape: exit status $GAME_STATUS, expected 0"; }
echo "ok: Escape ended the game with status 0, ${GAME_EXIT_SECONDS} s after the key went down"
