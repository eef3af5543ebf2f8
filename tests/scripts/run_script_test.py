#!/usr/bin/env python3
"""Runs one script test through marquee-run and checks the outcome written in the script.

Directives (line comments anywhere in the test file):
  // expect: TEXT             a message box with this text (in this order; no other boxes may appear)
  // expect-caption: TEXT     the caption that every expected box carries
  // expect-global: NAME KIND VALUE   a line of the global dump (name compared ignoring case)
  // expect-no-global: NAME   no global of that name is left at the end of the run
  // expect-exit: N           the exit status (default: 1 when an "Error #" box is expected, else 0)
  // expect-stderr: TEXT      standard error holds this text (several allowed)
  // with: FILE               one more source file, relative to the test (several allowed, in order)
  // args: ARG ...            extra marquee-run arguments placed before the files
  // input: MS VERB ARGS      a line of the replayed input (collected into an --input file)
  // dialogs: LINE            a line of the answers to the run's boxes (collected into a --dialogs file)
  // expect-pixel: X Y RRGGBB a pixel of final.png (hexadecimal colour)
  // expect-frame: NAME.png [TOLERANCE]  final.png equals the golden frame beside the test, each
                           channel within TOLERANCE (default 0); MARQUEE_UPDATE_GOLDEN=1 writes
                           it, and a differing frame is written beside it as NAME.actual.png
With input, expect-pixel or expect-frame the run gets --clock virtual and --frames in a temporary
folder. Every run sees MARQUEE_VIDEO=headless, so no test window reaches a real display.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

os.environ['MARQUEE_VIDEO'] = 'headless'

DIRECTIVE = re.compile(r'//\s*(expect|expect-caption|expect-global|expect-no-global|expect-exit|expect-stderr|with|args|input|dialogs|expect-pixel|expect-frame):\s?(.*)$')
SANITIZER_MARKERS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:')


def parse(path):
    expected = {'boxes': [], 'caption': None, 'globals': [], 'absent': [], 'exit': None, 'stderr': [], 'with': [], 'args': [],
                'input': [], 'dialogs': [], 'pixels': [], 'frames': []}
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = DIRECTIVE.search(raw)
            if not m:
                continue
            key, value = m.group(1), m.group(2).rstrip()
            if key == 'expect':
                expected['boxes'].append(value)
            elif key == 'expect-caption':
                expected['caption'] = value
            elif key == 'expect-global':
                expected['globals'].append(value)
            elif key == 'expect-no-global':
                expected['absent'].append(value.strip())
            elif key == 'expect-exit':
                expected['exit'] = int(value)
            elif key == 'expect-stderr':
                expected['stderr'].append(value)
            elif key == 'with':
                expected['with'].append(value.strip())
            elif key == 'args':
                expected['args'].extend(value.split())
            elif key == 'input':
                expected['input'].append(value)
            elif key == 'dialogs':
                expected['dialogs'].append(value)
            elif key == 'expect-pixel':
                x, y, colour = value.split()
                expected['pixels'].append((int(x), int(y), int(colour, 16)))
            elif key == 'expect-frame':
                parts = value.split()
                expected['frames'].append((parts[0], int(parts[1]) if len(parts) > 1 else 0))
    if expected['exit'] is None:
        expected['exit'] = 1 if any(b.startswith('Error #') for b in expected['boxes']) else 0
    return expected


def main():
    if len(sys.argv) != 3:
        print('usage: run_script_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = sys.argv[1], sys.argv[2]
    expected = parse(test)
    folder = os.path.dirname(os.path.abspath(test))
    with tempfile.TemporaryDirectory() as scratch:
        cmd = [runner] + expected['args'] + dialogs_args(expected, scratch) + headless_args(expected, scratch)
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--', test] + [os.path.join(folder, w) for w in expected['with']]
        return run_and_check(cmd, expected, test, dump, frames=scratch)


def dialogs_args(expected, scratch):
    """The --dialogs file of a test that answers its boxes."""
    if not expected['dialogs']:
        return []
    path = os.path.join(scratch, 'dialogs.txt')
    with open(path, 'wb') as f:
        f.write(('\n'.join(expected['dialogs']) + '\n').encode('latin-1'))
    return ['--dialogs', path]


def headless_args(expected, scratch):
    """The virtual clock, the input file and the frames folder for tests that look at pixels or
    replay input."""
    if not (expected['input'] or expected['pixels'] or expected['frames']):
        return []
    args = ['--clock', 'virtual', '--frames', os.path.join(scratch, 'frames')]
    if expected['input']:
        path = os.path.join(scratch, 'input.txt')
        with open(path, 'wb') as f:
            f.write(('\n'.join(expected['input']) + '\n').encode('latin-1'))
        args += ['--input', path]
    return args


def read_png(path):
    """An 8-bit RGB or RGBA PNG as (width, height, rows of (r, g, b) tuples), decoded here with zlib
    so that the check does not trust the player's own reader."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('%s is not a PNG file' % path)
    at, idat, width, height, kind = 8, b'', 0, 0, 2
    while at < len(data):
        length, tag = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b'IHDR':
            width, height, depth, kind, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise ValueError('%s: only 8-bit RGB or RGBA without interlacing' % path)
        elif tag == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    step = 3 if kind == 2 else 4
    stride = width * step
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind_of_filter == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def check_frames(expected, test, frames):
    """The expect-pixel and expect-frame lines against final.png."""
    failures = []
    if not (expected['pixels'] or expected['frames']):
        return failures
    final = os.path.join(frames, 'frames', 'final.png')
    if not os.path.exists(final):
        return ['no final.png was written']
    width, height, rows = read_png(final)
    for x, y, colour in expected['pixels']:
        if not (0 <= x < width and 0 <= y < height):
            failures.append('pixel %d %d lies outside the %dx%d frame' % (x, y, width, height))
            continue
        r, g, b = rows[y][x]
        got = (r << 16) | (g << 8) | b
        if got != colour:
            failures.append('pixel %d %d is %06X, expected %06X' % (x, y, got, colour))
    for name, tolerance in expected['frames']:
        golden = os.path.join(os.path.dirname(os.path.abspath(test)), name)
        if os.environ.get('MARQUEE_UPDATE_GOLDEN'):
            shutil.copyfile(final, golden)
            continue
        if not os.path.exists(golden):
            failures.append('no golden frame %s' % name)
            continue
        gw, gh, grows = read_png(golden)
        differs = (gw, gh) != (width, height)
        if differs:
            failures.append('frame %dx%d, golden %s %dx%d' % (width, height, name, gw, gh))
        else:
            bad = [(x, y) for y in range(height) for x in range(width)
                   if max(abs(a - b) for a, b in zip(rows[y][x], grows[y][x])) > tolerance]
            if bad:
                differs = True
                failures.append('%d pixels differ from %s beyond %d, the first at %d %d' % (len(bad), name, tolerance, bad[0][0], bad[0][1]))
        if differs:
            shutil.copyfile(final, golden[:-4] + '.actual.png')
    return failures


def run_and_check(cmd, expected, test, dump, stderr_lines=(), frames=None):
    """Runs the command and compares its boxes, globals, frames and exit status with the
    expectations; every line of stderr_lines must appear on standard error."""
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = proc.stdout.decode('latin-1').splitlines()
    err = proc.stderr.decode('latin-1')
    failures = []
    if frames is not None:
        failures += check_frames(expected, test, frames)

    if any(marker in err for marker in SANITIZER_MARKERS):
        failures.append('sanitizer report on stderr')
    wanted = list(stderr_lines) + [l for l in expected['stderr'] if l not in stderr_lines]
    for line in wanted:
        if line not in err:
            failures.append('standard error lacks %r' % line)
    if proc.returncode != expected['exit']:
        failures.append('exit status %d, expected %d' % (proc.returncode, expected['exit']))

    boxes, dumped = [], {}
    for line in out:
        if line.startswith('MessageBox: '):
            rest = line[len('MessageBox: '):]
            caption, _, text = rest.partition(': ')
            boxes.append((caption, text))
        elif dump:
            name = line.split(' ', 1)[0]
            dumped.setdefault(name.lower(), []).append(line)
    texts = [t for _, t in boxes]
    if texts != expected['boxes']:
        failures.append('message boxes %r, expected %r' % (texts, expected['boxes']))
    if expected['caption'] is not None:
        for caption, _ in boxes:
            if caption != expected['caption']:
                failures.append('caption %r, expected %r' % (caption, expected['caption']))
    for want in expected['globals']:
        name, _, rest = want.partition(' ')
        got = dumped.get(name.lower(), [])
        if not any(g.partition(' ')[2].rstrip() == rest.rstrip() for g in got):
            failures.append('global %r: got %r' % (want, got))
    for name in expected['absent']:
        if name.lower() in dumped:
            failures.append('global %r should be gone: %r' % (name, dumped[name.lower()]))

    if failures:
        print('FAIL %s' % test)
        for f in failures:
            print('  ' + f)
        print('--- command: %s' % ' '.join(cmd))
        print('--- stdout:\n' + '\n'.join(out))
        if err:
            print('--- stderr:\n' + err)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
