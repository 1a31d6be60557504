#!/usr/bin/env bash
# The match server under load: a Release volley-server on a free port of
# 127.0.0.1 and volley-server-load playing ROOMS matches against it at 120
# ticks a second for SECONDS; then the server's own count of the time each
# message spent in it. The two share this machine's cores: the server's
# processor time is its own, read from /proc, whatever the load costs.
#   tools/bench/server_bench.sh [ROOMS [SECONDS [BUILD_DIR]]]
# (500 rooms, 20 seconds, build/bench built for Release unless told)
# On a machine whose cores other work shares, the server's and the load's
# wake-ups wait behind it, and the times measured are that wait's: with
# VOLLEY_BENCH_REALTIME=1 both run in the real-time class (chrt -f 10, as
# root), ahead of ordinary processes.
set -euo pipefail
cd "$(dirname "$0")/../.."
rooms=${1:-500}
seconds=${2:-20}
build=${3:-build/bench}
if [[ $# -lt 3 ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF >/dev/null
    cmake --build "$build" --target volley-server volley-server-load -j2 >/dev/null
fi
priority=
[[ ${VOLLEY_BENCH_REALTIME:-0} == 1 ]] && priority="chrt -f 10"
out=$(mktemp)
trap 'kill "$server" 2>/dev/null; rm -f "$out"' EXIT
$priority "$build/volley-server" --port 0 --max-rooms $((rooms + 10)) --max-per-address $((2 * rooms + 10)) >"$out" &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n '1s|^http://127.0.0.1:\([0-9]*\)/$|\1|p' "$out")
    [[ -n $port ]] && break
    sleep 0.05
done
[[ -n $port ]] || { echo "server_bench: the server did not start" >&2; exit 1; }
$priority "$build/volley-server-load" --port "$port" --pid "$server" --rooms "$rooms" --seconds "$seconds"
kill -TERM "$server"
wait "$server" || true
echo "server's own count of message time (from the read of a message to the write of what it caused):"
tail -n 1 "$out" | grep -o 'message-time-us.*'
tail -n 1 "$out" | grep -o 'resyncs=[0-9]*\|checksums-compared=[0-9]*\|refusals=[0-9]*' | tr '\n' ' '
echo
