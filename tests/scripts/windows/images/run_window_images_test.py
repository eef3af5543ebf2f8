#!/usr/bin/env python3
"""Runs one Window script test that takes images from files and from an image bank: the images
are made here (never by the player), packed as the elements of an image bank together with the
test as the Main script, and the run goes in a scratch folder of its own, where it also finds the
image files.

    run_window_images_test.py MARQUEE_RUN MARQUEE_PACK TEST.src

Besides the directives of run_script_test.py, a test may write:
  // image: NAME W H COLOURS...   an image file in the run's folder (see graphics/run_graphics_test.py)
  // bank-image: ELEMENT NAME     an element of the container's image bank made from the image NAME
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

BANK = re.compile(r'//\s*bank-image:\s?(.*)$')


def bank_images(path):
    with open(path, 'rb') as f:
        return [m.group(1).split() for m in map(BANK.search, f.read().decode('latin-1').splitlines()) if m]


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    runner, packer, test = (os.path.abspath(p) for p in sys.argv[1:4])
    expected = run_script_test.parse(test)
    folder = tempfile.mkdtemp(prefix='marquee-window-images-')
    try:
        run_graphics_test.prepare(folder, run_graphics_test.read_directives(test))
        lines = ['version 0x44550006', 'header', 'module Main', 'bank script Scripts',
                 'element Main data=@' + test, 'bank image Pictures']
        for element, name in bank_images(test):
            lines.append('image %s imagefile=@%s' % (element, os.path.join(folder, name)))
        manifest = os.path.join(folder, 'app.pack')
        with open(manifest, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        container = os.path.join(folder, 'app.mqc')
        subprocess.run([packer, manifest, '-o', container], check=True)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--container', container]
        old = os.getcwd()
        os.chdir(folder)
        try:
            return run_script_test.run_and_check(cmd, expected, test, dump, frames=folder)
        finally:
            os.chdir(old)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
