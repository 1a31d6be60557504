#!/usr/bin/env bash
# The tests' delaying relay (tools/net/relay.py) between a sender and a sink
# of its own on 127.0.0.1: every byte arrives, in order; each record is held
# within the delays asked for, the bursts hold the stream for their length;
# and --speed divides every delay. Each run is a few seconds.
#   bash relay.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: relay.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
relay=$(cd "$(dirname "$0")/../.." && pwd)/tools/net/relay.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure RELAY_ARGS...: sends 300 records of 16 bytes (number, time sent),
# one every 10 ms, through a relay with those arguments, and prints what the
# sink saw and what the relay logged: "in-order low hold-min hold-mean
# hold-max early", with the sink's shortest delay and the holds the relay chose
# in ms, and the chunks it wrote before they were due. A busy machine adds
# its own lateness to every delay the sink sees, so the upper bounds below are
# checked on the holds the relay chose; no record may ever arrive early.
measure() {
    python3 - "$relay" "$work/relay.log" "$@" <<'PY'
import asyncio, struct, subprocess, sys, time

relay, log, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
RECORDS = 300

async def main():
    arrivals = []
    done = asyncio.get_running_loop().create_future()

    async def sink(reader, writer):
        stream = b""
        while len(arrivals) < RECORDS:
            chunk = await reader.read(65536)
            if not chunk:
                break
            now = time.monotonic()
            stream += chunk
            while len(stream) >= 16:
                number, sent = struct.unpack("<qd", stream[:16])
                stream = stream[16:]
                arrivals.append((number, (now - sent) * 1000))
        done.set_result(None)

    server = await asyncio.start_server(sink, "127.0.0.1", 0)
    sink_port = server.sockets[0].getsockname()[1]
    process = await asyncio.create_subprocess_exec(
        sys.executable, relay, "--target", str(sink_port), "--seconds", "60", "--log", log, *arguments,
        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = (await asyncio.wait_for(process.stdout.readline(), 10)).decode()
    port = int(line.rsplit(":", 1)[1])
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    for number in range(RECORDS):
        writer.write(struct.pack("<qd", number, time.monotonic()))
        await writer.drain()
        await asyncio.sleep(0.01)
    await asyncio.wait_for(done, 30)
    writer.close()
    process.stdin.close()
    await asyncio.wait_for(process.wait(), 10)
    delays = [delay for _, delay in arrivals]
    in_order = [number for number, _ in arrivals] == list(range(RECORDS))
    chunks = [[float(field) for field in line.split()] for line in open(log)]
    holds = [(due - read) * 1000 for read, due, _ in chunks]
    # The event loop may wake within its clock's resolution of the time asked.
    early = sum(1 for _, due, written in chunks if written < due - 0.001)
    print(int(in_order), round(min(delays)), round(min(holds), 1), round(sum(holds) / len(holds), 1),
          round(max(holds), 1), early)

asyncio.run(main())
PY
}

# within LOW HIGH VALUE: LOW <= VALUE <= HIGH, for the holds' decimals.
within() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) <= float(sys.argv[3]) <= float(sys.argv[2]) else 1)' "$@"; }

read -r in_order low shortest mean longest early < <(measure --delay-min 20 --delay-max 80 --burst-every 0)
check "no bursts: every record, in order" "$in_order" 1
check "no bursts: no chunk written before it was due" "$early" 0
checks=$((checks + 1))
(( low >= 19 )) || fail "no bursts: the first record to arrive took $low ms, asked 20 to 80"
checks=$((checks + 1))
within 20 80 "$shortest" && within 20 80 "$longest" ||
    fail "no bursts: holds from $shortest to $longest ms, asked 20 to 80"
# Each hold is at least its delay drawn (50 ms on average), and the one
# before it can only lengthen it.
checks=$((checks + 1))
within 45 70 "$mean" || fail "no bursts: holds of $mean ms on average, asked 20 to 80"

read -r in_order low shortest mean longest early < <(measure --delay-min 0 --delay-max 150 --burst-every 1 --burst 300 --seed 3)
check "bursts: every record, in order" "$in_order" 1
check "bursts: no chunk written before it was due" "$early" 0
checks=$((checks + 1))
within 250 450 "$longest" || fail "bursts: the longest hold $longest ms, a burst is 300 and a delay up to 150"

read -r in_order low shortest mean longest early < <(measure --delay-min 40 --delay-max 120 --burst-every 0 --speed 4)
check "four times faster: every record, in order" "$in_order" 1
check "four times faster: no chunk written before it was due" "$early" 0
checks=$((checks + 1))
(( low >= 9 )) || fail "four times faster: the first record to arrive took $low ms, asked 10 to 30"
checks=$((checks + 1))
within 10 30 "$shortest" && within 10 30 "$longest" ||
    fail "four times faster: holds from $shortest to $longest ms, asked 10 to 30"

finish
