#!/usr/bin/env python3
"""A tiny front for tests of several volley-server processes on 127.0.0.1:
it reads each connection's request line and hands the whole connection to one
process. A target that names a room (/?room=CODE) goes to the process the
routes file gives for the code's first symbol, read again at each connection
(a line "SYMBOL PORT" each); any other target goes to the --plain ports in
turn. Each choice is printed: "front: TARGET -> PORT", or "front: TARGET ->
none" (the connection is then closed).

  front.py --plain PORT,PORT... --routes FILE [--seconds S]

Prints "front: listening on 127.0.0.1:PORT" once it listens, and stops after
--seconds (600 unless told) or when standard input closes.
"""
import argparse
import asyncio
import itertools
import sys
import urllib.parse

# The tree stays as checked out: the package is built from it, and a
# compiled copy of a module beside its source would go in too.
sys.dont_write_bytecode = True
from lifetime import serve_until_done  # noqa: E402

HOST = "127.0.0.1"  # both ends: the front never reaches past this machine
LONGEST_HEAD = 8192
CHUNK = 65536


def parse_arguments():
    parser = argparse.ArgumentParser(description="A front routing WebSockets by room code, on 127.0.0.1.")
    parser.add_argument("--plain", required=True, help="ports for targets without a room, in turn")
    parser.add_argument("--routes", required=True, help='file of "SYMBOL PORT" lines')
    parser.add_argument("--seconds", type=float, default=600.0, help="stop after this long")
    return parser.parse_args()


def room_port(target, routes_file):
    """The port for a target's room, None when it names none or no route has its symbol."""
    query = urllib.parse.urlsplit(target).query
    codes = urllib.parse.parse_qs(query).get("room")
    if not codes or not codes[0]:
        return None
    try:
        with open(routes_file, encoding="ascii") as routes:
            for line in routes:
                fields = line.split()
                if len(fields) == 2 and fields[0] == codes[0][0]:
                    return int(fields[1])
    except OSError:
        pass
    return None


async def pipe(reader, writer):
    try:
        while chunk := await reader.read(CHUNK):
            writer.write(chunk)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer, settings, plain):
    try:
        head = await client_reader.readuntil(b"\r\n\r\n")
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        client_writer.close()
        return
    request_line = head.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
    target = request_line[1] if len(request_line) == 3 else "?"
    port = room_port(target, settings.routes) if "room=" in target else next(plain)
    print(f"front: {target} -> {port or 'none'}", flush=True)
    if not port:
        client_writer.close()
        return
    try:
        server_reader, server_writer = await asyncio.open_connection(HOST, port)
    except OSError:
        client_writer.close()
        return
    server_writer.write(head)
    await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer))


async def main():
    settings = parse_arguments()
    plain = itertools.cycle(int(port) for port in settings.plain.split(","))
    server = await asyncio.start_server(lambda r, w: serve(r, w, settings, plain), HOST, 0, limit=LONGEST_HEAD)
    print(f"front: listening on {HOST}:{server.sockets[0].getsockname()[1]}", flush=True)
    await serve_until_done(server, settings.seconds)


if __name__ == "__main__":
    asyncio.run(main())
