"""A server written from the byte layouts, for the script's player on the given port."""
import socket
import sys

from vyx_peer_common import Stream, fail, text, u16, u32

port = int(sys.argv[1])
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', port))
listener.listen(1)
listener.settimeout(10)
print('ready', flush=True)
conn, _ = listener.accept()
s = Stream(conn)
s.send(bytes([10]) + text(b'py motd') + bytes([12]) + u16(3) + u32(7))
# The script signed on before the welcome: its join comes before its hello.
s.expect('join', s.take(5 + 4), bytes([4]) + text(b'room'))
s.expect('hello', s.take(1 + 2 + 4 + 3), bytes([12]) + u16(3) + text(b'scr'))
s.send(bytes([8]) + u32(7) + u32(20) + u32(7) + text(b'scr') + text(b'127.0.0.1') + text(b'room'))
s.send(bytes([7]) + u32(8) + u32(20) + u32(8) + text(b'bob') + text(b'127.0.0.1'))
s.send(bytes([1]) + u16(65535) + u32(20) + u32(8) + text(b'hey'))
s.expect('answer to bob', s.take(15 + 4), bytes([3]) + u16(3) + u32(20) + u32(8) + text(b'back'))
s.expect('text to session', s.take(11 + 3), bytes([1]) + u16(4) + u32(20) + text(b'all'))
s.expect('text to server', s.take(7 + 2), bytes([2]) + u16(1) + text(b'up'))
s.send(bytes([11]) + u32(8) + text(b'rob'))
s.send(bytes([5]) + u32(8) + u32(20) + u32(7))
s.send(bytes([5]) + u32(7) + u32(20) + u32(0))
s.expect('leave answered', s.take(5), bytes([5]) + u32(20))
conn.close()
