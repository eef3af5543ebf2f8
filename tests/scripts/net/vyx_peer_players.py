"""Two players written from the byte layouts, against the script's server on the given port."""
import sys

from vyx_peer_common import connect, fail, text, u16, u32

port = int(sys.argv[1])
print('ready', flush=True)
a, b = connect(port), connect(port)
ids = []
for s in (a, b):
    s.expect('motd type', s.u8(), 10)
    s.expect('motd', s.text(), b'script motd')
    s.expect('welcome type', s.u8(), 12)
    s.expect('version', s.u16(), 3)
    ids.append(s.u32())
a.send(bytes([12]) + u16(3) + text(b'py1'))
b.send(bytes([12]) + u16(3) + text(b'py2'))
greeting = bytes([1]) + u16(0) + u32(0) + u32(0) + text(b'hi')
for s in (a, b):
    s.expect('greeting text', s.take(len(greeting)), greeting)
a.send(bytes([4]) + text(b'room'))
a.expect('joined type', a.u8(), 8)
a.expect('own id', a.u32(), ids[0])
sid = a.u32()
a.expect('master', a.u32(), ids[0])
a.expect('name', a.text(), b'py1')
a.expect('address', a.text(), b'127.0.0.1')
a.expect('session', a.text(), b'room')
b.send(bytes([4]) + text(b'room'))
b.expect('joined', b.take(25 + 3 + 9 + 4),
         bytes([8]) + u32(ids[1]) + u32(sid) + u32(ids[0]) + text(b'py2') + text(b'127.0.0.1') + text(b'room'))
b.expect('member there', b.take(21 + 3 + 9),
         bytes([7]) + u32(ids[0]) + u32(sid) + u32(ids[0]) + text(b'py1') + text(b'127.0.0.1'))
a.expect('member joined', a.take(21 + 3 + 9),
         bytes([6]) + u32(ids[1]) + u32(sid) + u32(ids[0]) + text(b'py2') + text(b'127.0.0.1'))
a.send(bytes([1]) + u16(65535) + u32(sid) + text(b'hello'))
b.expect('relayed text', b.take(15 + 5), bytes([1]) + u16(65535) + u32(sid) + u32(ids[0]) + text(b'hello'))
b.send(bytes([2]) + u16(5) + text(b'bye'))
b.expect('answer', b.take(15 + 2), bytes([1]) + u16(9) + u32(0) + u32(0) + text(b'ok'))
a.send(bytes([5]) + u32(sid))
left = bytes([5]) + u32(ids[0]) + u32(sid) + u32(ids[1])
a.expect('own leave', a.take(13), left)
b.expect('leave seen', b.take(13), left)
b.send(bytes([2]) + u16(0) + text(b'done'))
b.expect('end', b.take(15 + 3), bytes([1]) + u16(0) + u32(0) + u32(0) + text(b'end'))
a.sock.close()
b.sock.close()
