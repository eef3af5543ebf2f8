#!/usr/bin/env python3
"""Runs the display smoke tests on an X server: the one the caller gives (MARQUEE_VIDEO=sdl with
DISPLAY set, as the CI step under xvfb-run does), else a private Xvfb of 1024 x 768 x 24, so a
developer's own display never gets test windows. The audio goes to SDL's dummy driver."""
import os
import subprocess
import sys

TIMEOUT_S = 120


def main(args):
    env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    if not (os.environ.get("MARQUEE_VIDEO") == "sdl" and os.environ.get("DISPLAY")):
        env["MARQUEE_VIDEO"] = "sdl"
        env.pop("WAYLAND_DISPLAY", None)
        args = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + args
    try:
        return subprocess.run(args, env=env, timeout=TIMEOUT_S).returncode
    except subprocess.TimeoutExpired:
        print("the smoke test did not end within %d s" % TIMEOUT_S)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
