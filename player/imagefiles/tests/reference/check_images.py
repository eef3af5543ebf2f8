#!/usr/bin/python3
"""Decodes files made by independent encoders through marquee-image and compares the pixels
with an independent decoder (Pillow, djpeg, ffmpeg), or with the pixels the file was made from.

    check_images.py MARQUEE_IMAGE GROUP [GROUP...]

Groups: bmp png jpeg tga pcx fli writers truncated. Fixtures are made in a temporary folder.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

TOOL = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="marquee-image-")
CONVERT = "/usr/bin/convert"
failures = []
checks = 0


def path(name):
    return os.path.join(WORK, name)


def run(*args, check=True):
    result = subprocess.run(list(args), capture_output=True)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result


def ours(source, depth=24, frame=0, mask=None):
    """Our decode of a file as a Pillow image (RGB for 24 bits, P for 8)."""
    out = path("ours-%d.png" % random.randrange(1 << 30))
    args = [TOOL, "convert", source, out, "--depth", str(depth), "--frame", str(frame)]
    if mask:
        args += ["--mask", mask]
    run(*args)
    image = Image.open(out)
    image.load()
    return image


def result_code(source):
    """The result code that 'info' reports for a file (0 when it opens)."""
    result = run(TOOL, "info", source, check=False)
    if result.returncode == 0:
        return 0
    text = result.stderr.decode()
    return int(text.rsplit("result", 1)[1]) if "result" in text else -1


def expect(name, condition, detail=""):
    global checks
    checks += 1
    if not condition:
        failures.append("%s %s" % (name, detail))
        print("FAIL", name, detail)


def same_rgb(name, source, reference, mask_bits=0xFF, depth=24):
    got = ours(source, depth).convert("RGB").tobytes()
    want = reference.convert("RGB").tobytes()
    if mask_bits != 0xFF:
        got = bytes(b & mask_bits for b in got)
        want = bytes(b & mask_bits for b in want)
    diff = sum(1 for a, b in zip(got, want) if a != b)
    expect(name, len(got) == len(want) and diff == 0, "(%d of %d bytes differ)" % (diff, len(want)))


def noise_rgb(width, height, seed, smooth=False):
    rnd = random.Random(seed)
    image = Image.new("RGB", (width, height))
    if smooth:
        image.putdata([((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256) for y in range(height) for x in range(width)])
    else:
        image.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(width * height)])
    return image


def runs_image(width, height, seed, colours=16):
    """An 8-bit image with runs, so that run-length encoders have something to pack."""
    rnd = random.Random(seed)
    data = []
    for _ in range(height):
        row = []
        while len(row) < width:
            row += [rnd.randrange(colours)] * rnd.choice([1, 1, 2, 5, 9, 30])
        data += row[:width]
    image = Image.new("P", (width, height))
    image.putpalette([rnd.randrange(256) for _ in range(768)])
    image.putdata(data)
    return image


# --- BMP -------------------------------------------------------------------------------------


def bmp_file(width, height, bits, rows_bytes, palette=b"", masks=None, compression=0, top_down=False,
             colours_used=0):
    header_extra = struct.pack("<3I", *masks) if masks else b""
    offset = 14 + 40 + len(header_extra) + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, compression,
                       len(rows_bytes), 0, 0, colours_used, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(rows_bytes), 0, 0, offset) + info + header_extra + palette + rows_bytes


def bmp_rows(rows, row_size, top_down=False):
    ordered = rows if top_down else rows[::-1]
    return b"".join(r + b"\0" * (row_size - len(r)) for r in ordered)


def check_bmp():
    image = noise_rgb(29, 17, 1)
    indexed = runs_image(29, 17, 2)
    image.save(path("pil24.bmp"))
    same_rgb("bmp pillow 24-bit", path("pil24.bmp"), image)
    indexed.save(path("pil8.bmp"))
    same_rgb("bmp pillow 8-bit", path("pil8.bmp"), indexed)
    image.convert("RGBA").save(path("pil32.bmp"))
    same_rgb("bmp pillow 32-bit", path("pil32.bmp"), Image.open(path("pil32.bmp")))
    indexed.convert("RGB").save(path("src8.png"))
    run(CONVERT, path("src8.png"), "-type", "Palette", "-compress", "RLE", "BMP3:" + path("im-rle8.bmp"))
    same_rgb("bmp imagemagick RLE8", path("im-rle8.bmp"), Image.open(path("im-rle8.bmp")))
    run(CONVERT, path("src8.png"), "BMP2:" + path("im-os2.bmp"))
    with open(path("im-os2.bmp"), "rb") as f:
        expect("bmp imagemagick OS/2 header is 12 bytes", struct.unpack("<I", f.read(18)[14:18])[0] == 12)
    same_rgb("bmp imagemagick OS/2 12-byte header", path("im-os2.bmp"), Image.open(path("im-os2.bmp")))
    image.save(path("src24.png"))
    run(CONVERT, path("src24.png"), "BMP3:" + path("im24.bmp"))
    same_rgb("bmp imagemagick 24-bit", path("im24.bmp"), image)

    # 16-bit 5-5-5 and 5-6-5, 32-bit with masks, top-down: crafted, decoded by Pillow as reference.
    rnd = random.Random(3)
    w, h = 13, 7
    values = [[rnd.randrange(1 << 16) for _ in range(w)] for _ in range(h)]
    rows555 = [struct.pack("<%dH" % w, *[v & 0x7FFF for v in row]) for row in values]
    with open(path("555.bmp"), "wb") as f:
        f.write(bmp_file(w, h, 16, bmp_rows(rows555, 28)))
    same_rgb("bmp 5-5-5", path("555.bmp"), Image.open(path("555.bmp")), 0xF8)
    rows565 = [struct.pack("<%dH" % w, *row) for row in values]
    with open(path("565.bmp"), "wb") as f:
        f.write(bmp_file(w, h, 16, bmp_rows(rows565, 28), masks=(0xF800, 0x7E0, 0x1F), compression=3))
    got = ours(path("565.bmp")).convert("RGB").tobytes()
    want = b"".join(bytes([((v >> 8) & 0xF8), ((v >> 3) & 0xFC), ((v << 3) & 0xF8)]) for row in values for v in row)
    expect("bmp 5-6-5", got == want)
    rows32 = [bytes(rnd.randrange(256) for _ in range(4 * w)) for _ in range(h)]
    with open(path("32mask.bmp"), "wb") as f:
        f.write(bmp_file(w, h, 32, bmp_rows(rows32, 4 * w), masks=(0xFF0000, 0xFF00, 0xFF), compression=3))
    same_rgb("bmp 32-bit bit fields", path("32mask.bmp"), Image.open(path("32mask.bmp")))
    rows24 = [bytes(rnd.randrange(256) for _ in range(3 * w)) for _ in range(h)]
    with open(path("topdown.bmp"), "wb") as f:
        f.write(bmp_file(w, h, 24, bmp_rows(rows24, 40, top_down=True), top_down=True))
    same_rgb("bmp top-down", path("topdown.bmp"), Image.open(path("topdown.bmp")))

    # RLE8 with runs, literals, a delta and end of line / bitmap, against Pillow's decoder.
    palette = bytes(rnd.randrange(256) if i % 4 != 3 else 0 for i in range(1024))
    rle = bytes([3, 7, 0, 4, 1, 2, 3, 4, 0, 0,            # row 0: 7 7 7 1 2 3 4
                 2, 9, 0, 2, 3, 1, 5, 200, 0, 0,         # row 1: 9 9, delta 3 right 1 down, run of 200
                 0, 3, 10, 11, 12, 0, 4, 5, 0, 0,        # row 3: literal (odd, padded), run
                 12, 8, 0, 0, 0, 1])
    with open(path("rle8.bmp"), "wb") as f:
        f.write(bmp_file(12, 6, 8, rle, palette=palette, compression=1))
    # Rows from the bottom: the delta leaves index 0 behind, the end of the bitmap leaves row 5 empty.
    rows = [[7, 7, 7, 1, 2, 3, 4] + [0] * 5, [9, 9] + [0] * 10, [0] * 5 + [200] * 5 + [0] * 2,
            [10, 11, 12, 5, 5, 5, 5] + [0] * 5, [8] * 12, [0] * 12]
    got = list(ours(path("rle8.bmp"), depth=8).getdata())
    expect("bmp RLE8 delta, literals and end of bitmap", got == [i for row in rows[::-1] for i in row], str(got))
    # Bad values answer their result codes.
    with open(path("bad-planes.bmp"), "wb") as f:
        data = bytearray(bmp_file(2, 2, 24, b"\0" * 16))
        data[26] = 2
        f.write(data)
    expect("bmp planes 2 answers 6", result_code(path("bad-planes.bmp")) == 6)
    with open(path("bad-4bit.bmp"), "wb") as f:
        f.write(bmp_file(2, 2, 4, b"\0" * 8, palette=b"\0" * 64))
    expect("bmp 4-bit answers 12", result_code(path("bad-4bit.bmp")) == 12)
    with open(path("bad-jpeg-in-bmp.bmp"), "wb") as f:
        f.write(bmp_file(2, 2, 24, b"\0" * 16, compression=4))
    expect("bmp 24-bit with compression 4 answers 12", result_code(path("bad-jpeg-in-bmp.bmp")) == 12)


# --- PNG -------------------------------------------------------------------------------------


def pnm(name, width, height, channels, maxval, samples):
    magic = b"P6" if channels == 3 else b"P5"
    fmt = ">%dH" if maxval > 255 else "%dB"
    with open(path(name), "wb") as f:
        f.write(magic + b"\n%d %d\n%d\n" % (width, height, maxval))
        f.write(struct.pack(fmt % len(samples), *samples))


def check_png():
    image = noise_rgb(31, 19, 4)
    for mode in ["RGB", "RGBA", "L", "LA"]:
        converted = image.convert(mode)
        converted.save(path("pil-%s.png" % mode))
        reference = converted.convert("RGBA").convert("RGB") if mode != "RGBA" else converted
        if mode in ("RGBA", "LA"):
            # Alpha is not applied: compare the colour samples only.
            reference = Image.merge("RGB", converted.convert("RGBA").split()[:3])
        same_rgb("png pillow %s" % mode, path("pil-%s.png" % mode), reference)
    indexed = runs_image(31, 19, 5, colours=200)
    indexed.save(path("pil-P.png"))
    same_rgb("png pillow palette", path("pil-P.png"), indexed)
    got = ours(path("pil-P.png"), depth=8)
    expect("png palette indexes at 8 bits", list(got.getdata()) == list(indexed.getdata()))
    run(CONVERT, path("pil-RGB.png"), "-interlace", "PNG", path("im-interlaced.png"))
    same_rgb("png interlaced", path("im-interlaced.png"), image)

    # 16-bit samples from netpbm: the library keeps the high byte.
    rnd = random.Random(6)
    w, h = 17, 9
    rgb16 = [rnd.randrange(65536) for _ in range(w * h * 3)]
    grey16 = [rnd.randrange(65536) for _ in range(w * h)]
    pnm("rgb16.ppm", w, h, 3, 65535, rgb16)
    pnm("grey16.pgm", w, h, 1, 65535, grey16)
    pnm("alpha16.pgm", w, h, 1, 65535, grey16[::-1])
    with open(path("rgb16.png"), "wb") as f:
        f.write(run("pnmtopng", path("rgb16.ppm")).stdout)
    with open(path("grey16.png"), "wb") as f:
        f.write(run("pnmtopng", path("grey16.pgm")).stdout)
    with open(path("rgba16.png"), "wb") as f:
        f.write(run("pnmtopng", "-alpha=" + path("alpha16.pgm"), path("rgb16.ppm")).stdout)
    with open(path("ga16.png"), "wb") as f:
        f.write(run("pnmtopng", "-alpha=" + path("alpha16.pgm"), path("grey16.pgm")).stdout)
    high_rgb = bytes(v >> 8 for v in rgb16)
    high_grey = bytes(v >> 8 for g in grey16 for v in (g, g, g))
    expect("png 16-bit RGB", ours(path("rgb16.png")).convert("RGB").tobytes() == high_rgb)
    expect("png 16-bit grey", ours(path("grey16.png")).convert("RGB").tobytes() == high_grey)
    expect("png 16-bit RGBA", ours(path("rgba16.png")).convert("RGB").tobytes() == high_rgb)
    expect("png 16-bit grey alpha", ours(path("ga16.png")).convert("RGB").tobytes() == high_grey)
    with open(path("rgb8-interlaced.png"), "wb") as f:
        f.write(run("pnmtopng", "-interlace", path("rgb16.ppm")).stdout)
    expect("png 16-bit interlaced", ours(path("rgb8-interlaced.png")).convert("RGB").tobytes() == high_rgb)

    # Fewer than 8 bits per sample is not supported.
    image.convert("1").save(path("bits1.png"))
    indexed.quantize(16).save(path("bits4.png"), bits=4)
    image.convert("L").quantize(4).save(path("bits2.png"), bits=2)
    for name in ["bits1.png", "bits4.png", "bits2.png"]:
        expect("png %s answers 12" % name, result_code(path(name)) == 12)
    sample = "/usr/share/doc/libpng-dev/examples/pngtest.png"
    if os.path.exists(sample):
        reference = Image.open(sample)
        if "A" in reference.mode:
            reference = Image.merge("RGB", reference.convert("RGBA").split()[:3])
        same_rgb("png libpng's pngtest.png", sample, reference)


# --- JPEG ------------------------------------------------------------------------------------


def check_jpeg():
    image = noise_rgb(45, 27, 7, smooth=True)
    image.save(path("src.ppm"))
    image.convert("L").save(path("src.pgm"))
    variants = {
        "baseline": ["cjpeg", "-quality", "90", path("src.ppm")],
        "progressive": ["cjpeg", "-progressive", path("src.ppm")],
        "grey": ["cjpeg", "-grayscale", path("src.ppm")],
        "grey-source": ["cjpeg", path("src.pgm")],
        "h1v1": ["cjpeg", "-sample", "1x1", path("src.ppm")],
        "restart": ["cjpeg", "-restart", "2", path("src.ppm")],
    }
    for name, command in variants.items():
        jpeg = path("%s.jpg" % name)
        with open(jpeg, "wb") as f:
            f.write(run(*command).stdout)
        reference = path("%s-djpeg.pnm" % name)
        with open(reference, "wb") as f:
            f.write(run("djpeg", "-pnm", jpeg).stdout)
        same_rgb("jpeg %s equals djpeg" % name, jpeg, Image.open(reference))
    image.save(path("pil.jpg"), quality=80, progressive=True)
    with open(path("pil-djpeg.pnm"), "wb") as f:
        f.write(run("djpeg", "-pnm", path("pil.jpg")).stdout)
    same_rgb("jpeg pillow progressive equals djpeg", path("pil.jpg"), Image.open(path("pil-djpeg.pnm")))
    run(CONVERT, path("src.ppm"), "-colorspace", "CMYK", path("cmyk.jpg"))
    expect("jpeg CMYK answers 12", result_code(path("cmyk.jpg")) == 12)


# --- TGA -------------------------------------------------------------------------------------


def check_tga():
    image = noise_rgb(23, 11, 8)
    indexed = runs_image(23, 11, 9)
    rgba = image.convert("RGBA")
    rgba.putalpha(Image.effect_noise((23, 11), 80).convert("L"))
    sources = {"RGB": image, "L": image.convert("L"), "P": indexed, "RGBA": rgba}
    for mode, source in sources.items():
        for compression in [None, "tga_rle"]:
            for orientation in [-1, 1]:
                name = path("%s-%s-%d.tga" % (mode, compression, orientation))
                source.save(name, compression=compression, orientation=orientation)
                reference = Image.open(name)
                if mode == "RGBA":
                    reference = Image.merge("RGB", reference.split()[:3])
                same_rgb("tga pillow %s %s orientation %d" % (mode, compression, orientation), name, reference)
                if mode == "RGBA":
                    mask = path("mask-%d-%s.pgm" % (orientation, compression))
                    ours(name, mask=mask)
                    expect("tga alpha mask %s %d" % (compression, orientation),
                           Image.open(mask).tobytes() == Image.open(name).split()[3].tobytes())
    image.save(path("src.png"))
    run(CONVERT, path("src.png"), "-compress", "RLE", path("im-rle.tga"))
    same_rgb("tga imagemagick RLE", path("im-rle.tga"), Image.open(path("im-rle.tga")))
    # 16-bit true colour (crafted): five bits each, the top bit ignored.
    rnd = random.Random(10)
    w, h = 9, 4
    values = [rnd.randrange(1 << 16) for _ in range(w * h)]
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 16, 0x20)
    with open(path("16.tga"), "wb") as f:
        f.write(header + struct.pack("<%dH" % len(values), *values))
    want = b"".join(bytes([(v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xF8]) for v in values)
    expect("tga 16-bit true colour", ours(path("16.tga")).convert("RGB").tobytes() == want)
    # A colour-mapped image with 16-bit indexes is refused.
    bad = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 2, 24, 0, 0, 2, 2, 16, 0) + b"\0" * 6 + b"\0" * 8
    with open(path("bad-mapped16.tga"), "wb") as f:
        f.write(bad)
    expect("tga colour map with 16-bit indexes answers 6", result_code(path("bad-mapped16.tga")) == 6)


# --- PCX -------------------------------------------------------------------------------------


def pcx_file(width, height, planes, bytes_per_line, encoding, body, palette=None, xmin=0, ymin=0):
    header = struct.pack("<BBBBHHHHHH48sBBHHH", 10, 5, encoding, 8, xmin, ymin, xmin + width - 1, ymin + height - 1,
                         72, 72, b"\0" * 48, 0, planes, bytes_per_line, 1, 0)
    header += b"\0" * (128 - len(header))
    return header + body + ((b"\x0c" + palette) if palette else b"")


def check_pcx():
    image = noise_rgb(27, 13, 11)
    indexed = runs_image(27, 13, 12, colours=240)
    image.save(path("pil24.pcx"))
    same_rgb("pcx pillow 24-bit", path("pil24.pcx"), image)
    indexed.save(path("pil8.pcx"))
    same_rgb("pcx pillow 8-bit", path("pil8.pcx"), indexed)
    indexed.convert("RGB").save(path("src8.png"))
    run(CONVERT, path("src8.png"), "-type", "Palette", path("im8.pcx"))
    same_rgb("pcx imagemagick 8-bit", path("im8.pcx"), Image.open(path("im8.pcx")))
    # Raw (unencoded) data, 8 and 24 bits, with padded lines.
    rnd = random.Random(13)
    w, h, bpl = 5, 3, 6
    raw8 = [bytes(rnd.randrange(256) for _ in range(bpl)) for _ in range(h)]
    palette = bytes(rnd.randrange(256) for _ in range(768))
    with open(path("raw8.pcx"), "wb") as f:
        f.write(pcx_file(w, h, 1, bpl, 0, b"".join(raw8), palette))
    want = b"".join(palette[3 * i:3 * i + 3] for row in raw8 for i in row[:w])
    expect("pcx raw 8-bit", ours(path("raw8.pcx")).convert("RGB").tobytes() == want)
    raw24 = [bytes(rnd.randrange(256) for _ in range(3 * bpl)) for _ in range(h)]
    with open(path("raw24.pcx"), "wb") as f:
        f.write(pcx_file(w, h, 3, bpl, 0, b"".join(raw24), xmin=10, ymin=4))
    want = b"".join(bytes([row[x], row[bpl + x], row[2 * bpl + x]]) for row in raw24 for x in range(w))
    expect("pcx raw 24-bit with padding and offsets", ours(path("raw24.pcx")).convert("RGB").tobytes() == want)
    with open(path("bad-bpl.pcx"), "wb") as f:
        f.write(pcx_file(8, 2, 1, 4, 0, b"\0" * 8, palette))
    expect("pcx bytes per line below the width answers 6", result_code(path("bad-bpl.pcx")) == 6)
    data = bytearray(pcx_file(8, 2, 1, 8, 0, b"\0" * 16, palette))
    struct.pack_into("<HH", data, 4, 20, 0)
    with open(path("bad-xmax.pcx"), "wb") as f:
        f.write(data)
    expect("pcx xmax below xmin answers 6", result_code(path("bad-xmax.pcx")) == 6)


# --- FLI/FLC ---------------------------------------------------------------------------------


def chunk(kind, body):
    return struct.pack("<IH", 6 + len(body), kind) + body


def frame(*subs):
    body = b"".join(subs)
    return struct.pack("<IHHHHHH", 16 + len(body), 0xF1FA, len(subs), 0, 0, 0, 0) + body


def fli_file(magic, width, height, frames, speed):
    body = b"".join(frames)
    header = struct.pack("<IHHHHHHI", 128 + len(body), magic, len(frames) - 1, width, height, 8, 0, speed)
    header += b"\0" * (128 - len(header))
    return header + body


def byte_run_rows(rows):
    out = b""
    for row in rows:
        line = b"\0"
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 127:
                run += 1
            if run >= 3:
                line += struct.pack("<bB", run, row[x])
                x += run
            else:
                n = min(len(row) - x, 10)
                line += struct.pack("<b", -n) + bytes(row[x:x + n])
                x += n
        out += line
    return out


def make_animation(magic, w, h, rnd):
    colour_kind = 4 if magic == 0xAF12 else 11
    scale = 1 if magic == 0xAF12 else 4
    palette = bytes(rnd.randrange(256 // scale) for _ in range(768))
    colours = chunk(colour_kind, struct.pack("<HBB", 1, 0, 0) + palette)
    image = [[rnd.randrange(256) for _ in range(w)] for _ in range(h)]
    for y in range(h):
        for x in range(w // 2, w):
            image[y][x] = image[y][w // 2]
    frames = [frame(colours, chunk(15, byte_run_rows(image)))]
    # Byte delta: lines 2 to 4, a skip, literals and a run.
    lc = struct.pack("<HH", 2, 3)
    for _ in range(3):
        lc += struct.pack("<BBb", 2, 3, 4) + bytes(rnd.randrange(256) for _ in range(4))
        lc += struct.pack("<Bb", 2, -5) + bytes([rnd.randrange(256)])
    frames.append(frame(chunk(12, lc)))
    frames.append(frame(chunk(16, bytes(rnd.randrange(256) for _ in range(w * h)))))
    if magic == 0xAF12:
        # Word delta: a line skip, a last-pixel word, literal words and a repeated word.
        ss2 = struct.pack("<H", 2)
        ss2 += struct.pack("<h", -1)
        ss2 += struct.pack("<H", 0x8000 | 0x55) + struct.pack("<H", 2)
        ss2 += struct.pack("<Bb", 1, 2) + bytes(rnd.randrange(256) for _ in range(4))
        ss2 += struct.pack("<Bb", 3, -3) + bytes([rnd.randrange(256), rnd.randrange(256)])
        ss2 += struct.pack("<H", 1) + struct.pack("<Bb", 0, 1) + bytes([9, 8])
        frames.append(frame(chunk(7, ss2)))
    frames.append(frame())  # no sub-chunks: the image stays
    frames.append(frame(chunk(13, b"")))
    frames.append(frame(chunk(16, bytes(rnd.randrange(256) for _ in range(w * h)))))
    frames.append(frame(chunk(16, bytes(image[y][x] for y in range(h) for x in range(w)))))  # ring frame
    return fli_file(magic, w, h, frames, 5 if magic == 0xAF11 else 40), len(frames) - 1


def check_fli():
    rnd = random.Random(14)
    # ffmpeg stores the word delta's last-pixel word at the end of its padded line, which is the
    # line's last pixel only when the width fills the line: the FLC is 64 pixels wide.
    for magic, ext, w in [(0xAF11, "fli", 24), (0xAF12, "flc", 64)]:
        data, count = make_animation(magic, w, 10, rnd)
        name = path("crafted.%s" % ext)
        with open(name, "wb") as f:
            f.write(data)
        info = run(TOOL, "info", name).stdout.decode()
        expect("%s frame count" % ext, "frames: %d" % count in info, info)
        delay = 71 if magic == 0xAF11 else 40
        expect("%s delays" % ext, "delays: " + " ".join([str(delay)] * count) in info, info)
        raw = run("ffmpeg", "-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgb24", "-").stdout
        size = w * 10 * 3
        # The 64-level palette of FLI files: ffmpeg repeats the top bits into the low two.
        bits = 0xFC if magic == 0xAF11 else 0xFF
        anm = path("crafted-%s.anm" % ext)
        run(TOOL, "convert", name, anm, "--depth", "8")
        for k in range(count):
            want = bytes(b & bits for b in raw[k * size:(k + 1) * size])
            got = bytes(b & bits for b in ours(name, frame=k).convert("RGB").tobytes())
            expect("%s frame %d equals ffmpeg" % (ext, k), got == want)
            got = bytes(b & bits for b in ours(anm, frame=k).convert("RGB").tobytes())
            expect("%s frame %d through ANM equals ffmpeg" % (ext, k), got == want)
    bad = bytearray(fli_file(0xAF12, 4, 4, [frame(chunk(16, b"\0" * 16))], 10))
    struct.pack_into("<I", bad, 128, 3)
    with open(path("bad-size.flc"), "wb") as f:
        f.write(bad)
    expect("flc chunk size below its header answers 5", result_code(path("bad-size.flc")) == 5)


# --- Writers ---------------------------------------------------------------------------------


def check_writers():
    image = noise_rgb(21, 15, 15)
    image.save(path("w-src.png"))
    for depth in [24, 32]:
        out = path("w-%d.bmp" % depth)
        run(TOOL, "convert", path("w-src.png"), out, "--depth", str(depth))
        expect("bmp writer %d bits reads back in Pillow" % depth, Image.open(out).convert("RGB").tobytes() == image.tobytes())
    for depth, bits in [(16, (0xF8, 0xFC, 0xF8)), (15, (0xF8, 0xF8, 0xF8))]:
        out = path("w-%d.bmp" % depth)
        run(TOOL, "convert", path("w-src.png"), out, "--depth", str(depth))
        got = Image.open(out).convert("RGB").tobytes()
        want = image.tobytes()
        same = all((g & bits[i % 3]) == (w & bits[i % 3]) for i, (g, w) in enumerate(zip(got, want)))
        expect("bmp writer %d bits reads back in Pillow" % depth, same and len(got) == len(want))
    indexed = runs_image(21, 15, 16, colours=100)
    indexed.save(path("w-src8.png"))
    for ext in ["bmp", "png"]:
        out = path("w-8.%s" % ext)
        run(TOOL, "convert", path("w-src8.png"), out, "--depth", "8")
        back = Image.open(out)
        expect("%s writer 8 bits keeps indexes" % ext, list(back.getdata()) == list(indexed.getdata()))
        expect("%s writer 8 bits keeps colours" % ext, back.convert("RGB").tobytes() == indexed.convert("RGB").tobytes())
    run(TOOL, "convert", path("w-src.png"), path("w-24.png"))
    back = Image.open(path("w-24.png"))
    expect("png writer 24 bits is colour type 2", back.mode == "RGB")
    expect("png writer 24 bits reads back in Pillow", back.tobytes() == image.tobytes())
    smooth = Image.new("RGB", (40, 24))
    smooth.putdata([(x * 6, y * 10, 128 + x - y) for y in range(24) for x in range(40)])
    smooth.save(path("w-smooth.png"))
    run(TOOL, "convert", path("w-smooth.png"), path("w.jpg"))
    back = Image.open(path("w.jpg"))
    with open(path("w-djpeg.pnm"), "wb") as f:
        f.write(run("djpeg", "-pnm", path("w.jpg")).stdout)
    expect("jpeg writer reads back in Pillow as djpeg decodes it",
           back.convert("RGB").tobytes() == Image.open(path("w-djpeg.pnm")).convert("RGB").tobytes())
    error = sum(abs(a - b) for a, b in zip(back.convert("RGB").tobytes(), smooth.tobytes())) / (40 * 24 * 3)
    expect("jpeg writer keeps the image", error < 6, "(mean error %.2f)" % error)
    result = run(TOOL, "convert", path("w-src.png"), path("w-15.png"), "--depth", "15", check=False)
    expect("png writer refuses 15 bits with 10", b"result 10" in result.stderr)


# --- Truncated files -------------------------------------------------------------------------


def check_truncated():
    image = noise_rgb(19, 11, 18)
    indexed = runs_image(19, 11, 19)
    fixtures = {}
    image.save(path("t.png")); fixtures["png"] = path("t.png")
    image.save(path("t.bmp")); fixtures["bmp"] = path("t.bmp")
    image.save(path("t.tga"), compression="tga_rle"); fixtures["tga"] = path("t.tga")
    indexed.save(path("t.pcx")); fixtures["pcx"] = path("t.pcx")
    indexed.convert("RGB").save(path("t8.png"))
    run(CONVERT, path("t8.png"), "-type", "Palette", "-compress", "RLE", "BMP3:" + path("t-rle.bmp"))
    fixtures["rle8"] = path("t-rle.bmp")
    data, _ = make_animation(0xAF12, 16, 8, random.Random(20))
    with open(path("t.flc"), "wb") as f:
        f.write(data)
    fixtures["flc"] = path("t.flc")
    run(TOOL, "convert", path("t.flc"), path("t.anm"))
    fixtures["anm"] = path("t.anm")
    for kind, name in fixtures.items():
        with open(name, "rb") as f:
            whole = f.read()
        for cut in sorted({1, 3, 8, 20, len(whole) // 3, len(whole) // 2, len(whole) - 5}):
            short = path("cut-%s-%d" % (kind, cut))
            with open(short, "wb") as f:
                f.write(whole[:cut])
            out = path("cut-%s-%d.bmp" % (kind, cut))
            result = run(TOOL, "convert", short, out, "--frame", "3", check=False)
            code = result.returncode
            expect("%s cut at %d ends with a result code" % (kind, cut), code in (0, 2),
                   result.stderr.decode(errors="replace"))
    # A JPEG cut in its scan data still decodes to the full height.
    noise_rgb(40, 40, 21, smooth=True).save(path("t.jpg"))
    with open(path("t.jpg"), "rb") as f:
        whole = f.read()
    with open(path("t-cut.jpg"), "wb") as f:
        f.write(whole[:len(whole) * 2 // 3])
    expect("jpeg cut in its scan data decodes", ours(path("t-cut.jpg")).size == (40, 40))


GROUPS = {"bmp": check_bmp, "png": check_png, "jpeg": check_jpeg, "tga": check_tga, "pcx": check_pcx,
          "fli": check_fli, "writers": check_writers, "truncated": check_truncated}

if __name__ == "__main__":
    random.seed(0)
    for group in sys.argv[2:]:
        try:
            GROUPS[group]()
        except Exception as error:  # a tool or fixture failure counts as a failed check
            failures.append("%s: %s" % (group, error))
            print("FAIL", group, error)
    shutil.rmtree(WORK, ignore_errors=True)
    print("%d passed, %d failed" % (checks - len([f for f in failures if ":" not in f]), len(failures)))
    sys.exit(1 if failures else 0)
