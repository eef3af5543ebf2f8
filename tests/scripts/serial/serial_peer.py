"""The far end of the test cables: reads what the player sent and answers with hand-made bytes."""
import os
import select
import struct
import sys
import time


def lines():
    """The master descriptors of COM1 and COM2, once the driver may start the run."""
    fds = [int(a) for a in sys.argv[1:3]]
    print('ready', flush=True)
    return fds


def read_exactly(fd, count, timeout=10.0):
    got = b''
    deadline = time.monotonic() + timeout
    while len(got) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, count - len(got))
        if not chunk:
            break
        got += chunk
    return got


def expect(fd, want, what):
    got = read_exactly(fd, len(want))
    if got != want:
        print('%s: expected %s, got %s' % (what, want.hex(' '), got.hex(' ')))
        sys.exit(1)


def quiet(fd, seconds, what):
    """Nothing more arrives within the time (no echo of what the peer sent)."""
    if select.select([fd], [], [], seconds)[0]:
        print('%s: unexpected %s' % (what, os.read(fd, 256).hex(' ')))
        sys.exit(1)


def word(n):
    return struct.pack('>I', n)


def frame(kind, payload, order=None):
    head = word(kind) + (word(order) if order is not None else b'') + word(len(payload))
    return head + payload
