#!/usr/bin/env bash
# The match server draws nothing: neither its library, nor volley-server, nor
# their tests link a floor that draws (drawing, render, tick, devices, startup,
# loop), the runtime or Allegro. Read from the link lines the build really
# runs, and from the program's needed libraries; the server's library names no
# symbol of a drawing library (al_*).
#   bash server_links.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: server_links.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"

# A library that draws, as a link line names it.
drawing='(libvolley_(drawing|render|tick|devices|startup|loop|runtime)\.a|allegro)'

for target in volley-server volley_server_tests; do
    checks=$((checks + 1))
    # Makefiles keep each program's link line in its own link.txt.
    line=$(find "$BUILD_DIR" -path "*/CMakeFiles/$target.dir/link.txt" -print -quit)
    if [ -z "$line" ]; then
        fail "no link line for $target under $BUILD_DIR"
        continue
    fi
    grep -qE -- "-o [^ ]*$target( |$)" "$line" || { fail "$line does not link $target"; continue; }
    # The server's own library is on the line: the line is the one checked.
    grep -q 'libvolley_server\.a' "$line" || { fail "$target's link line has no libvolley_server.a"; continue; }
    linked=$(grep -oE "$drawing" "$line" | sort -u | tr '\n' ' ')
    [ -z "$linked" ] || fail "$target links what draws: $linked"
done

checks=$((checks + 1))
program=$BUILD_DIR/volley-server
if [ ! -x "$program" ]; then
    fail "no $program"
else
    needed=$(readelf -d "$program" | grep NEEDED | grep -iE 'allegro' || true)
    [ -z "$needed" ] || fail "volley-server needs $needed"
fi

checks=$((checks + 1))
library=$(find "$BUILD_DIR" -name libvolley_server.a -print -quit)
if [ -z "$library" ]; then
    fail "no libvolley_server.a"
else
    wanted=$(nm -u --format=posix "$library" | awk '{ print $1 }' | grep -E '^_?al_' | sort -u | head -5)
    [ -z "$wanted" ] || fail "the server's library calls the drawing library: $wanted"
fi
finish
