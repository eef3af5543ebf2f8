#!/usr/bin/env python3
"""Runs one music script test through marquee-run in a scratch folder of its own, with the
fixtures made at test time by fixtures.py (Python's struct). Besides the directives of
run_script_test.py (and, with a "bank:" line, the container directives of run_container_test.py),
a test may write:
  // make: NAME KIND             a fixture file in the run's folder (KIND from fixtures.MAKERS)
  // make-cd: NAME.cue S1 S2 ... [data]   a BIN/CUE image of audio tracks of S1, S2 ... seconds
                                 (with data, the last track is MODE1/2352)
  // make-element: NAME KIND     a fixture as an element of the last music bank
  // env: NAME=VALUE             the run's environment ("{dir}" is the run's folder)
  // capture                     the run gets --audio-out capture.wav (every run has --clock virtual)
  // expect-audio: FROM TO loud|silent   the capture between FROM and TO ms is (not) silent
  // expect-cd-audio: AT TRACK OFFSET LENGTH   from AT ms, LENGTH ms of the capture equal the
                                 samples of TRACK from OFFSET ms (or OFFSETs sectors) on, exactly
  // expect-tone: FROM TO HZ     the left channel between FROM and TO ms crosses zero as a tone of
                                 HZ does (within 3 %)
  // expect-speech: AT TEXT      from AT ms the capture's voiced span (first to last sample above a
                                 threshold) matches, within 5 ms at each end, that of the espeak-ng
                                 command line's own rendering of TEXT (voice en)
  // twice                       the run is made twice; the captures must be identical
  // expect-temp-empty           after the run the private temporary folder holds no file
"""
import array
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'container'))
import fixtures  # noqa: E402
import run_script_test  # noqa: E402

SETUP = re.compile(r'//\s*(make-cd|make-element|make|env|capture|expect-audio|expect-cd-audio|expect-speech|expect-tone|twice|'
                   r'expect-temp-empty|bank)(?![-\w]):?\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1), m.group(2).rstrip()))
    return steps


def read_capture(path):
    with wave.open(path, 'rb') as w:
        data = array.array('h', w.readframes(w.getnframes()))
    return data


def check_capture(samples, steps, cd_tracks):
    failures = []
    for kind, rest in steps:
        if kind == 'expect-audio':
            start, end, what = rest.split()
            a, b = int(start) * 441 // 10, int(end) * 441 // 10
            peak = max((abs(v) for v in samples[2 * a:2 * b]), default=0)
            if what == 'loud' and peak < 50:
                failures.append('capture %s-%s ms is silent (peak %d)' % (start, end, peak))
            if what == 'silent' and peak != 0:
                failures.append('capture %s-%s ms is not silent (peak %d)' % (start, end, peak))
        elif kind == 'expect-tone':
            start, end, hz = rest.split()
            a, b = int(start) * 441 // 10, int(end) * 441 // 10
            left = samples[2 * a:2 * b:2]
            crossings = sum(1 for x, y in zip(left, left[1:]) if (x < 0) != (y < 0))
            seconds = (b - a) / 44100.0
            got = crossings / 2.0 / seconds
            if abs(got - float(hz)) > 0.03 * float(hz):
                failures.append('capture %s-%s ms is a tone of %.1f Hz, not %s Hz' % (start, end, got, hz))
        elif kind == 'expect-cd-audio':
            at, track, offset, length = rest.split()
            at, track, length = int(at), int(track), int(length)
            # The offset in ms, or in sectors of 588 frames with a final s.
            first = int(offset[:-1]) * 588 if offset.endswith('s') else int(offset) * 441 // 10
            want = array.array('h', cd_tracks[track])
            start = at * 441 // 10
            got = samples[2 * start:2 * (start + length * 441 // 10)]
            ref = want[2 * first:2 * (first + length * 441 // 10)]
            if got != ref:
                failures.append('capture from %d ms is not track %d from %d ms' % (at, track, offset))
    return failures


def voiced_span(samples, channels, rate, start=0, threshold=50):
    frames = [i for i in range(start, len(samples) // channels) if abs(samples[i * channels]) > threshold]
    if not frames:
        return None
    return (frames[0] - start) * 1000.0 / rate, (frames[-1] - start) * 1000.0 / rate


def check_speech(samples, steps, folder):
    failures = []
    for kind, rest in steps:
        if kind != 'expect-speech':
            continue
        at, text = rest.split(' ', 1)
        reference = os.path.join(folder, 'espeak-reference.wav')
        subprocess.run(['espeak-ng', '-v', 'en', '-w', reference, text], check=True)
        with wave.open(reference, 'rb') as w:
            ref = voiced_span(array.array('h', w.readframes(w.getnframes())), w.getnchannels(), w.getframerate())
        got = voiced_span(samples, 2, 44100, int(at) * 441 // 10)
        if ref is None or got is None or abs(ref[0] - got[0]) > 5 or abs(ref[1] - got[1]) > 5:
            failures.append('speech of %r spans %r ms in the capture, %r ms from espeak-ng' % (text, got, ref))
    return failures


def make(folder, steps, cd_tracks):
    for kind, rest in steps:
        if kind == 'make':
            name, what = rest.split()
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(fixtures.MAKERS[what]())
        elif kind == 'make-cd':
            words = rest.split()
            data = 'data' in words[1:]
            lengths = [int(w) for w in words[1:] if w != 'data']
            blob, cue = fixtures.cd_image(lengths, data_track=data)
            base = os.path.splitext(words[0])[0]
            cue = cue.replace('disc.bin', base + '.bin')
            with open(os.path.join(folder, base + '.bin'), 'wb') as f:
                f.write(blob)
            with open(os.path.join(folder, words[0]), 'w') as f:
                f.write(cue)
            for i, seconds in enumerate(lengths, start=1):
                cd_tracks[i] = fixtures.cd_track_samples(i, seconds)


def private_temp_files(tmp):
    found = []
    for root, _, files in os.walk(tmp):
        found += [os.path.join(root, f) for f in files]
    return found


def main():
    if len(sys.argv) != 3:
        print('usage: run_music_test.py MARQUEE_RUN TEST.src', file=sys.stderr)
        return 2
    runner, test = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    kinds = {k for k, _ in steps}
    top = tempfile.mkdtemp(prefix='marquee-music-')
    try:
        work, tmp = os.path.join(top, 'work'), os.path.join(top, 'tmp')
        for sub in ('work', 'tmp', 'config', 'home'):
            os.mkdir(os.path.join(top, sub))
        env = {'XDG_CONFIG_HOME': os.path.join(top, 'config'), 'TMPDIR': tmp, 'HOME': os.path.join(top, 'home')}
        for kind, rest in steps:
            if kind == 'env':
                name, _, value = rest.partition('=')
                env[name] = value.replace('{dir}', work)
        cd_tracks = {}
        make(work, steps, cd_tracks)
        with open(test, 'rb') as f:
            source = f.read()
        dump = bool(expected['globals'] or expected['absent'])
        runs = 2 if 'twice' in kinds else 1
        captures = []
        failures = []
        saved_env, old = dict(os.environ), os.getcwd()
        os.environ.update(env)
        os.chdir(work)
        try:
            for n in range(runs):
                cmd = [runner] + expected['args']
                capture = os.path.join(work, 'capture%d.wav' % n)
                cmd += ['--clock', 'virtual']
                if 'capture' in kinds:
                    cmd += ['--audio-out', capture]
                if dump:
                    cmd.append('--dump-globals')
                if 'bank' in kinds:
                    import run_container_test  # noqa: E402
                    import containerlib as cl  # noqa: E402
                    container, _ = run_container_test.build(test, source)
                    bank = None
                    for module in container.modules:
                        for b in module.banks:
                            if b.type == cl.MUSIC:
                                bank = b
                    for kind, rest in steps:
                        if kind == 'make-element':
                            name, what = rest.split()
                            bank.add(name, fixtures.MAKERS[what]())
                    path = os.path.join(work, 'app.mqc')
                    with open(path, 'wb') as f:
                        f.write(container.build())
                    cmd += ['--container', path]
                else:
                    cmd += ['--', test]
                if run_script_test.run_and_check(cmd, expected, test, dump) != 0:
                    return 1
                if 'capture' in kinds:
                    samples = read_capture(capture)
                    captures.append(samples)
                    failures += check_capture(samples, steps, cd_tracks)
                    failures += check_speech(samples, steps, work)
                if 'expect-temp-empty' in kinds:
                    left = private_temp_files(tmp)
                    if left:
                        failures.append('temporary files left: %r' % left)
        finally:
            os.chdir(old)
            os.environ.clear()
            os.environ.update(saved_env)
        if runs == 2 and captures[0] != captures[1]:
            failures.append('the two runs gave different captures')
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if failures else 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
