#!/usr/bin/env python3
"""An independent reader of page-document files (.qdx), written from the file's byte tables.

    qdxdump.py FILE [--check]

Prints one line per record and object. With --check it exits 1 at the first disagreement between a length,
count or offset and the layout (record heads, header block, page header blocks, object bodies, end record).
"""
import struct
import sys


class Bad(Exception):
    pass


def head(data, at):
    if at + 9 > len(data):
        raise Bad("head at %d runs past the end" % at)
    return struct.unpack_from("<BII", data, at)


def path_length(body):
    # u8 shape, u8 mode, u8 rop2, u32 pen, [u32 brush], u16 n, u16 rle length, rle pairs, coordinates
    mode = body[1]
    at = 7 + (4 if (mode >> 4) >= 2 else 0)
    n, rle = struct.unpack_from("<HH", body, at)
    at += 4
    if n == 0:
        return at
    if rle % 2:
        raise Bad("path run-length data of odd length %d" % rle)
    covered = 0
    coords = 0
    for i in range(0, rle, 2):
        count, marked = body[at + i], body[at + i + 1]
        xe, ye = (marked >> 4) & 3, (marked >> 6) & 3
        if xe == 3:
            per = 1
        else:
            per = (2 if xe == 0 else 1) + {0: 2, 1: 1, 2: 1, 3: 0}[ye]
        covered += count
        coords += count * per
    if covered != n:
        raise Bad("path runs cover %d points, count says %d" % (covered, n))
    return at + rle + coords


def body_length(kind, body):
    """The body length (after the 9-byte head) the layout gives, or None when it is not fixed here."""
    fixed = {2: 21, 3: 41, 4: 14, 6: 5, 7: 18, 36: 54, 64: 22, 65: 22, 66: 22, 67: 22, 68: 22}
    if kind in fixed:
        return fixed[kind]
    if kind == 1:
        return path_length(body)
    if kind == 5:
        options, count = body[14], struct.unpack_from("<I", body, 17)[0]
        return 54 + (4 * count if options & 0x40 else 0)
    if kind == 16:
        return 4 + struct.unpack_from("<I", body, 0)[0]
    if kind == 32:
        style, _, _, count = struct.unpack_from("<BHIB", body, 0)
        return 8 + (4 * count if style == 7 else 0)
    if kind == 33:
        return 5 + {2: 3, 3: 1, 5: 4, 128: 4}.get(body[0], 0)
    if kind == 34:
        pixels, header = struct.unpack_from("<II", body, 16)
        return 24 + pixels + header
    if kind == 35:
        return 2 + 16 * struct.unpack_from("<H", body, 0)[0]
    if kind == 37:
        return 8 + struct.unpack_from("<I", body, 0)[0]
    if kind == 39:
        a, b, c = struct.unpack_from("<III", body, 4)
        return 16 + a + b + c
    if kind == 48:
        encoding, count = struct.unpack_from("<BI", body, 0)
        return 5 + (0 if count == 0 else (2 * count + 2 if encoding == 1 else count + 1))
    if kind in (69, 70, 73):
        return 10 + 8 * struct.unpack_from("<I", body, 6)[0]
    if kind == 71:
        faces = struct.unpack_from("<I", body, 30)[0]
        texts = struct.unpack_from("<I", body, 34 + 2 * faces)[0]
        return 38 + 2 * faces + 2 * texts
    if kind == 72:
        if (len(body) - 12) % 2:
            raise Bad("pointer label of odd byte count %d" % (len(body) - 12))
        return len(body)
    if kind == 80:
        flags, items = body[9], body[10]
        return 43 + (16 if flags & 0x80 else 0) + 12 * items
    if kind == 81:
        return shape_length(body)
    fixed_shapes = {84: 38, 85: 25, 86: 10, 87: 77}
    if kind in fixed_shapes:
        return fixed_shapes[kind]
    if kind == 82:
        fill = body[0]
        if fill == 3:
            return 19 + 8 * struct.unpack_from("<I", body, 15)[0]
        return {1: 9, 2: 12, 4: 9, 6: 9}.get(fill, 5)
    if kind == 83:
        colour = {1: 4, 2: 7}.get(body[1], 0)
        return 9 + colour + (6 if body[8 + colour] else 0)
    if kind == 90:
        return 22 + 4 * struct.unpack_from("<H", body, 20)[0]
    if kind == 91:
        levels, tabs = struct.unpack_from("<HH", body, 0)
        return 6 + 4 * levels + 3 * tabs
    if kind == 92:
        chars, runs = struct.unpack_from("<IH", body, 52)
        return 58 + 19 * runs + 2 * chars
    if kind == 93:
        prop = struct.unpack_from("<I", body, 109)[0]
        return 113 + (4 if prop in (100, 103, 104, 106, 109, 112) else 0)
    if kind == 94:
        return extended_length(body)
    return None


def shape_length(body):
    # the 32-byte base, then the kind's own body
    kind = body[0]
    if kind == 0:
        n = struct.unpack_from("<H", body, 32)[0]
        at = 38
        for i in range(n):
            rkind, rlength, _ = head(body, at)
            if rlength < 9 or at + rlength > len(body):
                raise Bad("general shape record %d of length %d runs past the shape" % (i, rlength))
            expected = body_length(rkind, body[at + 9:at + rlength])
            if expected is not None and expected + 9 != rlength:
                raise Bad("general shape record %d (type %d) says %d bytes, its body makes %d"
                          % (i, rkind, rlength, expected + 9))
            at += rlength
        return at + 6
    if kind == 13:
        return 54
    if kind == 16:
        return 33 + (4 if body[32] in (1, 2) else 0)
    if kind == 1:
        auto = body[32]
        if auto in (201, 202):
            n = struct.unpack_from("<H", body, 33)[0]
            return 35 + (9 if auto == 202 else 8) * n
        return 34 + 4 * body[33]
    raise Bad("shape of unknown kind %d" % kind)


def gradient_length(body, at):
    # u16 u16 u32 u16 u16 f32 n u8, two rectangles, n again, u32 u32, then n stops of 8 bytes
    n = struct.unpack_from("<I", body, at + 16)[0]
    again = struct.unpack_from("<I", body, at + 53)[0]
    if n != again:
        raise Bad("gradient stop counts %d and %d differ" % (n, again))
    return 65 + 8 * n


def extended_length(body):
    fill, effects, extras = struct.unpack_from("<III", body, 0)
    at = 12
    if fill & 1:
        at += gradient_length(body, at)
    elif fill & 2:
        at += 4
    elif fill & 4:
        kind = body[at]
        if kind == 6:
            a = struct.unpack_from("<I", body, at + 54 + 32)[0]
            b = struct.unpack_from("<I", body, at + 54 + 36)[0]
            at += 54 + 48 + a + b
        elif kind == 2:
            at += 54
        else:
            raise Bad("picture fill of kind %d" % kind)
    for bit, size in ((1, 8), (2, 34), (4, 16), (8, 50), (16, 4)):
        if effects & bit:
            at += size
    if extras & 1:
        at += 33
    if extras & 2:
        kind = struct.unpack_from("<H", body, at)[0]
        at += 2
        if kind == 1:
            at += 4
        elif kind == 3:
            at += gradient_length(body, at)
    if extras & 4:
        at += 1
    return at


def objects(data, at, end, count, where, out, kinds=None):
    for i in range(count):
        kind, length, oid = head(data, at)
        if kinds is not None and kind not in kinds:
            raise Bad("%s object %d of type %d" % (where, i, kind))
        if length < 9 or at + length > end:
            raise Bad("%s object %d (type %d) of length %d runs past its record" % (where, i, kind, length))
        expected = body_length(kind, data[at + 9:at + length])
        if expected is not None and expected + 9 != length:
            raise Bad("%s object %d (type %d) says %d bytes, its body makes %d" % (where, i, kind, length, expected + 9))
        out.append("  object type %d length %d id 0x%08x" % (kind, length, oid))
        at += length
    if at != end:
        raise Bad("%s: %d objects end at %d, the record at %d" % (where, count, at, end))


def check(data):
    out = []
    at = 0
    saw_end = False
    first = True
    while at < len(data):
        kind, length, rid = head(data, at)
        if length < 9 or at + length > len(data):
            raise Bad("record at %d (kind %d) of length %d" % (at, kind, length))
        end = at + length
        if first and kind != 1:
            raise Bad("the first record is of kind %d, not the header" % kind)
        first = False
        if kind == 1:
            magic, version, block = struct.unpack_from("<4sBH", data, at + 9)
            if magic != b"IQDX" or version != 3:
                raise Bad("header magic %r version %d" % (magic, version))
            if block < 96 or length != 9 + block:
                raise Bad("header block length %d, record length %d" % (block, length))
            pages = struct.unpack_from("<I", data, at + 38)[0]
            for t in range(3):
                tlen, toff = struct.unpack_from("<HI", data, at + 42 + 6 * t)
                if tlen and toff + 2 * tlen > end:
                    raise Bad("header text %d outside the header" % (t + 1))
                if not tlen and toff != 0xFFFFFFFF:
                    raise Bad("empty header text %d with offset 0x%x" % (t + 1, toff))
            out.append("header length %d pages %d" % (length, pages))
        elif kind == 2:
            if length != 9 or rid != 0:
                raise Bad("end record of length %d id %d" % (length, rid))
            saw_end = True
            out.append("end")
            at = end
            break
        elif kind == 3:
            table, count = struct.unpack_from("<HI", data, at + 9)
            out.append("share objects table %d count %d" % (table, count))
            objects(data, at + 15, end, count, "share table %d" % table, out)
        elif kind == 4:
            b = at + 9
            block, body, pageno = struct.unpack_from("<HIH", data, b)
            tlen, toff, slen, soff = struct.unpack_from("<HHHH", data, b + 70)
            count = struct.unpack_from("<I", data, b + 78)[0]
            if pageno != rid:
                raise Bad("page record id %d holds page %d" % (rid, pageno))
            if block != 102 + 2 * tlen + 2 * slen:
                raise Bad("page %d block length %d with texts %d and %d" % (pageno, block, tlen, slen))
            if tlen and toff != 102:
                raise Bad("page %d title at %d" % (pageno, toff))
            if slen and soff != 102 + 2 * tlen:
                raise Bad("page %d second text at %d" % (pageno, soff))
            if 9 + block + body != length:
                raise Bad("page %d: 9 + block %d + body %d != record %d" % (pageno, block, body, length))
            out.append("page %d length %d objects %d" % (pageno, length, count))
            objects(data, b + block, end, count, "page %d" % pageno, out)
        elif kind == 5:
            count = struct.unpack_from("<I", data, at + 9)[0]
            if count == 0:
                raise Bad("annotation page %d without objects" % rid)
            out.append("annotations of page %d count %d" % (rid, count))
            objects(data, at + 13, end, count, "annotations %d" % rid, out, range(64, 74))
        else:
            out.append("record kind %d length %d (skipped)" % (kind, length))
        at = end
    if not saw_end:
        raise Bad("no end record")
    if at != len(data):
        raise Bad("%d bytes after the end record" % (len(data) - at))
    return out


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    data = open(argv[1], "rb").read()
    try:
        lines = check(data)
    except (Bad, struct.error, IndexError) as e:
        print("%s: %s" % (argv[1], e))
        return 1 if "--check" in argv else 0
    if "--check" not in argv:
        print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
