#!/usr/bin/env bash
# A table of small drawings, one per case (each blender with translucent
# tints, the court's fade, positions between pixels, rotation by odd angles,
# circles at centres between pixels, the other shapes, text left and right
# aligned, TGA files of every kind), drawn by runtime-cases built on Allegro
# and on our runtime: the pixels must be the same, the letters' within the
# tolerance of another rasteriser, and the measures of text the same. And our
# runtime refuses damaged files on its own.
#   bash cases_match.sh ALLEGRO_BUILD OWN_BUILD
source "$(dirname "$0")/lib.bash"
compare=$ALLEGRO_BUILD/runtime-compare-frames
for build in "$ALLEGRO_BUILD" "$OWN_BUILD"; do
    [ -x "$build/runtime-cases" ] || { echo "FAIL: no $build/runtime-cases"; exit 1; }
done

for build in allegro own; do
    [ $build = allegro ] && program=$ALLEGRO_BUILD/runtime-cases || program=$OWN_BUILD/runtime-cases
    mkdir "$work/$build"
    "$program" "$run/test_font.ttf" "$work/$build" > "$work/$build.txt" 2> "$work/err"
    status=$?
    check "runtime-cases on $build: status ($(head -c 300 "$work/err"))" "$status" 0
done

# compare_group GROUP LARGEST MOST: every case of the group within the tolerance.
compare_group() {
    local cases
    cases=$(cd "$work/allegro" && ls "$1"-*.png | wc -l)
    checks=$((checks + 1))
    [ "$cases" -gt 0 ] || fail "no $1 cases"
    for file in "$work/allegro/$1"-*.png; do
        name=$(basename "$file" .png)
        mkdir -p "$work/one/allegro/$name" "$work/one/own/$name"
        cp "$file" "$work/one/allegro/$name/"
        cp "$work/own/$name.png" "$work/one/own/$name/" 2> /dev/null
        "$compare" "$work/one/allegro/$name" "$work/one/own/$name" "$2" "$3" > "$work/compared"
        status=$?
        check "$name ($(tail -n 1 "$work/compared"))" "$status" 0
    done
}

compare_group exact 0 0
# Letters: FreeType's hinted glyphs against stb_truetype's, edges only.
compare_group text 40 150

check "text widths and line heights" "$(grep -v '^refused' "$work/own.txt")" "$(grep -v '^refused' "$work/allegro.txt")"
checks=$((checks + 1))
[ "$(grep -c '^refused .*: yes$' "$work/own.txt")" -eq "$(grep -c '^refused' "$work/own.txt")" ] &&
    [ "$(grep -c '^refused' "$work/own.txt")" -ge 7 ] ||
    fail "our runtime takes a damaged file: $(grep '^refused' "$work/own.txt" | tr '\n' ' ')"

finish
