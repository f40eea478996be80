#!/usr/bin/env python3
# Writes the engine's own pictures for qdxres: the tab bar's close glyph (6000) and tab background (6001) as
# 24-bit BMP files, and the thirteen tool cursors (6301-6313) as 32 x 32 cursors with their hot spot at the centre
# of a cross hair, each with a small mark of its tool at the lower right. Run it from this folder.
import struct

def bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b'\0' * (row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, 'wb').write(head + info + data)

def cur(path, pixels, hotspot):
    # pixels: 32 rows of 32 (r, g, b, a) from the top.
    data = bytearray()
    for y in range(31, -1, -1):
        for x in range(32):
            r, g, b, a = pixels[y][x]
            data += bytes((b, g, r, a))
    mask = bytearray()
    for y in range(31, -1, -1):
        bits = 0
        for x in range(32):
            if pixels[y][x][3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack('>I', bits)
    info = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 32, 0, len(data) + len(mask), 0, 0, 0, 0)
    body = info + data + mask
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, hotspot[0], hotspot[1], len(body), 22)
    open(path, 'wb').write(head + body)

MAGENTA = (255, 0, 255)
# Close glyph: a black cross two pixels wide in a 9 x 9 cell keyed in magenta.
bmp('tab-close.bmp', 9, 9, lambda x, y: (0, 0, 0) if abs(x - y) <= 0 or abs(x + y - 8) <= 0 or
    abs(x - y) == 1 and 0 < x < 8 or abs(x + y - 8) == 1 and 0 < x < 8 else MAGENTA)
# Tab background: white at the top to a light blue at the bottom.
bmp('tab-back.bmp', 2, 22, lambda x, y: (255 - y * 2, 255 - y, 255))

# Tool marks: 8 x 8 patterns, '#' drawn.
MARKS = {
    6301: ['#.......', '.#......', '..#.....', '...#....', '....#...', '.....#..', '......#.', '.......#'],
    6302: ['........', '....####', '......##', '.....#.#', '....#..#', '...#....', '..#.....', '.#......'],
    6303: ['####....', '##......', '#.#.....', '#..#....', '....#..#', '.....#.#', '......##', '....####'],
    6304: ['########', '#......#', '#......#', '#......#', '#......#', '#......#', '#......#', '########'],
    6305: ['..####..', '.#....#.', '#......#', '#......#', '#......#', '#......#', '.#....#.', '..####..'],
    6306: ['...#....', '..#.#...', '.#...#..', '#.....#.', '#......#', '.#....#.', '..#..#..', '...##...'],
    6307: ['........', '.......#', '......#.', '#....#..', '.#..#...', '..##....', '..#.....', '........'],
    6308: ['#......#', '.#....#.', '..#..#..', '...##...', '...##...', '..#..#..', '.#....#.', '#......#'],
    6309: ['........', '.##.....', '#..#....', '....#..#', '.....##.', '........', '........', '........'],
    6310: ['........', '########', '########', '########', '........', '........', '........', '........'],
    6311: ['...##...', '..#..#..', '.#....#.', '.#....#.', '.######.', '.#....#.', '.#....#.', '.#....#.'],
    6312: ['........', '..#.....', '..##....', '######..', '#######.', '######..', '..##....', '..#.....'],
    6313: ['..#####.', '.#....##', '#....#.#', '#####..#', '#...#.#.', '#...##..', '#####...', '........'],
}
for number, mark in MARKS.items():
    px = [[(0, 0, 0, 0)] * 32 for _ in range(32)]
    def put(x, y, c):
        if 0 <= x < 32 and 0 <= y < 32:
            px[y][x] = c
    # Cross hair: black, outlined in white, with a gap at the hot spot.
    for d in range(3, 11):
        for (x, y) in ((15 - d, 15), (15 + d, 15), (15, 15 - d), (15, 15 + d)):
            for ox, oy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                if px[y + oy][x + ox][3] == 0:
                    put(x + ox, y + oy, (255, 255, 255, 255))
    for d in range(3, 11):
        for (x, y) in ((15 - d, 15), (15 + d, 15), (15, 15 - d), (15, 15 + d)):
            put(x, y, (0, 0, 0, 255))
    for j, line in enumerate(mark):
        for i, c in enumerate(line):
            if c == '#':
                for ox, oy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                    x, y = 20 + i + ox, 20 + j + oy
                    if px[y][x][3] == 0:
                        put(x, y, (255, 255, 255, 255))
    for j, line in enumerate(mark):
        for i, c in enumerate(line):
            if c == '#':
                put(20 + i, 20 + j, (0, 0, 0, 255))
    cur('tool-%d.cur' % number, px, (15, 15))
