#!/usr/bin/env bash
# The window's close button: the window manager asks the game to close its
# window (WM_DELETE_WINDOW), and the game ends as Escape ends it, status 0.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

start_xvfb 1280x800
start_window_manager
start_game
window=$(wait_for_window)
SHOT_WINDOW=$window wait_for_court
process_running "$GAME_PID" || { show_game_output; fail "the game ended by itself"; }

# What the window manager does when its close button is clicked.
timeout 5 wmctrl -i -c "$window" || fail "wmctrl cannot ask the window manager to close the window"
wait_game_exit 10
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "close button: exit status $GAME_STATUS, expected 0"; }
echo "ok: the close request ended the game with status 0, ${GAME_EXIT_SECONDS} s after it was sent"
