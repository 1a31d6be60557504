#!/usr/bin/env bash
# volley-fuzz's command line: counts and seeds checked for range and sign,
# each refusal naming the value and the reason, conflicting options refused,
# a script file that cannot be written refused before the run (a named pipe
# that no one reads once blocked for ever), a final trace that cannot be
# written an error.
#   bash options.sh BUILD_DIR
set -u

BUILD_DIR=$(cd "${1:?usage: options.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
fuzz=$BUILD_DIR/volley-fuzz
[ -x "$fuzz" ] || { echo "FAIL: no $fuzz"; exit 1; }
export DISPLAY=

# run_fuzz ARGS...: in the run directory, at most 20 s; leaves status, out, err.
run_fuzz() {
    (cd "$run" && timeout 20 "$fuzz" "$@" > "$work/out" 2> "$work/err")
    status=$?
}

# Each row: the arguments (split at spaces; _ stands for a space inside one)
# and what standard error must say. Nothing runs: no seed line is printed.
while IFS='|' read -r args said; do
    read -ra argv <<<"$args"
    argv=("${argv[@]//_/ }")
    run_fuzz "${argv[@]}"
    check "'$args': status" "$status" 2
    ok "'$args': says '$said'" grep -qF -- "$said" "$work/err"
    ok "'$args': runs nothing" bash -c "! grep -q 'volley-fuzz: seed' '$work/err'"
done <<'TABLE'
--seed -1|--seed -1: a seed is a whole number from 0 to 18446744073709551615
--seed 18446744073709551616|--seed 18446744073709551616: a seed is a whole number from 0 to 18446744073709551615
--seed 99999999999999999999|--seed 99999999999999999999: a seed is a whole number
--seed _-1|--seed " -1": a seed is a whole number
--seed 0x10|--seed 0x10: a seed is a whole number
--ticks 99999999999999999999|--ticks 99999999999999999999: a count of ticks is a whole number from 0 to 432000000000
--ticks 18446744073709551615|--ticks 18446744073709551615: a count of ticks is a whole number
--ticks 432000000001|--ticks 432000000001: a count of ticks is a whole number
--ticks _-5|--ticks " -5": a count of ticks is a whole number
--ticks -5|--ticks -5: a count of ticks is a whole number
--ticks 1e3|--ticks 1e3: a count of ticks is a whole number
--game-hours -1|--game-hours -1: game hours are a plain decimal from 0 to 1000000
--game-hours 1000001|--game-hours 1000001: game hours are a plain decimal
--game-hours inf|--game-hours inf: game hours are a plain decimal
--game-hours nan|--game-hours nan: game hours are a plain decimal
--game-hours 1e3|--game-hours 1e3: game hours are a plain decimal
--game-hours .|--game-hours .: game hours are a plain decimal
--ticks 10 --game-hours 1|--game-hours 1: --ticks and --game-hours both give the length of the run
--game-hours 1 --ticks 10|--ticks 10: --ticks and --game-hours both give the length of the run
--seed 1 --seed 2|--seed 2: given twice
--ticks 1 --ticks 2|--ticks 2: given twice
--seed|--seed needs a value
--bogus|unknown option --bogus
--script /nonexistent/folder/run.keys|--script /nonexistent/folder/run.keys: No such file or directory
TABLE

# Values at the ends of their ranges are taken as they stand.
run_fuzz --seed 18446744073709551615 --ticks 0
check "largest seed, no ticks: status" "$status" 0
ok "largest seed, no ticks: as given" grep -qF "seed 18446744073709551615, 0 ticks" "$work/err"
run_fuzz --seed 0 --game-hours 0.001
check "a thousandth of an hour: status" "$status" 0
ok "a thousandth of an hour: 432 ticks" grep -qF "seed 0, 432 ticks" "$work/err"

# A named pipe that no one reads is refused at once, not waited on.
mkfifo "$work/pipe"
run_fuzz --seed 1 --ticks 10 --script "$work/pipe"
check "script to a pipe no one reads: status" "$status" 2
ok "script to a pipe no one reads: said so" grep -qF "a named pipe that no one reads" "$work/err"
# One that is open for reading gets the script (held open here, both ends,
# so that no reader has to win a race; 11 lines fit in the pipe's buffer).
exec {pipe_fd}<>"$work/pipe"
run_fuzz --seed 1 --ticks 10 --script "$work/pipe"
check "script to a pipe that is read: status" "$status" 0
check "script to a pipe that is read: 10 ticks and a header" \
    "$(timeout 10 head -n 11 <&"$pipe_fd" | grep -c .)" 11
exec {pipe_fd}>&-

# A final trace that cannot be written is an error.
(cd "$run" && timeout 20 "$fuzz" --seed 3 --ticks 100 --final-trace > /dev/full 2> "$work/err")
check "final trace to a full device: status" "$?" 1
ok "final trace to a full device: said so" grep -qF "cannot write the final trace to standard output" "$work/err"

finish
