#!/usr/bin/env python3
"""Runs one movie script test through marquee-run in a scratch folder of its own.

The scratch folder is the run's current directory and holds its temporary folder (TMPDIR).
Besides the directives of run_script_test.py, a test may write:
  // movie: NAME [sound]     makes NAME with the ffmpeg program: a 64 x 48 test pattern,
                             QuickTime Animation, 20 frames at 10 fps, with "sound" also a
                             44.1 kHz 16-bit PCM tone of the same two seconds; with "halves"
                             the frames are red above and blue below instead of the pattern
  // wave: NAME              makes NAME with the ffmpeg program: a 22.05 kHz 16-bit tone of 3 s
  // expect-no-temporary     after the run the temporary folder holds no file
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import run_script_test  # noqa: E402

SETUP = re.compile(r'//\s*(movie:|wave:|expect-no-temporary)\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1).rstrip(':'), m.group(2).split()))
    return steps


def make_movie(folder, name, sound, halves=False):
    picture = 'testsrc=size=64x48:rate=10'
    if halves:
        picture = ('color=c=red:s=64x24:r=10,format=rgb24[a];'
                   'color=c=blue:s=64x24:r=10,format=rgb24[b];[a][b]vstack')
    cmd = ['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', picture]
    if sound:
        cmd += ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100', '-t', '2', '-c:a', 'pcm_s16le']
    cmd += ['-frames:v', '20', '-c:v', 'qtrle', os.path.join(folder, name)]
    subprocess.run(cmd, check=True)


def main():
    if len(sys.argv) != 3:
        print('usage: run_qtime_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    folder = tempfile.mkdtemp(prefix='marquee-qtime-')
    old = os.getcwd()
    saved_env = dict(os.environ)
    try:
        work, tmp = os.path.join(folder, 'work'), os.path.join(folder, 'tmp')
        os.mkdir(work)
        os.mkdir(tmp)
        for kind, args in steps:
            if kind == 'movie':
                make_movie(work, args[0], 'sound' in args[1:], 'halves' in args[1:])
            elif kind == 'wave':
                subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=660:sample_rate=22050',
                                '-t', '3', '-c:a', 'pcm_s16le', os.path.join(work, args[0])], check=True)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--', test]
        os.chdir(work)
        os.environ['TMPDIR'] = tmp
        status = run_script_test.run_and_check(cmd, expected, test, dump, frames=folder)
        failures = []
        if any(kind == 'expect-no-temporary' for kind, _ in steps):
            left = [name for _, _, names in os.walk(tmp) for name in names]
            if left:
                failures.append('temporary files left: %s' % ', '.join(sorted(left)))
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if status != 0 or failures else 0
    finally:
        os.chdir(old)
        os.environ.clear()
        os.environ.update(saved_env)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
