#!/usr/bin/env bash
# The quick match across two volley-server processes sharing one Redis (the
# test's own redis-server, on a free port of 127.0.0.1, run as the user),
# behind a tiny front that routes a room's target by its code's first symbol:
# a player asking process A waits; a player asking process B is sent to A's
# room, joins it through the front at /?room=CODE, and both play the match to
# the same end. Then Redis is killed: each process says so once, rooms by code
# still work and the quick match pairs within a process; Redis started again,
# each says once that it answers.
#   bash quick_across.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: quick_across.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"
front_script=$(cd "$(dirname "$0")/../.." && pwd)/tools/net/front.py

speed=4
ticks=$(( 10 * 120 ))
limit=240
joined="answers: the quick match pairs across processes"
alone="does not answer: the quick match pairs within this process"

# start_redis: the test's redis-server on $redis_port (a free one the first
# time), nothing saved; sets redis_pid once it answers.
start_redis() {
    redis_port=${redis_port:-$(free_port)}
    timeout "$limit" redis-server --port "$redis_port" --bind 127.0.0.1 --save '' --appendonly no \
        --daemonize no > "$work/redis.out" 2>&1 &
    redis_pid=$!
    started+=("$redis_pid")
    for _ in $(seq 200); do
        [[ $(redis-cli -p "$redis_port" ping 2>/dev/null) == PONG ]] && return
        sleep 0.05
    done
    fail "redis-server did not answer: $(cat "$work/redis.out")"
    finish
    exit 1
}

# start_process NAME: volley-server on a free port sharing the test's Redis;
# sets NAME_pid and NAME_port.
start_process() {
    timeout "$limit" "$server" --port 0 --speed "$speed" --gone-after 5 --redis "127.0.0.1:$redis_port" \
        > "$work/$1.out" 2> "$work/$1.err" &
    local pid=$!
    started+=("$pid")
    local port
    port=$(wait_for_line "$work/$1.out" '^http://' 10 | sed -n 's|^http://127.0.0.1:\([0-9]*\)/$|\1|p')
    [[ -n $port ]] || { fail "process $1 did not start: $(cat "$work/$1.err")"; finish; exit 1; }
    [[ -n $(wait_for_line "$work/$1.err" "$joined" 10) ]] || fail "process $1 did not reach Redis: $(cat "$work/$1.err")"
    printf -v "$1_pid" %s "$pid"
    printf -v "$1_port" %s "$port"
}

# quick NAME PORT: a computer-played quick match of $ticks ticks asked at PORT.
quick() {
    timeout "$limit" "$player" "127.0.0.1:$2" --quick --computer --ticks "$ticks" --speed "$speed" \
        --timeout "$limit" > "$work/$1.out" 2> "$work/$1.err" &
    started+=("$!")
    printf -v "$1_pid" %s "$!"
}

count() { grep -c -- "$2" "$1"; }

start_redis
start_process a
start_process b
: > "$work/routes"
python3 "$front_script" --plain "$a_port,$b_port" --routes "$work/routes" --seconds "$limit" < /dev/null \
    > "$work/front.out" 2>&1 &
started+=("$!")
front_port=$(wait_for_line "$work/front.out" '^front: listening' 10 | sed 's/.*://')
[[ -n $front_port ]] || { fail "the front did not start: $(cat "$work/front.out")"; finish; exit 1; }

# The first asker goes to A (the front's first plain port) and waits there;
# the front then routes that room's symbol to A, as --shard would make it.
quick first "$front_port"
code=$(wait_for_line "$work/first.out" '^room ' 20 | cut -d' ' -f2)
[[ -n $code ]] || { fail "the first asker got no room: $(cat "$work/first.err")"; finish; exit 1; }
echo "${code:0:1} $a_port" > "$work/routes"
quick second "$front_port"
wait "$first_pid"
check "the first asker's status" "$?" 0
wait "$second_pid"
check "the second asker's status" "$?" 0
check "the second asker's room" "$(sed -n 's/^room //p' "$work/second.out")" "$code"
ok "the second asker joined through the front, naming the room" grep -qx "front: /?room=$code -> $a_port" "$work/front.out"
check "the plain targets, one to each process" "$(grep -c "^front: / -> " "$work/front.out")" 2
check "the two ends of the match" "$(final_of "$work/second.out")" "$(final_of "$work/first.out")"
[[ -n $(final_of "$work/first.out") ]] || fail "no final state: $(cat "$work/first.out")"

# Redis killed: each process says so once, and pairs within itself.
# The server itself, not the timeout around it, dies at once.
kill -KILL "$(pgrep -P "$redis_pid" redis-server)"
wait "$redis_pid" 2>/dev/null
[[ -n $(wait_for_line "$work/a.err" "$alone" 10) ]] || fail "A did not say Redis is away: $(cat "$work/a.err")"
[[ -n $(wait_for_line "$work/b.err" "$alone" 10) ]] || fail "B did not say Redis is away: $(cat "$work/b.err")"
quick third "$b_port"
[[ -n $(wait_for_line "$work/third.out" '^room ' 20) ]] || fail "the third asker got no room: $(cat "$work/third.err")"
quick fourth "$b_port"
timeout "$limit" "$player" "127.0.0.1:$a_port" --open --computer --ticks "$ticks" --speed "$speed" \
    --timeout "$limit" > "$work/host.out" 2> "$work/host.err" &
host_pid=$!
started+=("$host_pid")
room=$(wait_for_line "$work/host.out" '^room ' 20 | cut -d' ' -f2)
echo "${room:0:1} $a_port" > "$work/routes"
timeout "$limit" "$player" "127.0.0.1:$front_port" --join "$room" --computer --ticks "$ticks" --speed "$speed" \
    --timeout "$limit" > "$work/guest.out" 2> "$work/guest.err"
check "the guest's status, Redis away" "$?" 0
for pid in "$third_pid" "$fourth_pid" "$host_pid"; do
    wait "$pid"
    check "a player's status, Redis away" "$?" 0
done
check "the quick match within B" "$(final_of "$work/fourth.out")" "$(final_of "$work/third.out")"
check "the room by code on A" "$(final_of "$work/guest.out")" "$(final_of "$work/host.out")"

# Redis back on its port: each process says once that it answers again.
start_redis
for name in a b; do
    for _ in $(seq 200); do
        [[ $(count "$work/$name.err" "$joined") -ge 2 ]] && break
        sleep 0.05
    done
    check "process $name's lines saying Redis answers" "$(count "$work/$name.err" "$joined")" 2
    check "process $name's lines saying Redis is away" "$(count "$work/$name.err" "$alone")" 1
done
kill -TERM "$a_pid" "$b_pid"
wait "$a_pid" "$b_pid"
check "A's matches" "$(grep -o 'matches-started=[0-9]*' "$work/a.out" | tail -1)" "matches-started=2"
check "B's askers sent to another process" "$(grep -o 'quick-matches-sent-on=[0-9]*' "$work/b.out" | tail -1)" \
    "quick-matches-sent-on=1"
stop_all
finish
