#!/usr/bin/env python3
"""Runs one movie script test through marquee-run in a scratch folder of its own.

    run_qtime_test.py MARQUEE_RUN SOUND_DECODE TEST.src

The scratch folder is the run's current directory and holds its temporary folder (TMPDIR).
Besides the directives of run_script_test.py and the fixture, capture and expect-capture lines of
sound/run_sound_test.py, a test may write:
  // movie: NAME [sound]     makes NAME with the ffmpeg program: a 64 x 48 test pattern,
                             QuickTime Animation, 20 frames at 10 fps, with "sound" also a
                             44.1 kHz 16-bit PCM tone of the same two seconds; with "halves"
                             the frames are red above and blue below instead of the pattern;
                             with "audio=FILE" the sound track is FILE's samples (16-bit PCM)
  // wave: NAME              makes NAME with the ffmpeg program: a 22.05 kHz 16-bit tone of 3 s
  // join: NAME A B...       NAME is the WAV files A, B... back to back (Python's wave)
  // expect-movie: NAME CODEC TOLERANCE TOP/BOTTOM...   NAME, as ffprobe and ffmpeg read it, holds
                             one video stream of CODEC at time base 1/600 whose frames k = 1, 2...
                             are 60 x k units long and decode (rgb24) to the colour TOP (RRGGBB) in
                             their top half and BOTTOM in the rest, each channel within TOLERANCE;
                             CODEC "none": a movie that ffprobe reads with no streams
  // expect-same-movie: NAME SOURCE   NAME holds one video stream of QuickTime Animation at time
                             base 1/600, decoding to SOURCE's frames (rgb24, exactly), each as long
  // expect-export: NAME SOURCE CODEC W H MEAN   NAME holds one video stream of CODEC at W x H as long
                             as SOURCE's within one of its frames; each of its frames differs from
                             SOURCE's frame at that time (scaled to W x H by ffmpeg) by at most
                             MEAN on average over all channels
  // expect-sound: NAME WAV   NAME's sound stream decodes (16-bit stereo, 44.1 kHz) to WAV's samples exactly
  // expect-sound-seconds: NAME RATE SECONDS   NAME's sound stream is at RATE Hz and lasts SECONDS
                             within a 29.97 fps frame
  // expect-no-temporary     after the run the temporary folder holds no file
Setup lines run in the order written.
"""
import os
import json
import re
import shutil
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'sound'))
import run_script_test  # noqa: E402
import run_sound_test  # noqa: E402

SETUP = re.compile(r'//\s*(movie:|wave:|join:|fixture:|capture:|expect-capture:|expect-capture-length:|'
                   r'expect-movie:|expect-sound:|expect-sound-seconds:|expect-export:|expect-same-movie:|expect-no-temporary)\s?(.*)$')


def read_setup(path):
    steps = []
    with open(path, 'rb') as f:
        for raw in f.read().decode('latin-1').splitlines():
            m = SETUP.search(raw)
            if m:
                steps.append((m.group(1).rstrip(':'), m.group(2).split()))
    return steps


def join_waves(folder, name, parts):
    frames, params = [], None
    for part in parts:
        with wave.open(os.path.join(folder, part), 'rb') as w:
            params = params or w.getparams()
            frames.append(w.readframes(w.getnframes()))
    with wave.open(os.path.join(folder, name), 'wb') as out:
        out.setparams(params)
        out.writeframes(b''.join(frames))


def make_movie(folder, name, sound, halves=False, audio=None):
    picture = 'testsrc=size=64x48:rate=10'
    if halves:
        picture = ('color=c=red:s=64x24:r=10,format=rgb24[a];'
                   'color=c=blue:s=64x24:r=10,format=rgb24[b];[a][b]vstack')
    cmd = ['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', picture]
    if audio:
        cmd += ['-i', os.path.join(folder, audio), '-c:a', 'pcm_s16le']
    elif sound:
        cmd += ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100', '-t', '2', '-c:a', 'pcm_s16le']
    # A frame count would end the sound at the last frame's start: a given sound track is kept whole.
    cmd += ['-t', '2'] if audio else ['-frames:v', '20']
    cmd += ['-c:v', 'qtrle', os.path.join(folder, name)]
    subprocess.run(cmd, check=True)


def probe_file(path):
    return json.loads(subprocess.run(
        ['ffprobe', '-v', 'error', '-show_entries', 'stream=codec_type,codec_name,time_base,width,height',
         '-show_entries', 'packet=stream_index,duration', '-of', 'json', path],
        check=True, stdout=subprocess.PIPE).stdout)


def decode(path):
    return subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-fps_mode', 'passthrough', '-f', 'rawvideo',
                           '-pix_fmt', 'rgb24', '-'], check=True, stdout=subprocess.PIPE).stdout


def check_same_movie(folder, args):
    name, source = args[0], args[1]
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ['%s was not written' % name]
    probe, original = probe_file(path), probe_file(os.path.join(folder, source))
    streams = probe.get('streams', [])
    if len(streams) != 1 or streams[0]['codec_name'] != 'qtrle' or streams[0]['time_base'] != '1/600':
        return ['%s holds streams %s, expected one qtrle stream at 1/600' % (name, streams)]
    base = original['streams'][0]['time_base'].split('/')
    want = [int(p['duration']) * 600 * int(base[0]) // int(base[1]) for p in original['packets']
            if p['stream_index'] == 0]
    got = [int(p['duration']) for p in probe['packets']]
    failures = [] if got == want else ['%s: frame durations %s, expected %s' % (name, got, want)]
    if decode(path) != decode(os.path.join(folder, source)):
        failures.append('%s does not decode to the frames of %s' % (name, source))
    return failures


def check_export(folder, args):
    name, source, codec, width, height, mean = args[0], args[1], args[2], int(args[3]), int(args[4]), float(args[5])
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ['%s was not written' % name]
    info = json.loads(subprocess.run(
        ['ffprobe', '-v', 'error', '-show_entries', 'stream=codec_type,codec_name,width,height,avg_frame_rate,r_frame_rate',
         '-show_entries', 'format=duration', '-of', 'json', path], check=True, stdout=subprocess.PIPE).stdout)
    streams = info.get('streams', [])
    if len(streams) != 1 or streams[0]['codec_name'] != codec or (streams[0]['width'], streams[0]['height']) != (width, height):
        return ['%s holds streams %s, expected one %s stream of %d x %d' % (name, streams, codec, width, height)]
    num, den = (int(x) for x in streams[0]['r_frame_rate'].split('/'))
    frame_s = den / num
    src = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v', '-show_entries',
                                     'stream=duration,r_frame_rate', '-of', 'json', os.path.join(folder, source)],
                                    check=True, stdout=subprocess.PIPE).stdout)['streams'][0]
    src_num, src_den = (int(x) for x in src['r_frame_rate'].split('/'))
    length = float(src['duration'])
    failures = []
    got_length = float(info['format']['duration'])
    if abs(got_length - length) > frame_s + 1e-6:
        failures.append('%s lasts %.3f s, expected %.3f s within a frame' % (name, got_length, length))
    size = width * height * 3
    raw = decode(path)
    frames = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]
    scaled = subprocess.run(['ffmpeg', '-v', 'error', '-i', os.path.join(folder, source), '-fps_mode', 'passthrough',
                             '-vf', 'scale=%d:%d' % (width, height), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                            check=True, stdout=subprocess.PIPE).stdout
    originals = [scaled[i:i + size] for i in range(0, len(scaled) - size + 1, size)]
    for k, frame in enumerate(frames):
        index = min(int(k * frame_s * src_num / src_den + 1e-6), len(originals) - 1)
        # Every fifth byte: all channels, rows and columns alike.
        sample = range(0, size, 5)
        original = originals[index]
        difference = sum(abs(frame[i] - original[i]) for i in sample) / len(sample)
        if difference > mean:
            failures.append('%s frame %d differs from %s frame %d by %.1f on average' % (name, k, source, index, difference))
            break
    return failures


def sound_of(path, rate=None):
    cmd = ['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a:0', '-f', 's16le', '-ac', '2']
    return subprocess.run(cmd + (['-ar', str(rate)] if rate else []) + ['-'], check=True, stdout=subprocess.PIPE).stdout


def check_sound(folder, kind, args):
    path = os.path.join(folder, args[0])
    if not os.path.exists(path):
        return ['%s was not written' % args[0]]
    if kind == 'expect-sound':
        with wave.open(os.path.join(folder, args[1]), 'rb') as w:
            want = w.readframes(w.getnframes())
        got = sound_of(path)
        if got != want:
            first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
            return ['%s sound: %d bytes, first difference at byte %d; expected %d bytes of %s' %
                    (args[0], len(got), first, len(want), args[1])]
        return []
    rate, seconds = int(args[1]), float(args[2])
    info = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'a', '-show_entries',
                                      'stream=sample_rate', '-of', 'json', path],
                                     check=True, stdout=subprocess.PIPE).stdout)['streams']
    if len(info) != 1 or int(info[0]['sample_rate']) != rate:
        return ['%s sound streams %s, expected one at %d Hz' % (args[0], info, rate)]
    got = len(sound_of(path)) / 4 / rate
    if abs(got - seconds) > 1001 / 30000 + 1e-6:
        return ['%s sound lasts %.4f s, expected %.4f s' % (args[0], got, seconds)]
    return []


def check_movie(folder, args):
    name, codec = args[0], args[1]
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ['%s was not written' % name]
    probe = probe_file(path)
    streams = probe.get('streams', [])
    if codec == 'none':
        return [] if not streams else ['%s holds streams %s, expected none' % (name, streams)]
    tolerance, colours = int(args[2]), args[3:]
    if len(streams) != 1 or streams[0]['codec_type'] != 'video':
        return ['%s holds streams %s, expected one video stream' % (name, streams)]
    st = streams[0]
    failures = []
    if st['codec_name'] != codec or st['time_base'] != '1/600':
        failures.append('%s: codec %s time base %s, expected %s 1/600' % (name, st['codec_name'], st['time_base'], codec))
    durations = [int(p['duration']) for p in probe.get('packets', [])]
    want = [60 * (k + 1) for k in range(len(colours))]
    if durations != want:
        failures.append('%s: frame durations %s, expected %s' % (name, durations, want))
    width, height = st['width'], st['height']
    raw = decode(path)
    size = width * height * 3
    frames = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]
    if len(frames) != len(colours):
        return failures + ['%s decodes to %d frames, expected %d' % (name, len(frames), len(colours))]
    for k, (frame, pair) in enumerate(zip(frames, colours)):
        top, bottom = (bytes.fromhex(c) for c in pair.split('/'))
        for y in range(height):
            want = top if y < height // 2 else bottom
            for x in range(width):
                got = frame[(y * width + x) * 3:(y * width + x) * 3 + 3]
                if any(abs(a - b) > tolerance for a, b in zip(got, want)):
                    failures.append('%s frame %d pixel (%d, %d) is %s, expected %s' % (name, k, x, y, got.hex(), want.hex()))
                    return failures
    return failures


def main():
    if len(sys.argv) != 4:
        print('usage: run_qtime_test.py MARQUEE_RUN SOUND_DECODE TEST.src', file=sys.stderr)
        return 2
    runner, decoder, test = (os.path.abspath(p) for p in sys.argv[1:4])
    expected = run_script_test.parse(test)
    steps = read_setup(test)
    folder = tempfile.mkdtemp(prefix='marquee-qtime-')
    old = os.getcwd()
    saved_env = dict(os.environ)
    try:
        work, tmp = os.path.join(folder, 'work'), os.path.join(folder, 'tmp')
        os.mkdir(work)
        os.mkdir(tmp)
        for kind, args in steps:
            if kind == 'movie':
                audio = next((a[len('audio='):] for a in args[1:] if a.startswith('audio=')), None)
                make_movie(work, args[0], 'sound' in args[1:], 'halves' in args[1:], audio)
            elif kind == 'join':
                join_waves(work, args[0], args[1:])
            elif kind == 'fixture':
                run_sound_test.make_fixture(work, args[0], args[1], args[2:])
            elif kind == 'wave':
                subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=660:sample_rate=22050',
                                '-t', '3', '-c:a', 'pcm_s16le', os.path.join(work, args[0])], check=True)
        cmd = [runner] + expected['args'] + run_script_test.headless_args(expected, folder)
        cmd += run_script_test.dialogs_args(expected, folder)
        capture_ms = next((int(a[0]) for k, a in steps if k == 'capture'), None)
        capture = os.path.join(folder, 'capture.wav')
        if capture_ms is not None:
            if '--clock' not in cmd:
                cmd += ['--clock', 'virtual']
            cmd += ['--audio-out', capture, '--end-after', str(capture_ms)]
        dump = bool(expected['globals'] or expected['absent'])
        if dump:
            cmd.append('--dump-globals')
        cmd += ['--', test]
        os.chdir(work)
        os.environ['TMPDIR'] = tmp
        status = run_script_test.run_and_check(cmd, expected, test, dump, frames=folder)
        failures = []
        if status == 0 and capture_ms is not None:
            failures += run_sound_test.check_capture(run_sound_test.read_capture(capture), steps, decoder, work)
        for kind, args in steps:
            if kind == 'expect-movie' and status == 0:
                failures += check_movie(work, args)
            if kind in ('expect-sound', 'expect-sound-seconds') and status == 0:
                failures += check_sound(work, kind, args)
            if kind == 'expect-export' and status == 0:
                failures += check_export(work, args)
            if kind == 'expect-same-movie' and status == 0:
                failures += check_same_movie(work, args)
        if any(kind == 'expect-no-temporary' for kind, _ in steps):
            left = [name for _, _, names in os.walk(tmp) for name in names]
            if left:
                failures.append('temporary files left: %s' % ', '.join(sorted(left)))
        for f in failures:
            print('FAIL %s\n  %s' % (test, f))
        return 1 if status != 0 or failures else 0
    finally:
        os.chdir(old)
        os.environ.clear()
        os.environ.update(saved_env)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
