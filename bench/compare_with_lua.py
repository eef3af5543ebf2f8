#!/usr/bin/env python3
"""Runs every bench script through marquee-run and the same program through Lua 5.4, side by
side, and prints the times and their ratio (best of several runs each).

usage: compare_with_lua.py MARQUEE_RUN [LUA] [--runs N]

Ratios (marquee / lua 5.4, best of 10 interleaved runs, Release build, process times including
marquee-run's ~4 ms start) on the shared 8-core development VM, whose load moves them by 20-30%:

  script      before      after       now
  fib         5.7-6.8x    3.0-3.8x    3.2-3.8x
  loop        2.5-2.8x    1.2-1.6x    1.2-1.6x
  strings     1.8-2.5x    1.4-2.0x    1.4-2.0x
  variables   6.0-6.8x    2.7-3.4x    2.7-3.3x

"before" is the interpreter as first written, "after" adds the evaluator's inline reads of names
and integer literals and its integer operators, number fast paths in values, reused function
variables and block-stack entries, text copies into buffers that have room, and a housekeeping
pass that reads the clock less often. "now" adds parameters bound in slots of the activation
rather than its variable table, inline block drops and activation reuse, and chain walks without
range checks. Measured side by side in one quiet moment, "after" against "now": fib 3.6x against
3.2x, variables 3.4x against 3.2x, loop 1.4x for both. Instructions counted by callgrind, "after"
against "now": fib(22) 70.3M against 62.8M, the loop at 2*10^5 164M against 159M, variables at
10^5 210M against 200M, strings 591M against 586M. The VM's load hides changes that small: the
ranges above stay much as they were.
"""
import os
import shutil
import subprocess
import sys
import time

SCRIPTS = ['fib', 'loop', 'strings', 'variables']


def best_time(cmd, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            raise SystemExit('%s failed (%d): %s' % (' '.join(cmd), result.returncode, result.stderr.decode()))
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    args = sys.argv[1:]
    runs = 3
    if '--runs' in args:
        i = args.index('--runs')
        runs = int(args[i + 1])
        del args[i:i + 2]
    if not args:
        raise SystemExit(__doc__)
    marquee = args[0]
    lua = args[1] if len(args) > 1 else (shutil.which('lua5.4') or 'lua5.4')
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'scripts')
    print('%-10s %12s %12s %8s' % ('script', 'marquee (s)', 'lua 5.4 (s)', 'ratio'))
    for name in SCRIPTS:
        ours = best_time([marquee, os.path.join(folder, name + '.src')], runs)
        theirs = best_time([lua, os.path.join(folder, name + '.lua')], runs)
        print('%-10s %12.3f %12.3f %8.2f' % (name, ours, theirs, ours / theirs))


if __name__ == '__main__':
    main()
