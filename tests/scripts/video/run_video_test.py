#!/usr/bin/env python3
"""Runs one video script test through marquee-run in a scratch folder of its own.

    run_video_test.py MARQUEE_RUN SOUND_DECODE TEST.src

Besides the directives of run_script_test.py (expect-global, expect-pixel, expect-frame, ...), a
test may write the fixture, capture and expect-capture lines of sound/run_sound_test.py, and:
  // fixture: NAME avi W H FRAMES RATE CODEC [AUDIO]   an AVI written by the ffmpeg program: FRAMES
                  frames of W x H at RATE frames per second (a fraction such as 30000/1001 allowed)
                  encoded with CODEC (rawvideo, msvideo1, cinepak, mpeg4), frame k in colours of its
                  own (kColour below), its top and bottom halves different; with AUDIO (a WAV fixture
                  made before) that file's samples as a 16-bit PCM sound track
  // fixture: NAME solid-avi W H FRAMES RATE CODEC TOP BOTTOM   the same with every frame's halves
                  in the colours TOP and BOTTOM (RRGGBB)
                  CODEC pal8 stands for rawvideo frames of 8-bit indices into ffmpeg's own palette
  // end-after: MS   the run ends after MS ms of its clock (a Window's golden frame at a fixed time)
  // env: NAME=VALUE  the run's environment holds NAME=VALUE
Fixtures are made in the run's current folder, in the order written. Every run goes under
--clock virtual, so that the waits and the players' clocks agree to the millisecond.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'sound'))
import run_script_test  # noqa: E402
import run_sound_test  # noqa: E402

END_AFTER = re.compile(r'//\s*end-after:\s?(\d+)')
ENV = re.compile(r'//\s*env:\s?([A-Za-z_][A-Za-z0-9_]*)=(.*)$', re.M)


def colour(k, bottom):
    """Frame k's colour (r, g, b) in its top (bottom False) or bottom half."""
    return ((k * 12) % 256, (k * 37 + (128 if bottom else 0)) % 256, (255 - k * 9) % 256)


def make_avi(folder, name, args, solid=None):
    width, height, count, rate, codec = int(args[0]), int(args[1]), int(args[2]), args[3], args[4]
    raw = os.path.join(folder, name + '.frames')
    with open(raw, 'wb') as f:
        for k in range(count):
            for y in range(height):
                if solid:
                    value = solid[1 if y >= height // 2 else 0]
                    r, g, b = (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
                else:
                    r, g, b = colour(k, y >= height // 2)
                f.write(bytes([b, g, r]) * width)
    cmd = ['ffmpeg', '-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'bgr24', '-s', '%dx%d' % (width, height),
           '-r', rate, '-i', raw]
    if len(args) > 5:
        cmd += ['-i', os.path.join(folder, args[5]), '-c:a', 'pcm_s16le']
    if codec == 'pal8':
        cmd += ['-c:v', 'rawvideo', '-pix_fmt', 'pal8']
    elif codec == 'rawvideo':
        cmd += ['-c:v', codec, '-pix_fmt', 'bgr24']
    else:
        cmd += ['-c:v', codec]
    cmd += [os.path.join(folder, name)]
    run_sound_test.run_tool(cmd)
    os.remove(raw)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    runner, decoder = (os.path.abspath(p) for p in sys.argv[1:3])
    test = os.path.abspath(sys.argv[3])
    expected = run_script_test.parse(test)
    steps = run_sound_test.read_setup(test)
    with open(test, 'rb') as f:
        text = f.read().decode('latin-1')
    found = END_AFTER.search(text)
    for name, value in ENV.findall(text):
        os.environ[name] = value.rstrip()
    end_after = int(found.group(1)) if found else None
    scratch = tempfile.mkdtemp(prefix='marquee-video-')
    old = os.getcwd()
    try:
        folder = os.path.join(scratch, 'work')
        os.mkdir(folder)
        for kind, args in steps:
            if kind != 'fixture':
                continue
            if args[1] == 'avi':
                make_avi(folder, args[0], args[2:])
            elif args[1] == 'solid-avi':
                make_avi(folder, args[0], args[2:7], (int(args[7], 16), int(args[8], 16)))
            else:
                run_sound_test.make_fixture(folder, args[0], args[1], args[2:])
        dump = bool(expected['globals'] or expected['absent'])
        capture_ms = next((int(a[0]) for k, a in steps if k == 'capture'), None)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, scratch)
        capture = os.path.join(scratch, 'capture.wav')
        if '--clock' not in cmd:
            cmd += ['--clock', 'virtual']
        if capture_ms is not None:
            cmd += ['--audio-out', capture, '--end-after', str(capture_ms)]
        elif end_after is not None:
            cmd += ['--end-after', str(end_after)]
        cmd += (['--dump-globals'] if dump else []) + ['--', test]
        os.chdir(folder)
        if run_script_test.run_and_check(cmd, expected, test, dump, frames=scratch) != 0:
            return 1
        failures = []
        if capture_ms is not None:
            failures = run_sound_test.check_capture(run_sound_test.read_capture(capture), steps, decoder, folder)
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if failures else 0
    finally:
        os.chdir(old)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
