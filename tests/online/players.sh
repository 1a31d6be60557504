#!/usr/bin/env bash
# Two headless players on volley-server over real WebSockets on 127.0.0.1,
# each behind a delaying relay of the test's own (0 to 50 ms each way per
# relay: a 100 ms round trip from player to player on average, with jitter,
# and a 300 ms burst every 3 s on average, as a lost TCP segment holds a
# stream). Ten minutes of game time run on the players' clocks four times
# faster than real time, through relays that divide every delay by four, so
# the delays in ticks are those of the real network; then half a minute at
# real speed. The server is told the players' speed (it allows as many
# messages a tick). Both players' final checksums, the referee's checks and
# the server's record replayed by volley-replay must agree, trace for trace,
# with no resync (match_lib.bash's match). Either match alone when named, so
# that the two can run side by side; both, one after the other, when not.
#   bash players.sh BUILD_DIR [ten-minutes|half-a-minute]
set -u
BUILD_DIR=$(cd "${1:?usage: players.sh BUILD_DIR [ten-minutes|half-a-minute]}" && pwd)
which=${2:-both}
case $which in
    ten-minutes | half-a-minute | both) ;;
    *) echo "FAIL: no match named '$which'"; exit 2 ;;
esac
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"

if [[ $which != half-a-minute ]]; then match ten-minutes $(( 10 * 60 * 120 )) 4 "$player"; fi
if [[ $which != ten-minutes ]]; then match half-a-minute $(( 30 * 120 )) 1 "$player"; fi
finish
