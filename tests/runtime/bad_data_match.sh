#!/usr/bin/env bash
# Bad data files through our runtime stop the start as they do on Allegro:
# the same messages on both outputs, status 1, no signal. A font cut short, a
# TGA cut short, a TGA whose header claims 23170 x 23170 pixels.
#   bash bad_data_match.sh ALLEGRO_BUILD OWN_BUILD
source "$(dirname "$0")/lib.bash"
printf '0.008333333333333333 36 27\n0.008333333333333333\n' > "$work/script"

# start BUILD NAME: runs the build's replay in $work/data, leaving NAME.out,
# NAME.err and NAME.status.
start() {
    (cd "$work/data" && timeout 60 "$1/volley-replay" --draw < "$work/script" > "$work/$2.out" 2> "$work/$2.err")
    echo $? > "$work/$2.status"
}

fresh_data() {
    rm -rf "$work/data" && mkdir "$work/data"
    cp "$run"/* "$work/data/"
}

# same_start CASE: both builds give the same outputs and status 1.
same_start() {
    start "$ALLEGRO_BUILD" allegro
    start "$OWN_BUILD" own
    check "$1: Allegro's status" "$(cat "$work/allegro.status")" 1
    check "$1: our runtime's status" "$(cat "$work/own.status")" 1
    check "$1: standard output" "$(cat "$work/own.out")" "$(cat "$work/allegro.out")"
    check "$1: standard error" "$(cat "$work/own.err")" "$(cat "$work/allegro.err")"
}

fresh_data
head -c 28928 "$run/test_font.ttf" > "$work/data/test_font.ttf"
same_start "font cut short"

fresh_data
python3 - "$work/data/background.tga" <<'PY'
import struct, sys
# An uncompressed 32-bit header claiming 23170 x 23170 (2 GiB of pixels), and 1 KiB of them.
header = bytes([0, 0, 2]) + bytes(9) + struct.pack('<HHBB', 23170, 23170, 32, 0x28)
open(sys.argv[1], 'wb').write(header + bytes(1024))
PY
same_start "TGA header claiming 23170 x 23170"

# Allegro's own TGA reader makes a picture of a file cut short, padding it
# with whatever it reads past the end; our runtime refuses the file, as the
# game then reports a file it cannot read. So the file cut short through our
# runtime gives what a missing file gives on Allegro.
for file in background.tga ball2.tga; do
    fresh_data
    rm "$work/data/$file"
    start "$ALLEGRO_BUILD" allegro
    size=$(stat -c %s "$run/$file")
    head -c $((size / 2)) "$run/$file" > "$work/data/$file"
    start "$OWN_BUILD" own
    check "$file cut short: our runtime's status" "$(cat "$work/own.status")" 1
    check "$file cut short: standard output as when missing" "$(cat "$work/own.out")" "$(cat "$work/allegro.out")"
    check "$file cut short: standard error as when missing" "$(cat "$work/own.err")" "$(cat "$work/allegro.err")"
done

finish
