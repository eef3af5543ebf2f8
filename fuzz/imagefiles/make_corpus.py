#!/usr/bin/python3
"""Writes the small seed files of the image fuzzers: make_corpus.py MARQUEE_IMAGE OUT_DIR.

Each format gets a few tiny files from independent encoders (Pillow, cjpeg), crafted FLI/FLC
animations, and ANM files written by marquee-image."""
import os
import random
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "player", "imagefiles", "tests", "reference"))
import check_images  # noqa: E402  (the FLI/FLC builders)

tool, out = sys.argv[1], sys.argv[2]


def put(fmt, name, data=None, image=None, **options):
    folder = os.path.join(out, fmt)
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name)
    if image is not None:
        image.save(target, **options)
    else:
        with open(target, "wb") as f:
            f.write(data)
    return target


rgb = check_images.noise_rgb(7, 5, 1)
indexed = check_images.runs_image(9, 4, 2)
rgba = rgb.convert("RGBA")
put("bmp", "rgb.bmp", image=rgb)
put("bmp", "p.bmp", image=indexed)
put("bmp", "rgba.bmp", image=rgba)
rle = bytes([3, 7, 0, 4, 1, 2, 3, 4, 0, 0, 2, 9, 0, 2, 3, 1, 5, 200, 0, 0, 0, 3, 10, 11, 12, 0, 0, 1])
put("bmp", "rle8.bmp", check_images.bmp_file(12, 4, 8, rle, palette=b"\x10\x20\x30\0" * 256, compression=1))
put("png", "rgb.png", image=rgb)
put("png", "p.png", image=indexed)
put("png", "la.png", image=rgb.convert("LA"))
put("tga", "rgb-rle.tga", image=rgb, compression="tga_rle")
put("tga", "rgba.tga", image=rgba, orientation=1)
put("tga", "p-rle.tga", image=indexed, compression="tga_rle")
put("tga", "l.tga", image=rgb.convert("L"))
put("pcx", "rgb.pcx", image=rgb)
put("pcx", "p.pcx", image=indexed)
ppm = put("jpeg", "src.ppm", image=rgb)
for name, args in [("baseline.jpg", []), ("progressive.jpg", ["-progressive"]), ("grey.jpg", ["-grayscale"])]:
    put("jpeg", name, subprocess.run(["cjpeg"] + args + [ppm], capture_output=True, check=True).stdout)
os.remove(ppm)
os.makedirs(os.path.join(out, "anm"), exist_ok=True)
for magic, name in [(0xAF11, "crafted.fli"), (0xAF12, "crafted.flc")]:
    data, _ = check_images.make_animation(magic, 8, 4, random.Random(3))
    target = put("fli", name, data)
    for depth in ["8", "16", "24"]:
        anm = os.path.join(out, "anm", "%s-%s.anm" % (name, depth))
        subprocess.run([tool, "convert", target, anm, "--depth", depth], check=True)
