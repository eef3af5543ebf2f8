"""Hand-made application containers for tests, written with struct and zlib only.

The layout written here is the container format as the player reads it: little-endian chunks
(u16 id, u16 flags, u32 body size), packed blocks (u32 length, u32 stored size, data), modules
with their header and banks, and bank records with their element tables. Nothing here shares code
with the player or with marquee-pack, so a fault in either cannot hide behind the other.
"""
import struct
import zlib

V0 = 0x44550000
BANK_V1 = 0x16740001
BANK_V2 = 0x16740002
SCRIPT, IMAGE, ANIMATION, SOUND, MUSIC, STRING, THREE_D, BINARY = range(8)
MARKER = bytes([0x77, 0x77, 0x12, 0x57, 0x08, 0x04])

BUILTIN_CLASSES = (
    'Sprite Math Disk Keyboard Printer File Font String Surface PointArray Video Animation Sound Music '
    'Button Edit ComboBox Selector ListBox RadioButton CheckBox QTime CDAudio Ini Vyx VyxPlayer VyxChannel '
    'VyxUser VyxServer VyxConnection VyxSession VyxSocket VyxStats ScrollBar MessageBox Menu Timer GameInput '
    'System SharedLibrary Binary Registry ProgressBar Slider Spin GroupBox RichEdit StaticText FFDevice '
    'Clipboard MODPlayer Process Voice Serial TrayIcon Program Display Window Editor Bank').split()


def u16(v):
    return struct.pack('<H', v & 0xFFFF)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def counted(text):
    data = text.encode('latin-1') if isinstance(text, str) else text
    return u16(len(data)) + data


def chunk(cid, body):
    return u16(cid) + u16(0) + u32(len(body)) + body


def end_chunk():
    return u16(0x7F7F) + u16(0) + u32(0)


def packed(data, compress=True):
    data = data.encode('latin-1') if isinstance(data, str) else data
    if compress and data:
        z = zlib.compress(data)
        return u32(len(data)) + u32(len(z)) + z
    return u32(len(data)) + u32(0) + data


def class_list(names):
    return packed(u32(len(names)) + b''.join(n.encode() + b'\0' for n in names))


class Element:
    def __init__(self, name, data=b'', folder='', compress=True, anim=(0, 0), image=None):
        self.name, self.folder, self.compress, self.anim, self.image = name, folder, compress, anim, image
        self.data = data.encode('latin-1') if isinstance(data, str) else data

    def header(self, bank):
        h = counted(self.name) + counted(self.folder)
        if bank.type == ANIMATION and bank.version >= BANK_V2:
            h += u16(self.anim[0]) + u16(self.anim[1])
        return h

    def body(self, bank):
        if bank.type == IMAGE:
            return self.image
        return packed(self.data, self.compress)


def raw_image(width, height, bpp, pixels, mask=None, palette_index=-1, hot=(0, 0), compress=True, version=BANK_V2):
    """An image element body with raw pixels (rows padded to 32 bits), optionally a mask."""
    body = u16(hot[0]) + u16(hot[1]) + struct.pack('<i', palette_index) + u16(0)
    body += u16(width) + u16(height) + u16(bpp)
    if version >= BANK_V2:
        body += u32(1 if mask is not None else 0)

    def block(data):
        if compress:
            z = zlib.compress(data)
            return u32(len(z)) + z
        return u32(0) + data
    body += block(pixels)
    if mask is not None and version >= BANK_V2:
        body += block(mask)
    return body


def file_image(data, hot=(0, 0), version=BANK_V2, width=1, height=1):
    body = u16(hot[0]) + u16(hot[1]) + struct.pack('<i', -1) + u16(0xFFFF) + u16(width) + u16(height) + u16(24)
    if version >= BANK_V2:
        body += u32(0)
    return body + data


class Bank:
    def __init__(self, btype, name, version=BANK_V2, external=None, palettes=None):
        self.type, self.name, self.version, self.external = btype, name, version, external
        self.elements = []  # Element or None for a gap
        self.palettes = palettes  # list of 1024-byte palettes (image banks)

    def add(self, *args, **kw):
        e = Element(*args, **kw)
        self.elements.append(e)
        return e

    def gap(self):
        self.elements.append(None)

    def record(self, module_version, standalone=False):
        out = u32(self.type) + counted(self.name)
        if standalone or module_version >= V0 + 2:
            out += u32(self.version)
        else:
            assert self.version == BANK_V1
        extra = b''
        if self.type == IMAGE:
            extra = u32(0)  # patched below when there are palettes
        fixed = len(out) + len(extra) + 4 + 4 * len(self.elements)
        bodies = b''
        offsets = []
        for e in self.elements:
            if e is None:
                offsets.append(0)
                continue
            offsets.append(fixed + len(bodies))
            bodies += e.header(self) + e.body(self)
        table = b''
        if self.type == IMAGE and self.palettes:
            field_pos = len(out)
            table_pos = fixed + len(bodies)
            extra = u32(table_pos - field_pos)
            table = u32(len(self.palettes)) + b''.join(self.palettes)
        return out + extra + u32(len(self.elements)) + b''.join(u32(o) for o in offsets) + bodies + table


class Module:
    def __init__(self, name, configuration=False, external=None, initial='', speed=100, color=0xFFFFFF,
                 release=1, sound3d=1, flags=0, palette=None):
        self.name, self.configuration, self.external, self.initial = name, configuration, external, initial
        self.speed, self.color, self.release, self.sound3d, self.flags = speed, color, release, sound3d, flags
        self.palette = palette or bytes(1024)
        self.banks = []
        self.extra_chunks = b''  # raw module chunks placed before the banks

    def bank(self, btype, name, **kw):
        b = Bank(btype, name, **kw)
        self.banks.append(b)
        return b

    def header(self, version):
        h = counted(self.name) + u32(self.flags) + self.palette
        old = version < V0 + 4
        if old:
            h += counted(self.initial)
        h += u32(0)
        if old:
            h += u16(0) + u16(0) + u32(0) + u32(0)
        h += u16(self.speed)
        if old:
            h += u16(0)
        h += u32(self.color) + u16(self.release) + u16(self.sound3d) + u16(1)
        if version >= V0:
            h += u16(1)
        return h

    def chunks(self, version, files):
        out = chunk(0x1000, self.header(version))
        if version >= V0 + 4 and self.initial:
            out += chunk(0x1500, packed(self.initial))
        out += self.extra_chunks
        for b in self.banks:
            if b.external:
                files[b.external] = b.record(version, standalone=True)
                out += chunk(0x1100, counted(b.external))
            else:
                out += chunk(0x1100, counted('') + b.record(version))
        return out + end_chunk()


class Container:
    def __init__(self, version=V0 + 6, mode=None, capture=0, classes=None, block1001=False):
        self.version, self.capture, self.block1001 = version, capture, block1001
        self.mode = mode
        self.classes = classes if classes is not None else BUILTIN_CLASSES
        self.modules = []
        self.files = {}  # external files: name -> bytes
        self.extra_top = b''  # raw chunks placed before the modules
        self.end = True

    def module(self, name, **kw):
        m = Module(name, **kw)
        self.modules.append(m)
        return m

    def header(self):
        h = u32(self.capture)
        if self.version > V0:
            if self.mode is None:
                mode = 0 if self.version < V0 + 5 else 1
            else:
                mode = self.mode
            h += u32(mode)
        if self.version >= V0 + 3:
            h += u32(0)
        if self.version >= V0 + 6:
            h += class_list(self.classes)
        return h

    def build(self):
        out = chunk(0x1400, u32(self.version)) + chunk(0x1300, self.header())
        if self.block1001:
            out += chunk(0x1001, b'\x01\x02\x03\x04')
        out += self.extra_top
        for m in self.modules:
            cid = 0x1800 if m.configuration else 0x1200
            if m.external:
                self.files[m.external] = m.chunks(self.version, self.files)
                out += chunk(cid, counted(m.external))
            else:
                out += chunk(cid, counted('') + m.chunks(self.version, self.files))
        if self.end:
            out += end_chunk()
        return out


def with_player(player, container, form='marker'):
    """A player file with the container appended: the marker's u32 patched with the offset, or
    0xFFFFFFFF there and the 8-byte trailer after the container."""
    at = player.index(MARKER) + len(MARKER)
    offset = len(player)
    if form == 'marker':
        return player[:at] + u32(offset) + player[at + 4:] + container
    return player[:at] + u32(0xFFFFFFFF) + player[at + 4:] + container + u32(0) + u32(offset)
