# Shared by the tests that hold the Node build's tools up against the native
# ones (sourced): the native build and the browser build given as arguments,
# the checks of tests/lib, and the scripts both are run on.
set -u
BUILD_DIR=$(cd "${1:?usage: $0 NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
web=$(cd "${2:?usage: $0 NATIVE_BUILD_DIR WEB_BUILD_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../lib/checks.bash"

[ -f "$web/volley-replay.js" ] || { echo "FAIL: no $web/volley-replay.js (run scripts/build-web)"; exit 1; }
export DISPLAY=

# native ARGS... < script: the native replay, run where its data files are.
native() { (cd "$run" && "$tool" "$@"); }
# wasm ARGS... < script: the WebAssembly replay under Node, with the same data
# files (the browser build's, made by the same generator).
wasm() { (cd "$web/run" && node "$web/volley-replay.js" "$@"); }

# computer_play TICKS: the computer playing both sides (tools/bench/cvc_script.sh).
computer_play() { bash "$here/../../tools/bench/cvc_script.sh" "$1"; }

# random_keys TICKS SEED: any key codes held for ticks of odd lengths: most
# between a millisecond and a tenth of a second, some of none, some far below
# a microsecond, some long. Escape is left out, and so are keys 3 and 4, which
# only repaint or reload the background (a costly picture each tick) and touch
# nothing a trace shows.
random_keys() {
    awk -v ticks="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (tick = 0; tick < ticks; ++tick) {
            kind = rand()
            if (kind < 0.02) dt = "0"
            else if (kind < 0.04) dt = sprintf("%.17g", rand() * 1e-9)
            else if (kind < 0.05) dt = sprintf("%.17g", 0.5 + rand() * 3)
            else dt = sprintf("%.17g", 0.001 + rand() * 0.099)
            line = dt
            for (k = 0; k < 6; ++k) {
                code = int(rand() * 90)
                if (rand() < 0.3 && code != 59 && code != 30 && code != 31) line = line " " code
            }
            print line
        }
    }'
}
