#!/usr/bin/env bash
# Runs 10 minutes of computer-against-computer game time (72,000 ticks of
# 1/120 s) through volley-replay with every frame drawn, samples the runner's
# resident size (VmRSS) every few seconds of wall time with the game time
# reached, and says whether it stays within 1 MB after the first minute of
# game time. Drawing is done in software: this takes minutes.
#   replay_memory.sh [RUNNER]   (INTERVAL=seconds between samples, default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: tools/bench/replay_memory.sh [RUNNER]"
source "$root/scripts/command-line.bash"
take_arguments 1 "$@"

if [ $# -eq 0 ]; then
    "$root/scripts/build-release" volley-replay run_dir
    set -- "$root/build/release/volley-replay"
fi
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
run_dir=$(dirname "$runner")/run
ticks_per_second=120
total_ticks=$((10 * 60 * ticks_per_second))
settled_tick=$((60 * ticks_per_second))  # from the end of the first minute
allowed_kb=1024

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$root/tools/bench/cvc_script.sh" "$total_ticks" > "$work/script"

# The trace tells how far the run has come; it is written in blocks of a few
# hundred ticks.
(cd "$run_dir" && exec "$runner" --draw --trace < "$work/script" > "$work/trace" 2> "$work/err") &
pid=$!
start=$(date +%s)
echo "wall s   ticks   game s   VmRSS kB"
while rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$rss" ]; do
    ticks=$(wc -l < "$work/trace")
    printf "%6d %7d %8.1f %10d\n" $(( $(date +%s) - start )) "$ticks" \
        "$(awk -v t="$ticks" -v r="$ticks_per_second" 'BEGIN { print t / r }')" "$rss" | tee -a "$work/samples"
    sleep "${INTERVAL:-5}"
done
wait "$pid" || { cat "$work/err" >&2; exit 1; }
pid=""
tail -n 1 "$work/err"
awk -v from="$settled_tick" -v allowed="$allowed_kb" '
    $2 >= from { n++; if (n == 1 || $4 < low) low = $4; if (n == 1 || $4 > high) high = $4 }
    END {
        if (n == 0) { print "no sample after the first minute of game time"; exit 1 }
        printf "after the first minute: %d samples, VmRSS %d to %d kB, spread %d kB: %s\n", n, low, high,
            high - low, high - low <= allowed ? "within 1 MB" : "MORE than 1 MB"
        exit high - low <= allowed ? 0 : 1
    }' "$work/samples"
