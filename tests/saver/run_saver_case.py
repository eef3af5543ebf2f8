#!/usr/bin/env python3
"""Runs one cases/*.pack file end to end: packs the manifest behind the marquee player with
marquee-pack, runs the packed player headless with each command line the case names, and compares
what it prints (one "MessageBox: <caption>: <text>" line per box) and its exit status.

In a case file, "#! run ARGS... exit=N" starts a run of the packed player with ARGS (none: no
arguments); the "#=" lines after it are the standard output that run must print, line by line
(the rest of the line after "#= "), and the "#~" lines its standard error in the same way (none:
nothing). "#! unpacked" runs the player as it was built, with no application behind it (the
rest of the case is then not packed); "#! cut N" drops the last N bytes of the packed player.
"""
import os
import shlex
import subprocess
import sys
import tempfile

# Test runs never show windows on the developer's display.
os.environ['MARQUEE_VIDEO'] = 'headless'

TIMEOUT_S = 60


def read_runs(lines):
    runs = []
    for line in lines:
        if line.startswith("#! run"):
            words = shlex.split(line[len("#! run"):])
            exits = [w for w in words if w.startswith("exit=")]
            args = [w for w in words if not w.startswith("exit=")]
            runs.append({"args": args, "exit": int(exits[0][5:]) if exits else 0, "out": [], "err": []})
        elif line.startswith("#=") and runs:
            runs[-1]["out"].append(line[3:] if line.startswith("#= ") else line[2:])
        elif line.startswith("#~") and runs:
            runs[-1]["err"].append(line[3:] if line.startswith("#~ ") else line[2:])
    return runs


def main(pack, player, case):
    with open(case, encoding="latin-1") as f:
        runs = read_runs(f.read().splitlines())
    if not runs:
        print("the case names no run")
        return 1
    failures = 0
    with open(case, encoding="latin-1") as f:
        lines = f.read().splitlines()
    unpacked = any(l.strip() == "#! unpacked" for l in lines)
    cuts = [int(l.split()[2]) for l in lines if l.startswith("#! cut ")]
    with tempfile.TemporaryDirectory() as folder:
        saver = os.path.join(folder, "saver")
        if unpacked:
            saver = os.path.abspath(player)
        else:
            packed = subprocess.run([pack, case, "-o", saver, "--player", player], capture_output=True, text=True)
            if packed.returncode != 0:
                print("marquee-pack failed (%d):\n%s" % (packed.returncode, packed.stderr))
                return 1
            for cut in cuts:
                with open(saver, "r+b") as f:
                    f.truncate(os.path.getsize(saver) - cut)
        env = dict(os.environ, MARQUEE_VIDEO="headless")
        for run in runs:
            try:
                done = subprocess.run([saver] + run["args"], capture_output=True, text=True, env=env,
                                      timeout=TIMEOUT_S, cwd=folder)
            except subprocess.TimeoutExpired:
                print("%s: did not end within %d s" % (" ".join(run["args"]) or "(no arguments)", TIMEOUT_S))
                failures += 1
                continue
            got = done.stdout.splitlines()
            got_err = done.stderr.splitlines()
            name = " ".join(run["args"]) or "(no arguments)"
            if got != run["out"] or got_err != run["err"] or done.returncode != run["exit"]:
                failures += 1
                print("%s: exit %d (expected %d)" % (name, done.returncode, run["exit"]))
                print("  expected: %r\n  printed:  %r" % (run["out"], got))
                print("  expected on stderr: %r\n  stderr:  %r" % (run["err"], got_err))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
