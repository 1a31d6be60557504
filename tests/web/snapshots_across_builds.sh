#!/usr/bin/env bash
# A snapshot of the world taken on one build and restored on the other goes
# on as the world it was taken from: the native replay saves the state after
# tick N, the WebAssembly one (under Node) loads it and plays the rest of the
# script, and the world's checksum after every tick is the native run's; and
# the other way round. Both builds save the same bytes for the same tick.
#   bash snapshots_across_builds.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
source "$(dirname "$0")/web_lib.bash"

# across NAME N: NAME.keys cut after tick N, each build going on from the other's snapshot.
across() {
    local name=$1 cut=$2
    head -n "$cut" "$work/$name.keys" > "$work/$name.first"
    tail -n +"$((cut + 1))" "$work/$name.keys" > "$work/$name.rest"
    native --checksums < "$work/$name.keys" > "$work/$name.native-sums" 2> "$work/err"
    check "$name: native run" "$?" 0
    native --save-state "$cut" "$work/$name.native-snapshot" < "$work/$name.first" 2> "$work/err"
    check "$name: native snapshot" "$?" 0
    wasm --save-state "$cut" "$work/$name.web-snapshot" < "$work/$name.first" 2> "$work/err"
    check "$name: WebAssembly snapshot" "$?" 0
    checks=$((checks + 1))
    cmp -s "$work/$name.native-snapshot" "$work/$name.web-snapshot" ||
        fail "$name: the snapshots after tick $cut differ"

    # The checksums after the cut, numbered from 1 as a resumed run numbers them.
    tail -n +"$((cut + 1))" "$work/$name.native-sums" | awk '{ print NR, $2 }' > "$work/$name.expected"
    checks=$((checks + 1))
    [ -s "$work/$name.expected" ] || fail "$name: nothing after tick $cut"
    wasm --load-state "$work/$name.native-snapshot" --checksums < "$work/$name.rest" \
        > "$work/$name.web-resumed" 2> "$work/err"
    check "$name: WebAssembly from the native snapshot" "$?" 0
    checks=$((checks + 1))
    cmp -s "$work/$name.expected" "$work/$name.web-resumed" ||
        fail "$name: WebAssembly from the native snapshot parts at $(cmp "$work/$name.expected" "$work/$name.web-resumed" | head -c 200)"
    native --load-state "$work/$name.web-snapshot" --checksums < "$work/$name.rest" \
        > "$work/$name.native-resumed" 2> "$work/err"
    check "$name: native from the WebAssembly snapshot" "$?" 0
    checks=$((checks + 1))
    cmp -s "$work/$name.expected" "$work/$name.native-resumed" ||
        fail "$name: native from the WebAssembly snapshot parts at $(cmp "$work/$name.expected" "$work/$name.native-resumed" | head -c 200)"
}

# Ten minutes of computer play, cut mid-rally with words in the air; random
# keys of odd lengths, cut anywhere.
computer_play 72000 > "$work/computers.keys"
across computers 30007
random_keys 50000 7 > "$work/random.keys"
across random 12345
finish
