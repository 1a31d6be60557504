#!/usr/bin/env bash
# The match server as an installed service, from the source's units and
# settings file with the built server: systemd-analyze verify on both units
# (and on broken copies, which it must refuse), their exposure as systemd
# rates it, and each unit's command run as systemd would expand it, as an
# unprivileged user with no new privileges (systemd does not run here):
# a match played on it under strace, its record in the unit's state folder,
# every system call it made inside the unit's filter and no memory both
# written and run; the fleet's shard on its port, bad instances refused. Then
# the fleet's nginx site passes nginx -t and sends each room's players to
# its shard and the rest to any live server. Every run and wait is bounded.
# SERVER, the build's unless given, is the server run; the package test
# gives the packaged one. A sanitized server's leak check, which traces the
# program itself, cannot run under strace: it is left out of that run.
#   bash service.sh BUILD_DIR [SERVER]
set -u
BUILD_DIR=$(cd "${1:?usage: service.sh BUILD_DIR [SERVER]}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/../lib/processes.bash"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
server=${2:-$BUILD_DIR/volley-server}
player=$BUILD_DIR/volley-player
unit_command=$source_dir/tests/package/lib/unit_command.py
installed_server=/usr/lib/games/volley/volley-server
installed_data=/usr/share/games/volley
chmod 755 "$work"
: > "$work/err"

# --- the manual page: every option the server names in its help, and every
# setting of the units' file, with groff saying nothing of it
page=$source_dir/packaging/volley-server.6
"$server" --help > "$work/help.out"
flags=$(grep -oE -- '--[a-z][a-z-]*' "$work/help.out" | sort -u)
ok "the server's help names options" test -n "$flags"
for flag in $flags; do
    ok "the manual page describes $flag" grep -qE "^\.B[IR]? \"?${flag//-/\\\\-}([ \"]|$)" "$page"
done
for setting in $(grep -oE '^VOLLEY_[A-Z_]+' "$source_dir/packaging/volley-server.default"); do
    ok "the manual page names the setting $setting" grep -qF "$setting" "$page"
done
groff -ww -z -man "$page" > "$work/groff.out" 2>&1
check "groff's warnings on the manual page" "$(cat "$work/groff.out")" ""

# --- systemd-analyze verify, on copies whose paths lead to the built server
# and the staged data, with the manual page where man finds it
units=$work/units
mkdir -p "$units" "$work/man/man6"
cp "$source_dir/packaging/volley-server.6" "$work/man/man6/"
unit_copy() {  # unit_copy SOURCE NAME: $units/NAME
    sed -e "s|$installed_server|$server|g" -e "s|$installed_data|$run|g" "$1" > "$units/$2"
}
verify() {  # verify UNIT_FILE: systemd-analyze's words on it, and its status
    MANPATH=$work/man timeout 60 systemd-analyze verify "$1" > "$work/verify.out" 2>&1
}
unit_copy "$source_dir/debian/volley.volley-server.service" volley-server.service
unit_copy "$source_dir/debian/volley.volley-server@.service" volley-server@3.service
for unit in volley-server.service volley-server@3.service; do
    verify "$units/$unit"
    check "systemd-analyze verify $unit: status ($(head -c 600 "$work/verify.out"))" "$?" 0
    check "systemd-analyze verify $unit says nothing" "$(cat "$work/verify.out")" ""
    timeout 60 systemd-analyze security --offline=yes "$units/$unit" > "$work/security.out" 2>&1
    exposure=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p' "$work/security.out")
    checks=$((checks + 1))
    [[ -n $exposure ]] && awk "BEGIN { exit !($exposure <= 1.5) }" ||
        fail "$unit: systemd rates its exposure '$exposure', above 1.5: $(grep '✗' "$work/security.out")"
    echo "$unit: exposure $exposure"
done

# Broken copies: each row a change made to the single unit, and what verify
# must say of it, so that a unit it would refuse is seen refused.
while IFS='|' read -r name change said; do
    sed -e "s|$installed_server|$server|g" -e "s|$installed_data|$run|g" -e "$change" \
        "$source_dir/debian/volley.volley-server.service" > "$units/broken.service"
    verify "$units/broken.service"
    ok "verify refuses $name: says '$said' ($(head -c 300 "$work/verify.out"))" grep -qF "$said" "$work/verify.out"
done <<'TABLE'
a misspelt setting|s/^ProtectSystem=/ProtectSytem=/|Unknown key 'ProtectSytem'
a missing program|s#^ExecStart=[^ ]*#ExecStart=/nonexistent/volley-server#|is not executable
a manual page nobody has|s#^Documentation=.*#Documentation=man:no-such-page(6)#|no-such-page
TABLE

# --- each unit's command as systemd would expand it, with the packaged
# settings file and some lines added, run as nobody when the test runs as
# root (as a user, as that user), with no new privileges and no capabilities
settings=$work/settings
state=$work/state
mkdir -p "$state"
unprivileged=(setpriv --no-new-privs)
if [[ $(id -u) == 0 ]]; then
    unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups --no-new-privs --bounding-set=-all --inh-caps=-all)
fi
# run_unit UNIT INSTANCE OUT ERR PREFIX...: the unit's command in the background; sets unit_pid.
run_unit() {
    local unit=$1 instance=$2 out=$3 err=$4
    shift 4
    timeout 300 python3 "$unit_command" "$unit" "$instance" "$state" "$settings" \
        "$installed_server=$server" "$installed_data=$run" -- "${unprivileged[@]}" "$@" > "$out" 2> "$err" &
    unit_pid=$!
    started+=("$unit_pid")
}
# state_folder NAME: what StateDirectory= makes, owned by the unit's user.
state_folder() {
    mkdir -p "$state/$1"
    [[ $(id -u) == 0 ]] && chown 65534:65534 "$state/$1"
    chmod 700 "$state/$1"
}

port=$(free_port)
{ cat "$source_dir/packaging/volley-server.default"
  echo "VOLLEY_PORT=$port"
  echo 'VOLLEY_OPTIONS="--speed 4 --gone-after 5"'; } > "$settings"
state_folder volley-server
chmod 777 "$work"
ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 \
    run_unit "$source_dir/debian/volley.volley-server.service" "" "$work/single.out" "$work/single.err" \
    strace -f -qq -o "$work/strace.log"
single_pid=$unit_pid
address=$(wait_for_line "$work/single.out" '^http://' 60)
check "the single unit listens where its settings say ($(head -c 500 "$work/single.err"))" "$address" "http://127.0.0.1:$port/"
check "a request for a page it has not got" "$(curl -s -o /dev/null -w '%{http_code}' --max-time 30 "$address")" 404

ticks=600
timeout 120 "$player" "127.0.0.1:$port" --open --computer --ticks "$ticks" --speed 4 --timeout 110 \
    > "$work/host.out" 2> "$work/host.err" &
host=$!
started+=("$host")
code=$(wait_for_line "$work/host.out" '^room ' 60 | cut -d' ' -f2)
timeout 120 "$player" "127.0.0.1:$port" --join "$code" --computer --ticks "$ticks" --speed 4 --timeout 110 \
    > "$work/guest.out" 2> "$work/guest.err"
check "the guest's status ($(tail -1 "$work/guest.err"))" "$?" 0
wait "$host"
check "the host's status ($(tail -1 "$work/host.err"))" "$?" 0

# SIGTERM to the server, as systemctl stop sends it: status 0.
# The server is the last of a line of children: timeout's child (python,
# which became setpriv, then strace) and strace's.
server_pid=$(cat "/proc/$single_pid/task/"*/children 2>/dev/null | head -c 100)
for _ in 1 2 3 4; do
    next=$(cat /proc/"${server_pid%% *}"/task/*/children 2>/dev/null | head -c 100)
    [[ -n $next ]] && server_pid=$next
done
server_pid=${server_pid%% *}
check "the program under the unit is the server" "$(readlink "/proc/$server_pid/exe")" "$server"
kill -TERM "$server_pid"
wait "$single_pid"
check "stopped as systemctl stops it: status" "$?" 0
records=("$state/volley-server/$code"-*.keys)
ok "the match's record is in the unit's state folder" test -f "${records[0]}"
check "the record holds every tick" "$(grep -vc '^#' "${records[0]}" 2>/dev/null)" "$ticks"

# Every call made is one the unit's filter lets through: @system-service
# less @privileged and @resources (the groups as this systemd knows them).
python3 - "$work/strace.log" > "$work/calls.out" <<'PY'
import re, subprocess, sys

def group(name, seen=set()):
    calls = set()
    for line in subprocess.run(["systemd-analyze", "syscall-filter", name], capture_output=True,
                               text=True, check=True).stdout.splitlines()[1:]:
        word = line.strip()
        if word.startswith("@") and word not in seen:
            seen.add(word)
            calls |= group(word)
        elif word and not word.startswith("#"):
            calls.add(word)
    return calls

allowed = group("@system-service") - group("@privileged") - group("@resources")
made, families, wx = set(), set(), []
for line in open(sys.argv[1]):
    match = re.match(r"\d+\s+([a-z0-9_]+)\((.*)", line)
    if not match:
        continue
    made.add(match.group(1))
    if match.group(1) == "socket":
        families.add(match.group(2).split(",")[0])
    if match.group(1) in ("mmap", "mprotect", "pkey_mprotect") and "PROT_WRITE" in line and "PROT_EXEC" in line:
        wx.append(line.strip())
print("calls:", len(made))
print("outside:", " ".join(sorted(made - allowed)))
print("families:", " ".join(sorted(families)))
print("written and run:", len(wx), *wx[:3])
PY
ok "the strace log was read ($(head -c 300 "$work/calls.out"))" grep -qE '^calls: [1-9]' "$work/calls.out"
check "system calls outside the unit's filter" "$(sed -n 's/^outside: //p' "$work/calls.out")" ""
ok "sockets only of the families the unit allows: $(grep families "$work/calls.out")" \
    grep -qxE 'families: (AF_INET|AF_INET6|AF_UNIX)( (AF_INET|AF_INET6|AF_UNIX))*' "$work/calls.out"
check "memory both written and run" "$(sed -n 's/^written and run: //p' "$work/calls.out")" 0
echo "$(head -1 "$work/calls.out"), $(grep families "$work/calls.out")"

# --- the fleet's template: instance 3 on the first port + 3, its codes
# beginning with the alphabet's fourth symbol; bad instances refused
base=$(( $(free_port) - 3 ))
{ cat "$source_dir/packaging/volley-server.default"; echo "VOLLEY_FLEET_PORT=$base"; } > "$settings"
template=$source_dir/debian/volley.volley-server@.service
state_folder volley-server-3
run_unit "$template" 3 "$work/shard.out" "$work/shard.err"
address=$(wait_for_line "$work/shard.out" '^http://' 60)
check "shard 3 listens on the fleet's first port + 3 ($(head -c 500 "$work/shard.err"))" "$address" "http://127.0.0.1:$((base + 3))/"
timeout 60 "$player" "127.0.0.1:$((base + 3))" --open --computer --timeout 5 > "$work/room.out" 2> "$work/room.err"
code=$(sed -n 's/^room //p' "$work/room.out")
check "shard 3's room code begins with its symbol ($(tail -1 "$work/room.err"))" "${code:0:1}" 5
kill -TERM "$unit_pid"
wait "$unit_pid"
check "shard 3 stopped: status" "$?" 0
for instance in x3 03 "" 3x "3;true"; do
    timeout 60 python3 "$unit_command" "$template" "$instance" "$state" "$settings" \
        "$installed_server=$server" "$installed_data=$run" -- > "$work/bad.out" 2> "$work/bad.err"
    check "instance '$instance': status" "$?" 2
    ok "instance '$instance': says why" grep -qF "the instance is a shard number" "$work/bad.err"
    check "instance '$instance': no server started" "$(cat "$work/bad.out")" ""
done

# --- the fleet's nginx site: as the example ships, in a configuration of
# the user's own with a throwaway certificate, nginx -t passes; then, its
# shards' ports moved to free ones, each room's players reach its shard
source "$source_dir/stack/front.bash"
front=$work/front
front_certificate "$front" || fail "no certificate"
site=$work/front/site.conf
wrap_site() {  # wrap_site SITE: $front/nginx.conf holding it, every path in $front
    mkdir -p "$front/temp"
    cat > "$front/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid "$front/nginx.pid";
events { worker_connections 256; }
http {
    log_format shard '\$arg_room \$upstream_addr \$status';
    access_log "$front/access.log" shard;
    client_body_temp_path "$front/temp/client_body";
    proxy_temp_path "$front/temp/proxy";
    fastcgi_temp_path "$front/temp/fastcgi";
    uwsgi_temp_path "$front/temp/uwsgi";
    scgi_temp_path "$front/temp/scgi";
    include "$1";
}
EOF
}
example=$source_dir/packaging/volley-fleet.nginx
sed -e "s|/etc/ssl/certs/volley.example.org.pem|$front/cert.pem|" \
    -e "s|/etc/ssl/private/volley.example.org.key|$front/key.pem|" "$example" > "$site"
wrap_site "$site"
timeout 60 "$front_nginx" -t -c "$front/nginx.conf" -p "$front" -e "$front/error.log" > "$work/nginx-t.out" 2>&1
check "nginx -t on the example ($(tail -3 "$work/nginx-t.out"))" "$?" 0
sed 's/proxy_pass .*/proxy_pass http:\/\/$nowhere;/' "$site" > "$front/broken.conf"
wrap_site "$front/broken.conf"
timeout 60 "$front_nginx" -t -c "$front/nginx.conf" -p "$front" -e "$front/error.log" > "$work/nginx-t.out" 2>&1
status=$?
checks=$((checks + 1))
(( status != 0 )) || fail "nginx -t passes a site with an unknown variable: the check could not fail ($(cat "$work/nginx-t.out"))"

shard_port=()
for shard in 0 1 2 3; do
    shard_port[shard]=$(free_port)
    timeout 200 "$server" --port "${shard_port[shard]}" > "$work/shard$shard.out" 2> "$work/shard$shard.err" &
    shard_pid[shard]=$!
    started+=("$!")
done
front_port=$(free_port)
sed -e "s|127.0.0.1:810\([0-3]\)|127.0.0.1:@\1@|" -e "/listen \[::\]/d" \
    -e "s|listen 443 ssl|listen 127.0.0.1:$front_port ssl|" "$site" > "$front/live.conf"
for shard in 0 1 2 3; do sed -i "s|@$shard@|${shard_port[shard]}|" "$front/live.conf"; done
wrap_site "$front/live.conf"
: > "$front/access.log"
for shard in 0 1 2 3; do
    ok "shard $shard started" test -n "$(wait_for_line "$work/shard$shard.out" '^http://' 60)"
done
timeout 200 "$front_nginx" -c "$front/nginx.conf" -p "$front" -e "$front/error.log" < /dev/null > "$work/nginx.out" 2>&1 &
front_pid=$!
started+=("$front_pid")
for _ in $(seq 300); do front_answers "$front_port" "$front/cert.pem" && break; sleep 0.1; done
ok "the site's nginx answers over TLS ($(head -c 300 "$front/error.log"))" front_answers "$front_port" "$front/cert.pem"

# ask ROOM: a request through the front naming the room (none if empty),
# and its line in the front's log, which nginx may write after answering.
ask() {
    local logged
    logged=$(wc -l < "$front/access.log")
    curl -s -o /dev/null --max-time 30 --cacert "$front/cert.pem" "https://127.0.0.1:$front_port/${1:+?room=$1}"
    for _ in $(seq 100); do (( $(wc -l < "$front/access.log") > logged )) && break; sleep 0.1; done
}
# upstream_of ROOM: where the front's last request for ROOM went, and its status.
upstream_of() { grep "^${1:--} " "$front/access.log" | tail -1 | cut -d' ' -f2-; }
while IFS='|' read -r room shard; do
    ask "$room"
    check "room '$room' goes to shard $shard ($(tail -n 2 "$front/access.log" "$front/error.log"))" "$(upstream_of "$room")" "127.0.0.1:${shard_port[shard]} 404"
done <<'TABLE'
2ABCDEF|0
3ABCDEF|1
4ZZZZZZ|2
5ABCDEF|3
5abcdef|3
TABLE
# A request naming no room, or a room no shard of this fleet holds, goes to
# any shard; with one stopped, to another, and never fails.
kill -TERM "${shard_pid[1]}"
wait "${shard_pid[1]}"
for room in "" "" "" "" ZABCDEF 9ABCDEF "" ""; do
    ask "$room"
    last=$(tail -1 "$front/access.log")
    checks=$((checks + 1))
    [[ $last =~ 127\.0\.0\.1:[0-9]+\ 404$ ]] ||
        fail "room '$room' with shard 1 stopped: the front's log says '$last'"
done
# The servers' figures: answered by the front itself, no server asked.
logged=$(wc -l < "$front/access.log")
curl -s -o /dev/null --max-time 30 --cacert "$front/cert.pem" "https://127.0.0.1:$front_port/metrics"
for _ in $(seq 100); do (( $(wc -l < "$front/access.log") > logged )) && break; sleep 0.1; done
check "/metrics is not passed on" "$(tail -1 "$front/access.log")" "- - 404"
# A WebSocket's upgrade is passed on: the server answers 101.
curl -s -o /dev/null --max-time 5 --cacert "$front/cert.pem" --http1.1 -H "Connection: Upgrade" -H "Upgrade: websocket" \
    -H "Sec-WebSocket-Version: 13" -H "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==" \
    "https://127.0.0.1:$front_port/?room=2ABCDEF"
for _ in $(seq 100); do grep -q ' 101$' "$front/access.log" && break; sleep 0.1; done
check "a WebSocket through the front reaches its shard" "$(grep ' 101$' "$front/access.log" | tail -1)" \
    "2ABCDEF 127.0.0.1:${shard_port[0]} 101"
stop_all
finish
