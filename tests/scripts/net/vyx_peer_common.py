"""Byte layouts of the Vyx protocol for the python3 test peers (little-endian, counted texts)."""
import socket
import struct
import sys
import time


def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v)


def text(b):
    return u32(len(b)) + b


class Stream:
    def __init__(self, sock):
        self.sock = sock
        self.sock.settimeout(10)
        self.buf = b''

    def take(self, n):
        while len(self.buf) < n:
            more = self.sock.recv(65536)
            if not more:
                raise EOFError('stream closed with %r' % self.buf)
            self.buf += more
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack('<H', self.take(2))[0]

    def u32(self):
        return struct.unpack('<I', self.take(4))[0]

    def text(self):
        return self.take(self.u32())

    def expect(self, what, got, want):
        if got != want:
            fail('%s: got %r, expected %r' % (what, got, want))

    def send(self, b):
        self.sock.sendall(b)


def connect(port):
    deadline = time.time() + 10
    while True:
        try:
            return Stream(socket.create_connection(('127.0.0.1', port), timeout=10))
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)


def fail(message):
    print('FAIL', message, flush=True)
    sys.exit(1)
