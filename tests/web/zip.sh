#!/usr/bin/env bash
# The page for a static host: scripts/package-web (which ./package runs)
# writes volley-web-<version>.zip with index.html at its top, everything the
# page loads, and the licences, each file the one the page tests ran on.
#   bash zip.sh
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

zip=$("$source_dir/scripts/package-web" 2> "$work/err") || { cat "$work/err"; echo "FAIL: package-web failed"; exit 1; }
version=$(sed -n 's/^project(volley VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ $zip == "$source_dir/build/package/volley-web-$version.zip" && -f $zip ]] ||
    { echo "FAIL: package-web printed '$zip'"; exit 1; }
echo "ok: $zip ($(stat -c %s "$zip") bytes)"

python3 -m zipfile -e "$zip" "$work/unpacked" || { echo "FAIL: $zip does not unpack"; exit 1; }
for file in index.html page.js page.css volley.js volley.wasm volley.data volley-48.png \
            volley-64.png volley-192.png volley-256.png volley-512.png volley.webmanifest \
            service-worker.js LICENSE.txt comic-neue-licence.txt; do
    checks=$((checks + 1))
    if [ ! -f "$work/unpacked/$file" ]; then
        fail "the zip has no $file at its top (it holds: $(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' '))"
    elif ! cmp -s "$work/unpacked/$file" "$source_dir/build/web/page/$file"; then
        fail "$file in the zip is not the built page's"
    fi
done
checks=$((checks + 1))
grep -q "SIL OPEN FONT LICENSE" "$work/unpacked/comic-neue-licence.txt" || fail "comic-neue-licence.txt holds no font licence"
# What the page asks for by name is in the zip.
for wanted in $(grep -oE '(href|src)="[^"]+"' "$work/unpacked/index.html" | sed -E 's/^[a-z]+="(.*)"$/\1/'); do
    checks=$((checks + 1))
    [ -f "$work/unpacked/$wanted" ] || fail "index.html asks for $wanted, which the zip lacks"
done
# What the service worker keeps for playing offline is in the zip: a file it
# lacks would fail the worker's install on the host.
for kept in $(sed -n 's/^    "\([^"]*\)": "[0-9a-f]\{64\}",\{0,1\}$/\1/p' "$work/unpacked/service-worker.js"); do
    checks=$((checks + 1))
    [ -f "$work/unpacked/$kept" ] || fail "the service worker keeps $kept, which the zip lacks"
done
checks=$((checks + 1))
[ "$(sed -n 's/^    "\([^"]*\)": "[0-9a-f]\{64\}",\{0,1\}$/\1/p' "$work/unpacked/service-worker.js" | wc -l)" -ge 10 ] ||
    fail "the service worker lists under 10 files to keep"
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
