#!/usr/bin/env bash
# The Debian packages, as ./package makes them with Debian's tooling, built
# once from the source as a release tarball holds it (git archive: no .git)
# in a folder whose path holds spaces: the page's zip and the package made
# from the files as they lie, and none of them changed; the binary package's
# file name, contents and dependencies, what desktop-file-validate,
# appstreamcli and lintian say of the binary and the source package, the menu
# entry's command starting the game from the unpacked tree in a real window
# under Xvfb, showing the court and quitting with status 0 on Escape; ./play
# --web building the page there and serving it; the same build packaged
# again giving the same package byte for byte; and ./package failing, naming the part, when
# any part of it fails. Nothing is installed into the system. The exported
# tree is built from nothing, which takes minutes on two cores.
#   bash package.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../window/lib/xvfb.bash"
work=$WORK_DIR
server=""
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; cleanup' EXIT

# --- the export: what git archive would give of the source as it is now
# (changes not yet committed included, through an index of its own), or,
# in a tree that is itself an export, its files as they lie
exported="$work/a folder/volley 1.0"
mkdir -p "$exported"
if [[ -e $source_dir/.git ]]; then
    index=$work/index
    cp "$(cd "$source_dir" && realpath "$(git rev-parse --git-path index)")" "$index"
    GIT_INDEX_FILE=$index git -C "$source_dir" add -A
    snapshot=$(GIT_INDEX_FILE=$index git -C "$source_dir" write-tree)
    git -C "$source_dir" archive "$snapshot" | tar -x -C "$exported"
else
    tar -C "$source_dir" --exclude=./build --exclude=node_modules -c . | tar -x -C "$exported"
fi
[[ ! -e $exported/.git ]] || fail "the exported tree has a .git"
[[ -x $exported/package && -x $exported/play ]] || fail "the exported tree lacks ./package or ./play"
echo "ok: the exported tree in '$exported' has ./package and ./play, and no .git"

# Every file of the exported tree but its build folder, with its size, time
# and mode: ./package must change none.
source_state() {
    (cd "$exported" && find . -mindepth 1 \( -path ./build -o -name node_modules \) -prune -o -printf '%p %s %T@ %m\n' | sort)
}
state_before=$(source_state)

# --- ./package there: the page's zip and the package, the package's path last
(cd "$work" && "$exported/package" >"$work/package.log" 2>"$work/package.err") ||
    { tail -40 "$work/package.err"; fail "./package in '$exported' failed"; }
deb=$(tail -n 1 "$work/package.log")
version=$(sed -n 's/^project(volley VERSION \([0-9.]*\) .*/\1/p' "$exported/CMakeLists.txt")
[[ $deb == "$exported/build/package/"* && -f $deb ]] ||
    fail "the last line of ./package is not a package in the tree's build folder: '$deb'"
[[ $(basename "$deb") == "volley_${version}_amd64.deb" ]] ||
    fail "package named $(basename "$deb"): debian/changelog and CMakeLists.txt must give one version"
dsc=$(dirname "$deb")/volley_$version.dsc
[[ -f $dsc ]] || fail "no source package $dsc beside the binary one"
[[ $(source_state) == "$state_before" ]] ||
    fail "./package changed the source tree: $(diff <(echo "$state_before") <(source_state) | head -20)"
echo "ok: ./package wrote $deb ($(stat -c %s "$deb") bytes) and $(basename "$dsc"), and left the source tree as it was ($SECONDS s into the test)"
zip=$(sed -n 's/^The page, for a static web host: //p' "$work/package.err")
[[ -f $zip && $zip == "$exported/build/package/"*.zip ]] || fail "./package names no page's zip in the tree: '$zip'"
python3 -m zipfile -l "$zip" >"$work/zip.list" 2>&1 || fail "the zip cannot be read: $(cat "$work/zip.list")"
for file in index.html page.js volley.js volley.wasm volley.data; do
    grep -q "^$file " "$work/zip.list" || fail "the zip lacks $file"
done
echo "ok: ./package names the page's zip, in the tree, and it holds the page: $zip"

# --- contents: each path with its kind (f file, l link, x executable)
dpkg-deb -c "$deb" | awk '{ type = substr($1, 1, 1); kind = type == "l" ? "l" : (substr($1, 4, 1) == "x" ? "x" : "f")
                            if (type == "l") print kind, $6, $8; else if (type != "d") print kind, $6 }' >"$WORK_DIR/contents"
while read -r kind path target; do
    grep -qxF "$kind ./$path${target:+ $target}" "$WORK_DIR/contents" ||
        fail "the package lacks $kind $path${target:+ -> $target} (it holds: $(cat "$WORK_DIR/contents"))"
done <<'CONTENTS'
x usr/games/volley
x usr/lib/games/volley/volley
x usr/games/volley-server
x usr/lib/games/volley/volley-server
f usr/share/games/volley/ball2.tga
f usr/share/games/volley/background.tga
l usr/share/games/volley/test_font.ttf ../../fonts/opentype/comic-neue/ComicNeue-Bold.otf
f usr/share/applications/volley.desktop
f usr/share/metainfo/volley.metainfo.xml
f usr/share/icons/hicolor/48x48/apps/volley.png
f usr/share/icons/hicolor/64x64/apps/volley.png
f usr/share/icons/hicolor/128x128/apps/volley.png
f usr/share/icons/hicolor/256x256/apps/volley.png
f usr/share/man/man6/volley.6.gz
f usr/share/man/man6/volley-server.6.gz
f usr/share/doc/volley/copyright
f usr/share/doc/volley/changelog.gz
f lib/systemd/system/volley-server.service
f lib/systemd/system/volley-server@.service
f etc/default/volley-server
f usr/share/doc/volley/examples/volley-fleet.nginx
CONTENTS
echo "ok: launchers, programs (the game and its match server), data, font link, menu entry, metainfo, four icons, manual pages, copyright, units, their settings, the nginx site"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-comic-neue liballegro5.2 liballegro-image5.2 liballegro-ttf5.2 libc6; do
    [[ ",$depends," == *", $needed"[\ ,]* || $depends == "$needed"[\ ,]* ]] ||
        fail "Depends does not name $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "section is not games"
echo "ok: Depends: $depends"

tree=$WORK_DIR/tree
dpkg-deb -x "$deb" "$tree"
for size in 48 64 128 256; do
    [[ $(identify -format '%wx%h' "$tree/usr/share/icons/hicolor/${size}x${size}/apps/volley.png") == "${size}x${size}" ]] ||
        fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$tree/usr/share/icons/hicolor/${size}x${size}/apps/volley.png")"
done
echo "ok: each icon has the size of its folder"

# --- the server's units as packaged: the settings file is a conffile, the
# install neither enables nor starts them, and systemd-analyze verify passes
# on each with the packaged server, data and manual page in their place
# (copies whose paths lead into the unpacked tree: the package is not
# installed into the system).
dpkg-deb -e "$deb" "$WORK_DIR/control"
grep -qx /etc/default/volley-server "$WORK_DIR/control/conffiles" || fail "/etc/default/volley-server is not a conffile"
# Enabling only again what was enabled before an upgrade is debhelper's
# block under "debian-installed"; a first install enables nothing.
! grep -q 'deb-systemd-invoke' "$WORK_DIR/control/postinst" ||
    fail "the package starts or restarts its units: $(cat "$WORK_DIR/control/postinst")"
[[ $(grep -c 'deb-systemd-helper enable' "$WORK_DIR/control/postinst") == \
   $(grep -c 'if deb-systemd-helper debian-installed' "$WORK_DIR/control/postinst") ]] ||
    fail "the package enables its units on a first install: $(cat "$WORK_DIR/control/postinst")"
mkdir -p "$WORK_DIR/units"
for unit in volley-server.service volley-server@.service; do
    copy=$WORK_DIR/units/${unit/@/@3}
    sed -e "s|/usr/lib/games/volley/|$tree/usr/lib/games/volley/|g" -e "s|/usr/share/games/volley|$tree&|" \
        "$tree/lib/systemd/system/$unit" > "$copy"
    MANPATH=$tree/usr/share/man timeout 60 systemd-analyze verify "$copy" > "$WORK_DIR/verify.log" 2>&1 ||
        { cat "$WORK_DIR/verify.log"; fail "systemd-analyze verify $unit"; }
    [[ ! -s $WORK_DIR/verify.log ]] || { cat "$WORK_DIR/verify.log"; fail "systemd-analyze verify $unit said something"; }
done
echo "ok: the units are neither enabled nor started on install, their settings are a conffile, systemd-analyze verify passes on both"
# The packaged server, a plain build, under its units: its system calls
# inside their filter (service.sh, given the packaged server). Run by the
# root, it runs the server as nobody, who must reach the unpacked tree.
chmod o+x "$WORK_DIR"
bash "$source_dir/tests/package/service.sh" "$BUILD_DIR" "$tree/usr/lib/games/volley/volley-server" \
    >"$WORK_DIR/service.log" 2>&1 || { cat "$WORK_DIR/service.log"; fail "the packaged server under its units"; }
echo "ok: the packaged server under its units: $(grep '^calls: ' "$WORK_DIR/service.log"), $(tail -n 1 "$WORK_DIR/service.log")"

# --- the validators. Each warning left is named here, with why it stays.
desktop-file-validate "$tree/usr/share/applications/volley.desktop" >"$WORK_DIR/desktop.log" 2>&1 ||
    { cat "$WORK_DIR/desktop.log"; fail "desktop-file-validate"; }
[[ ! -s $WORK_DIR/desktop.log ]] || { cat "$WORK_DIR/desktop.log"; fail "desktop-file-validate said something"; }
echo "ok: desktop-file-validate says nothing"

# The component id is the package's name, not a reverse domain name: the
# studio has no domain of its own to put there.
appstreamcli validate --no-net --no-color "$tree/usr/share/metainfo/volley.metainfo.xml" >"$WORK_DIR/appstream.log" 2>&1 || true
grep -E '^[EWI]:' "$WORK_DIR/appstream.log" | grep -v '^W: volley:[0-9]*: cid-desktopapp-is-not-rdns' >"$WORK_DIR/appstream.left" || true
[[ ! -s $WORK_DIR/appstream.left ]] || { cat "$WORK_DIR/appstream.log"; fail "appstreamcli validate"; }
grep -q 'Validation failed: warnings: 1$\|Validation was successful' "$WORK_DIR/appstream.log" ||
    { cat "$WORK_DIR/appstream.log"; fail "appstreamcli did not finish its validation"; }
echo "ok: appstreamcli validate: $(grep -cE '^[EWI]:' "$WORK_DIR/appstream.log") remark(s), only the known one"

# Both packages. The one remark left is experimental, and shows that lintian
# read the binary package: it would have programs in /usr/libexec, where
# Debian's games keep theirs in /usr/lib/games.
lintian_status=0
lintian --pedantic --info --display-experimental --fail-on error,warning "$deb" "$dsc" \
    >"$WORK_DIR/lintian.log" 2>&1 || lintian_status=$?
[[ $lintian_status == 0 ]] || { cat "$WORK_DIR/lintian.log"; fail "lintian: status $lintian_status"; }
grep -E '^[EWIPXO]:' "$WORK_DIR/lintian.log" |
    grep -vxF -e 'X: volley: executable-in-usr-lib [usr/lib/games/volley/volley]' \
        -e 'X: volley: executable-in-usr-lib [usr/lib/games/volley/volley-server]' >"$WORK_DIR/lintian.left" || true
[[ ! -s $WORK_DIR/lintian.left ]] || { cat "$WORK_DIR/lintian.log"; fail "lintian"; }
grep -q 'executable-in-usr-lib' "$WORK_DIR/lintian.log" || { cat "$WORK_DIR/lintian.log"; fail "lintian did not read the binary package"; }
echo "ok: lintian --pedantic on the source and the binary package: no error, no warning, only the experimental remark"

# --- the mended menu entry, font link and key list
command=$(sed -n 's/^Exec=//p' "$tree/usr/share/applications/volley.desktop")
[[ $command == /* && -x $tree$command && ! -d $tree$command ]] ||
    fail "the menu's command '$command' is not a program of the package named by its full path"
font_link=$tree/usr/share/games/volley/test_font.ttf
[[ $(readlink "$font_link") != /* ]] || fail "the font link is absolute: $(readlink "$font_link")"
[[ $(realpath -m "$font_link") == "$tree/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf" ]] ||
    fail "the font link leads to $(realpath -m "$font_link")"
# Key 1 lowers the fade rate, so the trails last longer.
grep -q '<li>1 and 2: longer or shorter trails' "$tree/usr/share/metainfo/volley.metainfo.xml" ||
    fail "the metainfo's keys 1 and 2: $(grep '<li>.*trails' "$tree/usr/share/metainfo/volley.metainfo.xml")"
echo "ok: the menu runs $command, the font link is relative, key 1 makes the trails longer"

# cmake --install, which lays the files out, makes the link relative itself:
# the package's tooling would mend an absolute one and hide it.
installed=$WORK_DIR/installed
DESTDIR=$installed cmake --install "$(dirname "$deb")/volley-$version/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" \
    >"$WORK_DIR/install.log" 2>&1 || { cat "$WORK_DIR/install.log"; fail "cmake --install of the package's build"; }
[[ $(readlink "$installed/usr/share/games/volley/test_font.ttf") == ../../fonts/opentype/comic-neue/ComicNeue-Bold.otf ]] ||
    fail "cmake --install links the font to $(readlink "$installed/usr/share/games/volley/test_font.ttf")"
echo "ok: cmake --install links the font relatively"

# --- the menu's command starts the game from the unpacked tree, the font
# where fonts-comic-neue would put it in that root
mkdir -p "$tree/usr/share/fonts/opentype/comic-neue"
ln -s /usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf "$tree/usr/share/fonts/opentype/comic-neue/"
RUN_DIR=$tree/usr/share/games/volley  # what the court is compared with
elsewhere=$WORK_DIR/elsewhere
mkdir "$elsewhere"
start_xvfb
start_game "$elsewhere" "$tree$command"
wait_for_window >/dev/null
wait_for_court
shot=$WORK_DIR/packaged.png
screenshot "$shot"
check_net_shows "$shot"
timeout 5 xdotool keydown Escape
wait_game_exit 20
timeout 5 xdotool keyup Escape
[[ $GAME_STATUS == 0 ]] || { show_game_output; fail "Escape: exit status $GAME_STATUS, expected 0"; }
echo "ok: the menu's command ran the unpacked tree from $elsewhere and Escape ended it with status 0"

[[ $(DISPLAY= "$tree/usr/lib/games/volley/volley" --version) == "volley $version" ]] ||
    fail "the packaged game does not say 'volley $version' to --version"
echo "ok: the packaged game runs: --version says volley $version"

# --- ./play --web in the exported tree: the page built (already, by
# ./package) and served by the match server, which it builds first (minutes
# on a busy machine); waited for as long as its build may take
(cd "$work" && exec "$exported/play" --web 0 >"$work/play.out" 2>"$work/play.err") &
server=$!
for _ in $(seq 6000); do
    [[ -s $work/play.out ]] || ! kill -0 "$server" 2>/dev/null && break
    sleep 0.2
done
url=$(head -n 1 "$work/play.out")
[[ $url == http://127.0.0.1:*/ ]] || { tail -40 "$work/play.err"; fail "./play --web 0 gave no page's address: '$url'"; }
[[ $(curl -s -o /dev/null -w '%{http_code}' --max-time 30 "$url") == 200 ]] || fail "./play --web: the page is not served"
[[ $(curl -s --max-time 60 "${url}volley.data" | wc -c) == $(stat -c %s "$exported/build/web/page/volley.data") ]] ||
    fail "./play --web: volley.data is not served whole"
echo "ok: ./play --web 0 serves the page and volley.data, whole, at $url ($SECONDS s into the test)"
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null || true
server=""

# --- the package made again from the same build, in another time zone,
# locale and umask, is the same byte for byte: what the packaging adds (the
# files' dates, modes and order, the compressed manual pages and changelog)
# depends on the source alone. The compiled programs are not built again: the
# package is built once per run, and the compiler is given the same files and
# options either way.
cp "$deb" "$work/first.deb"
(umask 0027 && cd "$(dirname "$deb")/volley-$version" &&
    TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 dpkg-buildpackage -us -uc -b -nc) >"$work/package2.log" 2>&1 ||
    { tail -30 "$work/package2.log"; fail "packaging the same build again failed"; }
cmp "$work/first.deb" "$deb" || fail "packaging the same build twice gives different packages"
echo "ok: packaged again from the same build, in another time zone, locale and umask: the same package, byte for byte ($(sha256sum "$deb" | cut -c1-16)...; $SECONDS s into the test)"

# --- ./package fails, naming the part, when one fails: each row a tool the
# part runs, made to fail, and the part named
mkdir "$work/failing"
while IFS='|' read -r tool part; do
    printf '#!/bin/sh\necho "%s: made to fail by the test" >&2\nexit 1\n' "$tool" >"$work/failing/$tool"
    chmod +x "$work/failing/$tool"
    status=0
    (cd "$work" && PATH="$work/failing:$PATH" "$exported/package" >"$work/package.out" 2>"$work/package.err") || status=$?
    rm "$work/failing/$tool"
    [[ $status != 0 ]] || fail "$tool failing: ./package succeeded"
    grep -qF "package: failed making $part" "$work/package.err" ||
        { cat "$work/package.err"; fail "$tool failing: ./package does not say it failed making $part"; }
    ! grep -q '\.deb$' "$work/package.out" || fail "$tool failing: ./package printed a package's path"
    echo "ok: $tool failing: ./package fails (status $status), names $part and prints no package's path"
done <<'TABLE'
emcmake|the page's zip
dpkg-source|the source package
dpkg-buildpackage|the binary package
TABLE
