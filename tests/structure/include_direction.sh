#!/usr/bin/env bash
# Every folder of C++ is a floor (each folder of src/, net/, server/,
# desktop/, web/ and each tool's folder) and includes only downward. Checks
# that the build enforces it: an include of a floor outside a floor's view
# fails to compile with that view while an include of a lower one compiles,
# and every file was really compiled with its floor's view and nothing more.
# Then reads every include as text, the page's too (built by Emscripten only):
# each names a floor below its own, none climbs out with "..", no tool
# includes the server's insides, no two folders include each other; and a
# table of wrong-way includes planted in the floors is refused.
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
bodies   tick/tick.h                 fails
bodies   render/frame.h              fails
bodies   ai/computer_player.h        fails
bodies   world/game.h                fails
ai       startup/startup.h           fails
ai       render/eye.h                fails
ai       world/game.h                fails
world    tick/tick.h                 fails
world    render/frame.h              fails
render   tick/tick.h                 fails
render   devices/window.h            fails
# the simulation does not see the drawing kit, which lies beside it
bodies   drawing/sprites.h           fails
ai       drawing/handles.h           fails
world    drawing/frame_canvas.h      fails
world    online/protocol.h           fails
online   render/frame.h              fails
online   tick/tick.h                 fails
# the loop above start-up and the devices, both above the tick; start-up
# opens no device, nor do the tools that draw to memory
tick     devices/window.h            fails
tick     devices/gamepads.h          fails
tick     startup/startup.h           fails
tick     loop/shell.h                fails
devices  startup/startup.h           fails
devices  loop/play.h                 fails
startup  loop/shell.h                fails
startup  loop/match_network.h        fails
startup  devices/window.h            fails
startup  devices/gamepads.h          fails
replay   devices/window.h            fails
fuzz     devices/joysticks.h         fails
assets   devices/window.h            fails
# the command line lies beside the game's floors
core     cli/command_line.h          fails
world    cli/output_files.h          fails
cli      core/court.h                fails
# nothing of src/ sees the floors above it
loop     net/client_link.h           fails
loop     server/hall.h               fails
loop     desktop/desktop_network.h   fails
online   net/client_link.h           fails
loop     replay/replay_script.h      fails
tick     replay/replay_script.h      fails
# the server draws nothing and sees no tool nor the desktop game
server   drawing/tga_file.h          fails
server   render/frame.h              fails
server   loop/match_network.h        fails
server   tick/tick.h                 fails
server   desktop/desktop_network.h   fails
server   replay/replay_script.h      fails
server   fuzz/fuzz_run.h             fails
net      server/hall.h               fails
net      tick/tick.h                 fails
# tools: the shared ones below the others, none below the game
maths    replay/replay_script.h      fails
replay   fuzz/fuzz_run.h             fails
fuzz     player/player_options.h     fails
player   startup/startup.h           fails
player   tick/tick.h                 fails
web      server/hall.h               fails
web      net/client_link.h           fails
desktop  web/match_status.h          fails
# downward, and within a floor
drawing  core/court.h                builds
bodies   core/fixed_list.h           builds
bodies   bodies/hit_word.h           builds
ai       bodies/player.h             builds
world    ai/computer_player.h        builds
render   world/game.h                builds
render   drawing/sprites.h           builds
loop     render/frame.h              builds
tick     core/tick_rate.h            builds
tick     render/scenery.h            builds
devices  tick/tick.h                 builds
startup  render/scenery.h            builds
startup  online/room_code.h          builds
bench    devices/window.h            builds
loop     startup/startup.h           builds
loop     devices/gamepads.h          builds
loop     tick/tick_clock.h           builds
online   world/game.h                builds
online   core/control_keys.h         builds
render   online/protocol.h           builds
cli      cli/command_line.h          builds
drawing  core/tga_header.h           builds
net      online/protocol.h           builds
server   core/tga_header.h           builds
server   world/snapshot.h            builds
server   net/client_link.h           builds
server   cli/command_line.h          builds
desktop  server/server.h             builds
desktop  net/client_link.h           builds
desktop  loop/match_network.h        builds
replay   cli/command_line.h          builds
replay   tick/tick.h                 builds
fuzz     replay/replay_script.h      builds
fuzz     tick/tick.h                 builds
player   net/client_link.h           builds
player   replay/script_ticks.h       builds
bench    maths/trig_arguments.h      builds
web      loop/match_network.h        builds
web      online/match_client.h       builds
CASES

# How each file of a floor was really compiled: its include roots must be
# those of its own floor's view, and the source tree itself no root at all.
# The tests and our runtime are no floors.
checks=$((checks + 1))
python3 - "$build/compile_commands.json" "$floors" "$source_dir" <<'PY' > "$work/commands" 2>&1 ||
import json, os, shlex, sys

commands, floors, source = sys.argv[1:]
source = os.path.realpath(source)
allowed, folders = {}, {}
for floor in open(os.path.join(floors, "order")).read().split():
    flags = open(os.path.join(floors, floor + ".flags")).read().split("\n")
    allowed[floor] = {f[2:] for f in flags if f.startswith("-I")}
    folders[os.path.realpath(open(os.path.join(floors, floor + ".dir")).read().strip())] = floor
built = set(open(os.path.join(floors, "built")).read().split())

seen = set()
problems = []
for entry in json.load(open(commands)):
    path = os.path.realpath(entry["file"])
    relative = os.path.relpath(path, source)
    if relative.startswith("..") or relative.split(os.sep)[0] in ("tests", "runtime", "build"):
        continue
    floor = folders.get(os.path.dirname(path))
    if floor is None:
        problems.append("%s: in no floor" % path)
        continue
    seen.add(floor)
    args = shlex.split(entry["command"])
    roots = {a[2:] for a in args if a.startswith("-I")}
    roots |= {args[i + 1] for i, a in enumerate(args[:-1]) if a in ("-I", "-isystem")}
    roots |= {a[8:] for a in args if a.startswith("-isystem") and len(a) > 8}
    extra = roots - allowed[floor]
    if extra:
        problems.append("%s compiled with roots outside the %s floor's view: %s"
                        % (path, floor, sorted(extra)))
missing = built - seen
if missing:
    problems.append("no compile command for the floors %s" % sorted(missing))
print("\n".join(problems) if problems else "%d floors, every file with its own view" % len(seen))
sys.exit(1 if problems else 0)
PY
    fail "compile commands: $(head -20 "$work/commands")"

# Every include as text, the page's among them.
checker=$(dirname "$0")/floor_includes.py
checks=$((checks + 1))
python3 "$checker" "$floors" "$source_dir" > "$work/text" 2>&1 || fail "includes: $(head -20 "$work/text")"

# The text check refuses a wrong-way include planted in a floor, and takes a
# right one. Each row: the floor planted in, the include, and the verdict.
while read -r floor header verdict; do
    [[ -z $floor || $floor == \#* ]] && continue
    checks=$((checks + 1))
    if python3 "$checker" "$floors" "$source_dir" --plant "$floor" "$header" > "$work/text" 2>&1; then
        [[ $verdict == passes ]] || fail "a planted include of $header in $floor passed the text check"
    elif [[ $verdict == passes ]]; then
        fail "a planted include of $header in $floor was refused: $(head -3 "$work/text")"
    elif ! grep -qF "planted.cpp includes \"$header\"" "$work/text"; then
        fail "the text check failed, but not on the planted $header in $floor: $(head -3 "$work/text")"
    fi
done <<'PLANTED'
server   fuzz/fuzz_run.h             refused
server   desktop/desktop_network.h   refused
server   loop/match_network.h        refused
net      server/hall.h               refused
bench    server/hall.h               refused
player   server/game_world.h         refused
web      server/hall.h               refused
loop     desktop/desktop_network.h   refused
tick     devices/window.h            refused
devices  startup/startup.h           refused
startup  loop/shell.h                refused
startup  devices/window.h            refused
replay   devices/window.h            refused
fuzz     devices/gamepads.h          refused
assets   devices/full_screen.h       refused
core     cli/command_line.h          refused
cli      core/court.h                refused
replay   fuzz/invariants.h           refused
server   hall.h                      refused
server   ../tools/fuzz/fuzz_run.h    refused
world    nowhere/game.h              refused
runtime  drawing/handles.h           refused
runtime  ../../src/core/court.h      refused
bench    server/scripted_player.h    refused
bench    net/client_link.h           passes
desktop  server/server.h             passes
web      loop/shell.h                passes
loop     devices/window.h            passes
fuzz     replay/replay_script.h      passes
runtime  state.h                     passes
PLANTED

finish
