#!/usr/bin/env python3
"""Runs a display smoke test on an X server: the one the caller gives (MARQUEE_VIDEO=sdl with
DISPLAY set, as the CI step under xvfb-run does), else a private Xvfb of 1024 x 768 x 24 on a
display number that the server picks itself (-displayfd, so parallel runs never collide), so a
developer's own display never gets test windows. The audio goes to SDL's dummy driver. A run given
a --gtest_filter fails when the filter matched no test (GoogleTest itself passes then)."""
import os
import re
import subprocess
import sys
import tempfile

TIMEOUT_S = 120


def run(args, env):
    filtered = any(a.startswith("--gtest_filter=") for a in args)
    try:
        done = subprocess.run(args, env=env, timeout=TIMEOUT_S, stdout=subprocess.PIPE if filtered else None,
                              text=True)
    except subprocess.TimeoutExpired:
        print("the smoke test did not end within %d s" % TIMEOUT_S)
        return 1
    if filtered:
        sys.stdout.write(done.stdout)
        if done.returncode == 0 and not re.search(r"^\[  PASSED  \] [1-9][0-9]* tests?\.", done.stdout, re.M):
            print("the filter matched no test")
            return 1
    return done.returncode


def main(args):
    env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    if os.environ.get("MARQUEE_VIDEO") == "sdl" and os.environ.get("DISPLAY"):
        return run(args, env)
    env["MARQUEE_VIDEO"] = "sdl"
    env.pop("WAYLAND_DISPLAY", None)
    read_end, write_end = os.pipe()
    if True:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            number = f.readline().strip()
        if not number:
            server.kill()
            print("Xvfb did not start")
            return 1
        env["DISPLAY"] = ":" + number.decode()
        env.pop("XAUTHORITY", None)
        try:
            return run(args, env)
        finally:
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
