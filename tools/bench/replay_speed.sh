#!/usr/bin/env bash
# Times volley-replay on one hour of computer-against-computer game time
# (432,000 ticks), with and without --trace, and checks that the traces of the
# runners named are the same byte for byte.
#   replay_speed.sh [RUNNER [OTHER_RUNNER]]
# RUNNER defaults to this tree's Release build (built if needed). Each runner
# runs in the run directory beside it (RUNNER's folder/run), as the build
# lays it out, e.g. /work/baseline/build/volley-replay runs in
# /work/baseline/build/run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: tools/bench/replay_speed.sh [RUNNER [OTHER_RUNNER]]"
source "$root/scripts/command-line.bash"
take_arguments 2 "$@"
source "$root/scripts/packages"
"$root/scripts/ensure-deps" "${BENCH_PACKAGES[@]}"

if [ $# -eq 0 ]; then
    "$root/scripts/build-release" volley-replay run_dir
    set -- "$root/build/release/volley-replay"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script=$work/cvc_hour.keys
"$root/tools/bench/cvc_script.sh" 432000 > "$script"

commands=()
traces=()
for runner in "$@"; do
    runner=$(cd "$(dirname "$runner")" && pwd)/$(basename "$runner")
    run_dir=$(dirname "$runner")/run
    [ -x "$runner" ] && [ -d "$run_dir" ] || { echo "no runner $runner with a run directory $run_dir" >&2; exit 1; }
    commands+=("cd $run_dir && $runner < $script > /dev/null 2>&1"
               "cd $run_dir && $runner --trace < $script > /dev/null 2>&1")
    # The runner's own summary line times the ticks alone, without start-up.
    trace=$work/trace.${#traces[@]}
    echo "$runner --trace: $(cd "$run_dir" && "$runner" --trace < "$script" 2>&1 > "$trace" | tail -n 1)"
    traces+=("$trace")
done
if [ ${#traces[@]} -eq 2 ]; then
    if cmp -s "${traces[0]}" "${traces[1]}"; then
        echo "traces identical ($(wc -l < "${traces[0]}") lines)"
    else
        echo "traces DIFFER"
    fi
fi
hyperfine --warmup 2 --runs "${RUNS:-20}" "${commands[@]}"
