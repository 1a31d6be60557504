#!/usr/bin/env bash
# The floors of src/ include only downward. Checks that the build enforces it:
# an include of a higher floor fails to compile with a floor's own view while
# an include of a lower one compiles, every file of src/ was really compiled
# with its floor's view and nothing more, and no include climbs out of its
# folder with "..".
#   bash include_direction.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: include_direction.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
build=$BUILD_DIR
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
floors=$build/floors

[ -s "$floors/compiler" ] || { echo "FAIL: no $floors/compiler (configure the build first)"; exit 1; }
compiler=$(cat "$floors/compiler")

# compile FLOOR HEADER: compiles a file holding only that include, with the
# floor's view. Leaves the compiler's messages in $work/err.
compile() {
    local -a flags
    mapfile -t flags < "$floors/$1.flags"
    printf '#include "%s"\n' "$2" > "$work/probe.cpp"
    "$compiler" -std=c++17 -fsyntax-only "${flags[@]}" "$work/probe.cpp" 2> "$work/err"
}

# Each row: the floor the include is written in, the header it names, and
# whether it must compile.
while read -r floor header verdict; do
    [[ -z $floor || $floor == \#* ]] && continue
    checks=$((checks + 1))
    if compile "$floor" "$header"; then
        [[ $verdict == builds ]] || fail "$floor may include $header, a floor above it"
    elif [[ $verdict == builds ]]; then
        fail "$floor cannot include $header, below it: $(head -3 "$work/err")"
    elif ! grep -q "$header: No such file or directory" "$work/err"; then
        fail "$floor including $header failed, but not for want of the file: $(head -3 "$work/err")"
    fi
done <<'CASES'
# the wrong way
core     drawing/handles.h           fails
drawing  bodies/ball.h               fails
bodies   app/tick.h                  fails
bodies   render/frame.h              fails
bodies   ai/computer_player.h        fails
bodies   world/game.h                fails
ai       app/startup.h               fails
ai       render/eye.h                fails
ai       world/game.h                fails
world    app/tick.h                  fails
world    render/frame.h              fails
render   app/window.h                fails
# the simulation does not see the drawing kit, which lies beside it
bodies   drawing/sprites.h           fails
ai       drawing/handles.h           fails
world    drawing/frame_canvas.h      fails
world    online/protocol.h           fails
online   render/frame.h              fails
online   app/tick.h                  fails
# downward, and within a floor
drawing  core/court.h                builds
bodies   core/fixed_list.h           builds
bodies   bodies/hit_word.h           builds
ai       bodies/player.h             builds
world    ai/computer_player.h        builds
render   world/game.h                builds
render   drawing/sprites.h           builds
app      render/frame.h              builds
app      core/tick_rate.h            builds
online   world/game.h                builds
online   core/control_keys.h         builds
render   online/protocol.h           builds
CASES

# How each file of src/ was really compiled: its include roots must be those
# of its own floor's view, and the source tree itself no root at all.
checks=$((checks + 1))
python3 - "$build/compile_commands.json" "$floors" "$source_dir/src" <<'PY' > "$work/commands" 2>&1 ||
import json, os, shlex, sys

commands, floors, src = sys.argv[1:]
allowed = {}
for floor in open(os.path.join(floors, "order")).read().split():
    flags = open(os.path.join(floors, floor + ".flags")).read().split("\n")
    allowed[floor] = {f[2:] for f in flags if f.startswith("-I")}

seen = set()
problems = []
for entry in json.load(open(commands)):
    path = os.path.realpath(entry["file"])
    if not path.startswith(src + os.sep):
        continue
    floor = os.path.relpath(path, src).split(os.sep)[0]
    seen.add(floor)
    args = shlex.split(entry["command"])
    roots = {a[2:] for a in args if a.startswith("-I")}
    roots |= {args[i + 1] for i, a in enumerate(args[:-1]) if a in ("-I", "-isystem")}
    roots |= {a[8:] for a in args if a.startswith("-isystem") and len(a) > 8}
    extra = roots - allowed.get(floor, set())
    if floor not in allowed:
        problems.append("%s: in no floor" % path)
    elif extra:
        problems.append("%s compiled with roots outside the %s floor's view: %s"
                        % (path, floor, sorted(extra)))
missing = set(allowed) - seen - {"core"}  # core holds headers only
if missing:
    problems.append("no compile command for the floors %s" % sorted(missing))
print("\n".join(problems) if problems else "%d floors, every file with its own view" % len(seen))
sys.exit(1 if problems else 0)
PY
    fail "compile commands: $(head -20 "$work/commands")"

# An include that climbs out of its folder would pass every view.
checks=$((checks + 1))
climbing=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' "$source_dir/src" || true)
[[ -z $climbing ]] || fail "includes climbing out of their folder: $climbing"

finish
