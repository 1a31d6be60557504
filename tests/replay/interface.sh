#!/usr/bin/env bash
# Checks volley-replay's command-line interface: the script format (skipped
# lines, Escape, malformed lines), --trace, --draw, the summary line, unknown
# options, missing data files and the setting keys.
#   bash interface.sh BUILD_DIR
set -u

BUILD_DIR=$(cd "${1:?usage: interface.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"

# Ticks of 1/16 s keep the arithmetic exact; 1/120 s is the game's own tick.
T=0.0625
T120=0.0083333333333333332  # the double nearest to 1/120

# replay SCRIPT [OPTIONS...]: runs the tool in DIR (default: the run directory)
# with SCRIPT (printf-style escapes) on standard input. Leaves out, err, status.
DIR=$run
replay() {
    local script=$1
    shift
    printf "$script" > "$work/script"
    (cd "$DIR" && "$tool" "$@" < "$work/script" > "$work/out" 2> "$work/err")
    status=$?
    lines=$(wc -l < "$work/out")
}

# Trace fields, by name.
names="tick pauseTimer aiDelay bx by bvx bvy bangle bspin block blockage
       p0x p0y p0vx p0vy p0score p1x p1y p1vx p1vy p1score
       words fadeRate leftComputer rightComputer"
declare -A column
i=1
for name in $names; do column[$name]=$i; i=$((i + 1)); done
# field TICK NAME: the field of the trace line of that tick in the last output.
field() { awk -v t="$1" -v c="${column[$2]}" '$1 == t { print $c }' "$work/out"; }

# --- blank and comment lines are skipped and do not count as ticks
replay "# a header\n\n$T\n   \n\t\n# between\n$T 4\n" --trace
check "skipped lines: status" "$status" 0
check "skipped lines: trace lines" "$lines" 2
check "skipped lines: numbering" "$(awk '{ printf "%s ", $1 }' "$work/out")" "1 2 "
check "skipped lines: tick 1 ball height" "$(field 1 by)" 300
check "skipped lines: tick 1 ball speed" "$(field 1 bvy)" -112.5
check "skipped lines: tick 2 ball height" "$(field 2 by)" 292.96875
check "skipped lines: tick 2 left player run" "$(field 2 p0vx)" 850

# --- Escape ends the run as the game does; nothing of that tick happens
replay "$T\n$T 4 59\n$T 4\n$T\n" --trace
check "Escape: status" "$status" 0
check "Escape: trace lines" "$lines" 1
ok "Escape: the summary counts 1 tick" grep -q '^ticks 1,' "$work/err"
replay "$T 59\n$T\n" --trace
check "Escape first: status" "$status" 0
check "Escape first: trace lines" "$lines" 0

# --- malformed lines: exit 2, the line number named, earlier ticks traced
# A tick above 1e6 s, or written with a minus sign (-0 too), and a line
# holding a NUL byte are malformed as well.
for bad in 'abc' '0.01 x' '-0.01' 'nan' 'inf' '1e999' '0.01 99999999999' '0.01 2147483648' \
    '0.01 4.5' '0.01 4x' '0.0625,4' '0.01 - 4' '1e308' '1000000.5' '-0' '-0.0' '0.5\0GARBAGE' \
    '0.5 4\0' '#\0'; do
    replay "$T\n# comment\n$T 4\n$bad\n$T\n" --trace
    check "malformed '$bad': status" "$status" 2
    check "malformed '$bad': trace lines" "$lines" 2
    check "malformed '$bad': last traced tick" "$(tail -n 1 "$work/out" | cut -d' ' -f1)" 2
    ok "malformed '$bad': line 4 named" grep -Eq '(^|[^0-9])line 4([^0-9]|$)' "$work/err"
done

# --- a malformed line's message quotes a short prefix of it, escaped
replay "$T\n0.5\0GARBAGE\n"
check "NUL: status" "$status" 2
ok "NUL: line 2 named" grep -qF 'line 2 ' "$work/err"
ok "NUL: the line quoted with the NUL shown" grep -qF '"0.5\x00GARBAGE"' "$work/err"
replay "$T\n\x1b[31m$(printf 'x%.0s' $(seq 60))\n"
check "long malformed line: status" "$status" 2
ok "long malformed line: its first 40 bytes quoted, escaped, then ..." \
    grep -qF "\"\\x1b[31m$(printf 'x%.0s' $(seq 35))\"..." "$work/err"
checks=$((checks + 1))
! grep -q $'\x1b' "$work/err" || fail "long malformed line: an escape byte reached standard error"
# A line of 100 MB, through a pipe, is neither held whole nor echoed.
(cd "$DIR" && { printf "$T\n"; head -c 100000000 /dev/zero | tr '\0' 7; printf "\n$T\n"; } |
    "$tool" --trace > "$work/out" 2> "$work/err")
check "100 MB line: status" "$?" 2
check "100 MB line: trace lines" "$(wc -l < "$work/out")" 1
ok "100 MB line: line 2 named as too long" grep -qF 'line 2 is longer than 4096 bytes: "7777' "$work/err"
ok "100 MB line: a short message" [ "$(wc -c < "$work/err")" -lt 400 ]

# --- ticks as long as a script may ask keep every body finite, whatever follows
long_ticks=""
for i in $(seq 400); do
    case $((i % 4)) in
        0) long_ticks+="1e6 4 23 82 29\n" ;;
        1) long_ticks+="0 1 84 28\n" ;;
        2) long_ticks+="1000000 36 83\n" ;;
        3) long_ticks+="1e-310 27 30\n" ;;
    esac
done
replay "$long_ticks" --trace
check "ticks of 1e6 s: status" "$status" 0
check "ticks of 1e6 s: trace lines" "$lines" 400
check "ticks of 1e6 s: no infinite or NaN field" "$(grep -ciE 'inf|nan' "$work/out")" 0

# --- a script that cannot be read, or a trace that cannot be written, fails
(cd "$DIR" && "$tool" --trace < / > "$work/out" 2> "$work/err")
check "unreadable script: status" "$?" 1
ok "unreadable script: said so" grep -q "cannot read the script" "$work/err"
replay "$T\n$T\n" --trace
(cd "$DIR" && "$tool" --trace < "$work/script" > /dev/full 2> "$work/err")
check "trace to a full device: status" "$?" 1
ok "trace to a full device: said so" grep -q "cannot write the trace" "$work/err"

# --- key codes: the line holds a set; the shell's fixed order decides
replay "$T 83 82\n$T\n$T 4 1\n$T\n" --trace
check "Left and Right held: right player runs right" "$(field 1 p1vx)" 850
check "Left and Right held: moves a tick later" "$(field 2 p1x)" 821.125
check "A and D held: left player runs right" "$(field 3 p0vx)" 850
replay "$T\n" --trace
plain=$(cat "$work/out")
replay "$T 5 100 -3 1000000\n" --trace
check "codes of no key are ignored" "$(cat "$work/out")" "$plain"

# --- setting keys
replay "$T120 29\n$T120 29\n$T120 28\n$T120 29 28\n" --trace
check "key 2 raises fadeRate by 7" "$(field 1 fadeRate)" 15367
check "key 2 again" "$(field 2 fadeRate)" 15374
check "key 1 lowers fadeRate by 8" "$(field 3 fadeRate)" 15366
check "keys 2 and 1 together" "$(field 4 fadeRate)" 15365
replay "$T 36\n$T 36\n$T 36\n$T 36\n$T 36\n$T 36\n" --trace
check "key 9: leftComputer" "$(field 1 leftComputer)" 1
check "key 9: rightComputer untouched" "$(field 1 rightComputer)" 0
check "key 9: freeze from that tick" "$(field 1 pauseTimer)" 0.1875
check "key 9: ball frozen" "$(field 1 by) $(field 1 bvy)" "300 0"
check "key 9 held: no flip while frozen" "$(field 4 leftComputer)" 1
check "key 9 held: countdown" "$(field 4 pauseTimer)" 0
check "key 9 held: a freeze run out at exactly 0 frees the switch" "$(field 5 leftComputer) $(field 5 pauseTimer)" "0 0.1875"
check "key 9 held: the new freeze holds play" "$(field 5 by) $(field 5 bvy) $(field 6 leftComputer)" "300 0 0"
replay "$T 36\n$T\n$T\n$T\n$T\n" --trace
check "key 9 tapped: play resumes after four ticks" "$(field 5 by) $(field 5 bvy)" "300 -112.5"
replay "$T 27\n" --trace
check "key 0: rightComputer" "$(field 1 leftComputer) $(field 1 rightComputer)" "0 1"
check "key 0: freeze" "$(field 1 pauseTimer)" 0.1875
replay "$T 36 27\n" --trace
check "keys 9 and 0 together: only the left switch" "$(field 1 leftComputer) $(field 1 rightComputer)" "1 0"

# --- --draw paints every frame and changes nothing in the world
draw_script="$T120 36\n"
for _ in $(seq 40); do draw_script+="$T120\n"; done
draw_script+="$T120 27\n$T120 29\n$T120 28\n$T120 30\n$T120 31\n"
for _ in $(seq 250); do draw_script+="$T120\n"; done
replay "$draw_script" --trace
cp "$work/out" "$work/without_draw"
replay "$draw_script" --trace --draw
check "--draw: status" "$status" 0
check "--draw: trace lines" "$lines" 296
ok "--draw gives the same trace" cmp -s "$work/out" "$work/without_draw"
most_words=$(cut -d' ' -f"${column[words]}" "$work/out" | sort -n | tail -n 1)
ok "--draw: hit words were painted" [ "$most_words" -gt 0 ]

# --- the summary line, on standard error only
replay "$T\n$T 4\n$T\n$T\n"
check "summary: status" "$status" 0
check "summary: nothing on standard output" "$(cat "$work/out")" ""
check "summary: one line" "$(wc -l < "$work/err")" 1
ok "summary: ticks, game seconds, wall seconds, ticks per second, score" grep -Eq \
    '^ticks 4, game seconds 0\.250, wall seconds [0-9]+\.[0-9]+, ticks per second [0-9]+, score 0:0$' "$work/err"

# --- options
for args in "--bogus" "--trace extra" "-t"; do
    # shellcheck disable=SC2086
    replay "$T\n" $args
    check "option '$args': status" "$status" 2
    check "option '$args': no trace" "$lines" 0
    ok "option '$args': named in the message" grep -q -- "${args##* }" "$work/err"
done

# --- the frame options: each needs the one before it, and a value
while IFS='|' read -r args named; do
    # shellcheck disable=SC2086
    replay "$T\n" $args
    check "options '$args': status" "$status" 2
    ok "options '$args': the message says '$named'" grep -qF -- "$named" "$work/err"
done <<'TABLE'
--frames /tmp|--frames needs --draw
--draw --frame-every 2|--frame-every needs --frames
--draw --frames /tmp --frame-every 0|--frame-every 0: takes a whole number from 1 to 9223372036854775807
--draw --frames /tmp --frame-every 2x|--frame-every 2x: takes a whole number
--draw --frames /tmp --frame-every +5|--frame-every +5: takes a whole number
--draw --frames /tmp --frame-every 9223372036854775808|--frame-every 9223372036854775808: takes a whole number
--draw --frames|no value after --frames
TABLE
# A value with a space in it is quoted, so that the space shows.
replay "$T\n" --draw --frames /tmp --frame-every ' 5'
check "--frame-every ' 5': status" "$status" 2
ok "--frame-every ' 5': named, quoted" grep -qF -- '--frame-every " 5": takes a whole number' "$work/err"

# --- closed standard streams are not taken for files: with standard input
# closed the font would be opened as it and read as the script
(cd "$DIR" && "$tool" --trace <&- > "$work/out" 2> "$work/err")
check "standard input closed: status" "$?" 1
ok "standard input closed: no script, said so" grep -qF "no script to read: standard input is closed" "$work/err"
replay "$T\n$T\n"
(cd "$DIR" && "$tool" --trace < "$work/script" >&- 2> "$work/err")
check "standard output closed: status" "$?" 1
ok "standard output closed: the trace could not be written, said so" grep -q "cannot write the trace" "$work/err"

# --- missing data files: the game's own diagnostics on standard output, exit 1
nl=$'\n'
ball_message="COULDNT FIND BALL.TGA :(${nl}"
while IFS='|' read -r present expected missing; do
    DIR=$work/data
    rm -rf "$DIR" && mkdir "$DIR"
    for file in $present; do cp "$run/$file" "$DIR/"; done
    expected=${expected//BALL/$ball_message}
    replay "$T\n$T\n" --trace
    check "only '$present': status" "$status" 1
    # $(...) would drop the ball message's line end, so compare with a marker.
    check "only '$present': standard output" "$(cat "$work/out"; echo .)" "${expected}."
    for file in $missing; do
        ok "only '$present': $file named" grep -q "$file" "$work/err"
    done
done <<'TABLE'
|KAKIKAKIBALL|test_font.ttf ball2.tga background.tga
ball2.tga background.tga|KAKIKAKI|test_font.ttf
test_font.ttf background.tga|BALL|ball2.tga
test_font.ttf ball2.tga||background.tga
TABLE
DIR=$run

finish
