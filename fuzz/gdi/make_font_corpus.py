#!/usr/bin/python3
"""Writes the seed files of the font fuzzer: make_font_corpus.py OUT_DIR (normally fuzz/gdi/corpus/font).

Small TrueType fonts built with fontTools: a complete one, one without an OS/2 table, one whose
OS/2 cell is empty, one without a cmap and one with a symbol cmap."""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def glyphs():
    shapes = {}
    for name, draw in [(".notdef", lambda p: box(p, 50, 0, 450, 700)), ("space", None),
                       ("A", lambda p: (box(p, 0, 0, 500, 700), box(p, 100, 100, 400, 600))),
                       ("B", lambda p: box(p, 0, -200, 300, 900)), ("C", lambda p: box(p, -100, 0, 900, 300))]:
        pen = TTGlyphPen(None)
        if draw:
            draw(pen)
        shapes[name] = pen.glyph()
    return shapes


def build(name, upem=1000, os2=True, cell=(800, 200), cmap="unicode"):
    fb = FontBuilder(upem, isTTF=True)
    order = [".notdef", "space", "A", "B", "C"]
    fb.setupGlyphOrder(order)
    if cmap == "symbol":
        fb.setupCharacterMap({0xF020: "space", 0xF041: "A", 0xF042: "B"}, allowFallback=True)
    else:
        fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B", 0x20AC: "C"})
    fb.setupGlyf(glyphs())
    fb.setupHorizontalMetrics({g: (500, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    if os2:
        fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=cell[0], usWinDescent=cell[1])
    # Without a cmap, glyph names would let FreeType make a Unicode map of its own.
    fb.setupPost(keepGlyphNames=cmap != "none")
    font = fb.font
    if cmap == "none":
        del font["cmap"]
    elif cmap == "symbol":
        # Symbol fonts map their characters through the (3, 0) subtable only.
        table = font["cmap"].getcmap(3, 1)
        table.platEncID = 0
        font["cmap"].tables = [table]
    if not os2 and "OS/2" in font:
        del font["OS/2"]
    font.save(os.path.join(out, name))


build("complete.ttf")
build("no-os2.ttf", os2=False)
build("empty-cell.ttf", cell=(0, 0))
build("no-cmap.ttf", cmap="none")
build("symbol.ttf", cmap="symbol")
build("small-em.ttf", upem=16)
