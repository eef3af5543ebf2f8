import time

import serial_peer as p

com1, com2 = p.lines()
p.expect(com2, p.frame(3, b'wait\0'), 'the marker before the silent receive')
started = time.monotonic()
p.expect(com2, p.frame(3, b'done\0'), 'the marker after it')
waited = time.monotonic() - started
# Four bytes at 100 ms each.
if waited < 0.38:
    print('the silent ReceiveLong ended after %.3f s' % waited)
    raise SystemExit(1)
