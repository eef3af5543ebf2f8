#!/usr/bin/env python3
"""The display choice without a display SDL can open: MARQUEE_VIDEO=sdl refuses (marquee-run status 3,
marquee status 255, with SDL's reason), the default falls back to headless with one line on
standard error, and the options that need the headless desktop or the virtual clock refuse SDL; the
same where SDL2 itself cannot be loaded."""
import os
import subprocess
import sys
import tempfile


def run(program, args, **env):
    full = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "MARQUEE_VIDEO",
                                                            "MARQUEE_AUDIO", "SDL_VIDEODRIVER")}
    full.update(env)
    done = subprocess.run([program] + args, env=full, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stderr.splitlines()


def main(run_tool, saver_tool):
    failures = []

    def check(name, got, status, first_line_start, lines=None):
        code, err = got
        # Without any display SDL's Wayland probe may print a line of its own first.
        ok = code == status and (not first_line_start or any(l.startswith(first_line_start) for l in err))
        if lines is not None:
            ok = ok and len(err) == lines
        if not ok:
            failures.append("%s: status %d, stderr %r" % (name, code, err))

    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "ends.src")
        with open(script, "w") as f:
            f.write("x = 1;\n")
        check("named sdl without a display", run(run_tool, [script], MARQUEE_VIDEO="sdl"), 3,
              "marquee-run: no display: ")
        fallback = run(run_tool, [script], DISPLAY=":65000")
        check("the default without a display", fallback, 0, "marquee-run: no display: ", 1)
        if fallback[1] and not fallback[1][0].endswith("; the desktop is headless"):
            failures.append("the fallback line says the desktop is headless: %r" % fallback[1])
        check("sdl with the virtual clock", run(run_tool, ["--clock", "virtual", script], MARQUEE_VIDEO="sdl"), 3,
              "marquee-run: --clock virtual needs the headless desktop")
        check("sdl with a desktop size", run(run_tool, ["--desktop", "640x480x32", script], MARQUEE_VIDEO="sdl"), 3,
              "marquee-run: --desktop needs the headless desktop")
        check("sdl sound with the virtual clock",
              run(run_tool, ["--clock", "virtual", script], MARQUEE_AUDIO="sdl"), 3,
              "marquee-run: MARQUEE_AUDIO=sdl does not go with --clock virtual")
        check("the virtual clock chooses the headless desktop", run(run_tool, ["--clock", "virtual", script], DISPLAY=":65000"),
              0, "", 0)
        check("the saver with sdl named", run(saver_tool, ["/s"], MARQUEE_VIDEO="sdl"), 255, "marquee: no display: ")
        # Without SDL2 itself (it cannot be loaded) the same refusals and fallback, with the loader's reason.
        missing = "libmarquee-missing.so.0"
        for name, tool, args, env, status, line in (
                ("named sdl without SDL2", run_tool, [script], {"MARQUEE_VIDEO": "sdl"}, 3, "marquee-run: no display: "),
                ("the default without SDL2", run_tool, [script], {"DISPLAY": ":65000"}, 0, "marquee-run: no display: "),
                ("sdl sound without SDL2", run_tool, [script], {"MARQUEE_AUDIO": "sdl"}, 3, "marquee-run: no sound device: "),
                ("the saver without SDL2", saver_tool, ["/s"], {"MARQUEE_VIDEO": "sdl"}, 255, "marquee: no display: ")):
            got = run(tool, args, MARQUEE_SONAME_SDL2=missing, **env)
            check(name, got, status, line)
            if not any(l.startswith("marquee: %s could not be loaded: " % missing) for l in got[1]):
                failures.append("%s: the loader says why: %r" % (name, got[1]))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
