import os
import struct

import serial_peer as p

com1, com2 = p.lines()
controls = bytes([0x0D, 0x0A, 0x03, 0x11, 0x13, 0x1A, 0x04, 0x7F])
p.expect(com1, struct.pack('<i', 1) + struct.pack('<i', 3) + b'ab\0' + controls, 'raw sends')
p.quiet(com1, 0.3, 'echo of nothing')
os.write(com1, controls + struct.pack('<i', -2) + struct.pack('<d', -0.75) + b'zz\0' +
         struct.pack('<I', 3) + bytes([5, 6, 7]) + struct.pack('<I', (16 << 20) + 1) + b'\x01\x02')
p.quiet(com1, 1.5, 'echo of the answer')
