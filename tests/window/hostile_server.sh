#!/usr/bin/env bash
# The desktop game (sanitized, under Xvfb) joins a server that lies: the
# cases of volley-hostile-server's table that reach what the game alone does
# with a server's numbers and words (drawing the world, the words on the
# court, the clock and its loop), each on a server of its own on a free port
# of 127.0.0.1. For each, the game says the match is over with a sentence a
# person can read, still answers Escape, and ends with status 0: no hang, no
# signal, no sanitizer report.
#   hostile_server.sh BUILD_DIR [CASE...]
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
shift
source "$(dirname "$0")/lib/xvfb.bash"
FAKE=$BUILD_DIR/volley-hostile-server
[[ -x $FAKE ]] || fail "no $FAKE"

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(resync-wrap start-radius-zero resync-radius-zero start-denormal
    start-score-near-max refusal-escapes refusal-long no-answer silent-mid-match)
# A sanitized game under a busy machine starts in seconds; a server that
# falls silent is given up on within the game's own limits, far below this.
over_limit=45
fake_pid=""

start_fake() {  # CASE: the lying server, its port in FAKE_PORT
    "$FAKE" "$1" --seconds 90 >"$WORK_DIR/fake.out" 2>&1 &
    fake_pid=$!
    FAKE_PORT=""
    for _ in $(seq 200); do
        FAKE_PORT=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$WORK_DIR/fake.out")
        [[ -n $FAKE_PORT ]] && return 0
        sleep 0.05
    done
    fail "$1: the fake server gave no port: $(cat "$WORK_DIR/fake.out")"
}

wait_for_over() {  # CASE: the game's first "match over: SENTENCE", in SENTENCE
    local start=$SECONDS
    until SENTENCE=$(sed -n 's/^match over: //p' "$WORK_DIR/game.out" | head -1) && [[ -n $SENTENCE ]]; do
        if ! process_running "$GAME_PID"; then
            wait "$GAME_PID" && GAME_STATUS=0 || GAME_STATUS=$?
            show_game_output
            fail "$1: the game ended (status $GAME_STATUS) before saying the match is over"
        fi
        (( SECONDS - start < over_limit )) ||
            { show_game_output; fail "$1: the game did not say the match is over within $over_limit s"; }
        sleep 0.2
    done
}

readable() {  # CASE TEXT: UTF-8 with no control character
    printf '%s' "$2" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 || fail "$1: the sentence is no UTF-8: $(printf '%s' "$2" | cat -v)"
    if printf '%s' "$2" | LC_ALL=C grep -qP '[\x00-\x1f\x7f]|\xc2[\x80-\x9f]'; then
        fail "$1: a control character in the sentence: $(printf '%s' "$2" | cat -v)"
    fi
}

# CASE: one case, in a subshell of its own, so that a failing case leaves
# the others to run: its game and its server are stopped however it ends.
one_case() {
    local name=$1
    trap '[[ -n $GAME_PID ]] && process_running "$GAME_PID" && stop_process "$GAME_PID"
          [[ -n $fake_pid ]] && stop_process "$fake_pid"' EXIT
    # The last case's words must not be read as this one's: the files are
    # opened by processes started in the background.
    rm -f "$WORK_DIR/fake.out" "$WORK_DIR/game.out" "$WORK_DIR/game.err"
    start_fake "$name"
    start_game "$RUN_DIR" "$VOLLEY" --join "127.0.0.1:$FAKE_PORT" HSTKSRV
    wait_for_over "$name"
    wait_for_window >/dev/null
    readable "$name" "$SENTENCE"
    escape_until_exit 20
    [[ $GAME_STATUS == 0 ]] || { show_game_output; fail "$name: Escape ended the game with status $GAME_STATUS, expected 0"; }
    if grep -qE 'runtime error|Sanitizer' "$WORK_DIR/game.err"; then
        show_game_output
        fail "$name: a sanitizer's report"
    fi
    grep -q '^accepted$' "$WORK_DIR/fake.out" || fail "$name: the fake server saw no player"
    echo "ok: $name: \"$(printf '%s' "$SENTENCE" | cut -c1-100)\"; Escape ended the game in $GAME_EXIT_SECONDS s"
}

start_xvfb
failed=()
for name in "${cases[@]}"; do
    ( one_case "$name" ) || failed+=("$name")
done
[[ ${#failed[@]} -eq 0 ]] || fail "${#failed[@]} of ${#cases[@]} cases: ${failed[*]}"
echo "ok: ${#cases[@]} cases"
