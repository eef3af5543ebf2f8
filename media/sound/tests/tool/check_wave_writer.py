#!/usr/bin/env python3
"""The WAVE images the player writes of its sounds, read back by Python's wave module: sounds made
here (8-bit mono, 16-bit stereo) and by sox (AIFF, MS-ADPCM) must come back with their format and
exactly the samples the player's source delivers.

    check_wave_writer.py SOUND_DECODE
"""
import os
import random
import subprocess
import sys
import tempfile
import wave


def write_wave(path, channels, bits, rate, frames, seed):
    rng = random.Random(seed)
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(bytes(rng.getrandbits(8) for _ in range(frames * channels * bits // 8)))


def main():
    decoder = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        cases = []
        mono8 = os.path.join(tmp, 'mono8.wav')
        write_wave(mono8, 1, 8, 11025, 1000, 1)
        cases.append((mono8, 1, 8, 11025))
        stereo16 = os.path.join(tmp, 'stereo16.wav')
        write_wave(stereo16, 2, 16, 44100, 3001, 2)
        cases.append((stereo16, 2, 16, 44100))
        aiff = os.path.join(tmp, 'tone.aiff')
        subprocess.run(['sox', '-R', '-n', '-r', '22050', '-c', '2', '-b', '16', aiff, 'synth', '0.2', 'sine', '300'], check=True)
        cases.append((aiff, 2, 16, 22050))
        adpcm = os.path.join(tmp, 'adpcm.wav')
        subprocess.run(['sox', stereo16, '-e', 'ms-adpcm', adpcm], check=True)
        cases.append((adpcm, 2, 16, 44100))
        for source, channels, bits, rate in cases:
            raw, image = source + '.raw', source + '.out.wav'
            subprocess.run([decoder, source, raw], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([decoder, '--wave', source, image], check=True, stdout=subprocess.DEVNULL)
            with open(raw, 'rb') as f:
                samples = f.read()
            with wave.open(image, 'rb') as w:
                got = (w.getnchannels(), w.getsampwidth() * 8, w.getframerate())
                frames = w.readframes(w.getnframes())
            name = os.path.basename(source)
            if got != (channels, bits, rate):
                failures.append('%s: the image says %r, expected %r' % (name, got, (channels, bits, rate)))
            if frames != samples:
                failures.append('%s: the image holds %d bytes of samples, the source %d, or they differ'
                                % (name, len(frames), len(samples)))
            if os.path.getsize(image) != 44 + len(samples):
                failures.append('%s: the image is %d bytes, expected %d' % (name, os.path.getsize(image), 44 + len(samples)))
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
