#!/usr/bin/env python3
"""Packs a manifest with marquee-pack and runs the container through marquee-run --container,
checking the directives of the script tests written in its scripts (expect, expect-global,
expect-exit, args; see tests/scripts/run_script_test.py).

usage: run_packed_test.py MARQUEE_PACK MARQUEE_RUN MANIFEST
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
import run_script_test  # noqa: E402

# Test runs never show windows on the developer's display.
os.environ['MARQUEE_VIDEO'] = 'headless'


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    packer, runner, manifest = sys.argv[1:]
    expected = run_script_test.parse(manifest)
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, 'app.mqc')
        proc = subprocess.run([packer, manifest, '-o', output], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 0:
            print('FAIL %s: marquee-pack exit %d\n%s' % (manifest, proc.returncode, proc.stderr.decode()))
            return 1
        dump = bool(expected['globals'] or expected['absent'])
        cmd = [runner] + expected['args'] + (['--dump-globals'] if dump else []) + ['--container', output]
        return run_script_test.run_and_check(cmd, expected, manifest, dump)


if __name__ == '__main__':
    sys.exit(main())
