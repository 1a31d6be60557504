#!/usr/bin/env bash
# volley-replay built with Emscripten and run by Node plays as the native one.
# Its trace of the golden rally passes the golden check (plain values to the
# last bit, values through sqrt or trigonometry within 1e-12). Against the
# native trace, over the golden rally and ten minutes of computer play: every
# whole number (ticks, scores, locks, words, fade rate, switches) and every
# player's value is the same text; the ball's values, which go through the
# maths library's atan2, sin and cos (musl's in WebAssembly, glibc's
# natively: they differ in the last bit for some arguments), differ by at most
# 1e-9 pixels, pixels per second or hundredths of a radian.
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

# compare NAME: native and WebAssembly traces of NAME.keys, field by field.
compare() {
    (cd "$run" && "$tool" --trace < "$work/$1.keys" > "$work/$1.native" 2> "$work/err")
    check "$1: native exit status" "$?" 0
    (cd "$web/run" && node "$web/volley-replay.js" --trace < "$work/$1.keys" > "$work/$1.web" 2> "$work/err")
    check "$1: WebAssembly exit status" "$?" 0
    ok "$1: the traces agree" python3 - "$work/$1.native" "$work/$1.web" <<'PY'
import sys

FIELDS = ("tick pauseTimer aiDelay bx by bvx bvy bangle bspin block blockage "
          "p0x p0y p0vx p0vy p0score p1x p1y p1vx p1vy p1score "
          "words fadeRate leftComputer rightComputer").split()
BALL = {"bx", "by", "bvx", "bvy", "bangle", "bspin"}
LARGEST_BALL_DIFFERENCE = 1e-9

with open(sys.argv[1]) as native, open(sys.argv[2]) as web:
    native_lines, web_lines = native.read().splitlines(), web.read().splitlines()
if len(native_lines) != len(web_lines) or not native_lines:
    sys.exit(f"{len(native_lines)} native lines, {len(web_lines)} WebAssembly lines")
differing, largest = 0, 0.0
for number, (a, b) in enumerate(zip(native_lines, web_lines), 1):
    if a == b:
        continue
    for name, x, y in zip(FIELDS, a.split(), b.split()):
        if x == y:
            continue
        if name not in BALL:
            sys.exit(f"line {number}: {name} is {x} natively, {y} in WebAssembly")
        difference = abs(float(x) - float(y))
        if not difference <= LARGEST_BALL_DIFFERENCE:
            sys.exit(f"line {number}: {name} is {x} natively, {y} in WebAssembly")
        differing += 1
        largest = max(largest, difference)
print(f"{len(native_lines)} ticks: {differing} ball values differ, by {largest:.3g} at most")
PY
}

cp "$here/../replay/golden/serve_and_hit.keys" "$work/golden.keys"
compare golden
bash "$here/../../tools/bench/cvc_script.sh" 72000 > "$work/computers.keys"
compare computers
finish
