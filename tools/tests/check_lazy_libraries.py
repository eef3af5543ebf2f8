#!/usr/bin/env python3
"""The media, CD, network, SDL and X11 libraries are opened when a feature first needs them, never at start.

    check_lazy_libraries.py MARQUEE_RUN MARQUEE

Neither program lists one of them as NEEDED (readelf -d), and a headless run of a one-statement
script loads none of them (the dynamic loader's own account, LD_DEBUG=files). C++'s run-time
library is linked into the programs, so they do not list it either."""
import os
import re
import subprocess
import sys
import tempfile

LAZY = ('libavformat', 'libavcodec', 'libavutil', 'libswscale', 'libswresample', 'libfluidsynth', 'libespeak-ng',
        'libopenmpt', 'libcurl', 'libcrypto', 'libSDL2', 'libX11', 'libcdio')


LINKED_IN = ('libstdc++',)


def lazy(name):
    return any(name.startswith(prefix + '.') or name.startswith(prefix + '-') for prefix in LAZY)


def main(run_tool, saver_tool):
    failures = []
    for program in (run_tool, saver_tool):
        dynamic = subprocess.run(['readelf', '-d', program], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', dynamic)
        if not needed:
            failures.append('%s: readelf lists no NEEDED libraries' % program)
        listed = [n for n in needed if lazy(n) or any(n.startswith(prefix + '.') for prefix in LINKED_IN)]
        if listed:
            failures.append('%s lists %s' % (os.path.basename(program), ', '.join(listed)))
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, 'one.src')
        with open(script, 'w') as f:
            f.write('x = 1;\n')
        env = dict(os.environ, MARQUEE_VIDEO='headless', MARQUEE_AUDIO='null', LD_DEBUG='files')
        done = subprocess.run([run_tool, script], env=env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            failures.append('the one-statement run ended with status %d: %s' % (done.returncode, done.stderr[-2000:]))
        opened = re.findall(r'file=(\S+)\s+\[\d+\];\s+(?:needed|dynamically loaded) by', done.stderr)
        if not opened:
            failures.append('LD_DEBUG=files gave no account of the run')
        early = sorted({os.path.basename(n) for n in opened if lazy(os.path.basename(n))})
        if early:
            failures.append('a one-statement run loads %s' % ', '.join(early))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
