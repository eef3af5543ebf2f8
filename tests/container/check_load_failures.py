#!/usr/bin/env python3
"""marquee-run --container on containers that cannot be loaded: the host names the container's
result on standard error and exits with 4, and no run takes place.

usage: check_load_failures.py MARQUEE_RUN
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import containerlib as cl  # noqa: E402

# Test runs never show windows on the developer's display.
os.environ['MARQUEE_VIDEO'] = 'headless'


def app(**kw):
    c = cl.Container(**kw)
    c.module('Main').bank(cl.SCRIPT, 'Scripts').add('a.src', 'x = 1;')
    return c


def cases():
    mode4 = app(mode=4)
    yield 'mode 4 without its block', mode4.build(), -1
    mode1 = app(mode=1, block1001=True)
    yield 'mode 1 with a block', mode1.build(), -1
    no_end = app()
    no_end.end = False
    yield 'no end chunk', no_end.build(), 0x40000002
    yield 'no module', cl.Container().build(), 10002
    yield 'no chunk', cl.end_chunk(), -1
    yield 'cut inside a chunk', app().build()[:-20], 0x40000002
    bad = app()
    bad.modules[0].initial = 'text'
    data = bytearray(bad.build())
    # The only module's initial text is damaged: the module is left out, so no module remains.
    at = bytes(data).index(cl.u16(0x1500)) + 8 + 8 + 2
    data[at] ^= 0xFF
    yield 'the only module damaged', bytes(data), 10002


def main():
    runner = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'app.mqc')
        for what, data, result in list(cases()) + [('missing file', None, 0x40000005)]:
            target = path
            if data is None:
                target = os.path.join(folder, 'absent.mqc')
            else:
                with open(path, 'wb') as f:
                    f.write(data)
            proc = subprocess.run([runner, '--container', target], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=60)
            want = 'marquee-run: the application cannot be loaded: result %d' % result
            err = proc.stderr.decode('latin-1')
            if proc.returncode != 4 or want not in err or proc.stdout:
                failures.append('%s: exit %d, stderr %r, stdout %r (wanted %r)' %
                                (what, proc.returncode, err, proc.stdout, want))
        # A good container in the same place runs.
        with open(path, 'wb') as f:
            f.write(app().build())
        proc = subprocess.run([runner, '--container', path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if proc.returncode != 0:
            failures.append('good container: exit %d %r' % (proc.returncode, proc.stderr))
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
