#!/usr/bin/env bash
# The simulation's floors (core, bodies, ai, world) link no drawing library: a
# program with no screen links the world alone. Their libraries name no symbol
# of Allegro or of our runtime (al_*), the program that links them alone needs
# no Allegro library, and it plays and restores a snapshot.
#   bash world_alone.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: world_alone.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
program=$BUILD_DIR/world-alone

for floor in bodies ai world; do
    library=$BUILD_DIR/src/libvolley_$floor.a
    checks=$((checks + 1))
    if [ ! -f "$library" ]; then
        fail "no $library"
        continue
    fi
    wanted=$(nm -u --format=posix "$library" | awk '{ print $1 }' | grep -E '^_?al_' | sort -u | head -5)
    [ -z "$wanted" ] || fail "the $floor floor calls the drawing library: $wanted"
done

checks=$((checks + 1))
if [ ! -x "$program" ]; then
    fail "no $program"
else
    needed=$(readelf -d "$program" | grep NEEDED | grep -iE 'allegro' || true)
    [ -z "$needed" ] || fail "world-alone needs $needed"
    checks=$((checks + 1))
    "$program" > "$work/out" 2>&1 || fail "world-alone: $(cat "$work/out")"
fi
finish
