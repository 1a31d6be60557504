#!/usr/bin/env bash
# The desktop game (sanitized, under Xvfb) joins a page's room through the
# whole stack's front by wss:// with --ca (serve.sh runs it): it plays the
# right side until the page's script has passed its checks, and Escape ends
# it with status 0 and no sanitizer's report.
#   desktop_join.sh BUILD_DIR PORT CERT CODE PAGE_OUTPUT
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
port=$2 cert=$3 code=$4 page_output=$5
source "$(dirname "$0")/../window/lib/xvfb.bash"

# FILE REGEX SECONDS: the first matching line, once there.
wait_for() {
    local start=$SECONDS line
    until line=$(grep -m1 -E "$2" "$1" 2> /dev/null); do
        ((SECONDS - start < $3)) || { show_game_output; fail "no '$2' in $(basename "$1") within $3 s"; }
        sleep 0.1
    done
    echo "$line"
}

start_xvfb
start_game "$RUN_DIR" "$VOLLEY" --join "wss://127.0.0.1:$port" "$code" --ca "$cert"
joined=$(wait_for "$WORK_DIR/game.out" '^(playing the right side|match over: )' 90)
[[ $joined == playing* ]] || { show_game_output; fail "the game did not join room $code: $joined"; }
tally=$(wait_for "$page_output" '^[0-9]+ passed' 240)
wait_for_window > /dev/null
escape_until_exit 20
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape ended the game with status $GAME_STATUS"; }
if grep -qE 'runtime error|Sanitizer' "$WORK_DIR/game.err"; then
    show_game_output
    fail "a sanitizer's report"
fi
echo "ok: the desktop game played room $code through the front until the page's checks ended ($tally)"
