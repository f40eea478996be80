#!/usr/bin/env python3
"""An independent reader of the engine's "JPGX" container, from its byte layout: checks the signature and header
and writes the alpha plane expanded to one byte per pixel (1 bit -> 0/255, 4 bits -> s*16), then the JPEG's
pixels as decoded by Pillow (red, green, blue).

    jpgxref.py IN.jpgx OUT.raw
"""
import io
import struct
import sys

from PIL import Image

data = open(sys.argv[1], "rb").read()
assert data[:4] == b"JPGX" and data[4:16] == bytes(12), "signature"
size, w, h, zero16, bits, zero8, zero32, total, jpeg_len = struct.unpack_from("<IIIHBBIII", data, 16)
assert size == 48 and zero16 == 0 and zero8 == 0 and zero32 == 0, "header"
assert data[44:60] == bytes(16), "reserved"
assert struct.unpack_from("<I", data, 60)[0] == 0, "alpha packed flag"
assert len(data) == 64 + total, "data length"
plane = data[64 + jpeg_len:]
assert len(plane) == (bits * w * h + 7) // 8, "alpha plane length"
alpha = bytearray()
for i in range(w * h):
    if bits == 8:
        alpha.append(plane[i])
    elif bits == 4:
        alpha.append(((plane[i // 2] >> (4 if i % 2 == 0 else 0)) & 15) * 16)
    else:
        alpha.append(255 if (plane[i // 8] >> (7 - i % 8)) & 1 else 0)
im = Image.open(io.BytesIO(data[64:64 + jpeg_len])).convert("RGB")
assert im.size == (w, h), "jpeg size"
open(sys.argv[2], "wb").write(bytes(alpha) + im.tobytes())
