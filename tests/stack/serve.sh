#!/usr/bin/env bash
# The whole stack as ./serve runs it (stack/serve.bash), on free ports of
# 127.0.0.1 with three processes and this build's programs: two pages play by
# link; ten quick-match pairs asked of the front in turn are paired, across
# processes; the desktop game joins a page's room by wss://; a process killed
# mid-match tells its players, and a new room still plays; so does one with
# Redis stopped; each process's /metrics is Prometheus's text format; and the
# stack stops everything on SIGTERM. Also ./serve --help, and a stack whose
# front cannot start says so and leaves nothing running.
#   bash serve.sh BUILD_DIR WEB_BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: serve.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
WEB_BUILD_DIR=$(cd "${2:?usage: serve.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$here/../lib/checks.bash"
source "$here/../lib/processes.bash"
player=$BUILD_DIR/volley-player

# running PID: not ended (a child ended but not yet waited for has).
running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) || return 1
    [[ $state != Z ]]
}

# stack_start NAME PORT: the stack in $work/NAME, in the background; sets
# stack_pid.
stack_start() {
    bash "$top/stack/serve.bash" "$work/$1" 3 "$2" "" "" "$BUILD_DIR/volley-server" "$WEB_BUILD_DIR/page" \
        "$BUILD_DIR/run" > "$work/$1.out" 2> "$work/$1.err" &
    stack_pid=$!
    started+=("$stack_pid")
}

# part NAME [I]: the pid and port of a part the stack lists, "PID PORT".
part() {
    if [[ $1 == process ]]; then
        awk -v i="$2" '$1 == "process" && $2 == i { print $3, $4 }' "$stack/parts"
    else
        awk -v n="$1" '$1 == n { print $2, $3 }' "$stack/parts"
    fi
}

# process_of CODE: the process a room's code belongs to (its first symbol's place).
process_of() {
    local symbols=23456789ABCDEFGHJKMNPQRSTUVWXYZ
    local before=${symbols%%"${1:0:1}"*}
    echo "${#before}"
}

# pair NAME TICKS: two volley-players through the front, the first opening a
# room and the second joining it, the computer on both sides; both must play
# to TICKS and end on the same world. Sets pair_code.
pair() {
    local name=$1 ticks=$2
    timeout 120 "$player" "$address" --open --computer --ca "$cert" --ticks "$ticks" --timeout 110 \
        > "$work/$name-host.out" 2> "$work/$name-host.err" &
    local host=$!
    pair_code=$(wait_for_line "$work/$name-host.out" '^room ' 60 | cut -d' ' -f2)
    [[ -n $pair_code ]] || { fail "$name: no room opened: $(tail -1 "$work/$name-host.err")"; kill "$host"; wait "$host"; return; }
    timeout 120 "$player" "$address" --join "$pair_code" --computer --ca "$cert" --ticks "$ticks" --timeout 110 \
        > "$work/$name-guest.out" 2> "$work/$name-guest.err"
    status=$?
    check "$name: the guest's status ($(tail -1 "$work/$name-guest.err"))" "$status" 0
    wait "$host"
    status=$?
    check "$name: the host's status ($(tail -1 "$work/$name-host.err"))" "$status" 0
    local sum
    sum=$(sed -n "s/^final $ticks //p" "$work/$name-host.out")
    ok "$name: both played room $pair_code to tick $ticks on the same world" \
        test -n "$sum" -a "$(sed -n "s/^final $ticks //p" "$work/$name-guest.out")" == "$sum"
}

# --- ./serve's help (its refusals are tests/tools/command_lines.sh's).
"$top/serve" --help > "$work/out" 2> "$work/err"
check "./serve --help: status" "$?" 0
ok "./serve --help: the usage" grep -q "^usage: ./serve \[--processes N\]" "$work/out"

# --- The stack.
stack_start stack 0
serve_pid=$stack_pid
stack=$work/stack
url=$(wait_for_line "$work/stack.out" '^https://' 120)
[[ $url =~ ^https://127\.0\.0\.1:([0-9]+)/$ ]] ||
    { fail "the stack gave no address: $(cat "$work/stack.err")"; finish; exit 1; }
port=${BASH_REMATCH[1]}
address=wss://127.0.0.1:$port
cert=$stack/certificate/cert.pem
check "the stack's first line is its address alone" "$(head -1 "$work/stack.out")" "$url"
check "the stack lists three processes" "$(grep -c '^process ' "$stack/parts")" 3

# --- A stack whose front cannot have its port: it says which part, and stops the rest.
stack_start taken "$port"
taken_pid=$stack_pid
timeout 120 tail --pid "$taken_pid" -f /dev/null
wait "$taken_pid"
check "a second stack on the same port: status" "$?" 1
ok "a second stack on the same port: says the front did not start ($(tail -1 "$work/taken.err"))" \
    grep -q "^serve: the front (nginx) did not start on port $port: .*Address already in use.*; everything else stopped.$" \
    "$work/taken.err"
left=$(awk '$1 == "redis" { print $2 } $1 == "process" { print $3 }' "$work/taken/parts" |
    while read -r pid; do running "$pid" && echo "$pid"; done)
check "a second stack on the same port: none of its parts left running" "$left" ""
check "a second stack on the same port: it printed no address" "$(cat "$work/taken.out")" ""

# --- Two pages by link, and a key on each moving its side on the other.
timeout 300 node "$here/pages.js" link "$url" > "$work/link.out" 2>&1
status=$?
check "pages by link ($(grep -E '^(FAIL|[0-9]+ passed)' "$work/link.out" | tr '\n' ' '))" "$status" 0
cat "$work/link.out"
link_code=$(sed -n 's/^room //p' "$work/link.out")
ok "the guest's page reached the room's process by its link" \
    grep -q "\"GET /?room=$link_code [^\"]*\" 101 .* upstream=127.0.0.1:$(part process "$(process_of "$link_code")" | cut -d' ' -f2)\$" \
    "$stack/front/access.log"

# --- Ten quick-match pairs, asked in turn: each second player asks once the
# first waits in a room, and the next pair once it plays, so that each is
# paired with its own first, wherever the front sent each.
for k in $(seq 10); do
    for who in first second; do
        timeout 120 "$player" "$address" --quick --computer --ca "$cert" --ticks 240 --timeout 110 \
            > "$work/quick-$k-$who.out" 2> "$work/quick-$k-$who.err" &
        eval "quick_${k}_$who=$!"
        [[ $who == first ]] && awaited='^room ' || awaited='^playing '
        [[ -n $(wait_for_line "$work/quick-$k-$who.out" "$awaited" 60) ]] ||
            fail "quick match $k: no '$awaited' from the $who player: $(tail -1 "$work/quick-$k-$who.err")"
    done
done
symbols=""
across=0
for k in $(seq 10); do
    for who in first second; do
        eval "pid=\$quick_${k}_$who"
        wait "$pid"
        status=$?
        check "quick match $k: the $who player's status ($(tail -1 "$work/quick-$k-$who.err"))" "$status" 0
    done
    first=$(sed -n 's/^room //p' "$work/quick-$k-first.out" | tail -1)
    second=$(sed -n 's/^room //p' "$work/quick-$k-second.out" | tail -1)
    check "quick match $k: both players in one room" "$second" "$first"
    sum=$(sed -n 's/^final 240 //p' "$work/quick-$k-first.out")
    ok "quick match $k: both played to tick 240 on the same world" \
        test -n "$sum" -a "$(sed -n 's/^final 240 //p' "$work/quick-$k-second.out")" == "$sum"
    symbols+=${first:0:1}
    grep -q "\"GET /?room=$first " "$stack/front/access.log" && across=$((across + 1))
done
distinct=$(fold -w1 <<< "$symbols" | sort -u | tr -d '\n')
echo "quick matches: the rooms' first symbols $symbols; $across of ten second players sent to another process's room"
ok "the quick matches' rooms lie in more than one process (first symbols $symbols)" test "${#distinct}" -ge 2
ok "second players were sent to another process's room ($across pairs of ten)" test "$across" -ge 1

# --- The desktop game joins a page's room by wss:// with --ca.
timeout 300 node "$here/pages.js" desktop "$url" > "$work/desktop-page.out" 2>&1 &
page_pid=$!
started+=("$page_pid")
desktop_code=$(wait_for_line "$work/desktop-page.out" '^room ' 120 | cut -d' ' -f2)
if [[ -n $desktop_code ]]; then
    timeout 400 bash "$here/desktop_join.sh" "$BUILD_DIR" "$port" "$cert" "$desktop_code" "$work/desktop-page.out" \
        > "$work/desktop.out" 2>&1
    status=$?
    check "the desktop game in a page's room ($(tail -1 "$work/desktop.out"))" "$status" 0
else
    fail "the page opened no room for the desktop game: $(cat "$work/desktop-page.out")"
fi
wait "$page_pid"
status=$?
check "the page with the desktop game ($(grep -E '^(FAIL|[0-9]+ passed)' "$work/desktop-page.out" | tr '\n' ' '))" "$status" 0
cat "$work/desktop-page.out" "$work/desktop.out"

# --- Each process's /metrics, in Prometheus's text format; the front keeps them to itself.
for i in 0 1 2; do
    metrics_port=$(part process "$i" | cut -d' ' -f2)
    curl -s --max-time 10 -D "$work/metrics-$i.head" "http://127.0.0.1:$metrics_port/metrics" > "$work/metrics-$i"
    ok "process $i's /metrics answers 200 as Prometheus's text, version 0.0.4" \
        grep -qiE '^content-type: text/plain; *version=0\.0\.4' "$work/metrics-$i.head"
    ok "process $i's /metrics reads as Prometheus's text format" \
        "$BUILD_DIR/volley-metrics-check" < "$work/metrics-$i"
done
check "the front answers /metrics with 404" \
    "$(curl -sk --max-time 10 -o /dev/null -w '%{http_code}' "https://127.0.0.1:$port/metrics")" 404

# --- A process killed mid-match: its players are told, and a new room still plays.
timeout 120 "$player" "$address" --open --computer --ca "$cert" --timeout 110 \
    > "$work/killed-host.out" 2> "$work/killed-host.err" &
killed_host=$!
killed_code=$(wait_for_line "$work/killed-host.out" '^room ' 60 | cut -d' ' -f2)
timeout 120 "$player" "$address" --join "$killed_code" --computer --ca "$cert" --timeout 110 \
    > "$work/killed-guest.out" 2> "$work/killed-guest.err" &
killed_guest=$!
ok "the match to be cut is played" test -n "$(wait_for_line "$work/killed-guest.out" '^playing ' 60)"
killed_process=$(process_of "$killed_code")
read -r killed_pid _ <<< "$(part process "$killed_process")"
[[ -n $killed_pid ]] && kill -KILL "$killed_pid" || fail "room '$killed_code' is in no process of the stack's"
for who in host guest; do
    eval "pid=\$killed_$who"
    wait "$pid"
    check "the killed process's $who ends at once with status 1" "$?" 1
    ok "the killed process's $who is told ($(tail -1 "$work/killed-$who.err"))" \
        grep -q "the match ended: " "$work/killed-$who.err"
done
ok "the stack says process $killed_process ended" \
    test -n "$(wait_for_line "$work/stack.err" "^serve: process $killed_process ended" 30)"
# Three rooms, so that the front meets the dead process among the others.
for try in 1 2 3; do
    pair "after the kill, room $try" 240
done

# --- Redis stopped: a room by code still opens and plays.
read -r redis_pid redis_port <<< "$(part redis)"
kill -TERM "$redis_pid"
ok "the stack says Redis ended" test -n "$(wait_for_line "$work/stack.err" '^serve: Redis ended' 30)"
ok "Redis no longer answers" test "$(redis-cli -h 127.0.0.1 -p "$redis_port" ping 2> /dev/null)" != PONG
pair "Redis stopped" 240

# --- SIGTERM stops everything the stack started.
kill -TERM "$serve_pid"
timeout 60 tail --pid "$serve_pid" -f /dev/null
wait "$serve_pid"
check "the stack, told to stop: status" "$?" 0
left=$(awk '$1 == "redis" || $1 == "front" { print $2 } $1 == "process" { print $3 }' "$stack/parts" |
    while read -r pid; do running "$pid" && echo "$pid"; done)
check "the stack, told to stop: none of its parts left running" "$left" ""
started=()
if ((failures > 0)); then
    echo "--- the stack's standard error:"
    cat "$work/stack.err"
fi
finish
