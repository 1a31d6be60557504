#!/usr/bin/env bash
# volley-replay built with Emscripten and run by Node plays as the native one,
# to the last bit: its traces are byte for byte the native ones over the
# golden rally, an hour of computer play, 200,000 ticks of random keys and odd
# lengths, and the script of a volley-fuzz run. Its trace of the golden rally
# passes the golden check.
#   bash replay_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
source "$(dirname "$0")/web_lib.bash"

# The golden check, with the Node build standing in for the native one.
mkdir "$work/web-build"
ln -s "$web/run" "$work/web-build/run"
printf '#!/bin/sh\nexec node "%s/volley-replay.js" "$@"\n' "$web" > "$work/web-build/volley-replay"
chmod +x "$work/web-build/volley-replay"
ok "the WebAssembly build passes the golden check" bash "$here/../replay/golden_trace.sh" "$work/web-build"

# same_trace NAME: the native and the WebAssembly traces of NAME.keys, byte for byte.
same_trace() {
    native --trace < "$work/$1.keys" > "$work/$1.native" 2> "$work/err"
    check "$1: native exit status" "$?" 0
    wasm --trace < "$work/$1.keys" > "$work/$1.web" 2> "$work/err"
    check "$1: WebAssembly exit status" "$?" 0
    checks=$((checks + 1))
    [ -s "$work/$1.native" ] || fail "$1: no native trace"
    checks=$((checks + 1))
    cmp -s "$work/$1.native" "$work/$1.web" || fail "$1: the traces part at $(
        cmp "$work/$1.native" "$work/$1.web" | head -c 200): natively
        $(diff "$work/$1.native" "$work/$1.web" | grep -m 1 '^<')
        in WebAssembly
        $(diff "$work/$1.native" "$work/$1.web" | grep -m 1 '^>')"
}

cp "$here/../replay/golden/serve_and_hit.keys" "$work/golden.keys"
same_trace golden
computer_play 432000 > "$work/computer-hour.keys"
same_trace computer-hour
random_keys 200000 18 > "$work/random-keys.keys"
same_trace random-keys
(cd "$run" && "$BUILD_DIR/volley-fuzz" --seed 18 --ticks 100000 --script "$work/fuzz.keys" > /dev/null 2> "$work/err")
check "volley-fuzz: status" "$?" 0
same_trace fuzz
finish
