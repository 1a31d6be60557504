#!/usr/bin/env bash
# Runs the Release game in a real window under Xvfb for SECONDS of wall time
# (default 600) with both players handed to the computer, and samples its
# resident size (VmRSS) every INTERVAL seconds (default 10) with the ticks it
# ran meanwhile, counted through a perf uprobe on runTick. Timer events the
# game did not play either wait in its queue, each an ALLEGRO_EVENT, or were
# dropped: once the game is a quarter second behind the clock it empties the
# queue, so at most a quarter second of events (30) ever waits. Afterwards
# volley-frame-bench times ticks back to back in the same X server.
#   window_memory.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: tools/bench/window_memory.sh [SECONDS]   (default: 600)"
source "$root/scripts/command-line.bash"
take_arguments 1 "$@"
whole_number SECONDS "${1:-600}" 1000000
source "$root/scripts/packages"
"$root/scripts/ensure-deps" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
"$root/scripts/build-release" volley volley-frame-bench run_dir

seconds=${1:-600}
interval=${INTERVAL:-10}
ticks_per_second=120
event_bytes=72  # sizeof(ALLEGRO_EVENT) in Allegro 5.2 on 64-bit Linux

BUILD_DIR=$root/build/release
source "$root/tests/window/lib/xvfb.bash"
probe=""
if perf probe -q -x "$VOLLEY" --add runTick 2>/dev/null; then
    probe=probe_volley:runTick
else
    echo "no uprobe on runTick (perf probe failed): ticks not counted"
fi
trap '[ -n "$probe" ] && perf probe -q -d "$probe"; cleanup' EXIT

start_xvfb
start_game
wait_for_window >/dev/null
wait_for_court
hold_key 9
sleep 1  # the switches are locked for 0.25 s of game time after each switch
hold_key 0

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$GAME_PID/status"; }
# Ticks run in the next INTERVAL seconds, or nothing when they are not counted.
ticks_in_interval() {
    if [ -n "$probe" ]; then
        perf stat -x, -e "$probe" -p "$GAME_PID" -- sleep "$interval" 2>&1 | awk -F, '/runTick/ { print $1 }'
    else
        sleep "$interval"
    fi
}

echo "wall s  VmRSS kB  ticks  events not played"
start=$(date +%s.%N)
first_rss=$(rss)
unplayed=0
printf "%6.0f %9d\n" 0 "$first_rss"
while (( $(awk -v s="$start" -v now="$(date +%s.%N)" -v l="$seconds" 'BEGIN { print now - s < l }') )); do
    ticks=$(ticks_in_interval)
    last_rss=$(rss)
    elapsed=$(awk -v s="$start" -v now="$(date +%s.%N)" 'BEGIN { print now - s }')
    if [ -n "$ticks" ]; then
        # Counted over perf's own interval, a few events either way.
        unplayed=$((unplayed + interval * ticks_per_second - ticks))
        (( unplayed >= 0 )) || unplayed=0
        printf "%6.0f %9d %6d %8d\n" "$elapsed" "$last_rss" "$ticks" "$unplayed"
    else
        printf "%6.0f %9d\n" "$elapsed" "$last_rss"
    fi
done
hold_key Escape
wait_game_exit 30
echo "the game ended with status $GAME_STATUS"
echo "VmRSS from $first_rss to $last_rss kB: $((last_rss - first_rss)) kB over ${seconds} s"
if [ -n "$probe" ]; then
    echo "timer events not played: $unplayed; of these at most $((ticks_per_second / 4)) wait in the" \
        "queue at any time ($((ticks_per_second / 4 * event_bytes)) bytes as events), the rest were dropped"
fi
(cd "$RUN_DIR" && "$BUILD_DIR/volley-frame-bench" 1200)
