# Shared by the online match tests (sourced, after tests/lib/checks.bash): a
# volley-server with a record folder, delaying relays in front of it, key
# scripts, and the waits, each bounded. Every process started here is stopped
# by stop_all (on exit too).
server=$BUILD_DIR/volley-server
player=$BUILD_DIR/volley-player
source "$(dirname "${BASH_SOURCE[0]}")/../lib/processes.bash"
relay_script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/net/relay.py
mkdir -p "$work/records"

# start_server SECONDS [SPEED]: volley-server on a free port, recording into
# $work/records, for players whose clocks run SPEED times faster than real
# time (1 unless told), stopped after SECONDS at most; sets server_pid,
# server_port. A player is gone after 5 s of silence, not 1 s: on a busy
# machine a player's process may stall for a second (a dropped connection,
# as in gone_and_back.sh, is gone at once either way).
start_server() {
    timeout "$1" "$server" --port 0 --record "$work/records" --speed "${2:-1}" --gone-after 5 \
        > "$work/server.out" 2> "$work/server.err" &
    server_pid=$!
    started+=("$server_pid")
    server_port=$(wait_for_line "$work/server.out" '^http://' 10 | sed -n 's|^http://127.0.0.1:\([0-9]*\)/$|\1|p')
    [[ -n $server_port ]] || { fail "the server did not start: $(cat "$work/server.err")"; finish; exit 1; }
}

# start_relay NAME SPEED SEED SECONDS: a relay in front of the server, each
# way each chunk held 0 to 50 ms, a 300 ms burst every 3 s on average, every
# delay divided by SPEED; sets relay_port.
start_relay() {
    python3 "$relay_script" --target "$server_port" --delay-min 0 --delay-max 50 --burst-every 3 \
        --burst 300 --speed "$2" --seed "$3" --seconds "$4" < /dev/null > "$work/relay-$1.out" 2>&1 &
    started+=("$!")
    relay_port=$(wait_for_line "$work/relay-$1.out" '^relay: listening' 10 | sed 's/.*://')
    [[ -n $relay_port ]] || { fail "the relay $1 did not start: $(cat "$work/relay-$1.out")"; finish; exit 1; }
}

# key_script SEED TICKS [EXTRA]: keys a person might hold on either keyboard,
# runs of a few ticks, a tap of the computer switch now and then; EXTRA codes
# held at every tick.
key_script() {
    python3 - "$1" "$2" "${3:-}" <<'PY'
import random, sys
generator, ticks, extra = random.Random(int(sys.argv[1])), int(sys.argv[2]), sys.argv[3]
keys = [[], [1], [4], [23], [1, 23], [4, 23], [82], [83], [84], [83, 84]]
holding = []
lines = []
for tick in range(ticks):
    if generator.random() < 0.12:
        holding = generator.choice(keys)
    codes = list(holding)
    if generator.random() < 1 / 1500:
        codes.append(generator.choice([36, 27]))
    if extra:
        codes.append(int(extra))
    lines.append(" ".join(["0.008333333333333333"] + [str(c) for c in codes]))
print("\n".join(lines))
PY
}

# final_of FILE: the checksum of a player's "final TICK CHECKSUM" line.
final_of() { sed -n 's/^final [0-9]* \([0-9a-f]*\)$/\1/p' "$1"; }

# server_counter NAME: a counter from the server's last counters line.
server_counter() { grep -o "$1=[0-9]*" "$work/server.out" | tail -1 | cut -d= -f2; }

# stop_server: SIGTERM, so that it prints its counters.
stop_server() {
    kill -TERM "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
}

# running PID: the process has not ended (a zombie not yet waited for has).
running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
    [[ $state != Z ]]
}

# match NAME TICKS SPEED GUEST...: a match of TICKS ticks on a server of
# its own, between a native host with a key script and a guest (the command
# GUEST..., which takes volley-player's options) with another, each behind a
# relay; the host traces its confirmed ticks, and so does a native guest.
# Checks both final states, the record replayed, the referee's counts.
# The match takes as long as its players need: on a busy machine they fall
# behind their fast clocks. It is waited for while the host's trace grows (a
# minute without a confirmed tick is a stall, and fails), within three times
# the time the match takes on the players' clocks, plus two minutes.
match() {
    local name=$1 ticks=$2 speed=$3 limit=$(( 3 * ($2 / 120 / $3) + 120 ))
    local guest=("${@:4}") guest_trace=()
    [[ ${guest[0]} == "$player" ]] && guest_trace=(--trace "$work/$name-guest.trace")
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
    timeout "$limit" "${guest[@]}" "127.0.0.1:$relay_port" --join "$code" --script "$work/$name-guest.keys" \
        --ticks "$ticks" --speed "$speed" "${guest_trace[@]}" --timeout "$limit" \
        > "$work/$name-guest.out" 2> "$work/$name-guest.err" &
    local guest_pid=$! traced=-1 now still=0
    started+=("$guest_pid")
    while running "$guest_pid" || running "$host"; do
        sleep 1
        now=$(stat -c %s "$work/$name-host.trace" 2>/dev/null || echo 0)
        if (( now > traced )); then
            traced=$now still=0
        elif (( ++still >= 60 )); then
            fail "$name: no tick confirmed in 60 s (the host's trace stays at $now bytes)"
            kill "$guest_pid" "$host" 2>/dev/null
            break
        fi
    done
    wait "$guest_pid"
    check "$name: the guest's status" "$?" 0
    wait "$host"
    check "$name: the host's status" "$?" 0

    local host_sum guest_sum
    host_sum=$(final_of "$work/$name-host.out")
    guest_sum=$(final_of "$work/$name-guest.out")
    ok "$name: the host played to tick $ticks" grep -qx "final $ticks $host_sum" "$work/$name-host.out"
    check "$name: both players end on the same world" "$guest_sum" "$host_sum"
    check "$name: the host's trace has every tick" "$(wc -l < "$work/$name-host.trace")" "$ticks"
    if [[ ${#guest_trace[@]} -gt 0 ]]; then
        ok "$name: both players traced the same ticks" cmp -s "$work/$name-host.trace" "$work/$name-guest.trace"
    fi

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
