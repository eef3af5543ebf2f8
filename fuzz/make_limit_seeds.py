#!/usr/bin/python3
"""Writes the container fuzzer's seeds for the reader's allocation limits: make_limit_seeds.py OUT_DIR.

Each file is a small valid container with one block whose header claims the largest block the
reader allocates (1 GiB) where the file cannot hold it: a stored size past the end of the file,
plain bytes past the end, or a packed length beyond what its stored bytes can inflate to. With
the limits in place nothing large is allocated; without one of them the fuzzer's malloc limit
stops the run on the first seed."""
import os
import struct
import sys
import zlib

V6 = 0x44550006
BANK_V2 = 0x16740002
LARGEST = 1 << 30


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def counted(text):
    return u16(len(text)) + text


def chunk(ident, body):
    return u16(ident) + u16(0) + u32(len(body)) + body


def end():
    return chunk(0x7F7F, b"")


def packed(data):
    z = zlib.compress(data)
    return u32(len(data)) + u32(len(z)) + z


def module_header(name):
    return (counted(name) + u32(0) + bytes(1024) + u32(0) + u16(100) + u32(0x00FFFFFF) + u16(1) + u16(1) +
            u16(1) + u16(1))


def bank(kind, name, bodies, extra=b""):
    head = u32(kind) + counted(name) + u32(BANK_V2) + extra
    fixed = len(head) + 4 + 4 * len(bodies)
    table, data = b"", b""
    for body in bodies:
        table += u32(fixed + len(data))
        data += counted(b"e") + counted(b"") + body
    return chunk(0x1100, counted(b"") + head + u32(len(bodies)) + table + data)


def container(module_chunks, classes=None):
    header = u32(0) + u32(1) + u32(0) + (classes if classes is not None else packed(u32(0)))
    module = chunk(0x1200, counted(b"") + chunk(0x1000, module_header(b"Main")) + module_chunks + end())
    return chunk(0x1400, u32(V6)) + chunk(0x1300, header) + module + end()


hello = zlib.compress(b"hello")
past_end = u32(LARGEST) + u32(1 << 20) + hello          # stored size beyond the file
plain_past_end = u32(LARGEST) + u32(0) + b"abc"          # plain bytes beyond the file
beyond_ratio = u32(LARGEST) + u32(len(hello)) + hello    # more than the stored bytes inflate to


def raw_image(width, height, block):
    return u16(0) + u16(0) + u32(0xFFFFFFFF) + u16(0) + u16(width) + u16(height) + u16(32) + u32(0) + block


seeds = {
    "limit-data-stored-past-end.mqc": container(bank(7, b"Data", [past_end])),
    "limit-data-plain-past-end.mqc": container(bank(7, b"Data", [plain_past_end])),
    "limit-data-beyond-ratio.mqc": container(bank(7, b"Data", [beyond_ratio])),
    "limit-text-beyond-ratio.mqc": container(chunk(0x1500, beyond_ratio)),
    "limit-classes-stored-past-end.mqc": container(b"", classes=past_end),
    "limit-image-beyond-ratio.mqc": container(bank(1, b"Pictures", [raw_image(8192, 8192, u32(len(hello)) + hello)],
                                                   extra=u32(0))),
    "limit-image-plain-past-end.mqc": container(bank(1, b"Pictures", [raw_image(8192, 8192, u32(0) + b"abc")],
                                                     extra=u32(0))),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(data)
