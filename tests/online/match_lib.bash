# Shared by the online match tests (sourced, after tests/lib/checks.bash): a
# volley-server with a record folder, delaying relays in front of it, key
# scripts, and the waits, each bounded. Every process started here is stopped
# by stop_all (on exit too).
server=$BUILD_DIR/volley-server
player=$BUILD_DIR/volley-player
relay_script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/net/relay.py
started=()
mkdir -p "$work/records"

stop_all() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
    started=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# wait_for_line FILE PATTERN SECONDS: the first line of FILE matching the
# extended regular expression, once there; empty after SECONDS.
wait_for_line() {
    local tries=$(( $3 * 20 )) line
    for _ in $(seq "$tries"); do
        line=$(grep -m1 -E "$2" "$1" 2>/dev/null)
        [[ -n $line ]] && { echo "$line"; return; }
        sleep 0.05
    done
}

# start_server SECONDS [SPEED]: volley-server on a free port, recording into
# $work/records, for players whose clocks run SPEED times faster than real
# time (1 unless told), stopped after SECONDS at most; sets server_pid,
# server_port.
start_server() {
    timeout "$1" "$server" --port 0 --record "$work/records" --speed "${2:-1}" \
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
