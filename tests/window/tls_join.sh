#!/usr/bin/env bash
# The desktop game (sanitized, under Xvfb) joins by wss:// through the TLS
# front (stack/front.bash) before volley-server, on free ports of 127.0.0.1:
# without --ca it says the server's certificate is not trusted, and Escape
# ends it; with --ca it plays a volley-player's room by name (localhost) until
# the player has its final tick, and Escape ends it with status 0, no
# sanitizer's report.
#   tls_join.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"
source "$(dirname "$0")/../../stack/front.bash"
PLAYER=$BUILD_DIR/volley-player
server_pid="" player_pid=""
stop_rest() {
    front_stop
    [[ -n $player_pid ]] && stop_process "$player_pid"
    [[ -n $server_pid ]] && stop_process "$server_pid"
    cleanup
}
trap stop_rest EXIT
limit=60



(cd "$RUN_DIR" && exec "$BUILD_DIR/volley-server" --port 0 --gone-after 5) > "$WORK_DIR/server.out" 2>&1 &
server_pid=$!
server_port=$(wait_for_line_of "$WORK_DIR/server.out" '^http://' "$limit" | sed -n 's|^http://127.0.0.1:\([0-9]*\)/$|\1|p')
front_certificate "$WORK_DIR/front" || fail "no certificate"
cert=$WORK_DIR/front/cert.pem
front_start "$WORK_DIR/front" "$server_port" "$cert" "$WORK_DIR/front/key.pem" || fail "the front did not start"
start_xvfb

start_game "$RUN_DIR" "$VOLLEY" --join "wss://127.0.0.1:$front_port" ABCDEFG
over=$(wait_for_line_of "$WORK_DIR/game.out" '^match over: ' "$limit")
[[ $over == *"the server's certificate is not trusted: self-signed certificate (pass --ca FILE to trust it)"* ]] ||
    fail "without --ca: $over"
escape_ends_game "without --ca"
echo "ok: without --ca: $over"

"$PLAYER" "wss://127.0.0.1:$front_port" --open --computer --ca "$cert" --ticks 600 --timeout 120 \
    > "$WORK_DIR/player.out" 2> "$WORK_DIR/player.err" &
player_pid=$!
code=$(wait_for_line_of "$WORK_DIR/player.out" '^room ' "$limit" | cut -d' ' -f2)
start_game "$RUN_DIR" "$VOLLEY" --join "wss://localhost:$front_port" "$code" --ca "$cert"
wait_for_line_of "$WORK_DIR/game.out" '^playing the right side' "$limit" > /dev/null
wait_for_line_of "$WORK_DIR/player.out" '^final 600 ' 150 > /dev/null
escape_ends_game "with --ca"
echo "ok: with --ca, by name: the game played room $code to the player's tick 600"
