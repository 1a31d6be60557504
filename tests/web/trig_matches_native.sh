#!/usr/bin/env bash
# Our sine, cosine and arc tangent give the same bits natively and in
# WebAssembly: volley-trig-hash, built both ways, hashes the arguments and
# the results of every range of arguments (the game's and the whole double
# domain), and the two must print the same lines.
#   bash trig_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: trig_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
web=$(cd "${2:?usage: trig_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"

[ -f "$web/volley-trig-hash.js" ] || { echo "FAIL: no $web/volley-trig-hash.js (run scripts/build-web)"; exit 1; }

timeout 300 "$BUILD_DIR/volley-trig-hash" 50000 > "$work/native" 2> "$work/err"
check "native exit status" "$?" 0
timeout 300 node "$web/volley-trig-hash.js" 50000 > "$work/web" 2> "$work/err"
check "WebAssembly exit status" "$?" 0
check "ranges hashed" "$(grep -Ec '^[a-z0-9]+, .*: [0-9]+ arguments ' "$work/native")" "17"
ok "the same arguments and the same results, range by range" diff "$work/native" "$work/web"
tail -n 1 "$work/native"

# One argument fewer per range changes every range's hash of results: the
# lines follow the results, so equal lines mean something.
timeout 300 "$BUILD_DIR/volley-trig-hash" 49999 > "$work/fewer" 2> "$work/err"
check "one argument fewer: exit status" "$?" 0
check "one argument fewer: every range's results hash differs" \
    "$(paste "$work/native" "$work/fewer" | awk -F'\t' '{split($1, a, "results "); split($2, b, "results "); if (a[2] == b[2]) same++} END {print same + 0}')" "0"
finish
