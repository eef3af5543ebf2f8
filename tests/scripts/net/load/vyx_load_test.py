#!/usr/bin/env python3
"""Load test of a script's Vyx server: 64 players in 8 sessions, each sending 2 texts a second and
10 blasts a second of 64 bytes for SECONDS seconds, beside malformed peers (garbage, a huge count,
a half-close, a datagram flood) and a peer that never reads while a talker fills its queue.

Checks: every text reaches every other member of its session exactly once and in order; the
server's resident size does not creep: sampled every half second once the sink is gone, its floor
over the run's last third is within 20% of its floor over the third before (the first third is left
out: while the drop's aftermath settles the size rises or falls by more than that, and at any one
moment it moves with what the heap takes and gives back for the queues; the floor does not); the
peer that never reads is
dropped, and only once its queue passed the cap; the run ends normally.
  vyx_load_test.py MARQUEE_RUN [SECONDS]
"""
import os
import selectors
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYERS, SESSIONS = 64, 8
TALKERS = 8
QUEUE_CAP = 8 << 20


def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v)


def text(b):
    return u32(len(b)) + b


def fail(message):
    print('FAIL', message, flush=True)
    sys.exit(1)


def message_size(b):
    """The size of the server message at the front of b, or None while it is incomplete."""
    def count(at):
        return struct.unpack_from('<I', b, at)[0] if len(b) >= at + 4 else None
    kind = b[0]
    if kind == 12:
        return 7
    if kind == 5:
        return 13
    if kind == 10:
        n = count(1)
        return None if n is None else 5 + n
    if kind == 11:
        n = count(5)
        return None if n is None else 9 + n
    if kind == 1:
        n = count(11)
        return None if n is None else 15 + n
    if kind in (6, 7, 8):
        n = count(13)
        m = None if n is None else count(17 + n)
        if m is None:
            return None
        if kind != 8:
            return 21 + n + m
        k = count(21 + n + m)
        return None if k is None else 25 + n + m + k
    fail('unknown server message type %d' % kind)


class Player:
    def __init__(self, port, index, session_name, receive_buffer=None):
        self.index = index
        self.session_name = session_name
        self.sock = socket.socket()
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(10)
        self.sock.connect(('127.0.0.1', port))
        self.sock.setblocking(False)
        self.buf = b''
        self.out = b''
        self.id = 0
        self.session = 0
        self.sent = 0
        self.texts = {}    # sender id -> data received in order
        self.left = []     # user ids seen leaving
        self.closed = False

    def queue(self, b):
        self.out += b

    def flush(self):
        while self.out:
            try:
                n = self.sock.send(self.out)
            except BlockingIOError:
                return
            self.out = self.out[n:]

    def receive(self):
        try:
            more = self.sock.recv(1 << 16)
        except BlockingIOError:
            return
        except ConnectionResetError:
            more = b''
        if not more:
            self.closed = True
            return
        self.buf += more
        while self.buf:
            size = message_size(self.buf)
            if size is None or len(self.buf) < size:
                return
            self.handle(self.buf[:size])
            self.buf = self.buf[size:]

    def handle(self, m):
        kind = m[0]
        if kind == 12:
            self.id = struct.unpack_from('<I', m, 3)[0]
            self.queue(bytes([12]) + u16(3) + text(b'p%d' % self.index) + bytes([4]) + text(self.session_name))
        elif kind == 8:
            self.session = struct.unpack_from('<I', m, 5)[0]
        elif kind == 1:
            sender = struct.unpack_from('<I', m, 7)[0]
            self.texts.setdefault(sender, []).append(m[15:])
        elif kind == 5:
            self.left.append(struct.unpack_from('<I', m, 1)[0])


def resident_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def main():
    runner = sys.argv[1]
    seconds = max(float(sys.argv[2]) if len(sys.argv) > 2 else 60.0, 12.0)
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        port = s.getsockname()[1]
    with tempfile.TemporaryDirectory() as scratch:
        setup = os.path.join(scratch, 'setup.src')
        with open(setup, 'w') as f:
            f.write('NetPort = %d;\n' % port)
        env = dict(os.environ, MARQUEE_NET_BIND_ADDRESS='127.0.0.1', MARQUEE_VIDEO='headless', TMPDIR=scratch,
                   XDG_CONFIG_HOME=os.path.join(scratch, 'config'))
        server = subprocess.Popen([runner, '--dump-globals', '--', os.path.join(HERE, 'vyx_load_server.src'), setup],
                                  cwd=scratch, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            return run(server, port, seconds)
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()


def connect_all(port, count, name_of):
    deadline = time.time() + 10
    while True:
        try:
            return [Player(port, i, name_of(i)) for i in range(count)]
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)


def pump(selector, players, timeout):
    for p in players:
        if not p.closed:
            p.flush()
    for key, _ in selector.select(timeout):
        key.data.receive()


def run(server, port, seconds):
    players = connect_all(port, PLAYERS, lambda i: b's%d' % (i % SESSIONS))
    # The server takes a few kB from a stream per round: several talkers fill the sink's queue.
    talkers = [Player(port, 100 + i, b'sink') for i in range(TALKERS)]
    talker = talkers[0]
    sink = Player(port, 99, b'sink', receive_buffer=4096)  # little kept in the kernel for it
    selector = selectors.DefaultSelector()
    for p in players + talkers:
        selector.register(p.sock, selectors.EVENT_READ, p)
    # The sink takes its welcome and joins, then never reads again.
    deadline = time.time() + 20
    while not (all(p.session for p in players + talkers) and sink.session) and time.time() < deadline:
        pump(selector, players + talkers, 0.05)
        if not sink.session:
            sink.receive()
            sink.flush()
    if not all(p.session for p in players + talkers) or not sink.session:
        fail('not every player joined: %d of %d' % (sum(1 for p in players if p.session), PLAYERS))

    # The malformed peers.
    garbage = socket.create_connection(('127.0.0.1', port))
    garbage.sendall(bytes([200]) + os.urandom(100))
    huge = socket.create_connection(('127.0.0.1', port))
    huge.sendall(bytes([4]) + u32(0xFFFFFFF0) + b'x' * 64)
    half = socket.create_connection(('127.0.0.1', port))
    half.shutdown(socket.SHUT_WR)
    flood = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    blaster = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    start = time.time()
    next_text = start
    next_blast = start
    samples = []  # (seconds since the start, resident kB) every half second once the sink is gone
    relayed_at_drop = None
    dropped_at = start
    talker_bytes = 0
    big = os.urandom(900000)  # under the 1 MiB message cap
    while time.time() - start < seconds:
        now = time.time()
        if now >= next_text:
            next_text += 0.5
            for p in players:
                p.queue(bytes([1]) + u16(7) + u32(p.session) + text(b'%d:%d' % (p.index, p.sent)))
                p.sent += 1
        if now >= next_blast:
            next_blast += 0.1
            for p in players:
                blaster.sendto(bytes([1]) + u16(3) + u32(p.session) + u32(p.id) + u32(0) + os.urandom(64),
                               ('127.0.0.1', port + 1))
            for _ in range(200):
                flood.sendto(os.urandom(40), ('127.0.0.1', port + 1))
        for t in talkers:
            if sink.id not in talker.left and len(t.out) < (1 << 20):
                t.queue(bytes([1]) + u16(1) + u32(t.session) + text(big))
                talker_bytes += 15 + len(big)
        if relayed_at_drop is not None and (not samples or now - start >= samples[-1][0] + 0.5):
            samples.append((now - start, resident_kb(server.pid)))
        pump(selector, players + talkers, 0.01)
        if relayed_at_drop is None and sink.id in talker.left:
            # Every talker's text went to the sink as to the first talker, its own ones too.
            relayed_at_drop = sum(len(b) for v in talker.texts.values() for b in v) * TALKERS // (TALKERS - 1)
            dropped_at = time.time()
        if os.environ.get('LOAD_DEBUG') and int(now) != int(time.time()):
            print('%.0f s: %d bytes to the sink, left %r, talker got %d' % (now - start, talker_bytes, talker.left,
                  sum(len(b) for v in talker.texts.values() for b in v)), flush=True)
        if server.poll() is not None:
            fail('the server ended early: %s %s' % (server.returncode, server.stderr.read().decode('latin-1')[-2000:]))
    samples.append((time.time() - start, resident_kb(server.pid)))
    # Let the last texts arrive.
    drain = time.time() + 10
    while time.time() < drain:
        pump(selector, players + talkers, 0.05)
        if all(all(len(p.texts.get(q.id, [])) == q.sent for q in players
                   if q is not p and q.session == p.session) for p in players):
            break

    for p in players:
        for q in players:
            if q is p or q.session != p.session:
                continue
            want = [b'%d:%d' % (q.index, k) for k in range(q.sent)]
            if p.texts.get(q.id, []) != want:
                got = p.texts.get(q.id, [])
                fail('player %d got %d texts of player %d (expected %d, in order)' % (p.index, len(got), q.index, len(want)))
        if p.closed:
            fail('player %d was dropped' % p.index)
    if sink.id not in talker.left:
        fail('the peer that never reads was not dropped (%d bytes sent to it)' % talker_bytes)
    if relayed_at_drop < QUEUE_CAP:
        fail('the peer that never reads was dropped after only %d bytes were relayed to it' % relayed_at_drop)
    for name, sock in (('garbage', garbage), ('huge count', huge), ('half-close', half)):
        sock.settimeout(5)
        try:
            while sock.recv(65536):
                pass
        except ConnectionResetError:
            pass
        except socket.timeout:
            fail('the %s peer was not dropped' % name)
    if os.environ.get('LOAD_DEBUG'):
        print('resident kB:', ' '.join('%.0f:%d' % (at, kb) for at, kb in samples[::4]), flush=True)
    middle = [kb for at, kb in samples if seconds / 3 <= at < seconds * 2 / 3]
    last = [kb for at, kb in samples if at >= seconds * 2 / 3]
    if not middle or not last:
        fail('too few resident sizes were taken (the sink went after %.0f s)' % (dropped_at - start))
    if min(last) > min(middle) * 1.2:
        fail('resident size grew: its floor went from %d kB to %d kB' % (min(middle), min(last)))

    players[0].queue(bytes([2]) + u16(0) + text(b'stop'))
    players[0].flush()
    try:
        out, err = server.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        fail('the server did not stop')
    if server.returncode != 0 or b'finished int 1' not in out:
        fail('the server ended with %s: %s %s' % (server.returncode, out.decode('latin-1')[-500:], err.decode('latin-1')[-2000:]))
    print('PASS: %d players, %d texts each, resident floor %d kB -> %d kB, sink dropped after %d bytes' %
          (PLAYERS, players[0].sent, min(middle), min(last), relayed_at_drop))
    return 0


if __name__ == '__main__':
    sys.exit(main())
