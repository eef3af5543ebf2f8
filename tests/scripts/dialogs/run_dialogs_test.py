#!/usr/bin/env python3
"""Runs one dialog script test through marquee-run in a scratch folder of its own.

As run_system_test.py (the scratch folder is the current directory; file:, dir:, link: and the
expect-file lines), with the --dialogs answers of the dialogs: lines, printed pages going to the
prints folder of the scratch folder (MARQUEE_PRINT_DIR), and these directives:
  // expect-dialog: KIND: TITLE   the dialogs opened, in order (no others may open)
  // expect-pages: N              the prints folder holds N page files after the run
  // expect-page-dark: N TOP      page N (1-based, in name order) has dark pixels, all above row TOP
"""
import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..'))
sys.path.insert(0, os.path.join(here, '..', 'system'))
import run_script_test  # noqa: E402
import run_system_test  # noqa: E402

EXTRA = re.compile(r'//\s*(expect-dialog|expect-pages|expect-page-dark):\s?(.*)$')


def read_extra(path):
    wanted = {'dialogs': [], 'pages': None, 'dark': []}
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = EXTRA.search(raw)
            if not m:
                continue
            key, value = m.group(1), m.group(2).rstrip()
            if key == 'expect-dialog':
                wanted['dialogs'].append(value)
            elif key == 'expect-pages':
                wanted['pages'] = int(value)
            else:
                n, top = value.split()
                wanted['dark'].append((int(n), int(top)))
    return wanted


def page_files(prints):
    if not os.path.isdir(prints):
        return []
    return sorted(n for n in os.listdir(prints) if re.fullmatch(r'job-\d{4,}-page-\d{3,}\.png', n))


def dark_rows(path):
    _, _, rows = run_script_test.read_png(path)
    return [y for y, row in enumerate(rows) if any(sum(p) < 3 * 128 for p in row)]


def main():
    if len(sys.argv) != 3:
        print('usage: run_dialogs_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    expected = run_script_test.parse(test)
    wanted = read_extra(test)
    steps = run_system_test.read_setup(test)
    folder = tempfile.mkdtemp(prefix='marquee-dialogs-')
    captured = {}
    real_run = subprocess.run

    def spy(*args, **kwargs):
        proc = real_run(*args, **kwargs)
        captured['out'] = proc.stdout.decode('latin-1').splitlines()
        return proc

    try:
        for sub in ('config', 'tmp', 'home', 'work', 'prints'):
            os.mkdir(os.path.join(folder, sub))
        work = os.path.join(folder, 'work')
        run_system_test.prepare(work, steps)
        cmd = [runner] + expected['args'] + run_script_test.dialogs_args(expected, folder)
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--', test]
        env = {'XDG_CONFIG_HOME': os.path.join(folder, 'config'), 'TMPDIR': os.path.join(folder, 'tmp'),
               'HOME': os.path.join(folder, 'home'), 'MARQUEE_PRINT_DIR': os.path.join(folder, 'prints')}
        saved_env, old = dict(os.environ), os.getcwd()
        os.environ.update(env)
        os.chdir(work)
        run_script_test.subprocess.run = spy
        try:
            status = run_script_test.run_and_check(cmd, expected, test, dump)
        finally:
            run_script_test.subprocess.run = real_run
            os.chdir(old)
            os.environ.clear()
            os.environ.update(saved_env)
        failures = run_system_test.check_files(work, steps)
        opened = [l[len('Dialog: '):] for l in captured.get('out', []) if l.startswith('Dialog: ')]
        if opened != wanted['dialogs']:
            failures.append('dialogs %r, expected %r' % (opened, wanted['dialogs']))
        pages = page_files(os.path.join(folder, 'prints'))
        if wanted['pages'] is not None and len(pages) != wanted['pages']:
            failures.append('pages %r, expected %d' % (pages, wanted['pages']))
        for n, top in wanted['dark']:
            if n > len(pages):
                failures.append('no page %d' % n)
                continue
            rows = dark_rows(os.path.join(folder, 'prints', pages[n - 1]))
            if not rows or rows[-1] >= top:
                failures.append('page %d: dark rows %s, expected some and all above %d'
                                % (n, (rows[0], rows[-1]) if rows else 'none', top))
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if status != 0 or failures else 0
    finally:
        run_system_test.remove_tree(folder)


if __name__ == '__main__':
    sys.exit(main())
