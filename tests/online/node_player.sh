#!/usr/bin/env bash
# A native headless player against one in WebAssembly: the match client
# built by Emscripten (volley-online-client.js) and driven by Node over a
# WebSocket of npm's ws (web/player.js), as the page will run it. The same
# network as players.sh: each player behind a relay of 0 to 50 ms each way
# with a 300 ms burst every 3 s; ten minutes of game time on clocks four
# times faster than real time, the relays' delays divided by four. Both end
# on the same checksum, the server's record replays to the native player's
# trace, no resync.
#   bash node_player.sh BUILD_DIR WEB_BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: node_player.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
WEB_DIR=$(cd "${2:?usage: node_player.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"
web_player=$(cd "$(dirname "$0")/../.." && pwd)/web/player.js
[[ -f $WEB_DIR/volley-online-client.js ]] || { echo "FAIL: no $WEB_DIR/volley-online-client.js"; exit 1; }

match node-ten-minutes $(( 10 * 60 * 120 )) 4 node "$web_player" "$WEB_DIR"
finish
