#!/usr/bin/env bash
# volley-replay built with Emscripten and run by Node plays as the native one.
# Its trace of the golden rally passes the golden check (plain values to the
# last bit, values through sqrt or trigonometry within 1e-12). Against the
# native trace, over the golden rally and ten minutes of computer play, the
# traces are the same bytes: the simulation's trigonometry is our own
# (core/portable_trig), which gives the same bits in WebAssembly as natively.
#   bash replay_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: replay_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
web=$(cd "${2:?usage: replay_matches_native.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/checks.bash"

[ -f "$web/volley-replay.js" ] || { echo "FAIL: no $web/volley-replay.js (run scripts/build-web)"; exit 1; }
export DISPLAY=

# The golden check, with the Node build standing in for the native one.
mkdir "$work/web-build"
ln -s "$web/run" "$work/web-build/run"
printf '#!/bin/sh\nexec node "%s/volley-replay.js" "$@"\n' "$web" > "$work/web-build/volley-replay"
chmod +x "$work/web-build/volley-replay"
ok "the WebAssembly build passes the golden check" bash "$here/../replay/golden_trace.sh" "$work/web-build"

# compare NAME: native and WebAssembly traces of NAME.keys, byte for byte.
compare() {
    (cd "$run" && "$tool" --trace < "$work/$1.keys" > "$work/$1.native" 2> "$work/err")
    check "$1: native exit status" "$?" 0
    (cd "$web/run" && node "$web/volley-replay.js" --trace < "$work/$1.keys" > "$work/$1.web" 2> "$work/err")
    check "$1: WebAssembly exit status" "$?" 0
    ok "$1: a trace was written" test -s "$work/$1.native"
    ok "$1: the traces are the same bytes" cmp "$work/$1.native" "$work/$1.web"
}

cp "$here/../replay/golden/serve_and_hit.keys" "$work/golden.keys"
compare golden
bash "$here/../../tools/bench/cvc_script.sh" 72000 > "$work/computers.keys"
compare computers
finish
