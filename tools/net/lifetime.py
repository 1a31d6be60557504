"""How long the test network's helpers (relay.py, front.py) serve.

A helper serves until its standard input closes (its test ended, even
killed) or for --seconds at most, whichever comes first.
"""
import asyncio
import sys


async def serve_until_done(server, seconds):
    loop = asyncio.get_running_loop()
    stdin_closed = loop.create_future()

    def on_stdin():
        if not sys.stdin.buffer.read1(4096) and not stdin_closed.done():
            stdin_closed.set_result(None)

    try:
        loop.add_reader(sys.stdin.fileno(), on_stdin)
    except (OSError, ValueError, PermissionError):
        pass  # standard input that cannot be watched (a file): --seconds alone ends it
    await asyncio.wait([stdin_closed, asyncio.ensure_future(asyncio.sleep(seconds))],
                       return_when=asyncio.FIRST_COMPLETED)
    server.close()
