# Shared by the runtime's comparison tests (sourced): the Allegro build and
# the own-runtime build given as arguments, the checks of tests/lib, and a run
# directory holding the Allegro build's data files for both, so that
# differences come from the runtime alone.
set -u
ALLEGRO_BUILD=$(cd "${1:?usage: $0 ALLEGRO_BUILD OWN_BUILD}" && pwd)
OWN_BUILD=$(cd "${2:?usage: $0 ALLEGRO_BUILD OWN_BUILD}" && pwd)
BUILD_DIR=$ALLEGRO_BUILD
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.bash"
run=$work/run
mkdir "$run"
cp "$ALLEGRO_BUILD/run/test_font.ttf" "$ALLEGRO_BUILD/run/ball2.tga" "$ALLEGRO_BUILD/run/background.tga" "$run/"
export DISPLAY=

for program in volley-replay volley-fuzz; do
    for build in "$ALLEGRO_BUILD" "$OWN_BUILD"; do
        [ -x "$build/$program" ] || { echo "FAIL: no $build/$program"; exit 1; }
    done
done
