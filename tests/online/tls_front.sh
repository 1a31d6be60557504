#!/usr/bin/env bash
# The players' end over TLS, through nginx in front of volley-server
# (stack/front.bash): two volley-players play a match by wss:// with --ca,
# one by address and one by name, and end on the same world; a certificate
# not trusted, one made out to another name, ws:// to the TLS port and wss://
# to the plain port each end the player at once with a sentence.
#   bash tls_front.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: tls_front.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"
source "$(dirname "$0")/../../stack/front.bash"
trap 'front_stop; stop_all; rm -rf "$work"' EXIT

ticks=1200
speed=4

# refused NAME SENTENCE PLAYER_ARGS...: the player ends with status 1 and the
# sentence, long before its own 20 s limit (a hang would reach it).
refused() {
    local name=$1 sentence=$2
    shift 2
    timeout 60 "$player" "$@" --open --computer --timeout 20 > "$work/out" 2> "$work/err"
    check "$name: status" "$?" 1
    ok "$name: says '$sentence'" grep -qF -- "$sentence" "$work/err"
}

start_server 240 "$speed"
front_certificate "$work/front" || { fail "no certificate"; finish; exit 1; }
cert=$work/front/cert.pem
front_start "$work/front" "$server_port" "$cert" "$work/front/key.pem" || { fail "the front did not start"; finish; exit 1; }

# A match through the front: the host by address, the guest by name.
key_script 1 "$ticks" > "$work/host.keys"
key_script 2 "$ticks" > "$work/guest.keys"
timeout 180 "$player" "wss://127.0.0.1:$front_port" --open --ca "$cert" --script "$work/host.keys" \
    --ticks "$ticks" --speed "$speed" --trace "$work/host.trace" --timeout 170 \
    > "$work/host.out" 2> "$work/host.err" &
host=$!
started+=("$host")
code=$(wait_for_line "$work/host.out" '^room ' 30 | cut -d' ' -f2)
[[ -n $code ]] || { fail "the host got no room: $(cat "$work/host.err")"; finish; exit 1; }
timeout 180 "$player" "wss://localhost:$front_port/" --join "$code" --ca "$cert" --script "$work/guest.keys" \
    --ticks "$ticks" --speed "$speed" --trace "$work/guest.trace" --timeout 170 \
    > "$work/guest.out" 2> "$work/guest.err"
status=$?
check "match: the guest's status ($(tail -1 "$work/guest.err"))" "$status" 0
wait "$host"
status=$?
check "match: the host's status ($(tail -1 "$work/host.err"))" "$status" 0
host_sum=$(final_of "$work/host.out")
ok "match: the host played to tick $ticks" grep -qx "final $ticks $host_sum" "$work/host.out"
check "match: both players end on the same world" "$(final_of "$work/guest.out")" "$host_sum"
ok "match: both players traced the same ticks" cmp -s "$work/host.trace" "$work/guest.trace"
check "match: every tick traced" "$(wc -l < "$work/host.trace")" "$ticks"
ok "match: the front passed both WebSockets on" test "$(grep -c '" 101 ' "$work/front/access.log")" -ge 2

refused "no --ca" "the server's certificate is not trusted: self-signed certificate (pass --ca FILE to trust it)" \
    "wss://127.0.0.1:$front_port"
refused "ws:// to the TLS port" "the server declined the WebSocket" "ws://127.0.0.1:$front_port"
refused "wss:// to the plain port" "the secure connection failed" "wss://127.0.0.1:$server_port" --ca "$cert"
front_stop

# A certificate trusted, but made out to another name.
front_certificate "$work/other" "DNS:example.invalid" || { fail "no certificate"; finish; exit 1; }
front_start "$work/other" "$server_port" "$work/other/cert.pem" "$work/other/key.pem" ||
    { fail "the second front did not start"; finish; exit 1; }
refused "another name's certificate" "the server's certificate is not made out to 127.0.0.1" \
    "wss://127.0.0.1:$front_port" --ca "$work/other/cert.pem"
refused "another name's certificate, by name" "the server's certificate is not made out to localhost" \
    "wss://localhost:$front_port" --ca "$work/other/cert.pem"
refused "another certificate than the server's" "the server's certificate is not trusted: self-signed certificate (not by the --ca file either)" \
    "wss://127.0.0.1:$front_port" --ca "$cert"
front_stop
stop_all
finish
