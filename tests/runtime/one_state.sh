#!/usr/bin/env bash
# Everything our runtime keeps from one call to the next lives in its one
# state (runtime/src/state.h): no object of its library but that one sits in
# a writable section, save the few values written once as it starts and only
# read after, named below with why. stb's own settings (stb_implementations)
# are stb's. The reading is first shown to catch a variable planted in an
# object of its own, and to let a constant table be.
#   bash one_state.sh OWN_BUILD
set -u
BUILD_DIR=$(cd "${1:?usage: one_state.sh OWN_BUILD}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
library=$BUILD_DIR/runtime/libvolley_runtime.a
[ -s "$library" ] || { echo "FAIL: no $library"; exit 1; }

state='runtime::state()::runtime'
# Written once, then only read.
once=(
    # The clock's start: the runtime's times count from it.
    'runtime::platform::(anonymous namespace)::kStart'
    # Whether every byte comes back from its float, worked out at the first blend.
    'runtime::clearTexelsLeavePixels(runtime::Blender const&, ALLEGRO_COLOR const&)::comeBack'
    # The tests' fault switch: the body it leaves out, read from the environment once.
    'runtime::(anonymous namespace)::leftOut()::name'
)

# writable FILE: the objects in writable sections of FILE (an object or an
# archive), one "member|name" a line, less stb's, the compiler's own
# exception references and the guards of values allowed here.
writable() {
    nm -C --defined-only --format=sysv "$1" 2>"$work/err" | awk -F'|' '
        /^Symbols from / { member = $0; sub(/.*\[/, "", member); sub(/\].*/, "", member); next }
        NF < 7 || member ~ /^stb_implementations/ { next }
        {
            name = $1; sub(/ +$/, "", name)
            section = $7; gsub(/ /, "", section)
            kind = $4; gsub(/ /, "", kind)
            if (kind != "OBJECT" || section !~ /^\.(bss|data|tbss|tdata)/ || name ~ /^DW\.ref\./) next
            print member "|" name
        }'
}

# stray LINES: the names among LINES that are neither the state, nor a value
# written once, nor the guard of either.
stray() {
    local line name allowed
    while IFS= read -r line; do
        name=${line#*|}
        name=${name#guard variable for }
        allowed=0
        [[ $name == "$state" ]] && allowed=1
        for known in "${once[@]}"; do [[ $name == "$known" ]] && allowed=1; done
        ((allowed)) || echo "$line"
    done
}

# The reading itself, on an object holding a planted counter, a function's
# static and a constant table.
cat > "$work/planted.cpp" <<'EOF'
namespace {
int planted = 0;
const int kTable[4] = {1, 2, 3, 5};
}  // namespace
int bump(int i) {
    static int calls;
    ++calls;
    return ++planted + kTable[i & 3];
}
EOF
ok "a planted object compiles" "${CXX:-c++}" -c -O0 "$work/planted.cpp" -o "$work/planted.o"
planted=$(writable "$work/planted.o" | stray | cut -d'|' -f2 | sort | tr '\n' ';')
check "the reading finds a planted counter and a function's static, not a constant table" \
    "$planted" "(anonymous namespace)::planted;bump(int)::calls;"

found=$(writable "$library")
check "the runtime's state is there to be seen" \
    "$(grep -c -F -x "state.cpp.o|$state" <<<"$found")" 1
check "no other writable object in the runtime" "$(stray <<<"$found" | tr '\n' ';')" ""

finish
