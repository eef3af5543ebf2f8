#!/usr/bin/env python3
"""Writes the small image files of the pack cases, byte by byte (no image library)."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bpp, rows_top_first, palette=b""):
    """rows_top_first: each row's pixel bytes as the file stores them, without padding."""
    pitch = (width * bpp // 8 + 3) & ~3
    body = b"".join(r + bytes(pitch - len(r)) for r in reversed(rows_top_first))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(body), 2835, 2835,
                       len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + palette + body


def png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tga32(width, height, bgra_rows_top_first):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    return header + b"".join(bgra_rows_top_first)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# 3 x 2, 24 bits: red, green, blue / white, black, grey (stored blue, green, red).
write("rgb.bmp", bmp(3, 2, 24, [bytes([0, 0, 255, 0, 255, 0, 255, 0, 0]),
                                bytes([255, 255, 255, 0, 0, 0, 128, 128, 128])]))
# 4 x 2, 8 bits over a 4-colour table (blue, green, red, 0 per entry).
table = bytes([0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0])
write("ind.bmp", bmp(4, 2, 8, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0])], table))
# 2 x 2, 32 bits with alpha 255, 0 / 128, 64.
write("alpha.tga", tga32(2, 2, [bytes([10, 20, 30, 255, 40, 50, 60, 0]),
                                bytes([70, 80, 90, 128, 100, 110, 120, 64])]))
# 2 x 1 RGB PNG.
write("tiny.png", png(2, 1, [bytes([255, 0, 0, 0, 0, 255])]))
