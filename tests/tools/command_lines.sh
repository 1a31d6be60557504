#!/usr/bin/env bash
# Every program answers --help with its usage on standard output and status
# 0 (and volley --version with its version), without a display or data files;
# a bad value, an unknown option or an extra argument is refused with status
# 2, naming it and the reason, at once; so do the commands and scripts around
# them, before installing or building anything; the key script writer checks
# its count.
#   bash command_lines.sh BUILD_DIR
set -u

BUILD_DIR=$(cd "${1:?usage: command_lines.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
cvc_script=$(cd "$(dirname "$0")/../.." && pwd)/tools/bench/cvc_script.sh
export DISPLAY=

# in_empty_folder PROGRAM ARGS...: runs it, at most 20 s, in a folder without
# data files; leaves status, out, err.
mkdir "$work/empty"
in_empty_folder() {
    (cd "$work/empty" && timeout 20 "$@" > "$work/out" 2> "$work/err")
    status=$?
}

programs=(volley volley-replay volley-fuzz volley-assets volley-frame-bench volley-draw-bench
          volley-trig-hash volley-maths-accuracy volley-server volley-server-load volley-player
          volley-rollback-bench volley-echo-server)
# Built where Google Benchmark is installed.
[ -x "$BUILD_DIR/volley-state-bench" ] && programs+=(volley-state-bench)
for program in "${programs[@]}"; do
    in_empty_folder "$BUILD_DIR/$program" --help < /dev/null
    check "$program --help: status" "$status" 0
    ok "$program --help: usage on standard output" grep -q "^usage: $program" "$work/out"
    check "$program --help: nothing on standard error" "$(cat "$work/err")" ""
done
in_empty_folder "$BUILD_DIR/volley" --version
check "volley --version: status" "$status" 0
ok "volley --version: its name and version" grep -Eqx 'volley [0-9]+\.[0-9]+\.[0-9]+' "$work/out"

# Unknown options and extra arguments: the usage, status 2, and no window
# tried (there is no display here: trying one would be status 1).
for args in "--bogus" "extra" "--help extra" "--version --help"; do
    read -ra argv <<<"$args"
    in_empty_folder "$BUILD_DIR/volley" "${argv[@]}"
    check "volley $args: status" "$status" 2
    ok "volley $args: the usage on standard error" grep -q "^usage: volley" "$work/err"
    check "volley $args: nothing on standard output" "$(cat "$work/out")" ""
done

# Each row: the program, its arguments (split at spaces) and what standard
# error must say. WORK stands for the scratch folder.
touch "$work/a-file"
while IFS='|' read -r program args said; do
    args=${args//WORK/$work}
    said=${said//WORK/$work}
    read -ra argv <<<"$args"
    in_empty_folder "$BUILD_DIR/$program" "${argv[@]}"
    check "$program $args: status" "$status" 2
    ok "$program $args: says '$said'" grep -qF -- "$said" "$work/err"
done <<'TABLE'
volley|--host extra|unknown option or extra argument extra
volley|--host --port|no value after --port
volley|--host --port 65536|--port 65536: a port is a whole number from 0 to 65535
volley|--host --port 80x|--port 80x: a port is a whole number
volley|--host --port -1|--port -1: a port is a whole number
volley|--host --listen|no value after --listen
volley|--host --listen 10.0.0|--listen 10.0.0: not an IP address
volley|--join|--join needs the server's address and the room code
volley|--join 127.0.0.1|--join needs the server's address and the room code
volley|--join 127.0.0.1 ABCDEFG extra|unknown option or extra argument extra
volley|--join 127.0.0.1 ABCDEF|CODE ABCDEF: a room code is 7 letters and digits
volley|--join 127.0.0.1 ABCDEF0|CODE ABCDEF0: a room code is 7 letters and digits
volley|--join 127.0.0.1:0 ABCDEFG|ADDRESS 127.0.0.1:0: a port is a whole number from 1 to 65535
volley|--join 127.0.0.1: ABCDEFG|ADDRESS 127.0.0.1:: a port is a whole number
volley|--join :8000 ABCDEFG|ADDRESS :8000: no host before the port
volley|--join [::1 ABCDEFG|ADDRESS [::1: an IPv6 address in brackets is followed by :PORT or nothing
volley|--join wss://127.0.0.1/room ABCDEFG|ADDRESS wss://127.0.0.1/room: nothing follows a server's address but its port
volley|--join ws://127.0.0.1 ABCDEFG --ca WORK/a-file|--ca goes with a wss:// address
volley|--join wss://127.0.0.1 ABCDEFG --ca|no value after --ca
volley|--join wss://127.0.0.1 ABCDEFG --ca WORK/missing|--ca WORK/missing: No such file or directory
volley|--join wss://127.0.0.1 ABCDEFG --ca WORK/a-file|--ca WORK/a-file: not a certificate in PEM form
volley|--port 8000 --host|unknown option or extra argument --port
volley-assets|--bogus|unknown option --bogus
volley-assets|WORK/missing|DIRECTORY WORK/missing: No such file or directory
volley-assets|WORK/a-file|DIRECTORY WORK/a-file: not a folder
volley-assets|--icons WORK 0|SIZE 0: an icon size is a whole number from 1 to 1024
volley-assets|--icons WORK 1025|SIZE 1025: an icon size is a whole number
volley-assets|--icons WORK 48x|SIZE 48x: an icon size is a whole number
volley-assets|--icons WORK/missing 48|DIRECTORY WORK/missing: No such file or directory
volley-assets|one two|usage: volley-assets DIRECTORY
volley-frame-bench|abc|TICKS abc: a count of ticks is a whole number from 1 to 1000000
volley-frame-bench|12abc|TICKS 12abc: a count of ticks is a whole number
volley-frame-bench|0|TICKS 0: a count of ticks is a whole number
volley-frame-bench|-5|TICKS -5: a count of ticks is a whole number
volley-frame-bench|99999999999999999999|TICKS 99999999999999999999: a count of ticks is a whole number
volley-frame-bench|1 2|usage: volley-frame-bench [TICKS]
volley-frame-bench|--bogus|unknown option or extra argument --bogus
volley-draw-bench|--bogus|takes no arguments, not --bogus
volley-replay|--bogus|unknown option --bogus
volley-trig-hash|0|ARGUMENTS_PER_RANGE 0: not a whole number from 1 to 100000000
volley-trig-hash|12x|ARGUMENTS_PER_RANGE 12x: not a whole number
volley-trig-hash|1 2|takes one number at most
volley-maths-accuracy|-3|ARGUMENTS_PER_RANGE -3: not a whole number from 1 to 1000000000
volley-maths-accuracy|1 2|takes one number at most
volley-server|--bogus x|unknown option --bogus
volley-server|--port|no value after --port
volley-server|--port 65536|--port 65536: a port is a whole number from 0 to 65535
volley-server|--port -1|--port -1: a port is a whole number
volley-server|--port 80x|--port 80x: a port is a whole number
volley-server|--stats-every 0|--stats-every 0: takes a whole number of seconds from 1 to 86400
volley-server|--max-rooms 0|--max-rooms 0: takes a whole number from 1 to 1000000
volley-server|--max-per-address 1000001|--max-per-address 1000001: takes a whole number
volley-server|--record WORK/missing|--record WORK/missing: No such file or directory
volley-server|--record WORK/a-file|--record WORK/a-file: not a folder
volley-server|--speed 0|--speed 0: takes a whole number from 1 to 100
volley-server|--gone-after 61|--gone-after 61: takes a whole number of seconds from 1 to 60
volley-server|--redis 6379|--redis 6379: takes HOST:PORT, a port from 1 to 65535
volley-server|--redis localhost:0|--redis localhost:0: takes HOST:PORT, a port from 1 to 65535
volley-server|--redis :6379|--redis :6379: takes HOST:PORT, a port from 1 to 65535
volley-player|--open|no server given: ADDRESS
volley-player|127.0.0.1:80|no request given
volley-player|127.0.0.1:0 --open|ADDRESS 127.0.0.1:0: a port is a whole number from 1 to 65535
volley-player|wss://localhost:80/room --open|ADDRESS wss://localhost:80/room: nothing follows a server's address but its port
volley-player|http://127.0.0.1:80 --open|ADDRESS http://127.0.0.1:80: a server's address starts with ws://, wss://
volley-player|127.0.0.1:80 --open --ca WORK/a-file|--ca goes with a wss:// address
volley-player|wss://127.0.0.1:80 --open --ca WORK/missing|--ca WORK/missing: No such file or directory
volley-player|wss://127.0.0.1:80 --open --ca WORK/a-file|--ca WORK/a-file: not a certificate in PEM form
volley-player|127.0.0.1:80 --open --quick|one of --open, --join and --quick, not --quick
volley-player|127.0.0.1:80 --join ABC|--join ABC: a room's code is 7 letters and digits
volley-player|127.0.0.1:80 --join ABCDEFG --token 12|--token 12: takes the 16 hexadecimal digits printed
volley-player|127.0.0.1:80 --open --token 0123456789abcdef|--token goes with --join CODE
volley-player|127.0.0.1:80 --open --computer --script x|either --script or --computer
volley-player|127.0.0.1:80 --open --speed 0|--speed 0: takes a plain decimal from 0.01 to 100
volley-player|127.0.0.1:80 --open --ticks 0|--ticks 0: takes a whole number from 1 to 100000000
volley-player|127.0.0.1:80 --open --script WORK/missing|--script WORK/missing: No such file or directory
volley-player|127.0.0.1:80 --open --bogus 1|unknown option --bogus
volley-rollback-bench|0|BATCHES 0: a whole number from 1 to 100000
volley-server-load|--rooms 5|usage: volley-server-load --port N --pid PID
volley-server-load|--port 0 --pid 1|--port 0: takes a whole number from 1 to 65535
volley-server-load|--port 80 --pid 1 --rooms 0|--rooms 0: takes a whole number from 1 to 20000
volley-server-load|--port 80 --pid 1 --bogus 2|unknown option --bogus
volley-server-load|--port 80 --pid 1 --echo 20|usage: volley-server-load --port N --pid PID
volley-server-load|--port 80 --pid 1 --echo 0 --per-second 60|--echo 0: takes a whole number from 1 to 65536
volley-echo-server|--port 65536|--port 65536: takes a whole number from 0 to 65535
volley-echo-server|--bogus|unknown option --bogus
volley-echo-server|--port 0 extra|extra argument extra
TABLE
if [ -x "$BUILD_DIR/volley-state-bench" ]; then
    in_empty_folder "$BUILD_DIR/volley-state-bench" --bogus
    check "volley-state-bench --bogus: status" "$status" 2
    ok "volley-state-bench --bogus: named" grep -qF -- "unknown option --bogus" "$work/err"
fi

# The commands around the programs, run from the source folder: each row the
# command, its arguments, the lines standard error must have (a value it
# cannot use is one line; an argument it does not take adds the usage) and
# what they must say. Each is refused at once: nothing installed or built
# first, and nothing on standard output.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
while IFS='|' read -r command args lines said; do
    read -ra program <<<"$command"
    read -ra argv <<<"$args"
    (cd "$source_dir" && timeout 20 "${program[@]}" "${argv[@]}" < /dev/null > "$work/out" 2> "$work/err")
    check "$command $args: status" "$?" 2
    ok "$command $args: says '$said'" grep -qF -- "$said" "$work/err"
    check "$command $args: lines on standard error" "$(wc -l < "$work/err")" "$lines"
    check "$command $args: nothing on standard output" "$(cat "$work/out")" ""
    check "$command $args: nothing installed or built" "$(grep -cE '^(Building|Installing) ' "$work/err")" 0
done <<'TABLE'
./play|--web abc|1|PORT 'abc': a whole number from 0 to 65535
./play|--web -1|1|PORT '-1': a whole number
./play|--web 65536|1|PORT '65536': a whole number
./play|--web 8000 extra|2|extra argument extra
./play|--web --bogus|2|unknown option --bogus
./play|--bogus|2|unknown option --bogus
./play|extra|2|extra argument extra
./serve|--bogus|6|unknown option --bogus
./serve|extra|6|extra argument extra
./serve|--port|6|no value after --port
./serve|--port 65536|1|P '65536': a whole number from 0 to 65535
./serve|--processes 0|1|N '0': a whole number from 1 to 31
./serve|--processes 32|1|N '32': a whole number from 1 to 31
./serve|--cert README.md|6|--cert and --key go together
./serve|--cert missing.pem --key missing.pem|1|cannot read missing.pem
./package|extra|2|extra argument extra
./package|--bogus|2|unknown option --bogus
scripts/package-web|extra|2|extra argument extra
scripts/ensure-web-deps|--bogus|2|unknown option --bogus
scripts/ensure-web-deps|--no-driver extra|2|extra argument extra
scripts/soak|--bogus|2|unknown option --bogus
scripts/screenshot|a.png b.png|2|extra argument b.png
scripts/rally-gif|--bogus|2|unknown option --bogus
scripts/page-screenshots|a b|2|extra argument b
tools/bench/draw_speed.sh|abc|1|TICKS 'abc': a whole number
tools/bench/draw_speed.sh|1 2|2|extra argument 2
tools/bench/replay_memory.sh|a b|2|extra argument b
tools/bench/replay_speed.sh|a b c|2|extra argument c
tools/bench/window_memory.sh|abc|1|SECONDS 'abc': a whole number
tools/bench/server_figures.sh|abc|1|ROOMS 'abc': a whole number
tools/bench/server_figures.sh|500 1 a b c|2|extra argument c
tools/bench/server_figures.sh|--bogus|2|unknown option --bogus
tools/bench/window_memory.sh|1 2|2|extra argument 2
node tools/bench/web_bench.js|build/web abc|1|SECONDS "abc": a whole number
node tools/bench/web_bench.js|a b c|2|extra argument c
node tools/bench/web_bench.js|--throttle abc|1|--throttle "abc": a rate from 1 to 100
node tools/bench/web_bench.js|--throttle 0.5|1|--throttle "0.5": a rate from 1 to 100
node tools/bench/web_bench.js|--throttle|2|--throttle needs a RATE
node tools/bench/web_bench.js|--bogus|2|unknown option --bogus
node web/serve.js|build/web/page 8000 extra|2|not also extra
node web/serve.js|build/web/page --bogus|2|unknown option --bogus
node web/serve.js||2|no PAGE_DIR
TABLE

# The key script writer: a count it cannot read once made awk print for ever.
for bad in abc -5 1.5 '' 1e3 10000000000001; do
    (timeout 20 bash "$cvc_script" "$bad" > "$work/out" 2> "$work/err")
    check "cvc_script.sh '$bad': status" "$?" 2
    check "cvc_script.sh '$bad': prints no script" "$(wc -c < "$work/out")" 0
    ok "cvc_script.sh '$bad': names it" grep -qF "TICKS '$bad': a whole number from 0 to 1000000000000" "$work/err"
done
bash "$cvc_script" 50 > "$work/out"
check "cvc_script.sh 50: lines" "$(wc -l < "$work/out")" 50
check "cvc_script.sh 50: key 9 first, key 0 at tick 42" "$(grep -n ' ' "$work/out" | cut -d: -f1 | tr '\n' ' ')" "1 42 "

finish
