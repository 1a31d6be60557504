#!/usr/bin/env bash
# Without test_font.ttf the game reports both font sizes on standard output,
# names the file on standard error and exits with status 1 on its own.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/lib/xvfb.bash"

run_dir="$WORK_DIR/run"
mkdir "$run_dir"
cp "$RUN_DIR/ball2.tga" "$RUN_DIR/background.tga" "$run_dir/"

start_xvfb
start_game "$run_dir"
# No key is ever pressed: the loop ends only on Escape, so a game that ends
# here never ran a tick.
wait_game_exit 20
echo "the game ended by itself after ${GAME_EXIT_SECONDS} s"

out=$(cat "$WORK_DIR/game.out"; echo .)
out=${out%.}
[[ $out == KAKIKAKI ]] || { show_game_output; fail "standard output is '$out', expected 'KAKIKAKI' without a line end"; }
echo "ok: standard output is exactly KAKIKAKI (one KAKI per font size, no line end)"

[[ $(wc -l <"$WORK_DIR/game.err") == 1 ]] || { show_game_output; fail "standard error is not one line"; }
grep -q 'test_font\.ttf' "$WORK_DIR/game.err" || { show_game_output; fail "standard error does not name test_font.ttf"; }
echo "ok: standard error is one line: $(cat "$WORK_DIR/game.err")"

[[ $GAME_STATUS == 1 ]] || { show_game_output; fail "exit status $GAME_STATUS, expected 1"; }
echo "ok: exit status 1"
