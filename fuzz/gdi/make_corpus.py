#!/usr/bin/python3
"""Writes the small seed files of the GDI fuzzers: make_corpus.py OUT_DIR (normally fuzz/gdi/corpus).

dib: eight choice bytes, then a BITMAPINFO with its colour table or masks and a few rows of bits,
at every bit count and compression the layer takes. palette: a LOGPALETTE and colour-table bytes.
region: byte programs of rectangles, combinations, offsets and rectangle data."""
import os
import struct
import sys

out = sys.argv[1]


def put(kind, name, data):
    folder = os.path.join(out, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def dib(bits, compression=0, width=5, height=-3, colours=0, masks=None, usage=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, colours, 0)
    table = b""
    if masks:
        table = struct.pack("<III", *masks)
    elif bits <= 8:
        n = colours or (1 << bits)
        table = b"".join(struct.pack("<BBBB", (i * 37) & 255, (i * 91) & 255, (i * 13) & 255, 0) for i in range(n))
    pitch = ((width * bits + 31) & ~31) // 8
    pixels = bytes((i * 29 + 7) & 255 for i in range(pitch * abs(height)))
    offset = (len(table)) // 4
    choices = bytes([usage, offset & 255, 0, abs(height), 2, 3, 0x66, 1])
    return choices + header + table + pixels


put("dib", "1bit.bin", dib(1))
put("dib", "4bit-bottom-up.bin", dib(4, height=3, colours=7))
put("dib", "8bit.bin", dib(8))
put("dib", "8bit-palette-indices.bin", dib(8, colours=4, usage=1))
put("dib", "555.bin", dib(16))
put("dib", "565.bin", dib(16, 3, masks=(0xF800, 0x07E0, 0x001F)))
put("dib", "24bit.bin", dib(24, height=2))
put("dib", "32bit-fields.bin", dib(32, 3, masks=(0xFF0000, 0xFF00, 0xFF)))

log = struct.pack("<HH", 0x300, 20) + b"".join(struct.pack("<BBBB", (i * 12) & 255, (255 - i * 12) & 255, i, 0) for i in range(256))
put("palette", "twenty.bin", log)
put("palette", "clamped.bin", struct.pack("<HH", 0x300, 300) + bytes(range(256)) * 4)

# op 0: rectangle; 1: combine; 2: offset; 3: rectangle data.
put("region", "combine.bin", bytes([0, 0, 8, 8, 20, 20, 0, 1, 16, 16, 30, 30, 1, 2, 0, 1, 3, 2, 2, 5, 1]))
put("region", "data.bin", bytes([3, 0, 4, 8, 8, 12, 12, 10, 10, 30, 14, 0, 0, 20, 20, 30, 30, 9, 9, 1, 1, 0, 0, 2]))
