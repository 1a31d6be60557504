#!/usr/bin/env bash
# The runtime must not touch the simulation: volley-replay's traces and
# volley-fuzz's runs are byte for byte the same built on Allegro and on our
# runtime, over the golden rally, an hour of computer play and random keys
# with odd tick lengths.
#   bash traces_match.sh ALLEGRO_BUILD OWN_BUILD
source "$(dirname "$0")/lib.bash"
here=$(cd "$(dirname "$0")/.." && pwd)

# same_trace NAME SCRIPT [OPTIONS...]: both builds' traces of the script agree.
same_trace() {
    local name=$1 script=$2
    shift 2
    for build in "$ALLEGRO_BUILD" "$OWN_BUILD"; do
        (cd "$run" && "$build/volley-replay" --trace "$@" < "$script" > "$work/$name.$(basename "$build")" 2> "$work/err")
        check "$name: status in $build" "$?" 0
    done
    checks=$((checks + 1))
    cmp -s "$work/$name.$(basename "$ALLEGRO_BUILD")" "$work/$name.$(basename "$OWN_BUILD")" ||
        fail "$name: the traces differ: $(cmp "$work/$name.$(basename "$ALLEGRO_BUILD")" "$work/$name.$(basename "$OWN_BUILD")" | head -c 300)"
    checks=$((checks + 1))
    [ -s "$work/$name.$(basename "$OWN_BUILD")" ] || fail "$name: empty trace"
}

same_trace golden-rally "$here/replay/golden/serve_and_hit.keys"

# An hour of the computer playing itself, 120 ticks a second.
bash "$here/../tools/bench/cvc_script.sh" 432000 > "$work/hour.keys"
same_trace computer-hour "$work/hour.keys"

# Random keys (any code, the setting keys among them), with tick lengths from
# a millisecond to a tenth of a second; the first stretch painted too.
awk 'BEGIN {
    srand(12)
    for (tick = 0; tick < 20000; ++tick) {
        line = sprintf("%.17g", 0.001 + rand() * 0.099)
        for (k = 0; k < 6; ++k) if (rand() < 0.3) line = line " " int(rand() * 90)
        print line
    }
}' | grep -v ' 59\b' > "$work/random.keys"
same_trace random-keys "$work/random.keys"
head -n 2000 "$work/random.keys" > "$work/random-short.keys"
same_trace random-keys-painted "$work/random-short.keys" --draw

# The fuzzer draws its random keys below the highest key code: the same run,
# its script and its final world, on both.
for build in "$ALLEGRO_BUILD" "$OWN_BUILD"; do
    (cd "$run" && "$build/volley-fuzz" --seed 5 --ticks 3000 --draw --script "$work/fuzz.keys.$(basename "$build")" \
        --final-trace > "$work/fuzz.$(basename "$build")" 2> "$work/err")
    check "volley-fuzz: status in $build" "$?" 0
done
checks=$((checks + 1))
cmp -s "$work/fuzz.keys.$(basename "$ALLEGRO_BUILD")" "$work/fuzz.keys.$(basename "$OWN_BUILD")" ||
    fail "volley-fuzz: the scripts differ"
checks=$((checks + 1))
diff <(grep -v seconds "$work/fuzz.$(basename "$ALLEGRO_BUILD")") <(grep -v seconds "$work/fuzz.$(basename "$OWN_BUILD")") > /dev/null ||
    fail "volley-fuzz: the runs differ: $(diff "$work/fuzz.$(basename "$ALLEGRO_BUILD")" "$work/fuzz.$(basename "$OWN_BUILD")" | head -c 400)"

finish
