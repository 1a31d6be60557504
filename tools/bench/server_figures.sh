#!/usr/bin/env bash
# The match server against a plain echo server on the same library, in one
# run: each server pinned to core 0, the load generator to core 1 (taskset).
#   tools/bench/server_figures.sh [ROOMS [SECONDS [BUILD_DIR [BEFORE_BUILD_DIR]]]]
# (500 rooms, 20 seconds, build/bench built for Release unless told; with
# BEFORE_BUILD_DIR, that build's volley-server is measured too, in the same
# run; VOLLEY_BENCH_ROUNDS rounds of 1 and 2, 3 unless told.)
# 1. volley-server under ROOMS matches: its processor time, so the rooms a
#    core holds, and the messages each way a second, their size.
# 2. volley-echo-server under ROOMS rooms' players sending as many messages a
#    second, as long: messages in and out per second of each server's own
#    processor time, side by side. A server's cost per message depends on how
#    many messages each wake-up finds, which varies from run to run by a
#    tenth or more: 1 and 2 take turns, and the median of each is compared.
# 3. Both again at 80 % of the rooms the match server's core holds: a
#    message's time in each, from its read to its write (p50, p99), and
#    whether the generator kept the players' pace.
# 4. The fleet: one volley-server with half the rooms, then two on core 0 with
#    half the rooms each, from two load generators on core 1. Each process's
#    rooms per core of its own processor time is what it would hold with a
#    core to itself; the two's sum over the one's, at the same rooms per
#    process, is what two cores give over one.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/command-line.bash
usage="usage: tools/bench/server_figures.sh [ROOMS [SECONDS [BUILD_DIR [BEFORE_BUILD_DIR]]]]"
take_arguments 4 "$@"
rooms=${1:-500}
seconds=${2:-20}
whole_number ROOMS "$rooms" 20000
whole_number SECONDS "$seconds" 3600
((rooms >= 2 && seconds >= 1)) || refuse "ROOMS from 2 and SECONDS from 1"
build=${3:-build/bench}
before=${4:-}
rounds=${VOLLEY_BENCH_ROUNDS:-3}
whole_number VOLLEY_BENCH_ROUNDS "$rounds" 100
((rounds >= 1)) || refuse "VOLLEY_BENCH_ROUNDS from 1"
if [[ $# -lt 3 ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF >/dev/null
    cmake --build "$build" --target volley-server volley-server-load volley-echo-server -j1 >/dev/null
fi
priority=
[[ ${VOLLEY_BENCH_REALTIME:-0} == 1 ]] && priority="chrt -f 10"
server_core="taskset -c 0"
load_core="taskset -c 1"

scratch=$(mktemp -d)
servers=()
trap 'for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$scratch"' EXIT
# Stopped from outside (a timeout, Ctrl-C), it still stops its servers.
trap 'exit 1' INT TERM

# start_server NAME PROGRAM ARGS...: runs it on core 0, its output in
# $scratch/NAME.out; sets `pid` and `port`.
start_server() {
    local name=$1
    shift
    $server_core $priority "$@" --port 0 >"$scratch/$name.out" &
    pid=$!
    servers+=("$pid")
    port=
    for _ in $(seq 200); do
        port=$(sed -n '1s|^http://127.0.0.1:\([0-9]*\)/$|\1|p' "$scratch/$name.out")
        [[ -n $port ]] && return 0
        sleep 0.05
    done
    echo "server_figures: $name did not start" >&2
    exit 1
}

# stop_server PID: its count of message time is written as it stops.
stop_server() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" || true
}

# match_server ROOMS BUILD: the match server's arguments for ROOMS rooms.
match_server() {
    echo "$2/volley-server --max-rooms $(($1 + 10)) --max-per-address $((2 * $1 + 10))"
}

# measure NAME ROOMS SERVER... [-- LOAD_OPTIONS...]: one server under one
# load generator; the generator's figures in $scratch/NAME.load, the
# server's in $scratch/NAME.out.
measure() {
    local name=$1 count=$2
    shift 2
    local server=() load=()
    while [[ $# -gt 0 && $1 != -- ]]; do server+=("$1"); shift; done
    [[ $# -gt 0 ]] && shift
    load=("$@")
    start_server "$name" "${server[@]}"
    # A load the generator cannot open (too many rooms for its core) leaves
    # that figure out; the others still print.
    $load_core $priority "$build/volley-server-load" --port "$port" --pid "$pid" --rooms "$count" \
        --seconds "$seconds" "${load[@]}" >"$scratch/$name.load" ||
        echo "server_figures: $name: the load generator stopped (above); its figures are left out" >&2
    stop_server "$pid"
}

# figure NAME PATTERN: the first number after PATTERN in NAME's load figures.
figure() {
    grep -o "$2 [0-9.]*" "$scratch/$1.load" | head -n 1 | grep -o '[0-9.]*$'
}
# message_time NAME p50|p99: the server's own count, in microseconds.
message_time() {
    if [[ -s $scratch/$1.load ]]; then
        grep -o "message-time-us.*" "$scratch/$1.out" | tail -n 1 | grep -o "$2=[0-9]*" | cut -d= -f2
    else
        echo -
    fi
}
messages_per_core() {
    grep -o 'processor time: [0-9]*$' "$scratch/$1.load" | grep -o '[0-9]*$' || echo -
}

# median NUMBERS...: the middle one (the lower of the two middle ones).
median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

ours_rates=() echo_rates=() helds=()
for round in $(seq "$rounds"); do
    echo "== 1. volley-server, $rooms rooms, $seconds s (server on core 0, load on core 1), round $round of $rounds"
    measure "ours$round" "$rooms" $(match_server "$rooms" "$build")
    cat "$scratch/ours$round.load"
    [[ -s $scratch/ours$round.load ]] || { echo "server_figures: no figures for volley-server: nothing to compare" >&2; exit 1; }
    if ((round == 1)); then
        # The echo players send what the match players sent, as often.
        per_player=$(grep -o '([0-9.]* and' "$scratch/ours1.load" | grep -o '[0-9.]*')
        bytes=$(grep -o '[0-9.]* bytes each' "$scratch/ours1.load" | grep -o '^[0-9.]*')
        rate=$(printf '%.0f' "$per_player")
        size=$(printf '%.0f' "$bytes")
        if [[ -n $before ]]; then
            measure before "$rooms" $(match_server "$rooms" "$before")
        fi
    fi
    echo "== 2. volley-echo-server, $rooms rooms' players, $rate messages a second each of $size bytes, round $round of $rounds"
    measure "echo$round" "$rooms" "$build/volley-echo-server" -- --echo "$size" --per-second "$rate"
    cat "$scratch/echo$round.load"
    ours_rates+=("$(messages_per_core "ours$round")")
    echo_rates+=("$(messages_per_core "echo$round")")
    helds+=("$(figure "ours$round" "rooms per core at this load:")")
done
ours_rate=$(median "${ours_rates[@]}")
echo_rate=$(median "${echo_rates[@]}")
held=$(median "${helds[@]}")

# 80 % of the rooms a core holds, at least 1 and no more than the generator takes.
at80=$(awk -v held="$held" 'BEGIN { n = int(0.8 * held); if (n < 1) n = 1; if (n > 20000) n = 20000; print n }')
echo "== 3. both at $at80 rooms (80 % of the $held a core holds)"
measure ours80 "$at80" $(match_server "$at80" "$build")
measure echo80 "$at80" "$build/volley-echo-server" -- --echo "$size" --per-second "$rate"
# The load as each server saw it: its share of a core, and whether the
# generator kept the players' pace (a generator behind sends in bursts).
for name in ours80 echo80; do
    grep -E 'processor time:|ticks per second|percentile' "$scratch/$name.load" | sed "s/^/$name: /"
done
if [[ -n $before ]]; then
    measure before80 "$at80" $(match_server "$at80" "$before")
fi

echo "== 4. the fleet: one volley-server with $((rooms / 2)) rooms, then two on core 0 with $((rooms / 2)) each"
half=$((rooms / 2))
measure single "$half" $(match_server "$half" "$build")
start_server fleet1 $(match_server "$half" "$build")
pid1=$pid port1=$port
start_server fleet2 $(match_server "$half" "$build")
pid2=$pid port2=$port
$load_core $priority "$build/volley-server-load" --port "$port1" --pid "$pid1" --rooms "$half" \
    --seconds "$seconds" >"$scratch/fleet1.load" &
load1=$!
$load_core $priority "$build/volley-server-load" --port "$port2" --pid "$pid2" --rooms "$half" \
    --seconds "$seconds" >"$scratch/fleet2.load" || echo "server_figures: the second fleet load stopped" >&2
wait "$load1" || echo "server_figures: the first fleet load stopped" >&2
stop_server "$pid1"
stop_server "$pid2"
for name in single fleet1 fleet2; do
    grep -E 'processor time:|ticks per second' "$scratch/$name.load" | sed "s/^/$name: /"
done

echo
echo "== side by side"
row() { printf '%-44s %14s %14s %14s\n' "$@"; }
if [[ -n $before ]]; then
    row "" "volley-server" "echo server" "before"
else
    row "" "volley-server" "echo server" ""
fi
row "messages in+out per second of processor time" "$ours_rate" "$echo_rate" \
    "$( [[ -n $before ]] && messages_per_core before)"
row "  each round" "${ours_rates[*]}" "${echo_rates[*]}" ""
row "message time in the server at $at80 rooms, p50 us" "$(message_time ours80 p50)" "$(message_time echo80 p50)" \
    "$( [[ -n $before ]] && message_time before80 p50)"
row "                                        p99 us" "$(message_time ours80 p99)" "$(message_time echo80 p99)" \
    "$( [[ -n $before ]] && message_time before80 p99)"
awk -v ours="$ours_rate" -v echo="$echo_rate" -v rounds="$rounds" \
    'BEGIN { if (echo + 0 == 0) exit; printf "volley-server at %.1f %% of the echo server'"'"'s messages a second per core, medians of %d rounds (goal: 90 %%)\n", 100 * ours / echo, rounds }'
awk -v one="$(figure single "rooms per core at this load:")" -v a="$(figure fleet1 "rooms per core at this load:")" \
    -v b="$(figure fleet2 "rooms per core at this load:")" \
    'BEGIN { if (one + 0 == 0 || a + 0 == 0 || b + 0 == 0) exit; printf "fleet: two processes %.0f + %.0f rooms per core of their own processor time, %.2f times one process'"'"'s %.0f at the same rooms (goal: 1.8)\n", a, b, (a + b) / one, one }'
