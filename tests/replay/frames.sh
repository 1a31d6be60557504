#!/usr/bin/env bash
# Checks volley-replay's --frames and --frame-every: which frames are written,
# their size, that they show the court, and a directory that cannot be
# written to.
#   bash frames.sh BUILD_DIR
set -u

BUILD_DIR=$(cd "${1:?usage: frames.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"

# Thirty ticks of 1/120 s: the ball falls from its serve.
for _ in $(seq 30); do echo "0.0083333333333333332"; done > "$work/script"

# replay OPTIONS...: runs the tool in the run directory on the script.
replay() {
    (cd "$run" && "$tool" "$@" < "$work/script" > "$work/out" 2> "$work/err")
    status=$?
}

rgb() {  # FILE X Y: prints "R G B" of one pixel, 8 bits a channel
    convert "$1" -crop "1x1+$2+$3" -alpha off -depth 8 txt:- |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# --- every tenth frame, named by its tick
frames=$work/frames
mkdir "$frames"
replay --trace --draw --frames "$frames" --frame-every 10
check "--frame-every 10: status" "$status" 0
check "--frame-every 10: files" "$(cd "$frames" && echo *)" \
    "frame-000010.png frame-000020.png frame-000030.png"
for file in "$frames"/*; do
    # As the window shows it: alpha left in the canvas does not reach the file.
    check "$(basename "$file"): size, opaque" "$(identify -format '%w x %h %[opaque]' "$file")" \
        "1024 x 600 true"
done
cp "$work/out" "$work/trace_with_frames"
replay --trace --draw
checks=$((checks + 1))
cmp -s "$work/out" "$work/trace_with_frames" || fail "writing frames changed the trace"

# --- a frame shows the court: the background image, the net laid over it,
# the two domes, the ball moving
shot=$frames/frame-000030.png
court=$work/court.png
convert "$run/background.tga" -auto-orient "$court"  # stored bottom row first
top_middle=300x58+362+32  # between the score lines, where no body comes yet
changed=$(compare -metric AE -fuzz 8% "$shot[$top_middle]" "$court[$top_middle]" null: 2>&1)
checks=$((checks + 1))
[[ $changed =~ ^[0-9]+$ ]] && (( changed <= 20 )) ||
    fail "top middle: '$changed' pixels differ from the background image"
# The net is pale yellow (255, 255, 200) laid translucent over the court: every
# channel at least 60 % of the way from the court's colour to the net's.
for spot in "500 550" "511 570" "520 590" "527 545"; do
    read -r x y <<<"$spot"
    shown=$(rgb "$shot" "$x" "$y")
    under=$(rgb "$court" "$x" "$y")
    checks=$((checks + 1))
    awk -v shown="$shown" -v under="$under" 'BEGIN {
        split(shown, s); split(under, u); split("255 255 200", net)
        for (c = 1; c <= 3; ++c) if (net[c] - u[c] >= 60 && (s[c] - u[c]) / (net[c] - u[c]) < 0.6) exit 1
    }' || fail "net at ($x, $y) is ($shown) over a court of ($under): not the net's pale yellow"
done
read -r r g b < <(rgb "$shot" 256 590)
checks=$((checks + 1))
(( r >= 150 && r - g >= 50 && g - b >= 20 )) || fail "left dome at (256, 590) is ($r, $g, $b), not orange"
read -r r g b < <(rgb "$shot" 768 590)
checks=$((checks + 1))
(( b >= 150 && b - g >= 50 && g - r >= 20 )) || fail "right dome at (768, 590) is ($r, $g, $b), not blue"
moved=$(compare -metric AE -fuzz 8% "$frames/frame-000010.png" "$shot" null: 2>&1)
checks=$((checks + 1))
[[ $moved =~ ^[0-9]+$ ]] && (( moved > 100 )) || fail "frames 10 and 30 differ in '$moved' pixels: nothing moved"

# --- without --frame-every every frame is kept
all=$work/all
mkdir "$all"
head -n 3 "$work/script" > "$work/three" && mv "$work/three" "$work/script"
replay --draw --frames "$all"
check "every frame: status" "$status" 0
check "every frame: files" "$(cd "$all" && echo *)" "frame-000001.png frame-000002.png frame-000003.png"

# --- a folder the frames cannot go to is refused before the first tick, with
# status 2 and the reason; no frame lands anywhere else (an empty name once
# meant the file system's root)
# A folder the tool may not write to: root may write anywhere, so as root
# the tool runs as nobody there.
readonly_dir=$(mktemp -d)
chmod 555 "$readonly_dir"
as_nobody=()
[ "$(id -u)" -eq 0 ] && as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
touch "$work/a-file"
root_frames_before=$(ls /frame-*.png 2>/dev/null)
while IFS='|' read -r user folder reason; do
    as_user=()
    [ "$user" == nobody ] && as_user=("${as_nobody[@]}")
    folder=${folder//WORK/$work}
    folder=${folder//READONLY/$readonly_dir}
    reason=${reason//WORK/$work}
    reason=${reason//READONLY/$readonly_dir}
    (cd "$run" && "${as_user[@]}" "$tool" --trace --draw --frames "$folder" < "$work/script" \
        > "$work/out" 2> "$work/err")
    check "frames folder '$folder': status" "$?" 2
    check "frames folder '$folder': no tick run" "$(wc -l < "$work/out")" 0
    ok "frames folder '$folder': '$reason' said" grep -qF -- "$reason" "$work/err"
done <<'TABLE'
root||--frames "": an empty name names no folder
root|WORK/missing|--frames WORK/missing: No such file or directory
root|WORK/a-file|--frames WORK/a-file: not a folder
root|WORK/a-file/below|--frames WORK/a-file/below: Not a directory
nobody|READONLY|--frames READONLY: Permission denied
TABLE
checks=$((checks + 1))
new_root_frames=$(comm -13 <(echo "$root_frames_before") <(ls /frame-*.png 2>/dev/null))
if [ -n "$new_root_frames" ]; then
    rm -f $new_root_frames
    fail "frames were written at the file system's root: $new_root_frames"
fi
rmdir "$readonly_dir"

finish
