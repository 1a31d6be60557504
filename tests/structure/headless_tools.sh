#!/usr/bin/env bash
# The tools that draw to memory (every program of tools/ but the ones that open
# the window) link no device: their link lines name neither the devices floor
# nor the loop above it, nothing compiled into them or into the floors they
# link included a header of the devices, and they hold none of its functions.
# The window's benchmark, which does link them, shows each check refusing, and
# so do a link line and an include planted in a headless tool's.
#   bash headless_tools.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: headless_tools.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# The programs of tools/ that open the window.
windowed=(volley-frame-bench)
# Tools that must be among those checked, so that no check passes on nothing.
expected=(volley-replay volley-fuzz volley-draw-bench volley-assets)

devices_libraries='lib(volley_devices|volley_loop)\.a'
# A header of the devices as a dependency file names it (a path relative to the
# build when a compiler cache runs): in its folder, or through the floor's
# include root.
devices_headers='[^ ]*(src/devices|floors/devices/devices)/[^ /]+\.h'

# The functions the devices' library defines (not the weak copies of inline
# ones, which any program may hold).
devices_library=$(find "$BUILD_DIR/src" -name libvolley_devices.a -print -quit)
[ -n "$devices_library" ] || { echo "FAIL: no libvolley_devices.a under $BUILD_DIR/src"; exit 1; }
nm --defined-only --extern-only --format=posix "$devices_library" 2>/dev/null |
    awk 'NF >= 2 && $2 == "T" { print $1 }' | sort -u > "$work/devices_symbols"
[ -s "$work/devices_symbols" ] || { echo "FAIL: $devices_library defines no function"; exit 1; }

# A program's link line, as the build keeps it.
link_line() {
    find "$BUILD_DIR/tools" -path "*/CMakeFiles/$1.dir/link.txt" -print -quit
}

# depfiles LINK_LINE: the compiler's dependency files of the program's own
# objects and of every library of ours the line names.
depfiles() {
    find "$(dirname "$1")" -name '*.o.d'
    grep -oE 'lib[A-Za-z0-9_]+\.a' "$1" | sed -E 's/^lib(.*)\.a$/\1/' | sort -u | while read -r library; do
        find "$BUILD_DIR" -path "*/CMakeFiles/$library.dir" -type d -print0 |
            xargs -0 -r -I{} find {} -name '*.o.d'
    done
}

# devices_in PROGRAM LINK_LINE [EXTRA_DEPFILE]: prints what of the devices the
# program links, includes or holds, one line each; nothing when it is clean.
devices_in() {
    local program=$1 line=$2 extra=${3:-}
    local linked
    linked=$(grep -oE "$devices_libraries" "$line" | sort -u | tr '\n' ' ')
    [ -z "$linked" ] || echo "$program links $linked"
    local included
    included=$( { depfiles "$line"; [ -z "$extra" ] || echo "$extra"; } |
        xargs -r -d '\n' grep -ohE "$devices_headers" | sort -u | tr '\n' ' ')
    [ -z "$included" ] || echo "$program is built from sources including $included"
    local held
    held=$(nm --defined-only --extern-only --format=posix "$BUILD_DIR/$program" 2>/dev/null |
        awk '{ print $1 }' | sort -u | comm -12 - "$work/devices_symbols" | head -3 | tr '\n' ' ')
    [ -z "$held" ] || echo "$program holds the devices' $held"
}

# Every program of tools/ in this tree: a link line that writes one.
mapfile -t programs < <(find "$BUILD_DIR/tools" -path '*/CMakeFiles/*.dir/link.txt' -exec \
    grep -ohE -- '-o \.\./[A-Za-z0-9_.-]+' {} + | sed 's|^-o \.\./||' | sort -u)
headless=()
for program in "${programs[@]}"; do
    [[ " ${windowed[*]} " == *" $program "* ]] || headless+=("$program")
done
for program in "${expected[@]}"; do
    check "$program is among the headless tools checked" \
        "$([[ " ${headless[*]} " == *" $program "* ]] && echo yes)" yes
done

for program in "${headless[@]}"; do
    checks=$((checks + 1))
    line=$(link_line "$program")
    if [ ! -x "$BUILD_DIR/$program" ]; then
        fail "no $BUILD_DIR/$program (build it first)"
        continue
    fi
    depfiles "$line" > "$work/depfiles"
    [ -s "$work/depfiles" ] || { fail "$program: no dependency file of its objects"; continue; }
    devices_in "$program" "$line" > "$work/found"
    [ ! -s "$work/found" ] || fail "$(cat "$work/found")"
done

# Each check refuses: the window's benchmark links, includes and holds the
# devices; a headless tool's link line with the devices' library planted in it,
# and a dependency file naming the window's header, are refused.
expect_refused() {  # DESCRIPTION PATTERN PROGRAM LINK_LINE [EXTRA_DEPFILE]
    checks=$((checks + 1))
    devices_in "$3" "$4" "${5:-}" > "$work/found"
    grep -qE "$2" "$work/found" || fail "$1 was not refused: $(cat "$work/found")"
}
for program in "${windowed[@]}"; do
    line=$(link_line "$program")
    if [ -z "$line" ] || [ ! -x "$BUILD_DIR/$program" ]; then
        fail "no $program in $BUILD_DIR to hold the checks against"
        continue
    fi
    expect_refused "$program's link line" "^$program links libvolley_devices\\.a" "$program" "$line"
    expect_refused "$program's includes" "^$program is built from sources including .*/devices/window\\.h" \
        "$program" "$line"
    expect_refused "$program's functions" "^$program holds the devices' " "$program" "$line"
done

replay_line=$(link_line volley-replay)
mkdir -p "$work/CMakeFiles/planted.dir"
sed 's|libvolley_replay_script\.a|& ../src/libvolley_devices.a|' "$replay_line" > "$work/CMakeFiles/planted.dir/link.txt"
expect_refused "a planted link of the devices" "links libvolley_devices\\.a" volley-replay \
    "$work/CMakeFiles/planted.dir/link.txt"
printf 'planted.cpp.o: %s/src/devices/window.h\n' "$source_dir" > "$work/planted.cpp.o.d"
expect_refused "a planted include of the window" "including .*src/devices/window\\.h" volley-replay \
    "$replay_line" "$work/planted.cpp.o.d"
finish
