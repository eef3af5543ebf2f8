#!/usr/bin/env python3
"""Runs one sound script test through marquee-run in a scratch folder of its own and checks what the
run played.

    run_sound_test.py MARQUEE_RUN MARQUEE_PACK SOUND_DECODE TEST.src

Besides the directives of run_script_test.py, a test may write:
  // fixture: NAME noise SECONDS RATE CHANNELS BITS SEED   a WAV file of random samples (Python's wave)
  // fixture: NAME sox FORMAT... -- EFFECTS... sox -R -n FORMAT... NAME EFFECTS... (a signal of sox's
                                               synth)
  // fixture: NAME lame SOURCE ARGS...         lame -t --quiet ARGS... SOURCE NAME (no Info frame)
  // fixture: NAME twolame SOURCE ARGS...      twolame --quiet ARGS... SOURCE NAME
  // fixture: NAME adpcm SOURCE                SOURCE as an MS-ADPCM WAV file, encoded by sox
  // fixture: NAME id3 SOURCE BYTES            SOURCE behind an ID3v2.3 tag of BYTES bytes of body
  // fixture: NAME text WORDS...               a file holding the words
  // bank: ELEMENT FILE                        an element of the container's sound bank ('-' FILE: a
                                               gap); with any bank line the test is packed with
                                               marquee-pack (its text as the Main script element)
                                               and run with --container
  // capture: MS                               the run goes under --clock virtual with --audio-out and
                                               --end-after MS, twice: both captures must be equal to
                                               the byte
  // expect-capture: FRAME FILE [TIMES [SKIP]] from capture frame FRAME on, FILE as the player's own
                                               source delivers it (sound_decode) and the mixer plays
                                               it at full volume (44,100 Hz only), from its frame
                                               SKIP on, TIMES times back to back; every frame
                                               outside these spans is silence
  // expect-capture-length: FRAMES             the capture holds this many frames
Fixtures are made in the run's current folder, in the order written.
"""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import run_script_test  # noqa: E402

SETUP = re.compile(r'//\s*(fixture|bank|capture|expect-capture|expect-capture-length):\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1), m.group(2).split()))
    return steps


def run_tool(args):
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise RuntimeError('%s failed: %s' % (' '.join(args), proc.stderr.decode('latin-1')))


def make_fixture(folder, name, kind, args):
    path = os.path.join(folder, name)
    if kind == 'noise':
        seconds, rate, channels, bits, seed = float(args[0]), int(args[1]), int(args[2]), int(args[3]), int(args[4])
        rng = random.Random(seed)
        frames = int(seconds * rate)
        with wave.open(path, 'wb') as w:
            w.setnchannels(channels)
            w.setsampwidth(bits // 8)
            w.setframerate(rate)
            w.writeframes(bytes(rng.getrandbits(8) for _ in range(frames * channels * bits // 8)))
    elif kind == 'sox':
        split = args.index('--') if '--' in args else 0
        run_tool(['sox', '-R', '-n'] + args[:split] + [path] + args[split + 1 if split else 0:])
    elif kind == 'lame':
        run_tool(['lame', '-t', '--quiet'] + args[1:] + [os.path.join(folder, args[0]), path])
    elif kind == 'twolame':
        run_tool(['twolame', '--quiet'] + args[1:] + [os.path.join(folder, args[0]), path])
    elif kind == 'adpcm':
        run_tool(['sox', os.path.join(folder, args[0]), '-e', 'ms-adpcm', path])
    elif kind == 'id3':
        with open(os.path.join(folder, args[0]), 'rb') as f:
            body = f.read()
        size = int(args[1])
        syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
        # A title frame, then padding.
        title = b'TIT2' + struct.pack('>I', 6) + b'\x00\x00' + b'\x00Tune!'
        tag = b'ID3\x03\x00\x00' + syncsafe + (title + bytes(size))[:size]
        with open(path, 'wb') as f:
            f.write(tag + body)
    elif kind == 'text':
        with open(path, 'wb') as f:
            f.write(' '.join(args).encode('latin-1'))
    else:
        raise RuntimeError('unknown fixture kind ' + kind)


def decoded_frames(decoder, folder, name):
    """The file as the player's source delivers it, mixed to 44,100 Hz stereo 16-bit at full volume."""
    raw = os.path.join(folder, name + '.decoded')
    proc = subprocess.run([decoder, os.path.join(folder, name), raw], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise RuntimeError('sound_decode %s: %s' % (name, proc.stderr.decode('latin-1')))
    channels, rate, bits, _ = (int(x) for x in proc.stdout.split())
    if rate != 44100:
        raise RuntimeError('%s plays at %d Hz: captures are compared at 44,100 Hz only' % (name, rate))
    with open(raw, 'rb') as f:
        data = f.read()
    if bits == 16:
        samples = list(struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2]))
    else:
        samples = [(b - 128) * 256 for b in data]
    if channels == 1:
        samples = [s for s in samples for _ in (0, 1)]
    return samples


def read_capture(path):
    with wave.open(path, 'rb') as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
            raise RuntimeError('the capture is not 44,100 Hz stereo 16-bit')
        data = w.readframes(w.getnframes())
    return data


def check_capture(data, steps, decoder, folder):
    failures = []
    samples = struct.unpack('<%dh' % (len(data) // 2), data)
    covered = [False] * len(samples)
    for kind, args in steps:
        if kind == 'expect-capture-length':
            if len(samples) // 2 != int(args[0]):
                failures.append('the capture holds %d frames, expected %s' % (len(samples) // 2, args[0]))
        if kind != 'expect-capture':
            continue
        frame, name = int(args[0]), args[1]
        times = int(args[2]) if len(args) > 2 else 1
        skip = int(args[3]) if len(args) > 3 else 0
        want = decoded_frames(decoder, folder, name)[2 * skip:] * times
        start = frame * 2
        got = samples[start:start + len(want)]
        if len(got) < len(want):
            failures.append('%s from frame %d: the capture ends %d frames early' % (name, frame, (len(want) - len(got)) // 2))
        for i, (a, b) in enumerate(zip(got, want)):
            if a != b:
                failures.append('%s from frame %d: frame %d (side %d) is %d, expected %d' % (name, frame, frame + i // 2, i % 2, a, b))
                break
        for i in range(start, min(start + len(want), len(samples))):
            covered[i] = True
    if any(kind == 'expect-capture' for kind, _ in steps):
        for i, s in enumerate(samples):
            if s != 0 and not covered[i]:
                failures.append('frame %d (side %d) is %d outside the expected sounds' % (i // 2, i % 2, s))
                break
    return failures


def manifest_for(test, steps, folder):
    lines = ['version 0x44550006', 'header', 'module Main', 'bank script Scripts',
             'element Main data=@' + os.path.abspath(test), 'bank sound Sounds']
    for kind, args in steps:
        if kind == 'bank':
            lines.append('gap' if args[0] == '-' else 'element %s data=@%s' % (args[0], os.path.join(folder, args[1])))
    path = os.path.join(folder, 'app.pack')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return path


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    runner, packer, decoder = (os.path.abspath(p) for p in sys.argv[1:4])
    test = os.path.abspath(sys.argv[4])
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    scratch = tempfile.mkdtemp(prefix='marquee-sound-')
    old = os.getcwd()
    try:
        folder = os.path.join(scratch, 'work')
        os.mkdir(folder)
        for kind, args in steps:
            if kind == 'fixture':
                make_fixture(folder, args[0], args[1], args[2:])
        dump = bool(expected['globals'] or expected['absent'])
        base = [runner] + expected['args']
        capture_ms = next((int(a[0]) for k, a in steps if k == 'capture'), None)
        if any(k == 'bank' for k, _ in steps):
            container = os.path.join(folder, 'app.mqc')
            run_tool([packer, manifest_for(test, steps, folder), '-o', container])
            target = ['--container', container]
        else:
            target = ['--', test]
        os.chdir(folder)
        captures = []
        for attempt in range(2 if capture_ms is not None else 1):
            cmd = list(base)
            if capture_ms is not None:
                out = os.path.join(scratch, 'capture%d.wav' % attempt)
                cmd += ['--clock', 'virtual', '--audio-out', out, '--end-after', str(capture_ms)]
            cmd += (['--dump-globals'] if dump else []) + target
            if run_script_test.run_and_check(cmd, expected, test, dump) != 0:
                return 1
            if capture_ms is not None:
                captures.append(read_capture(out))
        failures = []
        if len(captures) == 2 and captures[0] != captures[1]:
            first = next(i for i in range(min(len(captures[0]), len(captures[1])) + 1)
                         if i == min(len(captures[0]), len(captures[1])) or captures[0][i] != captures[1][i])
            failures.append('two runs gave different captures (%d and %d bytes), the first difference at byte %d'
                            % (len(captures[0]), len(captures[1]), first))
        if captures:
            failures += check_capture(captures[0], steps, decoder, folder)
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if failures else 0
    finally:
        os.chdir(old)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
