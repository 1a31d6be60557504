#!/usr/bin/env bash
# The desktop game plays a page: a page in headless Chromium opens a room on
# volley-server (127.0.0.1, a free port), and the real game, sanitized, in an
# X display of its own, joins it with `volley --join 127.0.0.1:PORT CODE`.
# The match starts on both ends (the page on the left, the game on the
# right); a key held in the game runs the right player on the page's court,
# and a key held on the page runs the left player on the game's screen, each
# leaving the other player where it stood, and both ends show both players
# at the same places. Escape ends the game with status 0, and the page says
# its partner is gone and plays on. No error in the page.
#   desktop_joins.sh BUILD_DIR WEB_BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
WEB_BUILD_DIR=$(cd "$2" && pwd)
source "$(dirname "$0")/../window/lib/xvfb.bash"
room_page="$(cd "$(dirname "$0")" && pwd)/room_page.js"

# The sanitized game in Xvfb and the page run behind real time on a loaded
# machine: the waits are generous, and each is bounded.
start_limit=60

# The page's end: room_page.js (beside this script), asked one line at a time
# on its input. Its process and its two ends are kept here: bash forgets a
# coprocess's own once it has ended.
page_pid=""
page_in=""
page_out=""
stop_page() {
    [[ -n $page_pid ]] || return 0
    local _
    # Its input ended, it stops the browser and the server and ends.
    [[ -n $page_in ]] && exec {page_in}>&-
    for _ in $(seq 100); do
        process_running "$page_pid" || break
        sleep 0.1
    done
    if process_running "$page_pid"; then
        echo "stopping the page's driver (pid $page_pid), still running" >&2
        stop_process "$page_pid"
    fi
    page_pid=""
}
trap 'stop_page; cleanup' EXIT

ask() {  # COMMAND...: sets ANSWER to the page driver's one-line answer
    echo "$*" >&"$page_in" || fail "the page's driver has ended"
    IFS= read -r -t 90 -u "$page_out" ANSWER || fail "the page's driver gave no answer to '$*' within 90 s"
}

# KEY SIDE(0|1) PIXELS: holds a key on the page until the page's own court
# shows that player run so far (negative: to the left), at most 15 s. A point
# scored meanwhile puts the players back: the caller looks at what came of it.
page_hold() {
    ask run "$1" "$2" "$3"
    [[ $ANSWER == held || $ANSWER == "not run "* ]] || fail "the page could not hold $1: $ANSWER"
}

# KEY SIDE DIRECTION(+1|-1): holds KEY in the game until the game's own
# screen shows SIDE's player run 40 pixels or more that way (at most 15 s):
# on a busy machine the sanitized game runs fewer ticks than real time, and a
# hold of fixed length would run the player less far.
game_hold() {
    local key=$1 side=$2 direction=$3 start now _
    read_desktop
    start=${desktop_x[$side]}
    timeout 5 xdotool keydown "$key" || fail "xdotool cannot press $key"
    for _ in $(seq 150); do
        screenshot "$WORK_DIR/hold.png"
        now=$(dome_column "$WORK_DIR/hold.png" "$side")
        [[ -n $now ]] && (( (now - start) * direction >= 40 )) && break
        sleep 0.1
    done
    timeout 5 xdotool keyup "$key" || fail "xdotool cannot release $key"
}

wait_for_game_line() {  # REGEX: waits for such a line of the game's standard output
    local start=$SECONDS
    until grep -Eqs "$1" "$WORK_DIR/game.out"; do
        process_running "$GAME_PID" || { show_game_output; fail "the game ended before saying '$1'"; }
        (( SECONDS - start < start_limit )) || { show_game_output; fail "the game did not say '$1' within $start_limit s"; }
        sleep 0.2
    done
}

# The page's court: page_x[left], page_x[right] (whole pixels) and page_score.
declare -A page_x=()
page_score=""
read_page() {
    local left right
    ask places
    read -r left right page_score <<<"$ANSWER"
    [[ $left =~ ^[0-9]+\.[0-9]$ && $right =~ ^[0-9]+\.[0-9]$ ]] || fail "the page's places: '$ANSWER'"
    page_x[left]=${left%.*}
    page_x[right]=${right%.*}
}

# The game's screen: desktop_x[left], desktop_x[right], each dome's column
# (three tries each: a dome in the air or the ball on the floor hides it).
declare -A desktop_x=()
read_desktop() {
    local side try value
    for side in left right; do
        value=""
        for try in 1 2 3; do
            screenshot "$WORK_DIR/now.png"
            value=$(dome_column "$WORK_DIR/now.png" "$side")
            [[ -n $value ]] && break
            sleep 0.3
        done
        [[ -n $value ]] || fail "the $side dome is not on the floor of the game's screen"
        desktop_x[$side]=$value
    done
}

# What both ends show: each player at the same column, within 4 pixels.
same_places() {
    local side
    for side in left right; do
        (( desktop_x[$side] - page_x[$side] <= 4 && page_x[$side] - desktop_x[$side] <= 4 )) || return 1
    done
}
places_said() {
    echo "page: left ${page_x[left]}, right ${page_x[right]}; game: left ${desktop_x[left]}, right ${desktop_x[right]}"
}

# END SIDE DIRECTION(+1|-1) HOLD...: HOLD (a command) held on END (page or
# game) runs SIDE's player that way by 40 pixels or more on the other end's
# court, leaves the other player where it stood there, and both ends then
# show both players at the same places. The partner's keys arrive late, and
# later still when the slower end (the sanitized game under Xvfb) runs behind
# its partner: the two ends are looked at for up to 15 s until they agree, as
# players who hold no keys stand still. A point scored during a try puts both
# players back at their start: that try tells nothing, and is made again (five
# tries). Fails unless one try shows it.
check_hold_moves() {
    local end=$1 side=$2 direction=$3 other try moved stayed score look
    shift 3
    other=$([[ $side == left ]] && echo right || echo left)
    local seen=$([[ $end == page ]] && echo game || echo page) now_side now_other
    for try in 1 2 3 4 5; do
        read_page
        read_desktop
        score=$page_score
        local -A before=([page:$side]=${page_x[$side]} [page:$other]=${page_x[$other]}
            [game:$side]=${desktop_x[$side]} [game:$other]=${desktop_x[$other]})
        "$@"
        for look in $(seq 30); do
            sleep 0.5
            read_page
            read_desktop
            [[ $page_score != "$score" ]] && break
            if [[ $seen == page ]]; then
                now_side=${page_x[$side]} now_other=${page_x[$other]}
            else
                now_side=${desktop_x[$side]} now_other=${desktop_x[$other]}
            fi
            moved=$(( (now_side - before[$seen:$side]) * direction ))
            stayed=$(( now_other - before[$seen:$other] ))
            (( moved >= 40 )) && same_places && break
        done
        if [[ $page_score != "$score" ]]; then
            echo "(try $try: a point was scored meanwhile, $score -> $page_score)"
            continue
        fi
        (( moved >= 40 )) ||
            fail "$* on the $end moved the $side player $moved pixels on the $seen's court in 15 s ($(places_said))"
        (( stayed >= -3 && stayed <= 3 )) ||
            fail "$* on the $end moved the $other player too, $stayed pixels on the $seen's court"
        echo "ok: $* on the $end ran the $side player $moved pixels on the $seen's court, and it alone (look $look)"
        same_places || fail "the two ends show the players at different places after 15 s ($(places_said))"
        echo "ok: both ends show both players at the same places ($(places_said))"
        return 0
    done
    fail "$* on the $end: a point was scored during each of 5 tries"
}

start_xvfb

coproc PAGE { exec node "$room_page" "$BUILD_DIR" "$WEB_BUILD_DIR"; }
page_pid=$PAGE_PID
page_out=${PAGE[0]}
page_in=${PAGE[1]}
IFS= read -r -t 120 -u "$page_out" ANSWER || fail "the page opened no room within 120 s"
[[ $ANSWER =~ ^room\ ([2-9A-Z]{7})\ (127\.0\.0\.1:[0-9]+)$ ]] || fail "the page's driver said '$ANSWER'"
code=${BASH_REMATCH[1]}
address=${BASH_REMATCH[2]}
echo "ok: the page opened room $code on the server at $address"

start_game "$RUN_DIR" "$VOLLEY" --join "$address" "$code"
wait_for_game_line '^playing the right side$'
ask playing 30
[[ $ANSWER =~ ^left\ [0-9]+$ ]] || fail "the page does not play the left side: $ANSWER"
start_tick=${ANSWER#left }
start_ns=$(date +%s%N)
echo "ok: the match started: the game plays the right side, the page the left (at tick $start_tick)"

# The ball starts on the left player: the right side runs first, clear of it.
check_hold_moves game right -1 game_hold Left right -1
check_hold_moves page left 1 page_hold KeyD 0 40

# The match runs no faster than its slower end (the sanitized game under
# Xvfb, on a busy machine): said for whoever reads why a hold ran so far.
ask playing 5
awk -v ticks=$(( ${ANSWER#left } - start_tick )) -v ns=$(( $(date +%s%N) - start_ns )) \
    'BEGIN { printf "the match ran %.0f ticks a second\n", ticks / (ns / 1e9) }'
ask status
echo "the page's match: $ANSWER"

escape_until_exit 20
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape ended the game with status $GAME_STATUS, expected 0"; }
echo "ok: Escape ended the game with status 0 in $GAME_EXIT_SECONDS s"
ask gone 20
[[ $ANSWER == gone* ]] || fail "the page does not say its partner is gone: $ANSWER"
[[ $ANSWER == *"the computer plays the right side"* ]] ||
    fail "the page's court does not say the computer plays its partner's side: $ANSWER"
echo "ok: the page says its partner is gone, the computer playing the right side (${ANSWER#gone })"
ask playing 5
[[ $ANSWER =~ ^left\ [0-9]+$ ]] || fail "the page stopped playing when its partner left: $ANSWER"
echo "ok: the page plays on"
ask problems
[[ $ANSWER == none ]] || fail "errors in the page: $ANSWER"
echo "ok: no error in the page"
