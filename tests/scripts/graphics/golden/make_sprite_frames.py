#!/usr/bin/env python3
"""Draws the frames that sprite_frames_golden.src must save, independently of the player: a
background of two colour bands and two sprites with transparent (black) corners moving over it,
the second in front; writes golden/sprite_frameN.png for N = 0..9 (8-bit RGB PNGs)."""
import os
import struct
import zlib

W, H = 32, 24
TOP, BOTTOM = 0x336699, 0x99CC33


def ball(colour):
    # A 6 x 6 square of the colour whose four corner pixels are transparent.
    return [[None if (x in (0, 5) and y in (0, 5)) else colour for x in range(6)] for y in range(6)]


def positions(tick):
    return [(tick * 3, 4 + tick), (26 - tick * 2, 10)]


def frame(tick):
    rows = [[TOP if y < 12 else BOTTOM for _ in range(W)] for y in range(H)]
    for (px, py), picture in zip(positions(tick), (ball(0xFF0000), ball(0x00FF00))):
        for y, line in enumerate(picture):
            for x, c in enumerate(line):
                if c is not None and 0 <= px + x < W and 0 <= py + y < H:
                    rows[py + y][px + x] = c
    return rows


def write_png(path, rows):
    raw = b''.join(b'\x00' + b''.join(bytes([(c >> 16) & 255, (c >> 8) & 255, c & 255]) for c in row) for row in rows)

    def chunk(tag, body):
        return struct.pack('>I', len(body)) + tag + body + struct.pack('>I', zlib.crc32(tag + body) & 0xFFFFFFFF)

    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    for tick in range(10):
        write_png(os.path.join(here, 'sprite_frame%d.png' % tick), frame(tick))
