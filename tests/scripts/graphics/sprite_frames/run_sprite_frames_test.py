#!/usr/bin/env python3
"""Runs one frame-animation script test from a container: animation files are made here, packed
as the elements of an animation bank together with the test as the Main script, and the run goes
under --clock virtual (with --frames when the test checks pixels of final.png).

    run_sprite_frames_test.py MARQUEE_RUN MARQUEE_PACK MARQUEE_IMAGE TEST.src

Besides the directives of run_script_test.py, a test may write:
  // flc: NAME W H DELAY INDEX:RRGGBB...   an 8-bit FLC file written here (struct) of one frame per
                                        INDEX:RRGGBB, each frame filled with that palette index (the
                                        first frame sets every colour); DELAY in milliseconds
  // anm: NAME SOURCE                   SOURCE converted to an ANM file by marquee-image
  // anim: ELEMENT FILE                 an element of the container's animation bank
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
import run_script_test  # noqa: E402

DIRECTIVE = re.compile(r'//\s*(flc|anm|anim):\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = DIRECTIVE.search(raw)
            if m:
                steps.append((m.group(1), m.group(2).split()))
    return steps


def chunk(kind, body):
    return struct.pack('<IH', 6 + len(body), kind) + body


def byte_run(width, height, index):
    # One packet per line: runs of at most 127 copies of the index.
    lines = b''
    for _ in range(height):
        packets, line, left = 0, b'', width
        while left > 0:
            n = min(127, left)
            line += struct.pack('<bB', n, index)
            left -= n
            packets += 1
        lines += struct.pack('<B', packets & 0xFF) + line
    if len(lines) % 2:
        lines += b'\x00'
    return chunk(15, lines)


def write_flc(path, width, height, delay, frames):
    # The first frame sets the palette entries of every frame; each frame fills the image.
    previous = -1
    packets = []
    for index, c in sorted(frames):
        packets.append(struct.pack('<BB', index - previous - 1, 1) + bytes([(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF]))
        previous = index
    palette_body = struct.pack('<H', len(packets)) + b''.join(packets)
    if len(palette_body) % 2:
        palette_body += b'\x00'
    body = b''
    for number, (index, _) in enumerate(frames):
        subchunks = (chunk(4, palette_body) if number == 0 else b'') + byte_run(width, height, index)
        count = 2 if number == 0 else 1
        body += struct.pack('<IHH8x', 16 + len(subchunks), 0xF1FA, count) + subchunks
    header = struct.pack('<IHHHHHHI', 128 + len(body), 0xAF12, len(frames), width, height, 8, 3, delay)
    header += b'\x00' * (128 - len(header))
    with open(path, 'wb') as f:
        f.write(header + body)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    runner, packer, imager = (os.path.abspath(p) for p in sys.argv[1:4])
    test = os.path.abspath(sys.argv[4])
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    scratch = tempfile.mkdtemp(prefix='marquee-frames-')
    try:
        lines = ['version 0x44550006', 'header', 'module Main', 'bank script Scripts',
                 'element Main data=@' + test, 'bank animation Anims']
        for kind, args in steps:
            if kind == 'flc':
                frames = [(int(a.split(':')[0]), int(a.split(':')[1], 16)) for a in args[4:]]
                write_flc(os.path.join(scratch, args[0]), int(args[1]), int(args[2]), int(args[3]), frames)
            elif kind == 'anm':
                subprocess.run([imager, 'convert', os.path.join(scratch, args[1]), os.path.join(scratch, args[0])],
                               check=True, stdout=subprocess.DEVNULL)
            elif kind == 'anim':
                lines.append('element %s data=@%s' % (args[0], os.path.join(scratch, args[1])))
        manifest = os.path.join(scratch, 'app.pack')
        with open(manifest, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        container = os.path.join(scratch, 'app.mqc')
        subprocess.run([packer, manifest, '-o', container], check=True)
        dump = bool(expected['globals'] or expected['absent'])
        # Pixel and frame checks look at final.png in the frames folder (virtual clock included).
        timing = run_script_test.headless_args(expected, scratch) or ['--clock', 'virtual']
        cmd = [runner] + (['--dump-globals'] if dump else []) + timing + expected['args']
        cmd += ['--container', container]
        # The run's current folder holds the animation files, so a script may also open them by name.
        os.chdir(scratch)
        return run_script_test.run_and_check(cmd, expected, test, dump, frames=scratch)
    finally:
        os.chdir(HERE)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
