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

# measure RELAY_ARGS...: sends 300 records of 16 bytes (number, time sent),
# one every 10 ms, through a relay with those arguments, and prints what the
# sink saw: "in-order min mean p90 max" with delays in ms. A busy machine
# holds a few records late by itself, so the upper bounds below are checked on
# the 90th percentile, and the longest hold against what the machine added to
# the plain relay in the same run; no record may ever arrive early.
measure() {
    python3 - "$relay" "$@" <<'PY'
import asyncio, struct, subprocess, sys, time

relay, arguments = sys.argv[1], sys.argv[2:]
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
        sys.executable, relay, "--target", str(sink_port), "--seconds", "60", *arguments,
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
    ordered = sorted(delays)
    print(int(in_order), round(min(delays)), round(sum(delays) / len(delays)),
          round(ordered[int(len(ordered) * 0.9)]), round(max(delays)))

asyncio.run(main())
PY
}

read -r in_order low mean p90 high < <(measure --delay-min 20 --delay-max 80 --burst-every 0)
check "no bursts: every record, in order" "$in_order" 1
checks=$((checks + 1))
(( low >= 19 && p90 <= 80 + 40 )) || fail "no bursts: delays from $low ms, 90th percentile $p90 ms, asked 20 to 80"
# What this machine added to the longest delay asked, now.
lateness=$(( high > 80 ? high - 80 : 0 ))
checks=$((checks + 1))
(( mean >= 35 && mean <= 85 )) || fail "no bursts: mean delay $mean ms, asked 20 to 80"

read -r in_order low mean p90 high < <(measure --delay-min 0 --delay-max 150 --burst-every 1 --burst 300 --seed 3)
check "bursts: every record, in order" "$in_order" 1
checks=$((checks + 1))
(( high >= 250 && high <= 150 + 300 + 60 + lateness )) ||
    fail "bursts: the longest hold $high ms, a burst is 300 (the machine added up to $lateness ms)"

read -r in_order low mean p90 high < <(measure --delay-min 40 --delay-max 120 --burst-every 0 --speed 4)
check "four times faster: every record, in order" "$in_order" 1
checks=$((checks + 1))
(( low >= 9 && p90 <= 30 + 25 )) ||
    fail "four times faster: delays from $low ms, 90th percentile $p90 ms, asked 10 to 30"

finish
