#!/usr/bin/env python3
"""Runs one container script test: builds a container from the directives of the test file with
containerlib (hand-made bytes), runs it through marquee-run --container, and checks the outcome
with the directives of the script tests (expect, expect-global, expect-exit, args, input,
expect-pixel, expect-frame; see tests/scripts/run_script_test.py).

The test file itself is element "test.src" of the script bank "Scripts" of the module "Main",
unless a "this" directive places it. Container directives, applied in order:
  // version: 0x4455000N        container version (default 0x44550006)
  // mode: N                    the header's stored mode value
  // block                      a 0x1001 chunk
  // classes: NAME ...          the class-name list (default: every built-in class)
  // module: NAME [config] [external=FILE]   start a module (later directives fill it)
  // initial: TEXT              the module's initial text
  // bank: TYPE NAME [external=FILE] [v1]    start a bank (TYPE a number or script, image, ...)
  // element: NAME TEXT         an element of the bank ("\\n" in TEXT is a line break; a NAME
                               with blanks is written in double quotes)
  // element-folder: FOLDER NAME TEXT
  // gap                        an element slot without element
  // this: NAME                 the test file as an element of the current bank
  // expect-stderr: TEXT        a line that standard error must hold
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'scripts'))
import containerlib as cl  # noqa: E402
import run_script_test  # noqa: E402

# Test runs never show windows on the developer's display.
os.environ['MARQUEE_VIDEO'] = 'headless'

TYPES = {'script': cl.SCRIPT, 'image': cl.IMAGE, 'animation': cl.ANIMATION, 'sound': cl.SOUND,
         'music': cl.MUSIC, 'string': cl.STRING, '3d': cl.THREE_D, 'binary': cl.BINARY}
DIRECTIVE = re.compile(r'//\s*(version|mode|block|classes|module|initial|bank|element|element-folder|gap|this|'
                       r'expect-stderr)\b:?\s?(.*)$')


def text_of(value):
    return value.replace('\\n', '\n')


def split_name(value):
    """A name (in double quotes when it holds blanks) and the rest of the text."""
    if value.startswith('"'):
        name, _, rest = value[1:].partition('"')
        return name, rest.lstrip()
    name, _, rest = value.partition(' ')
    return name, rest


def build(test, source):
    container = cl.Container()
    module = None
    bank = None
    placed = False
    stderr_lines = []
    lines = source.decode('latin-1').splitlines()
    directives = [m for m in (DIRECTIVE.search(l) for l in lines) if m]
    for m in directives:
        key, value = m.group(1), m.group(2).rstrip()
        if module is None and key in ('initial', 'bank'):
            module = container.module('Main')
        words = value.split()
        if key == 'version':
            container.version = int(value, 0)
        elif key == 'mode':
            container.mode = int(value, 0)
        elif key == 'block':
            container.block1001 = True
        elif key == 'classes':
            container.classes = words
        elif key == 'module':
            options = dict(w.split('=', 1) if '=' in w else (w, True) for w in words[1:])
            module = container.module(words[0], configuration='config' in options, external=options.get('external'))
            bank = None
        elif key == 'initial':
            module.initial = text_of(value)
        elif key == 'bank':
            options = dict(w.split('=', 1) if '=' in w else (w, True) for w in words[2:])
            btype = TYPES[words[0]] if words[0] in TYPES else int(words[0], 0)
            bank = module.bank(btype, words[1], external=options.get('external'),
                               version=cl.BANK_V1 if 'v1' in options else cl.BANK_V2)
        elif key == 'element':
            name, text = split_name(value)
            bank.add(name, text_of(text))
        elif key == 'element-folder':
            folder, _, rest = value.partition(' ')
            name, text = split_name(rest)
            bank.add(name, text_of(text), folder=folder)
        elif key == 'gap':
            bank.gap()
        elif key == 'this':
            bank.add(value.strip(), source)
            placed = True
        elif key == 'expect-stderr':
            stderr_lines.append(value)
    if not container.modules:
        container.module('Main')
    if not placed:
        main = container.modules[0]
        scripts = next((b for b in main.banks if b.type == cl.SCRIPT), None)
        if scripts is None:
            scripts = cl.Bank(cl.SCRIPT, 'Scripts')
            main.banks.insert(0, scripts)
        scripts.elements.insert(0, cl.Element('test.src', source))
    return container, stderr_lines


def main():
    if len(sys.argv) != 3:
        print('usage: run_container_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = sys.argv[1], sys.argv[2]
    with open(test, 'rb') as f:
        source = f.read()
    expected = run_script_test.parse(test)
    container, stderr_lines = build(test, source)
    if stderr_lines and expected['exit'] == 0:
        expected['exit'] = 4
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'app.mqc')
        data = container.build()
        for name, content in container.files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(content)
        with open(path, 'wb') as f:
            f.write(data)
        dump = bool(expected['globals'] or expected['absent'])
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        cmd += (['--dump-globals'] if dump else []) + ['--container', path]
        return run_script_test.run_and_check(cmd, expected, test, dump, stderr_lines, frames=folder)


if __name__ == '__main__':
    sys.exit(main())
