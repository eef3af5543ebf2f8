#!/usr/bin/env python3
"""Packs manifests without compression and compares the output byte for byte with containers
built here by hand with struct, field by field, so that the layout itself is pinned down and
not only what the decoder makes of it.

    handmade_bytes.py MARQUEE_PACK
"""
import os
import struct
import subprocess
import sys
import tempfile


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def text16(s):
    return u16(len(s)) + s


def chunk(cid, body):
    return u16(cid) + u16(0) + u32(len(body)) + body


END = chunk(0x7F7F, b"")


def bank(btype, name, version, elements, extra=b"", palettes=None):
    """elements: list of bytes (header + data) or None for a gap. Offsets from the bank start."""
    head = u32(btype) + text16(name) + (u32(version) if version is not None else b"")
    palette_field_at = len(head)
    if btype == 1:
        head += u32(0)
    head += u32(len(elements))
    table_at = len(head)
    head += bytes(4 * len(elements))
    body = bytearray(head)
    for i, e in enumerate(elements):
        if e is None:
            continue
        body[table_at + 4 * i:table_at + 4 * i + 4] = u32(len(body))
        body += e
    if palettes:
        body[palette_field_at:palette_field_at + 4] = u32(len(body) - palette_field_at)
        body += u32(len(palettes)) + b"".join(palettes)
    return bytes(body)


def element(name, folder, data):
    return text16(name) + text16(folder) + u32(len(data)) + u32(0) + data


def module_header_new(name, flags=0, palette=bytes(1024), speed=100, colour=0x00FFFFFF):
    return chunk(0x1000, text16(name) + u32(flags) + palette + u32(0) + u16(speed) + u32(colour) +
                 u16(1) + u16(1) + u16(1) + u16(1))


def module_header_old(name, init, spare16b=True):
    return chunk(0x1000, text16(name) + u32(0) + bytes(1024) + text16(init) + u32(0) + u16(0) + u16(0) +
                 u32(0) + u32(0) + u16(100) + u16(0) + u32(0x00FFFFFF) + u16(1) + u16(1) + u16(1) +
                 (u16(1) if spare16b else b""))


GREY = b"".join(bytes([i, i, i, 0]) for i in range(256))

CASES = []

# Version 6: header with the class list, a 0x1001 block, a module with init text, a script bank
# with a gap and an image bank with a mask and a palette table.
image = (text16(b"Dot") + text16(b"") + u16(1) + u16(2) + u32(0) + u16(0) + u16(2) + u16(1) + u16(8) +
         u32(1) + u32(0) + bytes([5, 6, 0, 0]) + u32(0) + bytes([0xFF, 0]))
classes = u32(2) + b"Sprite\0Math\0"
CASES.append(("version6", """compress no
version 0x44550006
header capture=1 mode=2 classes="Sprite Math"
chunk 0x1001 data="blk"
module Main init="x=1;" palette=grey speed=7
bank script Scripts
element A data="a;"
gap
element B folder=lib data=""
bank image Pics
palette grey
image Dot hotspot=1,2 palette=0 pixels=hex:0506 width=2 height=1 bpp=8 mask=hex:FF00
""", chunk(0x1400, u32(0x44550006)) +
    chunk(0x1300, u32(1) + u32(2) + u32(0) + u32(len(classes)) + u32(0) + classes) +
    chunk(0x1001, b"blk") +
    chunk(0x1200, text16(b"") +
          module_header_new(b"Main", flags=1, palette=GREY, speed=7) +
          chunk(0x1500, u32(4) + u32(0) + b"x=1;") +
          chunk(0x1100, text16(b"") + bank(0, b"Scripts", 0x16740002,
                                          [element(b"A", b"", b"a;"), None, element(b"B", b"lib", b"")])) +
          chunk(0x1100, text16(b"") + bank(1, b"Pics", 0x16740002, [image], palettes=[GREY])) +
          END) +
    END))

# Version 3: texts in the module header, mode stored as 0/1, reserved field, no class list;
# then a second project at version 1 whose banks have no version field.
CASES.append(("version3", """compress no
version 0x44550003
header mode=1
module Old init="i;"
bank string S
element E data="e"
version 0x44550001
module Older
bank string T
element F data="f"
""", chunk(0x1400, u32(0x44550003)) +
    chunk(0x1300, u32(0) + u32(0) + u32(0)) +
    chunk(0x1200, text16(b"") + module_header_old(b"Old", b"i;") +
          chunk(0x1100, text16(b"") + bank(5, b"S", 0x16740002, [element(b"E", b"", b"e")])) + END) +
    chunk(0x1400, u32(0x44550001)) +
    chunk(0x1200, text16(b"") + module_header_old(b"Older", b"") +
          chunk(0x1100, text16(b"") + bank(5, b"T", None, [element(b"F", b"", b"f")])) + END) +
    END))

# An external module and an external bank, as files beside the container.
CASES.append(("external", """compress no
version 0x44550005
module Ext external=ext.mqm
bank binary B external=b.mqb
element E data=hex:01
""", chunk(0x1400, u32(0x44550005)) + chunk(0x1200, text16(b"ext.mqm")) + END))
EXTERNAL_FILES = {
    "ext.mqm": module_header_new(b"Ext") + chunk(0x1100, text16(b"b.mqb")) + END,
    "b.mqb": bank(7, b"B", 0x16740002, [element(b"E", b"", b"\x01")]),
}


def main(tool):
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, manifest, expected in CASES:
            path = os.path.join(folder, name + ".pack")
            with open(path, "w") as f:
                f.write(manifest)
            out = os.path.join(folder, name + ".mqc")
            run = subprocess.run([tool, path, "-o", out], capture_output=True, text=True)
            if run.returncode != 0:
                print("%s: marquee-pack failed: %s" % (name, run.stderr))
                failed += 1
                continue
            files = {name + ".mqc": expected}
            if name == "external":
                files.update(EXTERNAL_FILES)
            for file_name, want in files.items():
                with open(os.path.join(folder, file_name), "rb") as f:
                    got = f.read()
                if got != want:
                    at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                              min(len(got), len(want)))
                    print("%s: %s differs at byte %d (%d bytes written, %d expected)\n  written  %s\n  expected %s" %
                          (name, file_name, at, len(got), len(want), got[at:at + 16].hex(), want[at:at + 16].hex()))
                    failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
