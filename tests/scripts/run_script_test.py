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
"""
import os
import re
import subprocess
import sys

DIRECTIVE = re.compile(r'//\s*(expect|expect-caption|expect-global|expect-no-global|expect-exit|expect-stderr|with|args):\s?(.*)$')
SANITIZER_MARKERS = ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:')


def parse(path):
    expected = {'boxes': [], 'caption': None, 'globals': [], 'absent': [], 'exit': None, 'stderr': [], 'with': [], 'args': []}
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
    cmd = [runner] + expected['args']
    dump = bool(expected['globals'] or expected['absent'])
    if dump:
        cmd.append('--dump-globals')
    cmd += ['--', test] + [os.path.join(folder, w) for w in expected['with']]
    return run_and_check(cmd, expected, test, dump)


def run_and_check(cmd, expected, test, dump, stderr_lines=()):
    """Runs the command and compares its boxes, globals and exit status with the expectations;
    every line of stderr_lines must appear on standard error."""
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = proc.stdout.decode('latin-1').splitlines()
    err = proc.stderr.decode('latin-1')
    failures = []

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
