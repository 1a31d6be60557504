#!/usr/bin/env bash
# The source as a release tarball holds it (git archive: no .git), in a folder
# whose path holds spaces: ./package builds the page's zip and the Debian
# package from the files as they lie, the package holding a game that runs;
# ./play --web builds the page there and serves it; and ./package fails,
# naming the part, when any part of it fails. The exported tree is built from
# nothing, which takes about four minutes on two cores.
#   bash exported_tree.sh BUILD_DIR
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
server=""
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION ACTUAL EXPECTED
    checks=$((checks + 1))
    [ "$2" == "$3" ] && echo "ok: $1" || fail "$1: got '$2', expected '$3'"
}
ok() {  # ok DESCRIPTION COMMAND...: the command must succeed
    local description=$1
    shift
    checks=$((checks + 1))
    "$@" && echo "ok: $description" || fail "$description"
}
finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
    exit
}

# --- the export: what git archive would give of the source as it is now
# (changes not yet committed included, through an index of its own), or,
# in a tree that is itself an export, its files as they lie
tree="$work/a folder/volley 1.0"
mkdir -p "$tree"
if [[ -e $source_dir/.git ]]; then
    index=$work/index
    cp "$(cd "$source_dir" && realpath "$(git rev-parse --git-path index)")" "$index"
    GIT_INDEX_FILE=$index git -C "$source_dir" add -A
    snapshot=$(GIT_INDEX_FILE=$index git -C "$source_dir" write-tree)
    git -C "$source_dir" archive "$snapshot" | tar -x -C "$tree"
else
    tar -C "$source_dir" --exclude=./build --exclude=node_modules -c . | tar -x -C "$tree"
fi
ok "the exported tree has no .git" [ ! -e "$tree/.git" ]
[[ -x $tree/package && -x $tree/play ]]
check "the exported tree has ./package and ./play" "$?" 0

# --- ./package there: the page's zip and the package, the package's path last
(cd "$work" && "$tree/package" > "$work/package.out" 2> "$work/package.err")
status=$?
check "./package in '$tree': status" "$status" 0
[ "$status" -eq 0 ] || { tail -40 "$work/package.err"; finish; }
deb=$(tail -n 1 "$work/package.out")
[[ -f $deb && $deb == "$tree/build/package/volley_"*"_amd64.deb" ]]
check "./package's last line is a package in the tree's build folder: $deb" "$?" 0
dpkg-deb -x "$deb" "$work/unpacked"
[[ -x $work/unpacked/usr/lib/games/volley/volley && -x $work/unpacked/usr/games/volley &&
   -f $work/unpacked/usr/share/games/volley/background.tga ]]
check "the package holds the game, the launcher and the court" "$?" 0
check "the packaged game runs: --version" "$(DISPLAY= "$work/unpacked/usr/lib/games/volley/volley" --version)" "volley 1.0.0"
zip=$(sed -n 's/^The page, for a static web host: //p' "$work/package.err")
[[ -f $zip && $zip == "$tree/build/package/"*.zip ]]
check "./package names the page's zip, in the tree: $zip" "$?" 0
python3 -m zipfile -l "$zip" > "$work/zip.list" 2>&1
for file in index.html page.js volley.js volley.wasm volley.data; do
    ok "the zip holds $file" grep -q "^$file " "$work/zip.list"
done

# --- ./play --web there: the page built (already, by ./package) and served
# by the match server, which it builds first (minutes on a busy machine)
(cd "$work" && exec "$tree/play" --web 0 > "$work/play.out" 2> "$work/play.err") &
server=$!
for _ in $(seq 3000); do
    [ -s "$work/play.out" ] || ! kill -0 "$server" 2>/dev/null && break
    sleep 0.2
done
url=$(head -n 1 "$work/play.out")
[[ $url == http://127.0.0.1:*/ ]]
served=$?
check "./play --web 0 gives the page's address: '$url'" "$served" 0
[ "$served" -eq 0 ] || cat "$work/play.err"
check "./play --web: the page" "$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$url")" 200
check "./play --web: volley.data, whole" \
    "$(curl -s --max-time 10 "${url}volley.data" | wc -c)" "$(stat -c %s "$tree/build/web/page/volley.data")"
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""

# --- ./package fails, naming the part, when one fails: each row a tool the
# part runs, made to fail, and the part named
mkdir "$work/failing"
while IFS='|' read -r tool part; do
    printf '#!/bin/sh\necho "%s: made to fail by the test" >&2\nexit 1\n' "$tool" > "$work/failing/$tool"
    chmod +x "$work/failing/$tool"
    (cd "$work" && PATH="$work/failing:$PATH" "$tree/package" > "$work/package.out" 2> "$work/package.err")
    status=$?
    rm "$work/failing/$tool"
    ok "$tool failing: ./package fails (status $status)" [ "$status" -ne 0 ]
    ok "$tool failing: ./package says it failed making $part" \
        grep -qF "package: failed making $part" "$work/package.err"
    check "$tool failing: ./package prints no package's path" "$(grep -c '\.deb$' "$work/package.out")" 0
done <<'TABLE'
emcmake|the page's zip
dpkg-source|the source package
dpkg-buildpackage|the binary package
TABLE

finish
