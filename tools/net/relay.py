#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 that delays what passes through it, as a slow
network would, for tests of online play on one machine (the kernel here has
no netem). Each chunk read from one side is written to the other after a
delay drawn between --delay-min and --delay-max milliseconds, never before
the chunk read ahead of it: bytes keep their order, as TCP's do. Now and
then (on average every --burst-every seconds) a burst begins: everything
arriving for --burst milliseconds is held until it ends, as a lost segment
holds a TCP stream until it is sent again.

--speed F divides every delay by F, for players whose clocks run F times
faster than real time: the delays then stay the same in ticks.

  relay.py --target PORT [--port N] [--delay-min MS] [--delay-max MS]
           [--burst-every S] [--burst MS] [--speed F] [--seed N] [--seconds S]
           [--log FILE]

--log FILE writes a line for each chunk as it leaves: when it was read, when
it was due and when it was written (seconds of the relay's monotonic clock),
so that a test can check the holds the relay chose apart from whatever a busy
machine adds to them.

Prints "relay: listening on 127.0.0.1:PORT" once it listens, and stops after
--seconds (600 unless told) or when standard input closes.
"""
import argparse
import asyncio
import random
import sys
import time

# The tree stays as checked out: the package is built from it, and a
# compiled copy of a module beside its source would go in too.
sys.dont_write_bytecode = True
from lifetime import serve_until_done  # noqa: E402

HOST = "127.0.0.1"  # both ends: the relay never reaches past this machine
CHUNK = 65536


def parse_arguments():
    parser = argparse.ArgumentParser(description="A delaying TCP relay on 127.0.0.1.")
    parser.add_argument("--target", type=int, required=True, help="the port relayed to, on 127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (0: any free port)")
    parser.add_argument("--delay-min", type=float, default=0.0, help="milliseconds")
    parser.add_argument("--delay-max", type=float, default=150.0, help="milliseconds")
    parser.add_argument("--burst-every", type=float, default=5.0, help="seconds between bursts on average; 0: none")
    parser.add_argument("--burst", type=float, default=300.0, help="milliseconds a burst holds the stream")
    parser.add_argument("--speed", type=float, default=1.0, help="divide every delay by this")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=600.0, help="stop after this long")
    parser.add_argument("--log", help="a line per chunk: read, due and written times")
    arguments = parser.parse_args()
    if not (0 <= arguments.delay_min <= arguments.delay_max) or arguments.speed <= 0 or arguments.burst < 0:
        parser.error("delays from 0 up, --delay-min not above --delay-max, --speed above 0")
    if not (0 < arguments.target < 65536 and 0 <= arguments.port < 65536):
        parser.error("ports are 1 to 65535 (--port may be 0)")
    return arguments


class Direction:
    """One way of one connection: chunks leave in order, each at its time."""

    def __init__(self, settings, generator):
        self.settings = settings
        self.random = generator
        self.last_release = 0.0
        self.burst_until = 0.0
        self.next_burst = self.draw_next_burst(time.monotonic())

    def draw_next_burst(self, now):
        if self.settings.burst_every <= 0:
            return float("inf")
        return now + self.random.expovariate(1.0 / self.settings.burst_every) / self.settings.speed

    def release_time(self, now):
        if now >= self.next_burst:
            self.burst_until = now + self.settings.burst / 1000.0 / self.settings.speed
            self.next_burst = self.draw_next_burst(now)
        delay = self.random.uniform(self.settings.delay_min, self.settings.delay_max) / 1000.0 / self.settings.speed
        self.last_release = max(self.last_release, now + delay, self.burst_until)
        return self.last_release


async def pump(reader, writer, direction, log):
    queue = asyncio.Queue()

    async def deliver():
        while True:
            read, release, chunk = await queue.get()
            if chunk is None:
                break
            wait = release - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(chunk)
            if log:
                log.write(f"{read:.6f} {release:.6f} {time.monotonic():.6f}\n")
            await writer.drain()
        writer.close()

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            chunk = await reader.read(CHUNK)
            if not chunk:
                break
            read = time.monotonic()
            queue.put_nowait((read, direction.release_time(read), chunk))
    except ConnectionError:
        pass
    # The close follows the last chunk, after its delay.
    queue.put_nowait((None, direction.last_release, None))
    try:
        await sender
    except (ConnectionError, asyncio.CancelledError):
        sender.cancel()


async def main():
    settings = parse_arguments()
    seeds = random.Random(settings.seed)
    log = open(settings.log, "w", buffering=1) if settings.log else None

    async def relay(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection(HOST, settings.target)
        except OSError:
            client_writer.close()
            return
        up = Direction(settings, random.Random(seeds.random()))
        down = Direction(settings, random.Random(seeds.random()))
        try:
            await asyncio.gather(pump(client_reader, server_writer, up, log),
                                 pump(server_reader, client_writer, down, log))
        except asyncio.CancelledError:
            pass  # the relay is stopping

    server = await asyncio.start_server(relay, HOST, settings.port)
    print(f"relay: listening on {HOST}:{server.sockets[0].getsockname()[1]}", flush=True)

    await serve_until_done(server, settings.seconds)


if __name__ == "__main__":
    asyncio.run(main())
