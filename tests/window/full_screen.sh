#!/usr/bin/env bash
# F11 puts the game full screen on a 1280 x 800 screen: the court scaled by
# 1.25 to 1280 x 750, centred between two black bars 25 rows high. Alt+Enter
# brings the 1024 x 600 window back, showing the court unscaled again, and a
# window resized to 800 x 600 shows it at 800 x 469 between bars.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

# window_size_becomes WIDTHxHEIGHT: waits (at most 20 s) for the game's window to take that size.
window_size_becomes() {
    local _
    for _ in $(seq 100); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [[ ${WIDTH}x$HEIGHT == "$1" ]] && return 0
        sleep 0.2
    done
    fail "the window is ${WIDTH}x$HEIGHT, not $1, 20 s after the key"
}

# Largest channel value in region GEOMETRY of an image (0 when all black).
brightest() { convert "$1" -crop "$2" +repage -format '%[fx:int(255 * maxima + 0.5)]' info:; }

check_domes() {  # IMAGE LEFT_X RIGHT_X Y WHAT
    local r g b
    read -r r g b < <(pixel_rgb "$1" "$2" "$4")
    (( r >= 150 && r - g >= 50 && g - b >= 20 )) || fail "$5: left dome at ($2, $4) is ($r, $g, $b), not orange"
    read -r r g b < <(pixel_rgb "$1" "$3" "$4")
    (( b >= 150 && b - g >= 50 && g - r >= 20 )) || fail "$5: right dome at ($3, $4) is ($r, $g, $b), not blue"
    echo "ok: $5: the domes show orange at ($2, $4) and blue at ($3, $4)"
}

start_xvfb 1280x800
start_window_manager
start_game
window=$(wait_for_window)
SHOT_WINDOW=$window wait_for_court
mkdir -p "$BUILD_DIR/screenshots"

# Each key is held until the window has changed: a game slowed by a busy
# machine to a few ticks a second can miss a short press between two ticks.
key_down_during F11 window_size_becomes 1280x800
echo "ok: F11 made the window 1280 x 800, the whole screen"
sleep 1
shot="$BUILD_DIR/screenshots/full_screen.png"
screenshot "$shot"
echo "screenshot saved to $shot"

for bar in 1280x25+0+0 1280x25+0+775; do
    level=$(brightest "$shot" "$bar")
    (( level == 0 )) || fail "the bar at $bar is not black (brightest channel $level)"
done
for edge in 1280x1+0+25 1280x1+0+774; do
    level=$(brightest "$shot" "$edge")
    (( level > 0 )) || fail "row $edge is black: the court does not reach the bars"
done
echo "ok: black bars on rows 0-24 and 775-799, the court on rows 25-774 between them"

# Court point (x, y) shows at (1.25 x, 25 + 1.25 y): the domes' row 590, the
# net's columns 496-527 and rows 540-599.
check_domes "$shot" 320 960 762 "full screen"
# The net's grid is translucent pale yellow (255, 255, 200) over the court:
# on average over its scaled area each channel lies well towards the net's
# colour from the court's, and beside that area it does not.
mean_rgb() { convert "$1" -crop "$2" +repage -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]' info:; }
net_share() {  # SHOWN_RGB COURT_RGB: the least share of net colour over the three channels
    awk -v shown="$1" -v court="$2" 'BEGIN { split(shown, s); split(court, c); split("255 255 200", n)
        low = 1; for (i = 1; i <= 3; i++) { share = (s[i] - c[i]) / (n[i] - c[i]); if (share < low) low = share }
        printf "%.2f\n", low }'
}
court_net=$(mean_rgb "$(background_png)" 32x60+496+540)
share=$(net_share "$(mean_rgb "$shot" 40x75+620+700)" "$court_net")
awk -v s="$share" 'BEGIN { exit !(s >= 0.5) }' || fail "the scaled net area (40x75+620+700) holds only $share of net colour"
for beside in 16x75+600+700 16x75+664+700; do
    court_beside=$(mean_rgb "$(background_png)" "$(awk -v g="$beside" 'BEGIN { split(g, v, /[x+]/)
        printf "%dx%d+%d+%d", v[1] / 1.25, v[2] / 1.25, v[3] / 1.25, (v[4] - 25) / 1.25 }')")
    beside_share=$(net_share "$(mean_rgb "$shot" "$beside")" "$court_beside")
    awk -v s="$beside_share" 'BEGIN { exit !(s < 0.2) }' ||
        fail "$beside, beside the scaled net, holds $beside_share of net colour: the net is not at columns 620-659"
done
echo "ok: the net shows at columns 620-659, rows 700-774 ($share of net colour), not beside them"

key_down_during alt+Return window_size_becomes 1024x600
echo "ok: Alt+Enter brought the 1024 x 600 window back"
sleep 1
SHOT_WINDOW=$window screenshot "$WORK_DIR/window.png"
check_domes "$WORK_DIR/window.png" 256 768 590 "in the window again"
check_net_shows "$WORK_DIR/window.png"

timeout 5 xdotool windowsize "$window" 800 600 || fail "xdotool cannot resize the window"
window_size_becomes 800x600
sleep 1
SHOT_WINDOW=$window screenshot "$WORK_DIR/resized.png"
for bar in 800x65+0+0 800x65+0+535; do
    level=$(brightest "$WORK_DIR/resized.png" "$bar")
    (( level == 0 )) || fail "resized to 800 x 600: the bar at $bar is not black (brightest channel $level)"
done
# Scaled by 800 / 1024: the domes' row 590 shows at 65 + 461 = 526.
check_domes "$WORK_DIR/resized.png" 200 600 526 "resized to 800 x 600, black bars on rows 0-64 and 535-599"

escape_until_exit 10
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape: exit status $GAME_STATUS, expected 0"; }
echo "ok: Escape ended the game with status 0"
