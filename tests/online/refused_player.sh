#!/usr/bin/env bash
# volley-player turned down before it plays a tick (a room code no room has):
# it ends with the server's sentence and status 1, and its counts are given as
# they are, with no second of play to share them over.
#   bash refused_player.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: refused_player.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"

start_server 60
timeout 30 "$player" "127.0.0.1:$server_port" --join 2345678 --computer --timeout 20 \
    > "$work/player.out" 2> "$work/player.err"
check "refused: status" "$?" 1
ok "refused: the server's sentence" grep -q "the match ended: " "$work/player.err"
ok "refused: the counts, none played" grep -qE "ticks 0 .* no tick played: messages out [0-9]+ in [1-9][0-9]*, bytes" \
    "$work/player.err"
ok "refused: nothing per second" test -z "$(grep 'per second' "$work/player.err")"
stop_all
finish
