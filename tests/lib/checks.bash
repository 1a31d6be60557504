# Shared by the script tests (sourced, not run): the replay tool and the run
# directory from BUILD_DIR, a scratch folder removed on exit, and the counting
# of checks and failures. The caller sets BUILD_DIR first.

tool=$BUILD_DIR/volley-replay
run=$BUILD_DIR/run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION ACTUAL EXPECTED
    checks=$((checks + 1))
    [ "$2" == "$3" ] || fail "$1: got '$2', expected '$3'"
}
ok() {  # ok DESCRIPTION COMMAND...: the command must succeed
    local description=$1
    shift
    checks=$((checks + 1))
    "$@" || fail "$description (standard error: $(head -c 2000 "$work/err"))"
}
# The closing count; the status says whether every check passed.
finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}

[ -x "$tool" ] || { echo "FAIL: no $tool"; exit 1; }
