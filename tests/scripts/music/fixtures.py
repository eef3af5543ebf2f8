"""Fixtures of the music tests, written with Python's struct from the formats' own layouts:
Standard MIDI Files (plain and in a RIFF RMID form), a 4-channel ProTracker module, and BIN/CUE
CD images."""
import struct


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def smf(events, division=480, tempo=500000):
    # events: (delta ticks, bytes) after a tempo event; one track of format 0.
    track = vlq(0) + b'\xff\x51\x03' + struct.pack('>I', tempo)[1:]
    for delta, data in events:
        track += vlq(delta) + data
    track += vlq(0) + b'\xff\x2f\x00'
    return b'MThd' + struct.pack('>IHHH', 6, 0, 1, division) + b'MTrk' + struct.pack('>I', len(track)) + track


def one_second_note():
    # 480 ticks per quarter at 500,000 us per quarter: 960 ticks are exactly 1 s.
    return smf([(0, b'\xc0\x00'), (0, b'\x90\x45\x64'), (960, b'\x80\x45\x40')])


def rmid(data):
    body = b'RMID' + b'data' + struct.pack('<I', len(data)) + data + (b'\0' if len(data) & 1 else b'')
    return b'RIFF' + struct.pack('<I', len(body)) + body


def dense_midi(seconds=60):
    # 16 channels, a chord change every 100 ms (for the benchmark).
    events = []
    for ch in range(16):
        events.append((0, bytes([0xC0 | ch, (ch * 7) % 128])))
    steps = seconds * 10
    for step in range(steps):
        delta = 0 if step == 0 else 96
        for ch in range(16):
            if ch == 9:
                continue
            note = 40 + (step * 3 + ch * 5) % 40
            events.append((delta, bytes([0x90 | ch, note, 90])))
            delta = 0
        for ch in range(16):
            if ch == 9:
                continue
            note = 40 + (step * 3 + ch * 5) % 40
            events.append((90 if ch == 0 else 0, bytes([0x80 | ch, note, 0])))
    return smf([(d, b) for d, b in events], division=480, tempo=500000)


def protracker_square(rows=64, period=428):
    # One pattern; channel 1 plays sample 1 (a square wave of 32 bytes, looped) on row 0.
    title = b'square'.ljust(20, b'\0')
    samples = b''
    wave = bytes([0x60] * 16 + [0xA0] * 16)
    for i in range(31):
        if i == 0:
            samples += b'square'.ljust(22, b'\0') + struct.pack('>HBBHH', len(wave) // 2, 0, 64, 0, len(wave) // 2)
        else:
            samples += b'\0' * 22 + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    order = bytes([1, 127]) + bytes([0] + [0] * 127)
    pattern = b''
    for row in range(rows):
        for ch in range(4):
            if row == 0 and ch == 0:
                pattern += struct.pack('>BBBB', (1 & 0xF0) | (period >> 8), period & 0xFF, (1 & 0x0F) << 4, 0)
            else:
                pattern += b'\0\0\0\0'
    return title + samples + order + b'M.K.' + pattern + wave


def cd_track_samples(track, seconds):
    # 16-bit stereo at 44,100 Hz: a sequence of its own per track (left n, right -n, offset by track).
    frames = seconds * 44100
    out = bytearray()
    for n in range(frames):
        v = ((n * 7 + track * 1000) % 20000) - 10000
        out += struct.pack('<hh', v, -v)
    return bytes(out)


def cd_image(lengths, data_track=False):
    # Returns (bin bytes, cue text). Tracks back to back; each a whole number of seconds (75 sectors).
    blob = b''
    cue = 'FILE "disc.bin" BINARY\n'
    sector = 0
    for i, seconds in enumerate(lengths, start=1):
        is_data = data_track and i == len(lengths)
        m, s, f = sector // 4500, (sector // 75) % 60, sector % 75
        cue += '  TRACK %02d %s\n    INDEX 01 %02d:%02d:%02d\n' % (i, 'MODE1/2352' if is_data else 'AUDIO', m, s, f)
        if is_data:
            blob += bytes(2352 * 75 * seconds)
        else:
            blob += cd_track_samples(i, seconds)
        sector += 75 * seconds
    return blob, cue


MAKERS = {
    'midi-note': lambda: one_second_note(),
    'rmid-note': lambda: rmid(one_second_note()),
    'midi-dense': lambda: dense_midi(),
    'midi-bad-chunk': lambda: one_second_note()[:-3],
    'mod-square': lambda: protracker_square(),
}
