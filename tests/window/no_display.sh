#!/usr/bin/env bash
# With DISPLAY naming an X server that is not there, the game says so in one
# line on standard error and exits with status 1 (a sanitizer report or a
# crash would add lines or change the status).
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

# Far above the numbers that the other window tests give their Xvfb.
DISPLAY=":$(free_display_number 900)"
export DISPLAY
echo "DISPLAY=$DISPLAY, where no X server runs"
start_game
wait_game_exit 20
echo "the game ended after ${GAME_EXIT_SECONDS} s"

[[ $GAME_STATUS == 1 ]] || { show_game_output; fail "exit status $GAME_STATUS, expected 1"; }
[[ $(wc -l <"$WORK_DIR/game.err") == 1 ]] || { show_game_output; fail "standard error is not one line"; }
[[ ! -s $WORK_DIR/game.out ]] || { show_game_output; fail "standard output is not empty"; }
echo "ok: exit status 1, nothing on standard output, one line on standard error: $(cat "$WORK_DIR/game.err")"
