#!/usr/bin/env python3
"""marquee-run --end-after on a display while a message box waits for the user: the box closes as
by its Cancel button (its default button when it has none), the run stops there and ends with
status 0.

usage: check_end_after_modal.py MARQUEE_RUN   (on an X server, MARQUEE_VIDEO=sdl)"""
import os
import subprocess
import sys
import tempfile

TIMEOUT_S = 30
CASES = [
    # (the lines that open the box, the answer the box gives)
    ("a = mb.OkCancelBox('never answered', 'Question');", 2),
    ("a = mb.YesNoBox('never answered', 'Question');", 6),  # no Cancel: the default button
    ("mb.SetDefaultButton(2);\na = mb.YesNoBox('never answered', 'Question');", 7),
]


def main(runner):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        script = os.path.join(scratch, "modal.src")
        for call, answer in CASES:
            with open(script, "w") as f:
                f.write("mb = New MessageBox();\n%s\nafter = 1;\n" % call)
            try:
                done = subprocess.run([runner, "--end-after", "300", "--dump-globals", "--", script],
                                      capture_output=True, text=True, timeout=TIMEOUT_S)
            except subprocess.TimeoutExpired:
                failures.append("%s: the run did not end" % call)
                continue
            lines = done.stdout.splitlines()
            problems = []
            if done.returncode != 0:
                problems.append("exit status %d" % done.returncode)
            if "MessageBox: Question: never answered" not in lines:
                problems.append("no box was shown")
            if "a int %d" % answer not in lines:
                problems.append("the box did not answer %d" % answer)
            if any(line.startswith("after ") for line in lines):
                problems.append("the script went on after the box")
            if problems:
                failures.append("%s: %s\nstdout:\n%s\nstderr:\n%s" % (call, ", ".join(problems), done.stdout, done.stderr))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
