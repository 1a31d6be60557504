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


start_xvfb
start_game "$RUN_DIR" "$VOLLEY" --join "wss://127.0.0.1:$port" "$code" --ca "$cert"
joined=$(wait_for_line_of "$WORK_DIR/game.out" '^(playing the right side|match over: )' 90)
[[ $joined == playing* ]] || { show_game_output; fail "the game did not join room $code: $joined"; }
tally=$(wait_for_line_of "$page_output" '^[0-9]+ passed' 240)
escape_ends_game "the game in room $code"
echo "ok: the desktop game played room $code through the front until the page's checks ended ($tally)"
