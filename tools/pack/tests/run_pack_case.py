#!/usr/bin/env python3
"""Runs one tests/cases/*.pack file: packs it with marquee-pack into a fresh folder and compares
what decode_container.py reads back with the description written in the case itself.

In a case file, lines starting with "#=" hold the expected description (the rest of the line,
without one following blank). "#! player" packs behind a stand-in player (a few bytes holding
the start-offset marker).
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main(tool, case):
    with open(case, encoding="latin-1") as f:
        lines = f.read().splitlines()
    expected = [l[3:] if l.startswith("#= ") else l[2:] for l in lines if l.startswith("#=")]
    with_player = any(l.strip() == "#! player" for l in lines)
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "app.mqc")
        args = [tool, case, "-o", out]
        if with_player:
            player = os.path.join(folder, "player")
            with open(player, "wb") as f:
                f.write(b"\x7fPLAYER-CODE" + bytes([0x77, 0x77, 0x12, 0x57, 0x08, 0x04, 0, 0, 0, 0]) + b"DATA")
            os.chmod(player, 0o755)
            args += ["--player", player]
        run = subprocess.run(args, capture_output=True, text=True)
        if run.returncode != 0:
            print("marquee-pack failed (%d):\n%s" % (run.returncode, run.stderr))
            return 1
        if with_player and not os.access(out, os.X_OK):
            print("the packed player is not executable")
            return 1
        decode = [sys.executable, os.path.join(HERE, "decode_container.py")]
        decode += ["--player", out] if with_player else [out]
        got = subprocess.run(decode, capture_output=True, text=True, check=True).stdout.splitlines()
    if got != expected:
        print("--- expected\n+++ decoded")
        import difflib
        for line in difflib.unified_diff(expected, got, lineterm=""):
            print(line)
        print("\nwhole description, to paste into the case:")
        for line in got:
            print("#= " + line)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
