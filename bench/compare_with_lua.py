#!/usr/bin/env python3
"""Runs every bench script through marquee-run and the same program through Lua 5.4, and prints
the median times and the median of the per-round ratios.

usage: compare_with_lua.py MARQUEE_RUN [LUA] [--rounds N] [--only NAME,NAME]

Each round runs every pair once, the two sides back to back and in alternating order (marquee
first in even rounds, Lua first in odd ones), so both sides see the same moments of a shared
machine. Times are whole process times, marquee-run's start of a few milliseconds included.

The pairs and the goals (marquee / Lua):
  fib       recursive calls, fib(30)                                  1.5 or less
  loop      an integer For with a remainder, 10^7 steps              1.5 or less
  arrays    fill and sum 10^6 elements                                2.0 or less
  methods   10^6 member-function calls updating a member              2.0 or less
  strings   short appends (restarted every 1000) and a remainder     2.0 or less
  append    one text of 100000 appends (quadratic in Lua)             below 1.0
  variables global and local reads and writes                         2.0 or less

Instructions counted by callgrind on scaled-down programs (fib(22), 10^6 loop steps, 10^5
elements, 10^5 method calls, 20000 long appends, 2*10^5 variable steps; marquee-run's start of
5.8M and Lua's of 1.0M included): before the fused statements, element blocks and in-place
appends, after them, then with numbers read through members copied without the general
assignment, the This.member integer statements and the inline block-stack read of "}", and
Lua 5.4:

  script      before     after      now        lua 5.4    now / lua (start taken off)
  fib         63.9M      60.3M      60.6M      17.6M      3.3
  loop        870M       621M       617M       249M       2.5
  arrays      309M       174M       175M       56.3M      3.0
  methods     188M       175M       147M       64.6M      2.2
  strings     612M       205M       204M       368M       0.54
  append      1283M      18.6M      18.8M      503M       0.03
  variables   395M       297M       295M       127M       2.3

The calls (fib, methods) are still those of the described model: an activation per call, the
arguments evaluated into a frame and taken over by parameter slots, a block pushed and popped.
Their cost per call (about 910 instructions against Lua's 290) is spread over many small steps;
an integer fold of the arguments and of Return was measured and gained nothing, so it is not kept.

Since then marquee-run starts a sound mixer thread whose count depends on how long the run
takes, so whole-process counts wander. Counted since on the interpreter's thread alone
(valgrind --tool=callgrind --separate-threads=yes, the -02 file; a one-statement script is 8.3M
there), before and after name records that keep the variable they found (a cache by record
address, checked against the activation scope's number and the thread's count of table changes)
and calls that return straight into their own value-stack cell:

  script      before     now        now / lua (start taken off), before -> now
  fib         62.8M      60.7M      3.28 -> 3.16
  loop        619M       584M       2.46 -> 2.32
  arrays      177M       168M       3.05 -> 2.89
  methods     149M       145M       2.21 -> 2.15
  strings     206M       199M       0.54 -> 0.52
  append      21.0M      20.3M      0.025 -> 0.024
  variables   297M       265M       2.29 -> 2.04

A cache checked against the table count alone, with the count also moved by every activation
switch and parameter binding, gained 10-15% on the loops but lost 7% on fib and methods (every
call misses); one used only outside functions gained nothing (its extra tests cost what the
search saves). Names are a small part of a call: the search of a parameter is already short.

Then integer expressions read once into steps and folded from them (statements, element
indices, call arguments, returned values), and For conditions that read the variable their step
just moved (the one-statement script is 10.6M now):

  script      before     now        now / lua (start taken off), before -> now
  fib         63.1M      62.1M      3.16 -> 3.10
  loop        587M       473M       2.33 -> 1.86
  arrays      171M       146M       2.93 -> 2.45
  methods     148M       138M       2.19 -> 2.00
  variables   267M       227M       2.06 -> 1.71

Then For loops whose bodies are only integer assignments run their passes from a plan that
found the variables ahead (the step, the condition and the body's statements, with the
executor's per-statement checks made in the loop), and new integer elements are made in place.
The one-statement script is 11.25M. Lua 5.4's counts fall in two modes from run to run (its
string hash seed moves the table layout): loop 248.6M or 266.6M, arrays 56.3M or 58.1M,
variables 126.7M or 135.7M; the ratios take the lower. Methods and fib are on the calls' side,
listed to show what the loop test costs them:

  script      before     now        now / lua (start taken off), before -> now
  loop        473.2M     255.4M     1.87 -> 0.99
  arrays      147.1M     85.7M      2.45 -> 1.35
  variables   227.2M     124.0M     1.72 -> 0.90
  methods     138.3M     140.1M
  fib         62.7M      62.8M

Then the calls (the one-statement script 11.25M, Lua's start 1.01M, Lua's lower mode):
arguments evaluated straight into the parameter slots of the new activation, those of the short
shapes (a literal, a name, a name plus or minus a literal) without the fold, one saved frame per
call that drops the call's variables and gives the activation back however the call ends, the
block pushed and the method's object let go inline, the stop request read through a pointer made
once, and method-call statements not tried as appends. Before, with the calls alone, and with the
loop plans above as well:

  script      before     calls      both       lua 5.4    now / lua (start taken off), before -> both
  fib         62.7M      55.7M      55.7M      17.6M      3.10 -> 2.68
  methods     138.3M     123.5M     125.3M     63.7M      2.03 -> 1.82
  loop        473.2M     469.2M     254.8M     248.6M     1.87 -> 0.98
  arrays      147.1M     146.3M     85.6M      56.3M      2.46 -> 1.34
  variables   227.2M     225.2M     123.7M     126.7M     1.72 -> 0.89
  strings     197.6M     197.2M     200.0M     376.2M     0.50 -> 0.50
  append      22.9M      22.9M      23.2M      502.9M     0.023 -> 0.024

A call of fib now costs about 775 instructions against Lua's 290 (898 before). What is left is
spread over the argument list and parameter records read on every call (about 175 with the
argument's value), the call itself with its frame, activation and block (about 200), the block
runner's start and two statements (about 75), the If on an integer comparison (about 125) and the
returned value and sum; reaching 1.5 needs the conditions, the returned values and the evaluator
to work from something other than the records.

marquee-run's start: the programs used to link FFmpeg's five libraries, FluidSynth, espeak-ng,
libcurl with OpenSSL's libcrypto and SDL2, and the dynamic loader relocated the 179 shared
libraries they bring (ldd) at every start. A headless one-statement script (x = 1;,
MARQUEE_VIDEO=headless MARQUEE_AUDIO=null) took 140.4M instructions (callgrind, whole process),
123M of them in the loader; LD_DEBUG=statistics counted 33,988 symbol and 190,835 relative
relocations; 74-87 ms wall and 38-48 ms user (medians of 20 runs alternating with the new
binary, three times, load 18). Those libraries are now opened the first time a feature needs them
(platform/base/lazy_library.h): 22 libraries at start, 3,014 and 12,406 relocations, 15.9M
instructions (3.9M in the loader), 14-16 ms wall and 4-6 ms user (Lua 5.4: 1.0M instructions,
2 ms wall). Whole-process ratios, two rounds each side at load 11-17, before -> after: strings
2.05/1.66 -> 0.61/0.59, methods 3.91/3.15 -> 1.85/2.70, append 0.05/0.04 -> 0.01, variables
1.80/2.31 -> 1.59/1.57; fib, loop and arrays run long enough that the start is within their
spread at that load.

Then the start itself (a headless one-statement script, callgrind with --separate-threads=yes;
measured before the call layout, spare activations and method statements below came in):
15.9M instructions (interpreter thread 11.2M, main thread 4.7M) went to 3.4M (2.1M and 1.3M;
Lua 5.4: 1.0M). The member lookup tables became one record array with bucket chains sized to
the class instead of 512 list heads each and thousands of small blocks (-4.6M to build, -1.4M to
free); large pixel blocks come from fresh mappings instead of being cleared (-3.1M, the desktop
frame of the first screen DC); the screen depth is read from a memory DC (-1.1M); libstdc++ is
linked into the programs and libX11 and libcdio are opened when first needed (symbol relocations
at start 2,912 -> 573, 22 -> 14 libraries, the loader 3.9M -> 0.9M); the relative relocations
are packed; the standard cursors' outlines are found with row masks and their icons made
straight from the pictures (-0.5M). Minor faults
1,130 -> 365. perf stat -r 20, six rounds alternating old and new at load 28 (medians of the
rounds, range): task clock 16.2 (12.0-20.9) -> 6.1 (5.0-9.9) ms, user 7.4 -> 3.4 ms (tick-sampled);
wall, median of 20 alternating runs: 35 (16-122) -> 13 (6-32) ms at load 28, 15 -> 6-9 ms at
load 4-8. Whole-process
ratios, two runs each side of --rounds 5 at load 17-21, before -> after: methods 2.40/2.27 ->
2.09/2.12, strings 0.63/0.71 -> 0.49/0.49; fib and arrays within their spread. In process CPU
time (user and system, medians of 15 rounds alternating old, new and Lua at load 18) methods is
2.26 -> 2.17. Counted by callgrind, the methods pair is 1,170.0M -> 1,158.8M against Lua's
627.1M.

Then an If on a name and an integer decided inline beside the fused shapes, a Return of a name
that holds an integer taken straight into the return cell, and a Return of two calls joined by +
or - (simple arguments, closed by ";") made from a plan read once per expression, in the
evaluator's cells and order but without its loop (counted on the interpreter thread before the
libraries were opened lazily; the one-statement script 11.25M, Lua's fib 17.61M with its 1.01M
start):

  script      before     if         return n   call pair  now / lua (start taken off)
  fib         55.68M     54.08M     52.88M     51.19M     2.68 -> 2.41
  methods     125.29M    125.29M    125.29M    125.29M    1.82 -> 1.82
  loop        254.83M    254.83M    254.83M    254.83M    0.98 -> 0.98
  arrays      85.60M     85.60M     85.60M     85.61M     1.34 -> 1.34
  variables   123.71M    123.71M    123.71M    123.71M    0.89 -> 0.89

A fib call now costs about 697 instructions (775 before) against Lua's 290; the rest is the
call itself: argument and parameter records, the frame, the activation and the block runner.

Then the call itself (interpreter thread; the one-statement script 11.23M, Lua's fib 17.61M and
methods 63.69M with its 1.01M start): a function's parameter ids read once into a layout kept
per block, so that a call binds its arguments into the slots without reading the parameter
records; spare activations in a fixed array; the call frame's end inline where the call is; the
body run by an inline copy of the block runner's loop; the short argument shapes read inline;
and a method call made as a statement (name.member(plain arguments);) called without the
evaluator's loop. A pre-read layout that the call found through a second, inline lookup was
measured slower (the call's code spilled more) and is not kept:

  script      before     layout     spares     frame      runner     arguments  statement  now / lua (start taken off)
  fib         51.17M     50.33M     49.80M     48.82M     48.02M     47.04M     47.04M     2.41 -> 2.16
  methods     125.39M    124.02M    123.10M    121.29M    120.09M    118.70M    114.69M    1.82 -> 1.65

A fib call now costs about 625 instructions (697 before) against Lua's 290. The loops, arrays,
variables, strings and append counts are unchanged (within 0.1%).

Then a For whose step and condition are of the planned shape but whose body is not (a call, a
method call, anything the executor runs) keeps a plan of the step and the condition alone, under
the same keys, and its "}" steps and compares the variables found ahead instead of finding both
by name (interpreter thread; the one-statement script 11.23M, Lua's methods 63.69M with its
1.01M start). The "}" of such a loop costs about 78 instructions less a pass, and 11 more less
with the plan's key changes and first reading taken out of line and the body's and the exit's
records kept in the plan:

  script      before     head       out of line  now / lua (start taken off)
  methods     114.70M    106.89M    105.79M      1.65 -> 1.51
  loop        254.83M    254.97M    254.97M
  arrays      85.61M     85.61M     85.63M
  variables   123.71M    123.80M    123.80M

Since marquee-run's start moved off the interpreter's thread, the one-statement script is 2.07M
there: methods 96.62M, loop 245.76M, arrays 76.44M, variables 114.61M, the same with the start
taken off.

The step and condition made inline in the plan's caller, with the comparison read from a mask
of outcomes, counted the same for methods and 0.5% more for the others, so it is not kept.

Then the array elements: 8-byte slots in one block that doubles as the array grows, an integer
kept in the slot itself and every other kind in a value of its own, made in the array's value
blocks as before (an integer gets one only when a caller asks for the element's value, and keeps
it); the fused statements read and store integers in the slots, and an element one past the end
is added without the placement; a general read of an integer element that ends the statement or
an outer index list is taken from the slot too. Before, each element took a value of about 64
bytes plus its pointer. arrays.src at 10^6 elements, /usr/bin/time, five alternating rounds
(load 41): 78.1 MB resident -> 22.4 MB (a one-statement script 14.8 MB, Lua 18.6 MB), 17,047
minor faults -> 3,127 (one statement 1,154, Lua 4,238), user + system 0.17 s -> 0.06 s median
(0.15-0.20 -> 0.05-0.11). Instructions on the interpreter thread at 10^5 elements: 85.6M ->
67.3M, now / lua (start taken off) 1.34 -> 1.01; at 10^6, the whole process 586.8M against Lua's
567.8M. The whole-process ratio of this program, five rounds: 1.06 median, 0.8-2.0 at load 41;
1.12, 0.6-1.2 at load 6, where the build before the slots gave 2.18, 2.0-2.3.

Then the call once more (interpreter thread, fib(22); the one-statement script 2.07M, Lua's fib
17.61M with its 1.01M start). The parameters are found by a pointer walk and bound into slots
made ahead without the slot checks, and the layout's hit is inline (37.53M -> 35.84M); a simple
argument is bound without raising the argument frame (35.21M) and the frame's fields that its
entry sets are not cleared first (34.98M); a call site whose arguments are all integer literals,
names or a name plus or minus a literal keeps an argument plan, so a call binds them without
reading their records (33.55M); the body starts without the cursor stop after the parameters and
a parameter search needs no count test (32.92M); a planned integer is set in its slot at once
(32.69M). A cache of the called function's variable in the argument plan, kept while no table
changes, was measured at 33.45M (more, not less) and is not kept; so is a per-statement check
that reads only the leave flag and the countdown, whose bound (32.55M) is too small for the
invariants it would need.

Then If and Return (interpreter thread, fib(22), the same starts; measured alone on the build
before the call's bindings above, 37.53M). Their short ways need no saved registers, the rest
going to ExecIfGeneral / ExecReturnGeneral (36.42M); Return call + call; is worked out by the
Return itself, straight into the return cell (35.47M); a taken If whose Return gives a literal or
the name just compared returns by itself when the executor would only go straight on between
the two (34.82M); the pair reads its plan off the Return's way (34.74M); a condition that
compares no name goes to the evaluator before any look-up (34.56M); an If plan per If record
holds the compared names, the truth for less, equal and greater, both ways and whether each
starts with a Return of a literal, the compared name or a planned pair (33.81M); a passed If goes
straight to the pair after it (33.63M, and 33.04M once the plan records the pair's shape); the
names are looked up without counting the parameters first (33.39M); the pair moves one stack
index (32.92M). Both together (28.50M), with the name look-up of If and Return shared with the
evaluator's (28.33M), a planned call's end cursor set before its arguments are bound (27.99M)
the general binding of a call with a layout out of line (27.87M), a housekeeping pass with
nothing to free, collect or time taken without saved registers (27.82M), and the end of a call
dropping all of the activation's variables at once, so that giving it back tests nothing
(27.60M):

  script      before     now        now / lua (start taken off)
  fib         37.53M     27.60M     2.14 -> 1.54   (about 445 instructions a call, Lua's 290)
  methods     96.41M     90.00M     1.51 -> 1.40
  loop        244.12M    238.05M    0.98 -> 0.95
  arrays      58.12M     56.89M     1.01 -> 0.99
  variables   114.37M    111.41M    0.89 -> 0.87
  strings     168.03M    168.00M    0.44 -> 0.44
  append      12.25M     12.19M     0.020 -> 0.020

Then one plan per call site holding both the called function's parameter ids and the site's
argument shapes, checked by site, function and program together (27.32M); the block stack's
entry left as it is when a call ends, since it is written before it is read again (27.03M); the
static colours read from a memory DC of the screen rather than the screen's DC, which composed
the whole desktop at start-up (26.49M: the one-statement script went from 2.07M to 1.55M, and
about 0.35 ms came off every run's start); a parameter slot taking its integer without a release
check and the end of a call dropping every variable without comparing depths (26.15M):

  script      before     now        now / lua (start taken off)
  fib         27.60M     26.15M     1.54 -> 1.48   (about 429 instructions a call)
  methods     90.00M     87.87M     1.40 -> 1.38
  loop        238.05M    237.49M    0.95 -> 0.95
  arrays      56.89M     56.36M     0.99 -> 0.99
  variables   111.41M    110.88M    0.87 -> 0.87
  strings     168.00M    167.46M    0.44 -> 0.44
  append      12.19M     11.68M     0.020 -> 0.020

A call that reads its arguments into a spare activation before anything else changes, entered
through a frame without the entered flag and the block stack's bounds check, counted 27.55M
against 27.32M (its extra conditions cost more than the checks it drops) and is not kept.

The If plan without its cheap check of the condition's first records was 6 instructions a call
better on fib but about 1% worse on strings, so the check stays. Forgetting these plans when the program changes, so that their look-ups need no program
check, gave fib 0.03M and cost methods 0.3M, and is not kept.

Earlier tuning, measured the same way with the four first scripts: the evaluator's inline reads of
names and integer literals and its integer operators, number fast paths in values, reused function
variables and block-stack entries, text copies into buffers that have room, a housekeeping pass
that reads the clock less often, parameters bound in slots of the activation, inline block drops
and activation reuse, and chain walks without range checks (fib 5.7-6.8x down to 3.2-3.8x, the
old loop without a remainder 2.5-2.8x down to 1.2-1.6x, variables 6.0-6.8x down to 2.7-3.3x).
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

SCRIPTS = ['fib', 'loop', 'arrays', 'methods', 'strings', 'append', 'variables']
GOALS = {'fib': 1.5, 'loop': 1.5, 'append': 1.0}


def timed(cmd):
    start = time.perf_counter()
    result = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit('%s failed (%d): %s' % (' '.join(cmd), result.returncode, result.stderr.decode()))
    return elapsed


def main():
    args = sys.argv[1:]
    rounds = 7
    names = SCRIPTS
    if '--rounds' in args:
        i = args.index('--rounds')
        rounds = int(args[i + 1])
        del args[i:i + 2]
    if '--only' in args:
        i = args.index('--only')
        names = args[i + 1].split(',')
        del args[i:i + 2]
    if not args:
        raise SystemExit(__doc__)
    marquee = args[0]
    lua = args[1] if len(args) > 1 else (shutil.which('lua5.4') or 'lua5.4')
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'scripts')
    ours = {name: [] for name in names}
    theirs = {name: [] for name in names}
    for r in range(rounds):
        for name in names:
            a = [marquee, os.path.join(folder, name + '.src')]
            b = [lua, os.path.join(folder, name + '.lua')]
            if r % 2 == 0:
                ours[name].append(timed(a))
                theirs[name].append(timed(b))
            else:
                theirs[name].append(timed(b))
                ours[name].append(timed(a))
    print('%-10s %12s %12s %8s %8s %6s' % ('script', 'marquee (s)', 'lua 5.4 (s)', 'ratio', 'range', 'goal'))
    for name in names:
        ratios = sorted(x / y for x, y in zip(ours[name], theirs[name]))
        goal = GOALS.get(name, 2.0)
        ratio = statistics.median(ratios)
        print('%-10s %12.3f %12.3f %8.2f %3.1f-%3.1f %6s %s' % (
            name, statistics.median(ours[name]), statistics.median(theirs[name]), ratio, ratios[0], ratios[-1],
            '%.1f' % goal, 'ok' if ratio <= goal else 'MISSED'))


if __name__ == '__main__':
    main()
