#!/usr/bin/env bash
# Two headless players on volley-server over real WebSockets on 127.0.0.1,
# each behind a delaying relay of the test's own (0 to 50 ms each way per
# relay: a 100 ms round trip from player to player on average, with jitter,
# and a 300 ms burst every 3 s on average, as a lost TCP segment holds a
# stream). Ten minutes of game time run on the players' clocks four times
# faster than real time, through relays that divide every delay by four, so
# the delays in ticks are those of the real network; then half a minute at
# real speed. The server is told the players' speed: it allows as many
# messages a tick and waits as many ticks. Both players' final checksums, the referee's checks and the
# server's record replayed by volley-replay must agree, trace for trace, with
# no resync.
#   bash players.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: players.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"

# match NAME TICKS SPEED: a match of TICKS ticks between a host with a key
# script and a guest with another, both tracing their confirmed ticks.
match() {
    local name=$1 ticks=$2 speed=$3 limit=$(( $2 / 120 / $3 + 120 ))
    key_script 1 "$ticks" > "$work/$name-host.keys"
    key_script 2 "$ticks" > "$work/$name-guest.keys"
    start_server "$limit" "$speed"
    start_relay "$name-host" "$speed" 11 "$limit"
    timeout "$limit" "$player" "127.0.0.1:$relay_port" --open --script "$work/$name-host.keys" \
        --ticks "$ticks" --speed "$speed" --trace "$work/$name-host.trace" --timeout "$limit" \
        > "$work/$name-host.out" 2> "$work/$name-host.err" &
    local host=$!
    started+=("$host")
    local code
    code=$(wait_for_line "$work/$name-host.out" '^room ' 20 | cut -d' ' -f2)
    [[ -n $code ]] || { fail "$name: the host got no room: $(cat "$work/$name-host.err")"; return; }
    start_relay "$name-guest" "$speed" 12 "$limit"
    timeout "$limit" "$player" "127.0.0.1:$relay_port" --join "$code" --script "$work/$name-guest.keys" \
        --ticks "$ticks" --speed "$speed" --trace "$work/$name-guest.trace" --timeout "$limit" \
        > "$work/$name-guest.out" 2> "$work/$name-guest.err"
    check "$name: the guest's status" "$?" 0
    wait "$host"
    check "$name: the host's status" "$?" 0

    local host_sum guest_sum
    host_sum=$(final_of "$work/$name-host.out")
    guest_sum=$(final_of "$work/$name-guest.out")
    ok "$name: the host played to tick $ticks" grep -qx "final $ticks $host_sum" "$work/$name-host.out"
    check "$name: both players end on the same world" "$guest_sum" "$host_sum"
    check "$name: the host's trace has every tick" "$(wc -l < "$work/$name-host.trace")" "$ticks"
    ok "$name: both players traced the same ticks" cmp -s "$work/$name-host.trace" "$work/$name-guest.trace"

    # The server's record of the match, replayed.
    local record
    record=$(ls "$work/records/$code"-*.keys 2>/dev/null | head -1)
    [[ -n $record ]] || { fail "$name: no record of room $code"; return; }
    check "$name: the record holds every tick" "$(grep -vc "^#" "$record")" "$ticks"
    (cd "$run" && "$tool" --trace < "$record" > "$work/$name-record.trace" 2> "$work/err")
    ok "$name: the record replays to the players' trace, byte for byte" \
        cmp -s "$work/$name-record.trace" "$work/$name-host.trace"
    (cd "$run" && "$tool" --checksums < "$record" | tail -1 > "$work/$name-record.sum")
    check "$name: the record's last checksum" "$(cat "$work/$name-record.sum")" "$ticks $host_sum"
    echo "$name: $(tail -1 "$work/$name-host.err")"
    echo "$name: $(tail -1 "$work/$name-guest.err")"

    stop_server
    check "$name: the referee's resyncs" "$(server_counter resyncs)" 0
    local compared
    compared=$(server_counter checksums-compared)
    checks=$((checks + 1))
    (( compared >= 2 * ticks / 120 - 4 )) || fail "$name: the referee compared $compared checksums"
    check "$name: the server's refusals ($(grep -o "refused-[a-z-]*=[1-9][0-9]*" "$work/server.out" | tail -2 | tr "\n" " "))" "$(server_counter refusals)" 0
}

match ten-minutes $(( 10 * 60 * 120 )) 4
match half-a-minute $(( 30 * 120 )) 1
finish
