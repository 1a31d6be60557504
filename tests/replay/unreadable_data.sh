#!/usr/bin/env bash
# Data files that exist but cannot be read as what they must be stop the start
# with the same report and status as missing ones: a font cut short (it loads
# but measures every text as nothing), an image larger than the game takes or
# cut short (a decoder would make up its missing pixels), a file larger than
# any data file can be (a sparse terabyte, or gigabytes after a good image),
# a named pipe in place of a file (opening it would wait for a writer forever).
#   bash unreadable_data.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: unreadable_data.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"

# fresh_data: a directory holding good copies of the three data files.
fresh_data() {
    rm -rf "$work/data" && mkdir "$work/data"
    cp "$run/test_font.ttf" "$run/ball2.tga" "$run/background.tga" "$work/data/"
}

# expect_unreadable CASE FILE STDOUT: the runner must stop within 20 s with
# status 1, print STDOUT (the game's own messages, then a dot: $(...) would
# drop the ball message's line end) and name FILE.
expect_unreadable() {
    local status problems=()
    printf '0.008333333333333333 36 27\n0.008333333333333333\n' > "$work/script"
    (cd "$work/data" && timeout 20 "$tool" --draw < "$work/script" > "$work/out" 2> "$work/err")
    status=$?
    checks=$((checks + 1))
    [ "$status" -eq 124 ] && { fail "$1: still starting after 20 s"; return; }
    [ "$status" -eq 1 ] || problems+=("status $status, expected 1")
    [ "$(cat "$work/out"; echo .)" == "$3" ] || problems+=("standard output '$(cat "$work/out")'")
    grep -q "$2" "$work/err" || problems+=("$2 not named on standard error")
    [ ${#problems[@]} -eq 0 ] || fail "$1: $(IFS=';'; echo "${problems[*]}") ($(head -c 300 "$work/err"))"
}

fresh_data
head -c 28928 "$run/test_font.ttf" > "$work/data/test_font.ttf"
expect_unreadable "font cut short" test_font.ttf "KAKIKAKI."

fresh_data
convert -size 8193x2 xc:"#806040" -type TrueColor "$work/data/background.tga"
expect_unreadable "background 8193 wide" background.tga "."

# What the game prints for an unreadable FILE.
game_message() {
    case $1 in
        test_font.ttf) echo -n "KAKIKAKI" ;;
        ball2.tga) echo "COULDNT FIND BALL.TGA :(" ;;
    esac
}

for file in background.tga ball2.tga test_font.ttf; do
    fresh_data
    rm "$work/data/$file" && mkfifo "$work/data/$file"
    expect_unreadable "named pipe as $file" "$file" "$(game_message "$file"; echo .)"
done

# Sparse files take no room: a terabyte of nothing, and a good file followed
# by gigabytes of nothing (which took a minute and 3 GB to read whole).
for file in background.tga ball2.tga test_font.ttf; do
    for size in 1T 3G; do
        fresh_data
        truncate -s "$size" "$work/data/$file"
        expect_unreadable "$file grown to $size" "$file" "$(game_message "$file"; echo .)"
    done
done

for file in background.tga ball2.tga; do
    bytes=$(stat -c %s "$run/$file")
    for cut in 18 $((bytes / 2)) $((bytes - 1)); do
        fresh_data
        head -c "$cut" "$run/$file" > "$work/data/$file"
        expect_unreadable "$file cut to $cut bytes" "$file" "$(game_message "$file"; echo .)"
    done
done

# Sanity: the same runner and script with good copies start and play.
fresh_data
(cd "$work/data" && timeout 20 "$tool" < "$work/script" > /dev/null 2> "$work/err")
status=$?
checks=$((checks + 1))
[ "$status" -eq 0 ] || fail "good data files: status $status ($(cat "$work/err"))"

finish
