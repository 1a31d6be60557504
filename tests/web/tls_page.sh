#!/usr/bin/env bash
# The page over https: volley-server serving the page, the TLS front before it
# (stack/front.bash) on a free port of 127.0.0.1, and tls_page.js driving
# Chromium and a volley-player through the front; the front's log shows the
# page's WebSocket and the player's passed on.
#   bash tls_page.sh BUILD_DIR WEB_BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: tls_page.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
WEB_BUILD_DIR=$(cd "${2:?usage: tls_page.sh BUILD_DIR WEB_BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/../online/match_lib.bash"
source "$(dirname "$0")/../../stack/front.bash"
trap 'front_stop; stop_all; rm -rf "$work"' EXIT

(cd "$run" && exec timeout 240 "$server" --port 0 --page "$WEB_BUILD_DIR/page" --gone-after 5) \
    > "$work/server.out" 2> "$work/server.err" &
started+=("$!")
server_port=$(wait_for_line "$work/server.out" '^http://' 10 | sed -n 's|^http://127.0.0.1:\([0-9]*\)/$|\1|p')
[[ -n $server_port ]] || { fail "the server did not start: $(cat "$work/server.err")"; finish; exit 1; }
front_certificate "$work/front" || { fail "no certificate"; finish; exit 1; }
front_start "$work/front" "$server_port" "$work/front/cert.pem" "$work/front/key.pem" ||
    { fail "the front did not start"; finish; exit 1; }

timeout 200 node "$(dirname "$0")/tls_page.js" "$BUILD_DIR" "https://127.0.0.1:$front_port/" "$work/front/cert.pem" \
    > "$work/page.out" 2>&1
status=$?
check "the page's test ($(grep -E '^(FAIL|[0-9]+ passed)' "$work/page.out" | tr '\n' ' '))" "$status" 0
cat "$work/page.out"
check "the front passed both WebSockets on" "$(grep -cE '"GET /(\?room=[0-9A-Z]+)? HTTP/1.1" 101 ' "$work/front/access.log")" 2
front_stop
stop_all
finish
