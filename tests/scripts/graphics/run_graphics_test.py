#!/usr/bin/env python3
"""Runs one drawing script test through marquee-run in a scratch folder of its own.

The scratch folder is the run's current directory. Besides the directives of run_script_test.py
and the file directives of system/run_system_test.py (file:, dir:), a test may write:
  // image: NAME W H COLOURS...   writes an image made here (never by the player): NAME ends in
                                  .png (8-bit RGB) or .bmp (24-bit); the colours are RRGGBB, row
                                  by row from the top, and the last one repeats to fill the image
  // expect-image: NAME GOLDEN.png [TOLERANCE]   the PNG the script saved equals golden/GOLDEN.png,
                                  each channel within TOLERANCE (default 0); MARQUEE_UPDATE_GOLDEN=1
                                  writes the golden image, and a differing one is kept beside it as
                                  GOLDEN.actual.png
  // expect-png: NAME W H BITS KIND   the saved PNG's header: size, bit depth and colour type
  // expect-bmp: NAME W H BITS        the saved BMP's header: size and bits per pixel
  // expect-saved-pixel: NAME X Y RRGGBB   a pixel of a saved 8-bit RGB PNG
"""
import os
import re
import shutil
import struct
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'system'))
import run_script_test  # noqa: E402
import run_system_test  # noqa: E402

DIRECTIVE = re.compile(r'//\s*(image|expect-image|expect-png|expect-bmp|expect-saved-pixel):\s?(.*)$')


def read_directives(path):
    found = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = DIRECTIVE.search(raw)
            if m:
                found.append((m.group(1), m.group(2).split()))
    return found


def colours_of(width, height, words):
    values = [int(w, 16) for w in words] or [0]
    values += [values[-1]] * (width * height - len(values))
    return [values[y * width:(y + 1) * width] for y in range(height)]


def write_png(path, width, height, rows):
    raw = b''.join(b'\0' + b''.join(struct.pack('BBB', c >> 16, (c >> 8) & 255, c & 255) for c in row)
                   for row in rows)

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body) & 0xFFFFFFFF)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)


def write_bmp(path, width, height, rows):
    stride = (width * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        line = b''.join(struct.pack('BBB', c & 255, (c >> 8) & 255, c >> 16) for c in row)
        pixels += line + b'\0' * (stride - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


def prepare(folder, directives):
    for kind, args in directives:
        if kind != 'image':
            continue
        name, width, height = args[0], int(args[1]), int(args[2])
        rows = colours_of(width, height, args[3:])
        target = os.path.join(folder, name)
        if name.lower().endswith('.png'):
            write_png(target, width, height, rows)
        else:
            write_bmp(target, width, height, rows)


def png_header(path):
    with open(path, 'rb') as f:
        data = f.read(33)
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>IIBB', data[16:26])


def check(folder, directives):
    failures = []
    for kind, args in directives:
        if kind == 'image':
            continue
        path = os.path.join(folder, args[0])
        if not os.path.exists(path):
            failures.append('%s was not saved' % args[0])
            continue
        if kind == 'expect-png':
            want = tuple(int(a) for a in args[1:5])
            got = png_header(path)
            if got != want:
                failures.append('%s: PNG header %r, expected %r' % (args[0], got, want))
        elif kind == 'expect-bmp':
            with open(path, 'rb') as f:
                data = f.read(30)
            got = (data[:2],) + struct.unpack('<iiHH', data[18:30])
            want = (b'BM', int(args[1]), int(args[2]), 1, int(args[3]))
            if got != want:
                failures.append('%s: BMP header %r, expected %r' % (args[0], got, want))
        elif kind == 'expect-saved-pixel':
            width, height, rows = run_script_test.read_png(path)
            x, y, colour = int(args[1]), int(args[2]), int(args[3], 16)
            r, g, b = rows[y][x]
            got = (r << 16) | (g << 8) | b
            if got != colour:
                failures.append('%s: pixel %d %d is %06X, expected %06X' % (args[0], x, y, got, colour))
        elif kind == 'expect-image':
            golden = os.path.join(HERE, 'golden', args[1])
            tolerance = int(args[2]) if len(args) > 2 else 0
            if os.environ.get('MARQUEE_UPDATE_GOLDEN'):
                shutil.copyfile(path, golden)
                continue
            if not os.path.exists(golden):
                failures.append('no golden image %s' % args[1])
                continue
            width, height, rows = run_script_test.read_png(path)
            gw, gh, grows = run_script_test.read_png(golden)
            differs = (gw, gh) != (width, height)
            if differs:
                failures.append('%s is %dx%d, golden %dx%d' % (args[0], width, height, gw, gh))
            else:
                bad = [(x, y) for y in range(height) for x in range(width)
                       if max(abs(a - b) for a, b in zip(rows[y][x], grows[y][x])) > tolerance]
                if bad:
                    differs = True
                    failures.append('%d pixels of %s differ from %s, the first at %d %d' %
                                    (len(bad), args[0], args[1], bad[0][0], bad[0][1]))
            if differs:
                shutil.copyfile(path, golden[:-4] + '.actual.png')
    return failures


def main():
    if len(sys.argv) != 3:
        print('usage: run_graphics_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = tempfile.mkdtemp(prefix='marquee-graphics-')
    try:
        directives = read_directives(test)
        run_system_test.prepare(folder, run_system_test.read_setup(test))
        prepare(folder, directives)
        expected = run_script_test.parse(test)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--', test] + [os.path.join(os.path.dirname(test), w) for w in expected['with']]
        old = os.getcwd()
        os.chdir(folder)
        try:
            status = run_script_test.run_and_check(cmd, expected, test, dump, frames=folder)
        finally:
            os.chdir(old)
        failures = check(folder, directives)
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if status or failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
