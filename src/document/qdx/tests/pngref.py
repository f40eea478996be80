#!/usr/bin/env python3
"""Pillow's reading of a PNG in the engine's pixel order: writes width, height (u32 each) and then blue, green,
red, alpha per pixel, rows top to bottom, with alpha 0 for pictures without an alpha channel.

    pngref.py IN.png OUT.raw
"""
import struct
import sys

from PIL import Image

im = Image.open(sys.argv[1])
alpha = im.mode in ("RGBA", "LA", "PA") or (im.mode == "P" and "transparency" in im.info) or (
    im.mode in ("L", "I;16", "I", "RGB") and "transparency" in im.info)
grey = im.mode in ("L", "LA", "I;16", "I", "1")
if im.mode in ("I;16", "I"):
    # 16-bit grey: the high byte of each sample.
    im = im.point(lambda v: v / 256).convert("L")
im = im.convert("RGBA")
w, h = im.size
out = bytearray(struct.pack("<II", w, h))
for r, g, b, a in im.getdata():
    out += bytes((b, g, r, a if alpha else 0))
open(sys.argv[2], "wb").write(out)
