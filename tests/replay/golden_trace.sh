#!/usr/bin/env bash
# Replays a scripted rally and checks every traced value against a trace worked
# out independently (golden/court_model.py, from the game's rules). Plain
# values must match to the last bit; values marked '~' went through sqrt or
# trigonometry and must agree within a relative 1e-12.
#   bash golden_trace.sh BUILD_DIR
set -u

build=${1:?usage: golden_trace.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
tool=$build/volley-replay
run=$build/run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

[ -x "$tool" ] || fail "no $tool"

# The committed trace assumes a ball of radius 20 (an image 40 or 41 wide).
width=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(18); print(struct.unpack("<H",d[12:14])[0])' "$run/ball2.tga") \
    || fail "cannot read $run/ball2.tga"
[ $((width / 2)) -eq 20 ] || fail "ball2.tga is $width wide; the golden trace needs radius 20"

# The committed trace is exactly what the model derives from the script.
python3 "$golden/court_model.py" 20 < "$golden/serve_and_hit.keys" > "$work/model.trace" \
    || fail "the model could not run the script"
cmp -s "$work/model.trace" "$golden/serve_and_hit.trace" \
    || fail "golden/serve_and_hit.trace is out of date with golden/court_model.py"

(cd "$run" && "$tool" --trace < "$golden/serve_and_hit.keys" > "$work/out" 2> "$work/err")
status=$?
[ "$status" -eq 0 ] || { cat "$work/err"; fail "exit status $status"; }

python3 - "$golden/serve_and_hit.trace" "$work/out" <<'PY' || fail "trace differs"
import sys

FIELDS = ("tick pauseTimer aiDelay bx by bvx bvy bangle bspin block blockage "
          "p0x p0y p0vx p0vy p0score p1x p1y p1vx p1vy p1score "
          "words fadeRate leftComputer rightComputer").split()
REL = 1e-12

expected = open(sys.argv[1]).read().splitlines()
actual = open(sys.argv[2]).read().splitlines()
problems = []
if len(actual) != len(expected):
    problems.append("%d trace lines, expected %d" % (len(actual), len(expected)))
for number, (want_line, got_line) in enumerate(zip(expected, actual), 1):
    want, got = want_line.split(), got_line.split()
    if len(got) != len(FIELDS):
        problems.append("line %d: %d fields: %s" % (number, len(got), got_line))
        continue
    for name, w, g in zip(FIELDS, want, got):
        if w.startswith("~"):
            a, b = float(w[1:]), float(g)
            ok = abs(a - b) <= REL * max(abs(a), abs(b))
        else:
            ok = w == g
        if not ok:
            problems.append("tick %d %s: got %s, expected %s" % (number, name, g, w))
for p in problems[:20]:
    print(p)
sys.exit(1 if problems else 0)
PY

grep -q 'score 1:0' "$work/err" || { cat "$work/err"; fail "summary does not give the score 1:0"; }
echo "golden trace: $(wc -l < "$work/out") ticks match"
