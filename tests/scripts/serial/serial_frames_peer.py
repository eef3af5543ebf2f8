import os
import struct

import serial_peer as p

com1, com2 = p.lines()
p.expect(com2, bytes.fromhex('00000001 00000004 00000003'), 'Send(3.9)')
p.expect(com2, bytes.fromhex('00000003 00000003 616200'), 'Send("ab")')
p.expect(com2, bytes.fromhex('00000001 00000004 fffffffe'), 'Send(-2)')
p.expect(com2, bytes.fromhex('00000004 00000001 00000003 0700ff'), 'Send(Binary)')
p.expect(com2, bytes.fromhex('00000004 00000002 00000000'), 'Send(empty Binary)')
os.write(com2, b''.join([
    p.frame(1, bytes.fromhex('01020304')),
    p.frame(2, struct.pack('>d', 2.5)),
    p.frame(3, b'hello\0'),
    p.frame(4, bytes([7, 0, 255]), order=1),
    p.frame(4, bytes([1, 2]), order=3),
    p.frame(3, b'ab\0cd\0'),
    p.frame(3, b'xy\0'),                             # ReceiveLong takes only its type word
    p.word(2) + p.word(4),                           # a real of length 4: no payload is read
    p.word(3) + p.word(0xFFFFFFFF),                  # texts and blocks beyond the cap
    p.word(4) + p.word(1) + p.word((16 << 20) + 1),
    p.word(4) + p.word(9) + p.word(2),               # byte order 9
    p.frame(3, b'\0'),
    p.frame(1, p.word(0xFFFFFFFF)),
]))
p.quiet(com2, 1.5, 'after the frames')
