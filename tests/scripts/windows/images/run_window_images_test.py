#!/usr/bin/env python3
"""Runs one Window script test that takes images from files and from an image bank: the images
are made here (never by the player), packed as the elements of an image bank together with the
test as the Main script, and the run goes in a scratch folder of its own, where it also finds the
image files.

    run_window_images_test.py MARQUEE_RUN MARQUEE_PACK TEST.src

Besides the directives of run_script_test.py, a test may write:
  // image: NAME W H COLOURS...   an image file in the run's folder (see graphics/run_graphics_test.py)
  // bank-image: ELEMENT NAME     an element of the container's image bank made from the image NAME
  // header: KEY=VALUE...         more settings of the container's application header
  // module: KEY=VALUE...         more settings of the Main module
  // expect-frame-at: N NAME.png [TOLERANCE]   frame N of --frame-every equals the golden frame
                                  beside the test (MARQUEE_UPDATE_GOLDEN=1 writes it; a differing
                                  frame is written beside it as NAME.actual.png)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'graphics'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'system'))
import run_script_test  # noqa: E402
import run_graphics_test  # noqa: E402

DIRECTIVE = re.compile(r'//\s*(bank-image|header|module|expect-frame-at):\s?(.*)$')


def read_setup(path):
    found = {'bank-image': [], 'header': [], 'module': [], 'expect-frame-at': []}
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = DIRECTIVE.search(raw)
            if m:
                found[m.group(1)].append(m.group(2).split())
    return found


def check_frames_at(test, frames, wanted):
    failures = []
    for args in wanted:
        number, name = int(args[0]), args[1]
        tolerance = int(args[2]) if len(args) > 2 else 0
        frame = os.path.join(frames, 'frame-%06d.png' % number)
        golden = os.path.join(os.path.dirname(test), name)
        if not os.path.exists(frame):
            failures.append('no frame %d was written' % number)
            continue
        if os.environ.get('MARQUEE_UPDATE_GOLDEN'):
            shutil.copyfile(frame, golden)
            continue
        if not os.path.exists(golden):
            failures.append('no golden frame %s' % name)
            continue
        with open(frame, 'rb') as a, open(golden, 'rb') as b:
            if a.read() == b.read():
                continue
        width, height, rows = run_script_test.read_png(frame)
        gw, gh, grows = run_script_test.read_png(golden)
        differs = (gw, gh) != (width, height)
        if differs:
            failures.append('frame %d is %dx%d, golden %s %dx%d' % (number, width, height, name, gw, gh))
        else:
            bad = [(x, y) for y in range(height) for x in range(width)
                   if max(abs(a - b) for a, b in zip(rows[y][x], grows[y][x])) > tolerance]
            if bad:
                differs = True
                failures.append('%d pixels of frame %d differ from %s beyond %d, the first at %d %d' %
                                (len(bad), number, name, tolerance, bad[0][0], bad[0][1]))
        if differs:
            shutil.copyfile(frame, golden[:-4] + '.actual.png')
    return failures


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    runner, packer, test = (os.path.abspath(p) for p in sys.argv[1:4])
    expected = run_script_test.parse(test)
    folder = tempfile.mkdtemp(prefix='marquee-window-images-')
    try:
        run_graphics_test.prepare(folder, run_graphics_test.read_directives(test))
        setup = read_setup(test)
        header = ' '.join(['header'] + [w for words in setup['header'] for w in words])
        module = ' '.join(['module Main'] + [w for words in setup['module'] for w in words])
        lines = ['version 0x44550006', header, module, 'bank script Scripts',
                 'element Main data=@' + test, 'bank image Pictures']
        for element, name in setup['bank-image']:
            lines.append('image %s imagefile=@%s' % (element, os.path.join(folder, name)))
        manifest = os.path.join(folder, 'app.pack')
        with open(manifest, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        container = os.path.join(folder, 'app.mqc')
        subprocess.run([packer, manifest, '-o', container], check=True)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        if setup['expect-frame-at'] and '--frames' not in cmd:
            cmd += ['--clock', 'virtual', '--frames', os.path.join(folder, 'frames')]
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--container', container]
        old = os.getcwd()
        os.chdir(folder)
        try:
            status = run_script_test.run_and_check(cmd, expected, test, dump, frames=folder)
        finally:
            os.chdir(old)
        failures = check_frames_at(test, os.path.join(folder, 'frames'), setup['expect-frame-at'])
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if status or failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
