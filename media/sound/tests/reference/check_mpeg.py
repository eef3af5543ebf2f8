#!/usr/bin/env python3
"""Makes MPEG audio fixtures with independent tools (sox and Python for the signals, lame and twolame
to encode, the checker's own writer for random frames), decodes each with ffmpeg, and runs
mpeg_reference_check on it, which also decodes it with libmpg123.

    check_mpeg.py CHECKER GROUP      GROUP: layer3, layer2, layer1 or random
"""
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATES = [8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sox_signal(path, rate, channels, kind, seconds=1.0):
    effects = {
        # The test signal of ISO/IEC 11172-4: a sweep at -20 dBFS.
        'sweep': ['synth', str(seconds), 'sine', '20-10000', 'gain', '-20'],
        'tones': ['synth', str(seconds), 'sine', '440', 'sine', '3000', 'gain', '-12'],
        'noise': ['synth', str(seconds), 'pinknoise', 'gain', '-15'],
    }[kind]
    run(['sox', '-R', '-n', '-r', str(rate), '-c', str(channels), '-b', '16', path] + effects)


def clicks(path, rate, channels, seconds=1.0):
    frames = int(rate * seconds)
    samples = []
    for i in range(frames):
        v = 20000 if i % (rate // 10) < 3 else 0
        samples.extend([v if c == 0 else -v for c in range(channels)])
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack('<%dh' % len(samples), *samples))


def layer3_cases(tmp):
    cases = []
    # Every sample rate, joint stereo; lame keeps the input rate with --resample.
    for rate in RATES:
        wav = os.path.join(tmp, 'sweep%d.wav' % rate)
        sox_signal(wav, rate, 2, 'sweep')
        bitrate = '128' if rate >= 32000 else '64' if rate >= 16000 else '32'
        cases.append((wav, ['-m', 'j', '-b', bitrate, '--resample', str(rate / 1000)], 'sweep-j-%d' % rate))
    tones = os.path.join(tmp, 'tones.wav')
    sox_signal(tones, 44100, 2, 'tones')
    noise = os.path.join(tmp, 'noise.wav')
    sox_signal(noise, 44100, 2, 'noise')
    click = os.path.join(tmp, 'clicks.wav')
    clicks(click, 44100, 2)
    mono = os.path.join(tmp, 'mono.wav')
    sox_signal(mono, 22050, 1, 'sweep')
    cases += [
        (tones, ['-m', 's', '-b', '192'], 'tones-s'),
        (noise, ['-m', 'f', '-b', '160'], 'noise-f'),
        (noise, ['-m', 'j', '-V', '2'], 'noise-vbr'),
        (click, ['-m', 'j', '-b', '128', '-p'], 'clicks-crc'),
        (click, ['-m', 's', '-b', '96', '--nores'], 'clicks-nores'),
        (tones, ['-m', 'm', '-b', '64', '-p'], 'tones-mono-crc'),
        (mono, ['-m', 'm', '-V', '4', '--resample', '22.05'], 'mono-vbr-22k'),
        (noise, ['-m', 'j', '-b', '32', '--resample', '8'], 'noise-8k'),
    ]
    out = []
    for wav, options, name in cases:
        mp3 = os.path.join(tmp, name + '.mp3')
        run(['lame', '--quiet', '-t'] + options + [wav, mp3])
        # At 24 kHz ffmpeg ends scale factor band 18 at line 330, where the standard (and libmpg123)
        # has 332, so there libmpg123 is the reference.
        out.append((mp3, None if '-24000' in name else 'mp3float'))
    return out


def layer2_cases(tmp):
    out = []
    for rate in [16000, 22050, 24000, 32000, 44100, 48000]:
        wav = os.path.join(tmp, 'sweep%d.wav' % rate)
        sox_signal(wav, rate, 2, 'sweep')
        for options, name in [(['-m', 'j', '-b', '128' if rate >= 32000 else '64'], 'j'),
                              (['-m', 's', '-p', '-b', '192' if rate >= 32000 else '96'], 's-crc')]:
            mp2 = os.path.join(tmp, 'l2-%d-%s.mp2' % (rate, name))
            run(['twolame', '--quiet'] + options + [wav, mp2])
            out.append((mp2, 'mp2float'))
    noise = os.path.join(tmp, 'noise.wav')
    sox_signal(noise, 44100, 2, 'noise')
    for bitrate in ['64', '192', '384']:
        mp2 = os.path.join(tmp, 'l2-noise-%s.mp2' % bitrate)
        run(['twolame', '--quiet', '-m', 'j', '-b', bitrate, noise, mp2])
        out.append((mp2, 'mp2float'))
    mono = os.path.join(tmp, 'mono.wav')
    sox_signal(mono, 48000, 1, 'tones')
    mp2 = os.path.join(tmp, 'l2-mono.mp2')
    run(['twolame', '--quiet', '-m', 'm', '-b', '96', mono, mp2])
    out.append((mp2, 'mp2float'))
    return out


def random_cases(checker, tmp, layer, variants):
    out = []
    for version, rate_index, mode, features, seed in variants:
        path = os.path.join(tmp, 'random-l%d-v%d-r%d-m%d-%s-%d.mp%d' % (layer, version, rate_index, mode, features,
                                                                        seed, layer))
        run([checker, '--write-random', str(layer), str(version), str(rate_index), str(mode), '12', str(seed),
             features, path])
        out.append((path, 'mp1float' if layer == 1 else 'mp3float'))
    return out


def main():
    checker, group = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        with_ffmpeg = True
        either = False
        if group == 'layer3':
            files = layer3_cases(tmp)
        elif group == 'layer2':
            files = layer2_cases(tmp)
        elif group == 'layer1':
            files = random_cases(checker, tmp, 1, [(v, r, m, 'all', 10 * v + 3 * r + m)
                                                   for v in (0, 1) for r in (0, 1, 2) for m in (0, 1, 2, 3)])
        else:
            # Layer III frames that lame never writes (intensity stereo of both standards, mixed blocks,
            # scale factor selection, pre-emphasis). On some of them the two references disagree with
            # each other (ffmpeg on about half of them, libmpg123 on some intensity stereo of the lower
            # rates), so each file must match at least one of them.
            either = True
            # Intensity stereo of the lower rates with short blocks is left out: there the two references
            # and this decoder can all differ.
            variants = [(v, r, m, 'no-intensity' if v > 0 and m == 1 else 'all', 100 * v + 10 * r + m)
                        for v in (0, 1, 2) for r in (0, 1, 2) for m in (0, 1, 2, 3)]
            variants += [(v, r, 1, 'no-intensity', 7 + v + r) for v in (0, 1, 2) for r in (0, 1, 2)]
            variants += [(v, r, 1, 'long', 31 + v + r) for v in (0, 1, 2) for r in (0, 1, 2)]
            files = random_cases(checker, tmp, 3, variants)
        failures = 0
        if group in ('layer3', 'layer2'):
            # Down-sampling keeps a 1 kHz tone at 1 kHz.
            tone_wav = os.path.join(tmp, 'tone1k.wav')
            run(['sox', '-R', '-n', '-r', '44100', '-c', '2', '-b', '16', tone_wav, 'synth', '1', 'sine', '1000', 'gain', '-6'])
            tone = os.path.join(tmp, 'tone1k.' + ('mp3' if group == 'layer3' else 'mp2'))
            if group == 'layer3':
                run(['lame', '--quiet', '-t', '-b', '128', tone_wav, tone])
            else:
                run(['twolame', '--quiet', '-b', '192', tone_wav, tone])
            result = subprocess.run([checker, '--tone', tone, '1000'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True)
            print(result.stdout.replace(tmp + os.sep, ''), end='')
            failures += 1 if result.returncode != 0 else 0
        for path, codec in files:
            args = [checker, path]
            if with_ffmpeg and codec is not None:
                raw = path + '.f32'
                run(['ffmpeg', '-v', 'error', '-y', '-c:a', codec, '-i', path, '-f', 'f32le', raw])
                args.append(raw)
            result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(result.stdout.replace(tmp + os.sep, ''), end='')
            if either:
                if not any(line.endswith(' ok') for line in result.stdout.splitlines()):
                    failures += 1
            elif result.returncode != 0:
                failures += 1
        print('%d passed, %d failed' % (len(files) - min(failures, len(files)), failures))
        return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
