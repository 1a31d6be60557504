# Shared by the runtime's comparison tests (sourced): the Allegro build and
# the own-runtime build given as arguments, a run directory holding the Allegro
# build's data files for both (so that differences come from the runtime
# alone), a scratch folder removed on exit, and the counting of checks.
set -u
ALLEGRO_BUILD=$(cd "${1:?usage: $0 ALLEGRO_BUILD OWN_BUILD}" && pwd)
OWN_BUILD=$(cd "${2:?usage: $0 ALLEGRO_BUILD OWN_BUILD}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=$work/run
mkdir "$run"
cp "$ALLEGRO_BUILD/run/test_font.ttf" "$ALLEGRO_BUILD/run/ball2.tga" "$ALLEGRO_BUILD/run/background.tga" "$run/"
export DISPLAY=

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION ACTUAL EXPECTED
    checks=$((checks + 1))
    [ "$2" == "$3" ] || fail "$1: got '$2', expected '$3'"
}
finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}

for program in volley-replay volley-fuzz; do
    for build in "$ALLEGRO_BUILD" "$OWN_BUILD"; do
        [ -x "$build/$program" ] || { echo "FAIL: no $build/$program"; exit 1; }
    done
done
