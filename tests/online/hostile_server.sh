#!/usr/bin/env bash
# volley-player (sanitized) and the Node player against a server that lies:
# each case of volley-hostile-server's table on a server of its own, on a
# free port of 127.0.0.1. Whatever the server does, the player ends by itself
# with a sentence a person can read (no control character, UTF-8), before
# its own --timeout, with status 1: no hang, no signal, no sanitizer report.
# A case that plays on after its lie ends when the server closes; one that
# falls silent ends on the player's own time limit. A few cases at a time.
#   bash hostile_server.sh BUILD_DIR [WEB_BUILD_DIR]   (the Node player too when given)
set -u
BUILD_DIR=$(cd "${1:?usage: hostile_server.sh BUILD_DIR [WEB_BUILD_DIR]}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
fake=$BUILD_DIR/volley-hostile-server
player=$BUILD_DIR/volley-player
web_player=$(cd "$(dirname "$0")/../.." && pwd)/web/player.js
[[ -x $fake ]] || { echo "FAIL: no $fake"; exit 1; }
clients=(native)
if [[ -n ${2:-} ]]; then
    WEB_DIR=$(cd "$2" && pwd)
    [[ -f $WEB_DIR/volley-online-client.js ]] || { echo "FAIL: no $WEB_DIR/volley-online-client.js"; exit 1; }
    clients+=(node)
fi

# The player gives up by itself after this long; the test stops it after
# `limit`. A player that ends neither way hangs (it cannot be stopped from
# inside): the fake server's bound is longer still, so its silence lasts.
player_timeout=40
limit=55
server_seconds=70
at_once=6
# A run to tick 36000 cannot settle within any case: a player that plays on
# ends when the server closes.
ticks=36000
# A server's silence is measured in real seconds on a player's clock run
# faster too: these cases run again at --speed 4 (CASE@4), and must last the
# whole allowance, not a quarter of it. A busy machine only makes them longer.
fast_cases=(no-answer@4 silent-mid-match@4)
allowance=10

# CLIENT CASE[@SPEED]: one run; its files are $work/CLIENT-CASE[@SPEED].*
run_case() {
    local client=$1 name=${2%@*} out=$work/$1-$2 port speed=1
    [[ $2 == *@* ]] && speed=${2#*@}
    "$fake" "$name" --seconds "$server_seconds" > "$out.server" 2>&1 &
    local server_pid=$!
    for _ in $(seq 200); do
        port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$out.server")
        [[ -n $port ]] && break
        sleep 0.05
    done
    if [[ -z $port ]]; then
        echo "no port" > "$out.status"
        kill "$server_pid" 2>/dev/null
        return
    fi
    local command=("$player")
    [[ $client == node ]] && command=(node "$web_player" "$WEB_DIR")
    local started
    started=$(date +%s%N)
    timeout -s KILL "$limit" "${command[@]}" "127.0.0.1:$port" --join HSTKSRV --ticks "$ticks" \
        --speed "$speed" --timeout "$player_timeout" > "$out.out" 2> "$out.err"
    echo "$?" > "$out.status"
    echo $(( ($(date +%s%N) - started) / 1000000 )) > "$out.ms"
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
}

# CLIENT CASE: the checks of one run.
check_case() {
    local client=$1 name=$2 out=$work/$1-$2 program=volley-player status sentence
    [[ $client == node ]] && program=player.js
    status=$(cat "$out.status")
    local what="$client, $name"
    if [[ $status == 137 ]]; then
        fail "$what: still running after $limit s, past its --timeout $player_timeout (stopped with SIGKILL)"
        return
    fi
    check "$what: the player's status (stderr: $(tail -c 300 "$out.err" | tr '\n' ' '))" "$status" 1
    ok "$what: the fake server saw the player" grep -q '^accepted$' "$out.server"
    sentence=$(sed -n "s/^$program: the match ended: //p" "$out.err" | head -1)
    checks=$((checks + 1))
    if [[ -z $sentence ]]; then
        fail "$what: no sentence of the match's end ($(grep -v '^$program: ticks' "$out.err" | tail -c 300))"
    else
        readable "$what" "$sentence"
        echo "$what: \"$(printf '%s' "$sentence" | cut -c1-120 | cat -v)\""
    fi
    if [[ $name == *@* ]]; then
        local ms
        ms=$(cat "$out.ms" 2>/dev/null || echo 0)
        check "$what: the player lasted the allowance's real seconds (ran $ms ms)" "$(( ms >= allowance * 1000 ))" 1
    fi
    checks=$((checks + 1))
    if grep -qE 'runtime error|Sanitizer|RuntimeError|Aborted' "$out.err"; then
        fail "$what: a sanitizer's or the runtime's report: $(grep -m3 -E 'runtime error|Sanitizer|RuntimeError|Aborted' "$out.err")"
    fi
    # Figures "per second of play" from no play at all are no figures.
    local rate
    for rate in $(grep -oE '(out|in) [0-9.e+]+' "$out.err" | awk '{ print $2 }'); do
        checks=$((checks + 1))
        awk -v r="$rate" 'BEGIN { exit !(r + 0 < 1e7) }' || fail "$what: a rate of $rate a second"
    done
}

# WHAT SENTENCE: one line of text a person can read, as UTF-8, with no
# control character (a terminal's escapes, a bell, a backspace, C1 codes).
readable() {
    checks=$((checks + 1))
    printf '%s' "$2" | iconv -f UTF-8 -t UTF-8 > /dev/null 2>&1 || fail "$1: the sentence is no UTF-8: $(printf '%s' "$2" | cat -v)"
    checks=$((checks + 1))
    if printf '%s' "$2" | LC_ALL=C grep -qP '[\x00-\x1f\x7f]|\xc2[\x80-\x9f]'; then
        fail "$1: a control character in the sentence: $(printf '%s' "$2" | cat -v)"
    fi
}

mapfile -t cases < <("$fake" --list | cut -f1)
check "the table's cases" "$(( ${#cases[@]} >= 20 ))" 1
cases+=("${fast_cases[@]}")
running=0
for client in "${clients[@]}"; do
    for name in "${cases[@]}"; do
        run_case "$client" "$name" &
        if (( ++running >= at_once )); then
            wait -n
            running=$((running - 1))
        fi
    done
done
wait
for client in "${clients[@]}"; do
    for name in "${cases[@]}"; do check_case "$client" "$name"; done
done
finish
