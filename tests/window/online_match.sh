#!/usr/bin/env bash
# Two real games online, each in its own X display: one hosts (--host: the
# match server inside it, on a free port of 127.0.0.1) and shows its room's
# code while it waits; the other joins that room on 127.0.0.1. A key held in
# either game moves that game's side on both screens, and that side alone.
# A joiner stopped for two seconds is taken for gone, and once continued takes
# its side back by itself. Escape in the joiner leaves the match (the host then says its partner is
# gone) and ends it with status 0; Escape ends the host too.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

# The sanitized games in Xvfb run behind real time on a loaded machine: the
# waits are generous, and each is bounded.
start_limit=60
declare -A display_of=() pid_of=() xvfb_of=()

stop_all() {
    local name
    for name in "${!pid_of[@]}"; do
        process_running "${pid_of[$name]}" && { echo "stopping the $name game, still running" >&2; stop_process "${pid_of[$name]}"; }
    done
    for name in "${!xvfb_of[@]}"; do stop_process "${xvfb_of[$name]}"; done
}
trap 'stop_all; cleanup' EXIT

show_output() {  # NAME
    echo "--- $1 stdout:" >&2; cat "$WORK_DIR/$1.out" >&2
    echo "--- $1 stderr:" >&2; tail -40 "$WORK_DIR/$1.err" >&2
}

start_player() {  # NAME ARGS...: the game in NAME's display, with these arguments
    local name=$1 preload
    shift
    preload=$(sanitizer_preload "$VOLLEY")
    ( cd "$RUN_DIR" && DISPLAY=${display_of[$name]} LD_PRELOAD=$preload exec "$VOLLEY" "$@" ) \
        >"$WORK_DIR/$name.out" 2>"$WORK_DIR/$name.err" &
    pid_of[$name]=$!
}

wait_for_line() {  # NAME REGEX [COUNT]: waits for COUNT (1) such lines of NAME's standard output
    local start=$SECONDS
    until (( $(grep -Ec "$2" "$WORK_DIR/$1.out") >= ${3:-1} )); do
        process_running "${pid_of[$1]}" || { show_output "$1"; fail "the $1 game ended before saying '$2'"; }
        (( SECONDS - start < start_limit )) || { show_output "$1"; fail "the $1 game did not say '$2' within $start_limit s"; }
        sleep 0.2
    done
}

hold() {  # NAME KEY SECONDS: holds a key down in NAME's display
    DISPLAY=${display_of[$1]} timeout 5 xdotool keydown "$2" || fail "xdotool cannot press $2"
    sleep "$3"
    DISPLAY=${display_of[$1]} timeout 5 xdotool keyup "$2" || fail "xdotool cannot release $2"
}

shot() { DISPLAY=${display_of[$1]} screenshot "$2"; }  # NAME FILE

wait_exit() {  # NAME: at most 20 s; fails unless it ends with status 0
    local start=$SECONDS status=0
    while process_running "${pid_of[$1]}"; do
        (( SECONDS - start < 20 )) || { show_output "$1"; fail "the $1 game did not end within 20 s of Escape"; }
        sleep 0.1
    done
    wait "${pid_of[$1]}" || status=$?
    [[ $status == 0 ]] || { show_output "$1"; fail "the $1 game ended with status $status, expected 0"; }
}

# Escape held in NAME's display until that game ends (see key_down_during).
escape_until_ended() { DISPLAY=${display_of[$1]} key_down_during Escape wait_exit "$1"; }  # NAME

# Text drawn over the court: pixels of AREA that differ from the court's picture.
text_pixels() { changed_pixels "$1" "$(background_png)" 8% "$2"; }  # IMAGE AREA
NOTICE_AREA=600x40+212+115  # the middle, under the score lines
CORNER_AREA=110x22+910+2    # the top right corner, above the right score

# Each side's dome column on both screens, as "NAME:SIDE=COLUMN ...": a dome
# in the air or a ball on the floor hides it for a moment, so each screen is
# looked at until the dome stands on the floor. A game slowed by a busy machine
# (the sanitized build under Xvfb may play a tenth of real time) takes seconds
# to land a jump, so the looking is bounded by 30 s, not by a count.
declare -A column=()
read_columns() {
    local name side value start
    for name in host join; do
        for side in left right; do
            value=""
            start=$SECONDS
            while (( SECONDS - start < 30 )); do
                shot "$name" "$WORK_DIR/$name-now.png"
                value=$(dome_column "$WORK_DIR/$name-now.png" "$side")
                [[ -n $value ]] && break
                sleep 0.3
            done
            [[ -n $value ]] || fail "the $side dome is not on the floor of the $name screen"
            column[$name:$side]=$value
        done
    done
    echo "domes: host ${column[host:left]} ${column[host:right]}, join ${column[join:left]} ${column[join:right]}"
}

# NAME KEY SIDE DIRECTION(+1|-1): the key held in NAME's game moves SIDE's
# dome that way by 40 pixels or more on both screens, to the same column
# (within 4), and the other dome stays where it was. Says why not, status 1.
key_moves() {
    local name=$1 key=$2 side=$3 direction=$4 other screen stayed moved
    other=$([[ $side == left ]] && echo right || echo left)
    read_columns
    local -A was=()
    for screen in host join; do was[$screen:$side]=${column[$screen:$side]}; was[$screen:$other]=${column[$screen:$other]}; done
    hold "$name" "$key" 1
    sleep 1.5  # the partner's inputs arrive, and any prediction is put right
    read_columns
    for screen in host join; do
        moved=$(( (column[$screen:$side] - was[$screen:$side]) * direction ))
        (( moved >= 40 )) || { echo "$key held in the $name game moved the $side dome $moved pixels on the $screen screen"; return 1; }
        stayed=$(( column[$screen:$other] - was[$screen:$other] ))
        (( stayed >= -3 && stayed <= 3 )) ||
            { echo "$key held in the $name game moved the $other dome too ($stayed pixels on the $screen screen)"; return 1; }
    done
    (( column[host:$side] - column[join:$side] <= 4 && column[join:$side] - column[host:$side] <= 4 )) ||
        { echo "the $side dome stopped at ${column[host:$side]} on the host's screen, ${column[join:$side]} on the joiner's"; return 1; }
}

# A point puts both players back where they started: when one falls during a
# try, that try tells nothing. The ball comes down on a dome left still, so a
# player that runs from under it gives the other side a point. On a machine
# too loaded to run a game for a second, the server takes that game for gone
# and the computer plays its side until it comes back: that try tells nothing
# either. Five tries. A try that went wrong may have left the dome against
# the wall or the net it is run towards, where the key cannot move it: before
# trying again, BACK (the key the other way) runs it back half a second.
check_key_moves() {  # NAME KEY SIDE DIRECTION BACK
    local try
    for try in 1 2 3 4 5; do
        key_moves "${@:1:4}" && { echo "ok: $2 held in the $1 game moved the $3 player on both screens, and it alone"; return 0; }
        echo "(try $try; a point may have been scored meanwhile; the games last said:" \
            "$(tail -1 "$WORK_DIR/host.out") / $(tail -1 "$WORK_DIR/join.out"))"
        hold "$1" "$5" 0.5
        sleep 1
    done
    fail "$2 held in the $1 game did not move the $3 player on both screens alone, in 5 tries"
}

for name in host join; do
    start_xvfb
    display_of[$name]=$DISPLAY
    xvfb_of[$name]=$XVFB_PID
    XVFB_PID=""  # stopped by stop_all
done

start_player host --host --listen 127.0.0.1 --port 0
wait_for_line host '^hosting on port [0-9]+, room code [2-9A-Z]{7}$'
read -r port code < <(sed -n 's/^hosting on port \([0-9]*\), room code \(.*\)$/\1 \2/p' "$WORK_DIR/host.out")
echo "the host's room: port $port, code $code"
# Its screen says so while it waits: the code and the port, on a dark band.
sleep 1
shot host "$WORK_DIR/waiting.png"
waiting_text=$(text_pixels "$WORK_DIR/waiting.png" "$NOTICE_AREA")
(( waiting_text >= 2000 )) || fail "the waiting host shows no notice ($waiting_text pixels differ from the court)"
echo "ok: the waiting host shows its room on the screen ($waiting_text pixels of notice)"

start_player join --join "127.0.0.1:$port" "$code"
wait_for_line host '^playing the left side$'
wait_for_line join '^playing the right side$'
echo "ok: the match started, the host on the left and the joiner on the right"
sleep 2
for name in host join; do
    shot "$name" "$WORK_DIR/$name-playing.png"
    corner=$(text_pixels "$WORK_DIR/$name-playing.png" "$CORNER_AREA")
    notice=$(text_pixels "$WORK_DIR/$name-playing.png" "$NOTICE_AREA")
    (( corner >= 30 )) || fail "no round trip in the $name screen's corner ($corner pixels of text)"
    (( notice < 300 )) || fail "the $name screen still shows a notice while both play ($notice pixels)"
    echo "ok: the $name screen shows the round trip in its corner ($corner pixels), no notice ($notice)"
done

# The ball starts on the left dome: the right side runs first, clear of it.
check_key_moves join Left right -1 Right
check_key_moves join Right right 1 Left
check_key_moves host d left 1 a
check_key_moves host Left left -1 Right

# The joiner stopped for two seconds: the server (in the host, running all
# along) takes it for gone and the computer plays its side; continued, it
# reads its refusal and comes back to its side by itself.
kill -STOP "${pid_of[join]}"
sleep 2
kill -CONT "${pid_of[join]}"
wait_for_line host '^partner gone$'
wait_for_line join '^coming back to room '"$code"'$'
wait_for_line join '^playing the right side$' 2
wait_for_line host '^partner back$'
echo "ok: the joiner, stopped for 2 s, was taken for gone and came back to its side by itself"
# The computer played the side meanwhile: the key runs it away from the wall it is nearer.
read_columns
if (( column[join:right] < 768 )); then check_key_moves join Right right 1 Left; else check_key_moves join Left right -1 Right; fi

escape_until_ended join
echo "ok: Escape ended the joiner with status 0"
wait_for_line host '^partner gone$' 2
sleep 1
shot host "$WORK_DIR/gone.png"
gone_text=$(text_pixels "$WORK_DIR/gone.png" "$NOTICE_AREA")
(( gone_text >= 2000 )) || fail "the host does not say its partner is gone ($gone_text pixels of notice)"
echo "ok: the host says its partner is gone ($gone_text pixels of notice)"
escape_until_ended host
echo "ok: Escape ended the host with status 0"
mkdir -p "$BUILD_DIR/screenshots"
cp "$WORK_DIR/host-playing.png" "$BUILD_DIR/screenshots/online-host.png"
cp "$WORK_DIR/join-playing.png" "$BUILD_DIR/screenshots/online-join.png"
