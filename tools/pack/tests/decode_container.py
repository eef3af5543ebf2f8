#!/usr/bin/env python3
"""An independent decoder of application containers: walks the chunks, modules, banks and
elements of a container file (or of a player with a container behind it) and prints one
canonical description. It uses only struct and zlib, and shares no code with marquee-pack.
"""
USAGE = """usage: decode_container.py FILE            # a container file, read from offset 0
       decode_container.py --player FILE   # a player: the start offset behind its marker
"""
import os
import struct
import sys
import zlib

MARKER = bytes([0x77, 0x77, 0x12, 0x57, 0x08, 0x04])
V0 = 0x44550000
BANK_V2 = 0x16740002
DEFAULT_CLASSES_75 = (
    "Sprite Math Disk Keyboard Printer File Font String Surface PointArray Video Animation Sound "
    "Music Button Edit ComboBox Selector ListBox RadioButton CheckBox QTime CDAudio Ini Vyx "
    "VyxPlayer VyxChannel VyxUser VyxServer VyxConnection VyxSession VyxSocket VyxStats ScrollBar "
    "MessageBox Menu Timer GameInput System SharedLibrary Binary Registry ProgressBar Slider Spin "
    "GroupBox RichEdit StaticText FFDevice Clipboard MODPlayer Process Voice Serial TrayIcon "
    "Program Display Window Editor Bank Camera Object Light Position Texture Zone Speaker Blob "
    "World Material Vector Matrix Quaternion Polygon Point3D").split()


class Bad(Exception):
    pass


def show(data):
    """Short printable texts as they are; anything else as its length and CRC."""
    if len(data) <= 72 and all(32 <= b < 127 or b in (9, 10, 13) for b in data):
        text = data.decode("ascii")
        return '"' + text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace(
            "\t", "\\t").replace('"', '\\"') + '"'
    if len(data) <= 24:
        return "hex:" + data.hex()
    return "%d bytes crc %08x" % (len(data), zlib.crc32(data))


class Reader:
    def __init__(self, data, pos=0, end=None, what="file"):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else end
        self.what = what

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise Bad("%s: %d bytes wanted at %d, only %d left" % (self.what, n, self.pos, self.end - self.pos))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text16(self):
        return self.take(self.u16())

    def left(self):
        return self.end - self.pos


def inflate_exact(packed, length, what):
    d = zlib.decompressobj()
    out = d.decompress(packed)
    out += d.flush()
    if not d.eof:
        raise Bad("%s: the zlib stream does not end" % what)
    if d.unused_data:
        raise Bad("%s: %d bytes after the zlib stream" % (what, len(d.unused_data)))
    if len(out) != length:
        raise Bad("%s: inflates to %d bytes, %d announced" % (what, len(out), length))
    return out


def packed_block(r, what):
    """u32 length, u32 stored size (0: plain), data. Answers (form, bytes)."""
    length = r.u32()
    stored = r.u32()
    if stored == 0:
        return "plain", r.take(length)
    return "zlib", inflate_exact(r.take(stored), length, what)


def sized_block(r, length, what):
    """u32 stored size (0: plain), then the data whose length the reader knows."""
    stored = r.u32()
    if stored == 0:
        return "plain", r.take(length)
    return "zlib", inflate_exact(r.take(stored), length, what)


def palette_text(p):
    if all(p[i * 4:i * 4 + 4] == bytes([i, i, i, 0]) for i in range(256)):
        return "grey"
    if p == bytes(1024):
        return "zero"
    return "crc %08x" % zlib.crc32(p)


class Decoder:
    def __init__(self, path):
        self.path = path
        self.folder = os.path.dirname(os.path.abspath(path))
        self.out = []
        self.version = 0

    def say(self, depth, text):
        self.out.append("  " * depth + text)

    def external(self, name):
        name = name.decode("latin-1").replace("\\", "/")
        path = name if name.startswith("/") else os.path.join(self.folder, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def chunks(self, r, depth, handler):
        """Walks chunks up to the end chunk; answers whether it was found."""
        while True:
            if r.left() == 0:
                self.say(depth, "no end chunk")
                return False
            cid = r.u16()
            flags = r.u16()
            size = r.u32()
            body_end = r.pos + size
            if body_end > r.end:
                raise Bad("chunk 0x%04X at %d runs past its parent (%d > %d)" % (cid, r.pos - 8, body_end, r.end))
            if cid == 0x7F7F:
                if size != 0:
                    raise Bad("an end chunk with a body")
                return True
            body = Reader(r.data, r.pos, body_end, "chunk 0x%04X" % cid)
            if size == 0:
                self.say(depth, "chunk 0x%04X empty" % cid)
            else:
                handler(cid, flags, body, depth)
            r.pos = body_end

    def rest(self, body, depth):
        if body.left():
            self.say(depth, "extra %d bytes" % body.left())

    # Top level.
    def top(self, cid, flags, body, depth):
        if cid == 0x1400:
            self.version = body.u32()
            self.say(depth, "version 0x%08X" % self.version)
            self.rest(body, depth + 1)
        elif cid == 0x1300:
            capture = body.u32()
            text = "header capture=%d" % capture
            if self.version > V0:
                stored = body.u32()
                if self.version >= V0 + 5:
                    mode = stored
                else:
                    mode = {0: 1, 1: 2}.get(stored, 1)
                text += " stored-mode=%d mode=%d" % (stored, mode)
            if self.version >= V0 + 3:
                text += " reserved=%d" % body.u32()
            if self.version >= V0 + 6:
                form, block = packed_block(body, "the class list")
                r = Reader(block, what="the class list")
                count = r.u32()
                names = block[4:].split(b"\0")
                if names[-1] != b"":
                    raise Bad("the class list does not end in NUL")
                names = [n.decode("latin-1") for n in names[:-1]]
                if len(names) != count:
                    raise Bad("the class list counts %d names and holds %d" % (count, len(names)))
                if names == DEFAULT_CLASSES_75:
                    text += " classes=%s default-75" % form
                else:
                    text += " classes=%s %s" % (form, ",".join(names))
            self.say(depth, text)
            self.rest(body, depth + 1)
        elif cid in (0x1200, 0x1800):
            name = body.text16()
            kind = "config-module" if cid == 0x1800 else "module"
            if name:
                self.say(depth, "%s external=%s read-with=0x%08X" % (kind, show(name), self.version))
                self.rest(body, depth + 1)
                data = self.external(name)
                if data is None:
                    self.say(depth + 1, "no such file")
                    return
                r = Reader(data, what="module file %s" % name.decode("latin-1"))
                self.module(r, depth + 1, self.version)
                if r.left():
                    self.say(depth + 1, "file has %d bytes after the end chunk" % r.left())
            else:
                self.say(depth, "%s read-with=0x%08X" % (kind, self.version))
                self.module(body, depth + 1, self.version)
                self.rest(body, depth + 1)
        else:
            data = body.take(body.left())
            flag_text = " flags=0x%04X" % flags if flags else ""
            self.say(depth, "chunk 0x%04X%s %s" % (cid, flag_text, show(data)))

    # Modules.
    def module(self, r, depth, version):
        state = {"version": version}

        def handler(cid, flags, body, d):
            v = state["version"]
            if cid == 0x1000:
                self.module_header(body, d, v)
            elif cid == 0x1100:
                self.bank_chunk(body, d, v)
            elif cid == 0x1400:
                low = body.u16()
                state["version"] = (v & 0xFFFF0000) | low
                self.say(d, "revision 0x%04X -> 0x%08X" % (low, state["version"]))
                self.rest(body, d + 1)
            elif cid == 0x1500:
                form, text = packed_block(body, "the initial text")
                self.say(d, "init %s %s" % (form, show(text)))
                self.rest(body, d + 1)
            elif cid == 0x1600:
                a, b, c = body.u16(), body.u16(), body.u32()
                form, text = packed_block(body, "the input map")
                self.say(d, "inputmap %d,%d,%d %s %s" % (a, b, c, form, show(text)))
                self.rest(body, d + 1)
            else:
                self.say(d, "chunk 0x%04X %s" % (cid, show(body.take(body.left()))))

        self.chunks(r, depth, handler)
        self.say(depth - 1, "end")

    def module_header(self, body, depth, v):
        name = body.text16()
        flags = body.u32()
        palette = body.take(1024)
        parts = ["name=%s" % show(name), "flags=0x%X" % flags, "palette=%s" % palette_text(palette)]
        if v < V0 + 4:
            parts.append("init=%s" % show(body.text16()))
        parts.append("spare=%d" % body.u32())
        if v < V0 + 4:
            a, b, c = body.u16(), body.u16(), body.u32()
            text = body.take(body.u32())
            parts.append("inputmap=%d,%d,%d,%s" % (a, b, c, show(text)))
        parts.append("speed=%d" % body.u16())
        if v < V0 + 4:
            parts.append("skipped=%d" % body.u16())
        parts.append("colour=0x%08X" % body.u32())
        parts.append("release=%d" % body.u16())
        parts.append("sound3d=%d" % body.u16())
        spare = [body.u16()]
        if v >= V0:
            spare.append(body.u16())
        parts.append("spare16=" + ",".join(str(s) for s in spare))
        self.say(depth, "module-header " + " ".join(parts))
        self.rest(body, depth + 1)

    # Banks.
    def bank_chunk(self, body, depth, module_version):
        name = body.text16()
        if name:
            self.say(depth, "bank-file %s" % show(name))
            self.rest(body, depth + 1)
            data = self.external(name)
            if data is None:
                self.say(depth + 1, "no such file")
                return
            self.bank(Reader(data, what="bank file %s" % name.decode("latin-1")), depth + 1, module_version)
        else:
            self.bank(body, depth, module_version)

    def bank(self, r, depth, module_version):
        base = r.pos
        btype = r.u32()
        name = r.text16()
        if module_version >= V0 + 2:
            bversion = r.u32()
            vtext = "version=0x%08X" % bversion
        else:
            bversion = 0x16740001
            vtext = "version=none"
        palette_pos = None
        if btype == 1:
            field = r.pos
            rel = r.u32()
            if rel:
                palette_pos = field + rel
        count = r.u32()
        offsets = [r.u32() for _ in range(count)]
        self.say(depth, "bank type=%d name=%s %s count=%d" % (btype, show(name), vtext, count))
        # The end of each element's bytes: the next thing that starts after it.
        starts = sorted(set([base + o for o in offsets if o] + ([palette_pos] if palette_pos else []) + [r.end]))
        for index, off in enumerate(offsets):
            if off == 0:
                self.say(depth + 1, "%d gap" % index)
                continue
            at = base + off
            if at < r.pos or at >= r.end:
                raise Bad("element %d lies outside its bank (%d)" % (index, at))
            nxt = min(s for s in starts if s > at)
            e = Reader(r.data, at, nxt, "element %d" % index)
            ename = e.text16()
            folder = e.text16()
            head = "%d %s" % (index, show(ename))
            if folder:
                head += " folder=%s" % show(folder)
            if btype == 2 and bversion >= BANK_V2:
                head += " values=%d,%d" % (e.u16(), e.u16())
            if btype == 1:
                self.image(e, depth + 1, head, bversion)
            else:
                size = e.u32()
                stored = e.u32()
                if size == 0:
                    data, form = b"", "empty"
                    if stored:
                        raise Bad("an empty element with stored size %d" % stored)
                elif stored == 0:
                    data, form = e.take(size), "plain"
                else:
                    data, form = inflate_exact(e.take(stored), size, "element %d" % index), "zlib"
                self.say(depth + 1, "%s %s %s" % (head, form, show(data)))
            if e.left():
                self.say(depth + 2, "extra %d bytes" % e.left())
        if palette_pos is not None:
            p = Reader(r.data, palette_pos, r.end, "the palette table")
            n = p.u32()
            self.say(depth + 1, "palettes %d" % n)
            for i in range(n):
                self.say(depth + 2, "%d %s" % (i, palette_text(p.take(1024))))
            if p.left():
                self.say(depth + 2, "extra %d bytes" % p.left())

    def image(self, e, depth, head, bversion):
        hx, hy = e.u16(), e.u16()
        pal = e.i32()
        fmt = e.u16()
        w, h, bpp = e.u16(), e.u16(), e.u16()
        flags = e.u32() if bversion >= BANK_V2 else None
        text = "%s image %dx%d bpp=%d hotspot=%d,%d palette=%d" % (head, w, h, bpp, hx, hy, pal)
        if flags is not None:
            text += " flags=0x%X" % flags
        if fmt == 0xFFFF:
            data = e.take(e.left())
            self.say(depth, "%s imagefile %s" % (text, show(data)))
            return
        if fmt:
            text += " format=%d" % fmt
        if bpp not in (8, 15, 16, 24, 32):
            raise Bad("an image of %d bits per pixel" % bpp)
        pitch = (w * (16 if bpp == 15 else bpp) + 31) // 32 * 4
        form, pixels = sized_block(e, pitch * h, "pixels")
        self.say(depth, "%s pixels=%s %s" % (text, form, show(pixels)))
        if flags is not None and flags & 1:
            form, mask = sized_block(e, w * h, "mask")
            self.say(depth + 1, "mask=%s %s" % (form, show(mask)))


def main(argv):
    if argv == ["--help"]:
        print(USAGE + __doc__, end="")
        return 0
    player = False
    if argv and argv[0] == "--player":
        player = True
        argv = argv[1:]
    if len(argv) != 1:
        print(USAGE, file=sys.stderr, end="")
        return 1
    path = argv[0]
    with open(path, "rb") as f:
        data = f.read()
    d = Decoder(path)
    try:
        start = 0
        if player:
            at = data.find(MARKER)
            if at < 0 or data.find(MARKER, at + 1) >= 0:
                raise Bad("the marker is missing or found twice")
            stored = struct.unpack_from("<I", data, at + 6)[0]
            if stored == 0xFFFFFFFF:
                unused, start = struct.unpack_from("<II", data, len(data) - 8)
                d.say(0, "start %d trailer unused=%d" % (start, unused))
            else:
                start = stored
                d.say(0, "start %d marker" % start)
            if start == 0:
                raise Bad("no application")
        r = Reader(data, start, what="container")
        d.chunks(r, 0, d.top)
        if player and r.left() != (8 if stored == 0xFFFFFFFF else 0):
            d.say(0, "%d bytes after the end chunk" % r.left())
    except (Bad, OSError, zlib.error) as e:
        d.say(0, "error: %s" % e)
    print("\n".join(d.out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
