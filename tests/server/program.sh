#!/usr/bin/env bash
# volley-server as a program on 127.0.0.1: the page's files against a table
# of hostile requests (escapes, NUL bytes, "..", links out of the folder,
# bodies, garbage), a large file streamed whole, the counters on a timer and
# on SIGTERM, and the ways it refuses to start. Every run is bounded.
#   bash program.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: program.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
server=$BUILD_DIR/volley-server

# The page's folder: files of the page's kinds, a link inside it, links and
# a folder leading out of it, a file of a kind it does not serve, a large file.
page=$work/page
mkdir -p "$page/sub" "$work/outside"
echo '<p>court</p>' > "$page/index.html"
echo 'body {}' > "$page/style.css"
echo 'secret' > "$work/outside/secret.txt"
echo 'inside' > "$page/sub/notes.txt"
echo 'key' > "$page/server.key"
ln -s sub/notes.txt "$page/link-in.txt"
ln -s "$work/outside/secret.txt" "$page/link-out.txt"
ln -s "$work/outside" "$page/out"
head -c 20000000 /dev/urandom > "$page/big.data"
mkdir "$work/records"

# start ARGS...: starts the server on any free port; sets pid and port.
start() {
    timeout 60 "$server" --port 0 "$@" > "$work/out" 2> "$work/err" &
    pid=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n '1s|^http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/out")
        [[ -n $port ]] && break
        sleep 0.05
    done
    [[ -n $port ]] || { fail "the server did not say where it listens: $(cat "$work/err")"; finish; exit 1; }
}

start --page "$page" --record "$work/records" --stats-every 1

# Each row: method, target, expected status, and the body expected (or -).
python3 - "$port" "$page" > "$work/requests" 2>&1 <<'PY' || fail "requests: $(cat "$work/requests")"
import hashlib, http.client, socket, sys

port, page = int(sys.argv[1]), sys.argv[2]
rows = [
    ("GET", "/", 200, b"<p>court</p>\n"),
    ("GET", "/index.html", 200, b"<p>court</p>\n"),
    ("GET", "/index.html?v=2#top", 200, b"<p>court</p>\n"),
    ("GET", "/style.css", 200, b"body {}\n"),
    ("GET", "/%73tyle.css", 200, b"body {}\n"),
    ("GET", "/sub/notes.txt", 200, b"inside\n"),
    ("GET", "/link-in.txt", 200, b"inside\n"),
    ("HEAD", "/index.html", 200, b""),
    ("HEAD", "/missing.html", 404, b""),
    ("HEAD", "/%00.html", 404, b""),
    ("GET", "/link-out.txt", 404, None),
    ("GET", "/out/secret.txt", 404, None),
    ("GET", "/../outside/secret.txt", 404, None),
    ("GET", "/sub/../../outside/secret.txt", 404, None),
    ("GET", "/%2e%2e/outside/secret.txt", 404, None),
    ("GET", "/%2E%2E%2Foutside%2Fsecret.txt", 404, None),
    ("GET", "/..%5c..%5coutside/secret.txt", 404, None),
    ("GET", "/index.html%00.txt", 404, None),
    ("GET", "/%00", 404, None),
    ("GET", "/%zz.html", 404, None),
    ("GET", "/%4", 404, None),
    ("GET", "/server.key", 404, None),
    ("GET", "/sub/", 404, None),
    ("GET", "/missing.html", 404, None),
    ("GET", "//etc/passwd", 404, None),
    ("GET", "http://elsewhere/index.html", 404, None),
    ("GET", "*", 404, None),
    ("POST", "/index.html", 405, None),
    ("DELETE", "/index.html", 405, None),
]
failures = 0
for method, target, status, body in rows:
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.putrequest(method, target, skip_accept_encoding=True)
    connection.endheaders()
    response = connection.getresponse()
    got = response.read()
    if response.status != status or (body is not None and got != body):
        print(f"{method} {target}: {response.status} {got[:60]!r}, expected {status} {body!r}")
        failures += 1
    if status == 200 and response.getheader("Cross-Origin-Opener-Policy") != "same-origin":
        print(f"{method} {target}: no cross-origin isolation headers")
        failures += 1
    connection.close()

# A HEAD answer has no body, found or not: on one connection, the answer to
# the GET after it follows its headers at once.
with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
    s.sendall(b"HEAD /missing.html HTTP/1.1\r\nHost: x\r\n\r\nGET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
    answers = b""
    while not answers.endswith(b"<p>court</p>\n"):
        chunk = s.recv(4096)
        if not chunk:
            break
        answers += chunk
head, _, rest = answers.partition(b"\r\n\r\n")
if not head.startswith(b"HTTP/1.1 404") or not rest.startswith(b"HTTP/1.1 200"):
    print(f"HEAD then GET on one connection: {answers[:200]!r}")
    failures += 1

# Requests that are not what a page asks: each is answered 400 and closed.
def raw(request):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(request)
        answer = b""
        while True:
            chunk = s.recv(4096)
            if not chunk:
                return answer
            answer += chunk
for name, request in [
    ("a body", b"POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"),
    ("a header too long", b"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + b"a" * 10000 + b"\r\n\r\n"),
    ("garbage", bytes(range(256)) * 4),
    ("a NUL in the request line", b"GET /index\x00.html HTTP/1.1\r\nHost: x\r\n\r\n"),
]:
    answer = raw(request)
    if not answer.startswith(b"HTTP/1.1 400"):
        print(f"{name}: answered {answer[:40]!r}")
        failures += 1

# A large file comes whole, in order.
connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
connection.request("GET", "/big.data")
response = connection.getresponse()
got = response.read()
expected = open(page + "/big.data", "rb").read()
if response.status != 200 or hashlib.sha256(got).digest() != hashlib.sha256(expected).digest():
    print(f"big.data: {response.status}, {len(got)} bytes of {len(expected)}")
    failures += 1
print(f"{len(rows) + 7} requests, {failures} wrong")
sys.exit(1 if failures else 0)
PY
checks=$((checks + 1))

# The counters on the timer, then on SIGTERM: status 0 and the last line.
for _ in $(seq 60); do grep -q 'http-requests=' "$work/out" && break; sleep 0.05; done
ok "--stats-every 1 prints the counters" grep -q 'volley-server: connections=0 http-requests=' "$work/out"
kill -TERM "$pid"
wait "$pid"
check "SIGTERM: status" "$?" 0
last=$(tail -n 1 "$work/out")
check "SIGTERM: the last line counts the files asked for" "$(grep -o 'http-requests=[0-9]*' <<<"$last")" "http-requests=32"
check "SIGTERM: ... those refused" "$(grep -o 'http-not-found=[0-9]*' <<<"$last")" "http-not-found=22"
check "SIGTERM: ... the requests that did not parse" "$(grep -o 'bad-http=[0-9]*' <<<"$last")" "bad-http=4"

# Out of open files: the server under a low limit of them, filled with idle
# connections (the limit per address raised, so that one address can). It
# says so once, waits instead of spinning, and serves again once they close.
saved_files=$(ulimit -Sn)
ulimit -Sn 48
start --max-per-address 1000
ulimit -Sn "$saved_files"
python3 - "$port" "$(pgrep -P "$pid")" "$work/err" > "$work/files" 2>&1 <<'PY' || fail "out of open files: $(cat "$work/files")"
import os, socket, sys, time

port, server, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def said():
    return open(log).read().count("out of open files")
# First the paths a connection's end takes, once each while files are there:
# the sanitized build checks a call's first use of a type with a pipe of its
# own, which it cannot open while the server has no file to spare.
with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
    s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
    s.recv(100)
socket.create_connection(("127.0.0.1", port), timeout=10).close()
with socket.create_connection(("127.0.0.1", port), timeout=10) as s:  # answered after those ends
    s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
    s.recv(100)
idle = [socket.create_connection(("127.0.0.1", port), timeout=10) for _ in range(80)]
deadline = time.monotonic() + 20
while said() == 0 and time.monotonic() < deadline:
    time.sleep(0.05)
failures = []
if said() == 0:
    failures.append("nothing said of the open files")
def cpu():
    fields = open(f"/proc/{server}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
def sleeps():
    for line in open(f"/proc/{server}/status"):
        if line.startswith("voluntary_ctxt_switches:"):
            return int(line.split()[1])
# Over two seconds of the test's: a spinning accept takes all the time it is
# given and never waits, however little a busy machine gives it; a server
# that waits sleeps several times a second and takes little time.
used, slept, began = cpu(), sleeps(), time.monotonic()
time.sleep(2)
share = (cpu() - used) / (time.monotonic() - began)
waits = sleeps() - slept
if share > 0.2 or waits < 5:
    failures.append(f"the server used {share:.0%} of a core and waited {waits} times while it could not accept")
for connection in idle:
    connection.close()
answer = b""
with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
    s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
    answer = s.recv(100)
if not answer.startswith(b"HTTP/1.1 404"):
    failures.append(f"once files were free: answered {answer!r}")
if said() != 1:
    failures.append(f"said {said()} times")
print("; ".join(failures) or f"{share:.1%} of a core, {waits} waits")
sys.exit(1 if failures else 0)
PY
checks=$((checks + 1))
kill -TERM "$pid"
wait "$pid"

# It refuses to start where it cannot serve.
for row in "--listen nowhere|--listen nowhere: not an IP address" \
           "--page $work/missing|--page $work/missing: No such file or directory" \
           "--page $page/index.html|not a folder"; do
    IFS='|' read -r args said <<<"$row"
    read -ra argv <<<"$args"
    timeout 20 "$server" --port 0 "${argv[@]}" > "$work/out" 2> "$work/err"
    check "$args: status" "$?" 1
    ok "$args: says '$said'" grep -qF -- "$said" "$work/err"
done
# A shard beyond the room code's alphabet, or no number: a sentence and status 2.
for shard in 31 -1 x ""; do
    timeout 20 "$server" --port 0 --shard "$shard" > "$work/out" 2> "$work/err"
    check "--shard '$shard': status" "$?" 2
    ok "--shard '$shard': says why" grep -qF -- "a shard is a whole number from 0 to 30" "$work/err"
done

# A server of shard 30, behind a front: the room volley-player opens has a
# code that starts with Z, and /metrics counts it, but not through the front.
start --shard 30 --behind-proxy
timeout 60 "$BUILD_DIR/volley-player" "127.0.0.1:$port" --open > "$work/player" 2> "$work/player-err" &
player=$!
code=
for _ in $(seq 400); do
    code=$(sed -n 's/^room \([A-Z0-9]*\)$/\1/p' "$work/player")
    [[ -n $code ]] && break
    sleep 0.05
done
check "shard 30: the room's code starts with Z" "${code:0:1}${#code}" "Z7"
python3 - "$port" > "$work/metrics" 2>&1 <<'PY' || fail "shard 30: $(cat "$work/metrics")"
import http.client, sys

port = int(sys.argv[1])
failures = []

def metrics(headers):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    connection.request("GET", "/metrics", headers=headers)
    response = connection.getresponse()
    return response.status, response.getheader("Content-Type"), response.read().decode()

status, kind, body = metrics({})
if status != 200 or kind != "text/plain; version=0.0.4":
    failures.append(f"/metrics: {status} {kind}")
for line in ("volley_rooms_opened_total 1", "volley_rooms 1", 'volley_rooms_by_phase{phase="waiting"} 1',
             "volley_players 1"):
    if line not in body.splitlines():
        failures.append(f"/metrics lacks '{line}'")
status, _, _ = metrics({"X-Forwarded-For": "203.0.113.5"})
if status != 404:
    failures.append(f"/metrics through the front: {status}")
print("; ".join(failures))
sys.exit(1 if failures else 0)
PY
checks=$((checks + 1))
kill -TERM "$player" 2> /dev/null
wait "$player" 2> /dev/null
kill -TERM "$pid"
wait "$pid"

start
timeout 20 "$server" --port "$port" > "$work/out2" 2> "$work/err"
check "a port already taken: status" "$?" 1
ok "a port already taken: says so" grep -q "port $port: Address already in use" "$work/err"
# SIGINT to the server itself: timeout, its parent here, does not pass it on.
kill -INT "$(pgrep -P "$pid")"
wait "$pid"
check "SIGINT: status" "$?" 0

finish
