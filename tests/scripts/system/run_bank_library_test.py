#!/usr/bin/env python3
"""Runs a script test from a container whose binary bank "Libraries" holds the test library
(element "native.so", the file named by MARQUEE_TEST_LIBRARY) and a PE file ("fake.dll"), with a
temporary folder of its own; afterwards that folder must hold no copy of a library.

usage: run_bank_library_test.py MARQUEE_RUN TEST.src
"""
import glob
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'container'))
import containerlib as cl  # noqa: E402
import run_script_test  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    runner, test = sys.argv[1], sys.argv[2]
    with open(test, 'rb') as f:
        source = f.read()
    with open(os.environ['MARQUEE_TEST_LIBRARY'], 'rb') as f:
        library = f.read()
    container = cl.Container()
    main_module = container.module('Main')
    main_module.bank(cl.SCRIPT, 'Scripts').add('test.src', source)
    binaries = main_module.bank(cl.BINARY, 'Libraries')
    binaries.add('native.so', library)
    binaries.add('fake.dll', b'MZ\x90\x00' + bytes(300))
    expected = run_script_test.parse(test)
    with tempfile.TemporaryDirectory() as folder:
        for sub in ('tmp', 'config', 'home'):
            os.mkdir(os.path.join(folder, sub))
        os.environ.pop('MARQUEE_ALLOW_SHUTDOWN', None)
        os.environ.update({'MARQUEE_URL_OPENER': os.path.join(folder, 'no-opener'), 'TMPDIR': os.path.join(folder, 'tmp'), 'XDG_CONFIG_HOME': os.path.join(folder, 'config'),
                           'HOME': os.path.join(folder, 'home')})
        path = os.path.join(folder, 'app.mqc')
        with open(path, 'wb') as f:
            f.write(container.build())
        cmd = [runner] + expected['args'] + ['--dump-globals', '--container', path]
        status = run_script_test.run_and_check(cmd, expected, test, True)
        left = glob.glob(os.path.join(folder, 'tmp', '*', 'DLL*'))
        if left:
            print('FAIL %s\n  left in the temporary folder: %s' % (test, left))
            return 1
        return status


if __name__ == '__main__':
    sys.exit(main())
