#!/usr/bin/env bash
# Per-tick frame drawing on Allegro's memory bitmaps against our own runtime,
# both Release builds, over the same script (a minute of the computer playing
# itself, key 3 and key 4 pressed now and then) and the same data files.
#   draw_speed.sh [TICKS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: tools/bench/draw_speed.sh [TICKS]   (default: 7200)"
source "$root/scripts/command-line.bash"
take_arguments 1 "$@"
ticks=${1:-7200}
whole_number TICKS "$ticks" 1000000000
source "$root/scripts/packages"
"$root/scripts/ensure-deps" "${GAME_PACKAGES[@]}"

for runtime in allegro own; do
    cmake -S "$root" -B "$root/build/bench-$runtime" -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF \
        -DVOLLEY_RUNTIME=$runtime > /dev/null
    cmake --build "$root/build/bench-$runtime" -j"$(nproc)" --target volley-draw-bench run_dir > /dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/build/bench-allegro/run/"* "$work/"
"$root/tools/bench/cvc_script.sh" "$ticks" | awk '{
    if (NR % 1200 == 600) $0 = $0 " 30"   # key 3: paint the court
    if (NR % 1200 == 0) $0 = $0 " 31"     # key 4: load it back
    print
}' > "$work/script"
for runtime in allegro own; do
    echo "$runtime: $(cd "$work" && "$root/build/bench-$runtime/volley-draw-bench" < "$work/script")"
done
