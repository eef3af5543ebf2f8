#!/usr/bin/env python3
"""Runs one file-side script test through marquee-run in a scratch folder of its own.

The scratch folder is the run's current directory (Disk.GetCurrentDirectory() names it) and
holds the configuration folder (XDG_CONFIG_HOME), the temporary folder (TMPDIR) and the home
folder of the run. Besides the directives of run_script_test.py, a test may write:
  // file: NAME BYTES            makes a file; BYTES is a Python expression of bytes literals
                                 (b'a\\r\\n' * 3)
  // dir: NAME                   makes a folder (and its parents)
  // link: NAME TARGET           makes a symbolic link
  // hardlink: NAME EXISTING      makes a hard link
  // chmod: NAME MODE            sets octal mode bits
  // deep: NAME LEVELS           makes NAME/d/d/.../d LEVELS folders deep with a file at the bottom
  // expect-file: NAME BYTES     after the run the file holds exactly these bytes
  // expect-missing: NAME        after the run nothing of that name exists
  // then: FILE                  afterwards runs FILE (relative to the test) in the same folders,
                                 with the expectations written in it
  // env: NAME VALUE             sets a variable for the run; {here} in VALUE is the run's folder
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import run_script_test  # noqa: E402

SETUP = re.compile(r'//\s*(file|dir|link|hardlink|chmod|deep|expect-file|expect-missing|then|env):\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1), m.group(2).rstrip()))
    return steps


def bytes_of(text):
    # A bytes expression of literals, such as b'a' * 254 + b'\r\n'.
    value = eval(text, {'__builtins__': {}}, {})
    if isinstance(value, str):
        value = value.encode('latin-1')
    return value


def host(folder, name):
    # Names are bytes as the script writes them (Windows-1252), never re-encoded.
    return os.path.join(os.fsencode(folder), name.encode('latin-1'))


def prepare(folder, steps):
    for kind, rest in steps:
        if kind == 'file':
            name, literal = rest.split(' ', 1)
            target = host(folder, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, 'wb') as f:
                f.write(bytes_of(literal))
        elif kind == 'dir':
            os.makedirs(host(folder, rest), exist_ok=True)
        elif kind == 'link':
            name, target = rest.split(' ', 1)
            os.symlink(target.encode('latin-1'), host(folder, name))
        elif kind == 'hardlink':
            name, existing = rest.split(' ', 1)
            os.link(host(folder, existing), host(folder, name))
        elif kind == 'chmod':
            name, mode = rest.split(' ', 1)
            os.chmod(host(folder, name), int(mode, 8))
        elif kind == 'deep':
            name, levels = rest.split(' ', 1)
            # Made from inside, one level at a time: the whole path is far longer than PATH_MAX.
            here = os.open(folder, os.O_RDONLY)
            for part in [name] + ['d'] * int(levels):
                os.mkdir(part, dir_fd=here)
                below = os.open(part, os.O_RDONLY, dir_fd=here)
                os.close(here)
                here = below
            fd = os.open('bottom.txt', os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=here)
            os.close(fd)
            os.close(here)


def check_files(folder, steps):
    failures = []
    for kind, rest in steps:
        if kind == 'expect-file':
            name, literal = rest.split(' ', 1)
            path = host(folder, name)
            want = bytes_of(literal)
            try:
                with open(path, 'rb') as f:
                    got = f.read()
            except OSError as e:
                failures.append('file %s: %s' % (name, e))
                continue
            if got != want:
                failures.append('file %s holds %r, expected %r' % (name, got, want))
        elif kind == 'expect-missing':
            if os.path.lexists(host(folder, rest)):
                failures.append('%s should not exist' % rest)
    return failures


def remove_tree(folder):
    # Deep trees are taken apart from inside, as they were made.
    subprocess.run(['rm', '-rf', '--', folder], check=False)
    if os.path.exists(folder):
        shutil.rmtree(folder, ignore_errors=True)


def run_one(runner, test, folder, env):
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    prepare(folder, steps)
    tests_folder = os.path.dirname(os.path.abspath(test))
    cmd = [runner] + expected['args']
    dump = bool(expected['globals'] or expected['absent'])
    if dump:
        cmd.append('--dump-globals')
    cmd += ['--', os.path.abspath(test)] + [os.path.join(tests_folder, w) for w in expected['with']]
    old = os.getcwd()
    saved_env = dict(os.environ)
    os.chdir(folder)
    os.environ.update(env)
    for kind, rest in steps:
        if kind == 'env':
            name, value = rest.split(' ', 1)
            os.environ[name] = value.replace('{here}', folder)
    try:
        status = run_script_test.run_and_check(cmd, expected, test, dump)
    finally:
        os.chdir(old)
        os.environ.clear()
        os.environ.update(saved_env)
    failures = check_files(folder, steps)
    for f in failures:
        print('FAIL %s\n  %s' % (test, f))
    if status != 0 or failures:
        return 1
    for kind, rest in steps:
        if kind == 'then':
            if run_one(runner, os.path.join(tests_folder, rest), folder, env) != 0:
                return 1
    return 0


def main():
    if len(sys.argv) != 3:
        print('usage: run_system_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = tempfile.mkdtemp(prefix='marquee-script-')
    try:
        # No test may end the session or reach a real browser: the opener is a name that cannot
        # start unless a test names its own.
        os.environ.pop('MARQUEE_ALLOW_SHUTDOWN', None)
        env = {'XDG_CONFIG_HOME': os.path.join(folder, 'config'), 'TMPDIR': os.path.join(folder, 'tmp'),
               'HOME': os.path.join(folder, 'home'), 'MARQUEE_URL_OPENER': os.path.join(folder, 'no-opener')}
        for sub in ('config', 'tmp', 'home', 'work'):
            os.mkdir(os.path.join(folder, sub))
        return run_one(runner, test, os.path.join(folder, 'work'), env)
    finally:
        remove_tree(folder)


if __name__ == '__main__':
    sys.exit(main())
