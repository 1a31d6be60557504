# Shared by the window tests (sourced, not run): an X server in memory with
# the court's size, the game started in it, held keys, screenshots and pixels.
# The caller sets BUILD_DIR first. Xvfb and the game are stopped on exit,
# however the test ends.

VOLLEY="$BUILD_DIR/volley"
RUN_DIR="$BUILD_DIR/run"
WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/volley-window.XXXXXX")
XVFB_PID=""
WM_PID=""
GAME_PID=""
GAME_STATUS=""
GAME_EXIT_SECONDS=""

# Screen areas of the court: the two score lines and, between them, the top
# middle where neither text nor bodies come at the start.
LEFT_SCORE_AREA=268x58+32+32
RIGHT_SCORE_AREA=292x58+700+32
TOP_MIDDLE_AREA=300x58+362+32

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

stop_process() {  # PID: TERM, then KILL if it is still there after 2 s
    local pid=$1 i
    kill "$pid" 2>/dev/null || return 0
    for i in $(seq 20); do
        process_running "$pid" || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    if [[ -n $GAME_PID ]] && process_running "$GAME_PID"; then
        echo "stopping the game (pid $GAME_PID), still running at exit" >&2
        stop_process "$GAME_PID"
    fi
    [[ -n $WM_PID ]] && stop_process "$WM_PID"
    [[ -n $XVFB_PID ]] && stop_process "$XVFB_PID"
    rm -rf "$WORK_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A finished child may linger as a zombie until waited for; it counts as ended.
process_running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
    [[ $state != Z ]]
}

display_taken() { [[ -e /tmp/.X11-unix/X$1 || -e /tmp/.X$1-lock ]]; }

free_display_number() {  # [FIRST]: the lowest number not in use, from FIRST (90) up
    local n first=${1:-90}
    for n in $(seq "$first" $((first + 109))); do
        display_taken "$n" || { echo "$n"; return 0; }
    done
    fail "no free X display number from $first to $((first + 109))"
}

# Starts Xvfb on the first free display from 90 up and exports DISPLAY; the
# screen is WIDTHxHEIGHT (default: the court's size). A test running alongside
# may start its server on the same number: the one whose pid is in the
# display's lock file has it, and the other moves on. Without -noreset the
# server resets whenever its last client leaves (each probe below is one), and
# a client connecting during that reset is turned away.
start_xvfb() {
    local size=${1:-1024x600} n _ i owner
    for _ in 1 2 3 4 5; do
        n=$(free_display_number)
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$WORK_DIR/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for i in $(seq 100); do
            process_running "$XVFB_PID" || break
            owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock") || owner=""
            if [[ $owner == "$XVFB_PID" ]] && timeout 5 xdotool getmouselocation >/dev/null 2>&1; then
                echo "Xvfb answers on $DISPLAY (${size}x24)"
                return 0
            fi
            sleep 0.1
        done
        stop_process "$XVFB_PID"
        XVFB_PID=""
    done
    cat "$WORK_DIR/xvfb.log" >&2
    fail "Xvfb did not start"
}

# Starts a window manager (Openbox) on the display and waits until it answers:
# full screen and the close button are the window manager's business. An
# Openbox that gives up at once (it found no display) is started again, up to
# three times.
start_window_manager() {
    local try _
    for try in 1 2 3; do
        openbox --sm-disable >"$WORK_DIR/wm.log" 2>&1 &
        WM_PID=$!
        for _ in $(seq 100); do
            process_running "$WM_PID" || break
            timeout 5 wmctrl -m >/dev/null 2>&1 && { echo "Openbox runs on $DISPLAY"; return 0; }
            sleep 0.1
        done
        cat "$WORK_DIR/wm.log" >&2
        stop_process "$WM_PID"
        WM_PID=""
        process_running "$XVFB_PID" || fail "Xvfb on $DISPLAY has ended"
        echo "Openbox did not start (try $try of 3)" >&2
        sleep 0.5
    done
    fail "the window manager did not start"
}

# What to preload into PROGRAM when it is built with AddressSanitizer: its
# runtime (which must come first) and Mesa's software GL driver. Allegro's
# exit handler closes the window, and unloads the driver, before the leak
# check runs at exit; what the driver still held would then be reported from
# an unknown module, which no suppression can name. Loaded from the start, it
# stays to the end. Prints nothing for another program.
sanitizer_preload() {  # PROGRAM
    local asan driver
    asan=$(ldd "$1" 2>/dev/null | awk '/libasan\.so/ { print $3 }')
    driver=/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so
    if [[ -n $asan && -e $driver ]]; then echo "$asan $driver"; fi
}

# Starts the game in the background in DIR (default: the prepared run
# directory), as PROGRAM (default: the built game) if given, with ARGS; its
# output goes to $WORK_DIR/game.out and game.err. Built with the sanitizers, the game checks
# for leaks at exit as every test program does: what the system's libraries
# keep to the end is named in tests/lsan.supp, and any leak of ours makes the
# exit status 1.
start_game() {  # [DIR [PROGRAM [ARGS...]]]
    local dir=${1:-$RUN_DIR} program=${2:-$VOLLEY} preload
    shift $(( $# < 2 ? $# : 2 ))
    preload=$(sanitizer_preload "$program")
    ( cd "$dir" && LD_PRELOAD=$preload exec "$program" "$@" ) >"$WORK_DIR/game.out" 2>"$WORK_DIR/game.err" &
    GAME_PID=$!
}

# Waits until the game's window is mapped (at most LIMIT seconds, default 30).
wait_for_window() {
    local wid
    wid=$(timeout "${1:-30}" xdotool search --sync --onlyvisible --name '^Volley$' 2>/dev/null | head -1) ||
        true
    [[ -n $wid ]] || { show_game_output; fail "the game's window did not appear"; }
    echo "$wid"
}

show_game_output() {
    echo "--- game stdout:" >&2; cat "$WORK_DIR/game.out" >&2
    echo "--- game stderr:" >&2; tail -40 "$WORK_DIR/game.err" >&2
}

# Waits at most LIMIT seconds for the game to end; sets GAME_STATUS and
# GAME_EXIT_SECONDS (time waited). Fails if it is still running.
wait_game_exit() {
    local limit=$1 limit_ms start
    limit_ms=$(awk -v s="$limit" 'BEGIN { printf "%d", s * 1000 }')
    start=$(date +%s%N)
    while process_running "$GAME_PID"; do
        if (( ($(date +%s%N) - start) / 1000000 > limit_ms )); then
            show_game_output
            fail "the game did not end within $limit s"
        fi
        sleep 0.02
    done
    GAME_EXIT_SECONDS=$(awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { printf "%.2f", ns / 1e9 }')
    wait "$GAME_PID" && GAME_STATUS=0 || GAME_STATUS=$?
}

# KEY held down while COMMAND runs, then let go: a game slowed to a few ticks
# a second by a busy machine can miss a short press between two of its ticks.
key_down_during() {  # KEY COMMAND...
    timeout 5 xdotool keydown "$1" || fail "xdotool cannot press $1"
    "${@:2}"
    timeout 5 xdotool keyup "$1" || true
}

# Escape held down until the game ends, at most LIMIT seconds. Sets
# GAME_STATUS and GAME_EXIT_SECONDS (from the key going down), as
# wait_game_exit does.
escape_until_exit() { key_down_during Escape wait_game_exit "$1"; }  # LIMIT

# Escape ends the game, which must exit with status 0 and no sanitizer's
# report; otherwise a failure naming WHAT, with the game's output.
escape_ends_game() {  # WHAT
    wait_for_window > /dev/null
    escape_until_exit 20
    [[ $GAME_STATUS == 0 ]] || { show_game_output; fail "$1: Escape ended the game with status $GAME_STATUS"; }
    if grep -qE 'runtime error|Sanitizer' "$WORK_DIR/game.err"; then
        show_game_output
        fail "$1: a sanitizer's report"
    fi
}

# The first line of FILE matching REGEX, once there; a failure, with the
# game's output, after SECONDS.
wait_for_line_of() {  # FILE REGEX SECONDS
    local start=$SECONDS line
    until line=$(grep -m1 -E "$2" "$1" 2> /dev/null); do
        ((SECONDS - start < $3)) || { show_game_output; fail "no '$2' in $(basename "$1") within $3 s"; }
        sleep 0.1
    done
    echo "$line"
}

# The game samples the keyboard once per 120 Hz tick: 0.15 s (unless told) is
# about 18 ticks.
hold_key() {  # KEY [SECONDS]
    timeout 5 xdotool keydown "$1" || fail "xdotool cannot press $1"
    sleep "${2:-0.15}"
    timeout 5 xdotool keyup "$1" || fail "xdotool cannot release $1"
}

# FILE: the whole screen as PNG, or only the window SHOT_WINDOW when set (under
# a window manager the game's window is not at the screen's corner).
screenshot() {
    timeout 20 import -window "${SHOT_WINDOW:-root}" "$1" || fail "cannot take a screenshot into $1"
}

# Prints "X Y R G B", one line per pixel, for the region GEOMETRY (WxH+X+Y)
# of an image, with 8-bit channels.
region_pixels() {
    convert "$1" -crop "$2" -alpha off -depth 8 txt:- |
        sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
        awk -v geometry="$2" 'BEGIN { split(geometry, g, /[x+]/) }
                              { print $1 + g[3], $2 + g[4], $3, $4, $5 }'
}

# The mean column of a dome's colour on row 590, just above the floor, or
# nothing when that player is in the air. The floor there lies in deep shadow,
# and a dome's fading trail over it is far darker than the dome itself.
dome_column() {  # IMAGE left|right
    region_pixels "$1" 1024x1+0+590 | awk -v side="$2" '
        side == "left" && $3 >= 170 && $3 - $4 >= 85 && $5 <= 70 { sum += $1; n++ }
        side == "right" && $5 >= 170 && $5 - $3 >= 100 && $5 - $4 >= 60 { sum += $1; n++ }
        END { if (n >= 40) printf "%d\n", sum / n }'
}

pixel_rgb() {  # FILE X Y: prints "R G B"
    region_pixels "$1" "1x1+$2+$3" | cut -d' ' -f3-
}

# The background image as the game shows it, as PNG: the file is stored
# bottom row first, which -auto-orient undoes.
background_png() {
    [[ -f $WORK_DIR/background.png ]] ||
        convert "$RUN_DIR/background.tga" -auto-orient "$WORK_DIR/background.png"
    echo "$WORK_DIR/background.png"
}

# Writes to OUT a black and white mask of region GEOMETRY of IMAGE: white
# where it differs from the background image by more than 8 % (text, bodies).
# A text's mask keeps its shape when the text shows brighter or dimmer.
foreground_mask() {
    convert "$1" "$(background_png)" -crop "$2" +repage -compose difference -composite \
        -colorspace gray -threshold 8% "$3"
}

mask_pixels() { convert "$1" -format '%[fx:int(mean * w * h + 0.5)]' info:; }

# Pixels set in one mask that lie more than a pixel away from every pixel
# set in the other, counted both ways: a new shape, not an outline grown or
# shrunk by a brighter or dimmer text.
mask_shape_change() {  # MASK_A MASK_B
    local total=0 from to
    for from in "$1" "$2"; do
        to=$([[ $from == "$1" ]] && echo "$2" || echo "$1")
        total=$(( total + $(convert "$to" \( "$from" -morphology Dilate Square:1 -negate \) \
            -compose multiply -composite -format '%[fx:int(mean * w * h + 0.5)]' info:) ))
    done
    echo "$total"
}

# Checks the net on screenshot IMAGE: the net's grid is translucent, so each
# of its pixels shows the net's pale yellow (255, 255, 200) laid over the
# court. Measured channel by channel against the background image, the share
# of net colour must be one number (the colour is the net's own, not merely
# yellowish) and at least 0.6 (the grid's faintest crossings are laid at about
# 0.63, more where frames build up). The dark floor keeps every channel far
# enough from the net's to tell.
check_net_shows() {  # IMAGE
    local net_area=32x60+496+540 net_report
    region_pixels "$1" "$net_area" >"$WORK_DIR/net.txt"
    region_pixels "$(background_png)" "$net_area" >"$WORK_DIR/net-court.txt"
    paste -d' ' "$WORK_DIR/net.txt" "$WORK_DIR/net-court.txt" >"$WORK_DIR/net-pairs.txt"
    net_report=$(awk 'BEGIN { split("255 255 200", net, " "); lowest = 1; widest = 0 }
        { n++; low = 1; high = 0; why = ""
          for (c = 1; c <= 3; c++) {
              shown = $(c + 2); court = $(c + 7)
              if (net[c] - court < 60) { why = "the court is too close to the net colour"; break }
              share = (shown - court) / (net[c] - court)
              if (share < low) low = share
              if (share > high) high = share
          }
          if (why == "" && low < 0.6) why = "too little net colour"
          if (why == "" && high - low > 0.02) why = "not the net colour over the court"
          if (why != "" && ++bad <= 5) print "  " $1 "," $2 " shows (" $3 ", " $4 ", " $5 ") over (" $8 ", " $9 ", " $10 "): " why
          if (low < lowest) lowest = low
          if (high - low > widest) widest = high - low }
        END { printf "%d pixels, net colour share >= %.2f, channels within %.3f\n", n, lowest, widest
              if (n != 1920 || bad) exit 1 }' "$WORK_DIR/net-pairs.txt") ||
        fail "the net (columns 496-527, rows 540-599) is not the net's colour laid over the court: $net_report"
    echo "ok: the net is its pale yellow laid over the court ($net_report)"
}

# Waits (at most 30 s) until the screen shows the court: the top middle
# matches the background image. The window is up before the world is built
# and the first frame drawn.
wait_for_court() {
    local _ changed
    for _ in $(seq 60); do
        screenshot "$WORK_DIR/wait.png"
        changed=$(changed_pixels "$WORK_DIR/wait.png" "$(background_png)" 8% "$TOP_MIDDLE_AREA")
        (( changed <= 20 )) && return 0
        sleep 0.5
    done
    fail "the court was not drawn within 30 s"
}

# Text pixels of a score line: those that differ from the background image.
score_text_pixels() {  # IMAGE AREA
    changed_pixels "$1" "$(background_png)" 8% "$2"
}

# Takes a screenshot into FILE that shows both score lines, trying up to five
# times: the score lines are drawn under the translucent background, and a
# tick that comes late lays it opaque over them, so they vanish for a frame.
screenshot_with_scores() {
    local try
    for try in 1 2 3 4 5; do
        screenshot "$1"
        if (( $(score_text_pixels "$1" "$LEFT_SCORE_AREA") >= 1000 &&
              $(score_text_pixels "$1" "$RIGHT_SCORE_AREA") >= 1000 )); then
            echo "score lines shown on screenshot $try"
            return 0
        fi
    done
    fail "no score lines (1000 text pixels each at $LEFT_SCORE_AREA and $RIGHT_SCORE_AREA) on 5 screenshots"
}

# Number of pixels that differ between two images of one size by more than
# FUZZ (a percentage of the colour range), within GEOMETRY if given.
changed_pixels() {
    local a=$1 b=$2 count
    [[ -n ${4:-} ]] && { a="${a}[$4]"; b="${b}[$4]"; }
    count=$(compare -metric AE -fuzz "$3" "$a" "$b" null: 2>&1 >/dev/null) || true
    [[ $count =~ ^[0-9]+$ ]] || fail "cannot compare $1 and $2: $count"
    echo "$count"
}
