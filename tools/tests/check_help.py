#!/usr/bin/env python3
"""Every program answers --help with its usage on standard output, nothing on standard error,
and exit status 0, whatever else the command line would have done.

usage: check_help.py PROGRAM...   (a PROGRAM ending in .py runs under this Python)
"""
import os
import subprocess
import sys


def main(programs):
    failures = 0
    for program in programs:
        name = os.path.basename(program)
        command = [sys.executable, program] if program.endswith(".py") else [program]
        done = subprocess.run(command + ["--help"], capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, MARQUEE_VIDEO="headless"))
        problems = []
        if done.returncode != 0:
            problems.append("exit %d" % done.returncode)
        if not done.stdout.startswith("usage: %s" % name):
            problems.append("standard output does not start with 'usage: %s': %r" % (name, done.stdout[:200]))
        if done.stderr:
            problems.append("standard error: %r" % done.stderr[:200])
        if problems:
            failures += 1
            print("%s --help: %s" % (name, "; ".join(problems)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
