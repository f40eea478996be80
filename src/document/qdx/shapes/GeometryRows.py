#!/usr/bin/env python3
# Writes GeometryRows.inc, the auto-shape rows of the geometry table, from the outlines below (each the preset
# shape its type number names, written in the builder's formula and path language). Run it after changing a row:
#   python3 GeometryRows.py > GeometryRows.inc
import math
import sys

W, H, MIN, ONE = 0, 1, 2, 4
ROWS = []


def lit(v):
    return str(int(round(v * 21600)))


def c(v):
    return v if isinstance(v, str) else lit(v)


def num(v):
    s = ('%.7f' % v).rstrip('0').rstrip('.')
    return s if s not in ('', '-0') else '0'


class Row:
    def __init__(self, type_, refs=(), defaults=(), ranges=None, name=None):
        self.type = type_
        self.refs = list(refs)
        self.defaults = list(defaults)
        assert len(self.refs) == len(self.defaults), type_
        self.ranges = list(ranges) if ranges else [(0.0, 1.0) if r != ONE else (-180.0, 180.0) for r in self.refs]
        self.name = name
        self.F = []
        self.P = []
        ROWS.append(self)

    # Formulas; each returns the reference of its result.
    def f(self, *tokens):
        self.F.append(' '.join(t if isinstance(t, str) else num(t) for t in tokens))
        return '@%d' % (len(self.F) - 1)

    def add(self, a, b):
        return self.f('sum', a, b, 0)

    def sub(self, a, b):
        return self.f('sum', a, 0, b)

    def mul(self, a, n, d=1):
        return self.f('prod', a, n, d)

    def x(self, frac):  # a fraction of the width in pixels
        return self.f('prod', 'width', frac, 1)

    def y(self, frac):
        return self.f('prod', 'height', frac, 1)

    def fromw(self, ref):  # a width-scaled length carried over to the height
        return self.f('prod', ref, 'height', 'width')

    def fromh(self, ref):
        return self.f('prod', ref, 'width', 'height')

    # Paths
    def p(self, *cmds):
        self.P.extend(cmds)

    def poly(self, pts, *extra, end=True):
        self.P.append('m %s %s' % (c(pts[0][0]), c(pts[0][1])))
        for px, py in pts[1:]:
            self.P.append('l %s %s' % (c(px), c(py)))
        self.P.append('x')
        self.P.extend(extra)
        if end:
            self.P.append('e')


def rect_pts(l, t, r, b):
    return [(l, t), (r, t), (r, b), (l, b)]


def fit(n, start=90.0):
    """Centre and radii (box fractions) that make the n outer points of a regular figure touch all four sides."""
    us = [(math.cos(math.radians(start - k * 360.0 / n)), math.sin(math.radians(start - k * 360.0 / n)))
          for k in range(n)]
    x0, x1 = min(u[0] for u in us), max(u[0] for u in us)
    y0, y1 = min(u[1] for u in us), max(u[1] for u in us)
    rx, ry = 1 / (x1 - x0), 1 / (y1 - y0)
    return -x0 * rx, y1 * ry, rx, ry


def regular(n, start=90.0, inner=None):
    """A regular polygon (or, with an inner radius ratio, a star) filling the box."""
    cx, cy, rx, ry = fit(n, start)
    pts = []
    for k in range(n):
        a = math.radians(start - k * 360.0 / n)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
        if inner is not None:
            b = math.radians(start - (k + 0.5) * 360.0 / n)
            pts.append((cx + inner * rx * math.cos(b), cy - inner * ry * math.sin(b)))
    return pts


# ---- basic shapes ---------------------------------------------------------------------------------------------

r = Row(2, [W], [0.25])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0')
r.poly([(a0, 0), (1, 0), (a1, 1), (0, 1)])

r = Row(3, [W], [0.25])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0')
r.poly([(0, 0), (1, 0), (a1, 1), (a0, 1)])

r = Row(4)
r.poly([(0.5, 0), (1, 0.5), (0.5, 1), (0, 0.5)])

r = Row(6, [MIN], [0.2929], [(0, 0.5)])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0'); a2 = r.f('sum height 0 #0')
r.poly([(a0, 0), (a1, 0), (1, a0), (1, a2), (a1, 1), (a0, 1), (0, a2), (0, a0)])

r = Row(7, [W], [0.5])
r.f('val #0')
r.poly([('@0', 0), (0, 1), (1, 1)])

r = Row(8)
r.poly([('@0', 0), (0, 1), (1, 1)])

r = Row(10, [W], [0.25], [(0, 0.5)])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0')
r.poly([(a0, 0), (a1, 0), (1, 0.5), (a1, 1), (a0, 1), (0, 0.5)])

r = Row(11, [MIN], [0.25], [(0, 0.5)])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0'); a2 = r.f('sum height 0 #0')
r.poly([(a0, 0), (a1, 0), (a1, a0), (1, a0), (1, a2), (a1, a2), (a1, 1), (a0, 1), (a0, a2), (0, a2), (0, a0),
        (a0, a0)])

r = Row(12)
r.poly(regular(5))

r = Row(14, [MIN], [0.25], [(0, 1)])
d = r.f('val #0'); x1 = r.f('sum width 0 #0'); y2 = r.f('sum height 0 #0')
r.poly([(0, d), (d, 0), (1, 0), (1, y2), (x1, 1), (0, 1)])
r.poly([(0, d), (d, 0), (1, 0), (x1, d)], 'nf 120')
r.poly([(x1, d), (1, 0), (1, y2), (x1, 1)], 'nf 80')
r.p('m 0 %s' % d, 'l %s %s' % (x1, d), 'l 21600 0', 'm %s %s' % (x1, d), 'l %s 21600' % x1, 'nf', 'e')

r = Row(15, [MIN], [0.125], [(0, 0.5)])
d = r.f('val #0'); x1 = r.f('sum width 0 #0'); y1 = r.f('sum height 0 #0')
r.poly(rect_pts(0, 0, 1, 1))
r.poly([(0, 0), (1, 0), (x1, d), (d, d)], 'nf 120')
r.poly([(0, 0), (d, d), (d, y1), (0, 1)], 'nf 110')
r.poly([(1, 0), (1, 1), (x1, y1), (x1, d)], 'nf 80')
r.poly([(0, 1), (d, y1), (x1, y1), (1, 1)], 'nf 60')


def folded(r, corner):
    fold = r.f('sum width 0 %s' % corner)  # x where the fold begins
    size = r.f('val %s' % corner) if corner.startswith('@') else None
    return fold


r = Row(16, [W], [0.875], [(0.5, 1)])
x0 = r.f('val #0'); d = r.f('sum width 0 #0'); y0 = r.f('sum height 0 @1')
k = r.f('prod @1 1 5'); fx = r.add(x0, k); fy = r.add(y0, k)
r.poly([(0, 0), (1, 0), (1, y0), (x0, 1), (0, 1)])
r.poly([(x0, 1), (fx, fy), (1, y0)], 'nf 80')

r = Row(17, [H], [0.811], [(0.718, 0.811)])
my = r.f('val #0'); base = r.y(15510 / 21600); ctl = r.f('sum @0 @0 @1')
r.p('oval 0 0 21600 21600', 'e')
r.p('oval 6400 6300 8600 9200', 'oval 13000 6300 15200 9200', 'nf 80', 'e')
r.p('m 4900 15510', 'c 8000 %s 13600 %s 16700 15510' % (ctl, ctl), 'nf', 'e')


def ring(r, t):
    """An ellipse filling the box with the inset ellipse cut out (drawn the other way round)."""
    ty = r.fromw(t); rx = r.f('sum width 0 %s' % t); by = r.f('sum height 0 %s' % ty)
    r.p('m 10800 0', 'qx 0 10800', 'qy 10800 21600', 'qx 21600 10800', 'qy 10800 0', 'x')
    r.p('m 10800 %s' % ty, 'qx %s 10800' % rx, 'qy 10800 %s' % by, 'qx %s 10800' % t, 'qy 10800 %s' % ty, 'x')
    return ty, rx, by


r = Row(18, [W], [0.25], [(0, 0.5)])
ring(r, '#0')
r.p('e')

r = Row(19, [W], [0.15], [(0, 0.5)])
ring(r, '#0')
r.p('e')
band = []
t, L = 0.08, 0.45
for sx, sy in ((-L, -t), (-L, t), (L, t), (L, -t)):
    # along the diagonal from upper left to lower right, sx along, sy across
    band.append((0.5 + (sx - sy) / math.sqrt(2), 0.5 + (sx + sy) / math.sqrt(2)))
r.poly(band)

r = Row(20, [ONE, W], [180, 0.25], [(0, 180), (0, 0.5)])
rad = r.f('prod #0 3.1415926 180')
hw = r.f('prod width 1 2'); hh = r.f('prod height 1 2')
ox = r.f('cos @1 @0'); oy = r.f('sin @2 @0')
sx = r.add(hw, ox); sy = r.sub(hh, oy); ex = r.sub(hw, ox)
ty = r.fromw('#1'); irx = r.sub(hw, '#1'); iry = r.sub(hh, ty)
ix = r.f('cos %s @0' % irx); iy = r.f('sin %s @0' % iry)
isx = r.add(hw, ix); isy = r.sub(hh, iy); iex = r.sub(hw, ix)
rx2 = r.f('sum width 0 #1'); by2 = r.f('sum height 0 %s' % ty)
r.p('m %s %s' % (sx, sy), 'wa 0 0 21600 21600 %s %s %s %s' % (sx, sy, ex, sy), 'l %s %s' % (iex, isy),
    'at #1 %s %s %s %s %s %s %s' % (ty, rx2, by2, iex, isy, isx, isy), 'x', 'e')

r = Row(21)
r.p('m 10800 21600', 'c 3000 15000 0 11000 0 6200', 'c 0 2500 2800 0 5600 0', 'c 8000 0 10000 1500 10800 4000',
    'c 11600 1500 13600 0 16000 0', 'c 18800 0 21600 2500 21600 6200', 'c 21600 11000 18600 15000 10800 21600', 'x',
    'e')

r = Row(22)
r.poly([(v[0] / 21600, v[1] / 21600) for v in [(8472, 0), (0, 3890), (7602, 8382), (5022, 9705), (10012, 13890),
                                                  (8540, 14648), (21600, 21600), (12877, 12240), (15705, 11210),
                                                  (6804, 6101), (9705, 5246)]])

r = Row(23, [W], [0.25], [(0.1, 0.35)])
ty = r.fromw('#0'); rx = r.f('sum width 0 #0'); by = r.f('sum height 0 %s' % ty)
r.p('oval #0 %s %s %s' % (ty, rx, by), 'e')
rays = []
for k in range(8):
    a = math.radians(k * 45)
    tip = (0.5 + 0.5 * math.cos(a), 0.5 - 0.5 * math.sin(a))
    b1 = (0.5 + 0.37 * math.cos(a + 0.2), 0.5 - 0.37 * math.sin(a + 0.2))
    b2 = (0.5 + 0.37 * math.cos(a - 0.2), 0.5 - 0.37 * math.sin(a - 0.2))
    r.poly([tip, b1, b2], end=False)
r.p('e')

r = Row(24, [W], [0.5], [(0, 0.875)])
r.p('m 21600 0', 'qx 0 10800', 'qy 21600 21600', 'qx #0 10800', 'qy 21600 0', 'x', 'e')


def bracket_pair(r, rad):
    x1 = r.f('sum width 0 %s' % rad); y1 = r.f('sum height 0 %s' % rad)
    r.p('m %s 0' % rad, 'qx 0 %s' % rad, 'l 0 %s' % y1, 'qy %s 21600' % rad, 'l %s 21600' % x1,
        'qx 21600 %s' % y1, 'l 21600 %s' % rad, 'qy %s 0' % x1, 'x', 'ns', 'e')
    r.p('m %s 0' % rad, 'qx 0 %s' % rad, 'l 0 %s' % y1, 'qy %s 21600' % rad, 'm %s 21600' % x1,
        'qx 21600 %s' % y1, 'l 21600 %s' % rad, 'qy %s 0' % x1, 'nf', 'e')


r = Row(26, [W], [0.1667], [(0, 0.5)])
bracket_pair(r, r.f('val #0'))

r = Row(27, [H], [0.0833], [(0, 0.25)])
rr = r.f('val #0'); r2 = r.f('prod #0 2 1'); mid = r.f('prod height 1 2'); m1 = r.sub(mid, rr); m2 = r.add(mid, rr)
y5 = r.f('sum height 0 #0'); x6 = r.f('sum width 0 #0'); x7 = r.f('sum width 0 @1')
left = ['qx %s %s' % (rr, rr), 'l %s %s' % (rr, m1), 'qy 0 %s' % mid, 'qx %s %s' % (rr, m2), 'l %s %s' % (rr, y5),
        'qy %s 21600' % r2]
right = ['qx %s %s' % (x6, y5), 'l %s %s' % (x6, m2), 'qy 21600 %s' % mid, 'qx %s %s' % (x6, m1),
         'l %s %s' % (x6, rr), 'qy %s 0' % x7]
r.p('m %s 0' % r2, *left, 'l %s 21600' % x7, *right, 'x', 'ns', 'e')
r.p('m %s 0' % r2, *left, 'm %s 21600' % x7, *right, 'nf', 'e')

r = Row(28, [MIN], [0.1667], [(0, 0.5)])
a0 = r.f('val #0'); a1 = r.f('sum width 0 #0'); a2 = r.f('sum height 0 #0')
r.p('m %s 0' % a0, 'l %s 0' % a1, 'qy 21600 %s' % a0, 'l 21600 %s' % a2, 'qx %s 21600' % a1, 'l %s 21600' % a0,
    'qy 0 %s' % a2, 'l 0 %s' % a0, 'qx %s 0' % a0, 'x', 'e')

for t, cmds in ((29, ('m 21600 0', 'qx 0 @0', 'l 0 @1', 'qy 21600 21600')),
                (30, ('m 0 0', 'qx 21600 @0', 'l 21600 @1', 'qy 0 21600'))):
    r = Row(t, [H], [0.0833], [(0, 0.5)])
    r.f('val #0'); r.f('sum height 0 #0')
    r.p(*cmds, 'x', 'ns', 'e')
    r.p(*cmds, 'nf', 'e')

for t, mirror in ((31, False), (32, True)):
    r = Row(t, [H, H], [0.0833, 0.5], [(0, 0.25), (0, 1)])
    a0 = r.f('val #0'); m1 = r.f('sum #1 0 #0'); m2 = r.f('sum #1 #0 0'); y4 = r.f('sum height 0 #0')
    e, o = ('0', '21600') if mirror else ('21600', '0')
    cmds = ('m %s 0' % e, 'qx 10800 %s' % a0, 'l 10800 %s' % m1, 'qy %s #1' % o, 'qx 10800 %s' % m2,
            'l 10800 %s' % y4, 'qy %s 21600' % e)
    r.p(*cmds, 'x', 'ns', 'e')
    r.p(*cmds, 'nf', 'e')

# ---- arrows -------------------------------------------------------------------------------------------------

r = Row(33, [W, H], [0.6, 0.25], [(0, 1), (0, 0.5)])
r.f('val #0'); r.f('val #1'); b = r.f('sum height 0 #1')
r.poly([(0, '#1'), ('#0', '#1'), ('#0', 0), (1, 0.5), ('#0', 1), ('#0', b), (0, b)])

r = Row(34, [W, H], [0.4, 0.25], [(0, 1), (0, 0.5)])
r.f('val #0'); r.f('val #1'); b = r.f('sum height 0 #1')
r.poly([(1, '#1'), ('#0', '#1'), ('#0', 0), (0, 0.5), ('#0', 1), ('#0', b), (1, b)])

r = Row(35, [H, W], [0.5, 0.25], [(0, 1), (0, 0.5)])
r.f('val #0'); r.f('val #1'); b = r.f('sum width 0 #1')
r.poly([('#1', 1), ('#1', '#0'), (0, '#0'), (0.5, 0), (1, '#0'), (b, '#0'), (b, 1)])

r = Row(36, [H, W], [0.5, 0.25], [(0, 1), (0, 0.5)])
r.f('val #0'); r.f('val #1'); b = r.f('sum width 0 #1')
r.poly([('#1', 0), ('#1', '#0'), (0, '#0'), (0.5, 1), (1, '#0'), (b, '#0'), (b, 0)])

r = Row(37, [W, H], [0.4, 0.25], [(0, 0.5), (0, 0.5)])
x1 = r.f('sum width 0 #0'); y1 = r.f('sum height 0 #1')
r.poly([(0, 0.5), ('#0', 0), ('#0', '#1'), (x1, '#1'), (x1, 0), (1, 0.5), (x1, 1), (x1, y1), ('#0', y1), ('#0', 1)])

r = Row(38, [W, H], [0.25, 0.5], [(0, 0.5), (0, 0.5)])
x1 = r.f('sum width 0 #0'); y1 = r.f('sum height 0 #1')
r.poly([(0.5, 0), (1, '#1'), (x1, '#1'), (x1, y1), (1, y1), (0.5, 1), (0, y1), ('#0', y1), ('#0', '#1'), (0, '#1')])


def quad_arrow(r, a, b, cc):
    """Four arms: head wings from a, shaft from b (both from the left edge, in x), head length cc (in y)."""
    wa = r.f('sum width 0 %s' % a); wb = r.f('sum width 0 %s' % b); hc = r.f('sum height 0 %s' % cc)
    ay = r.fromw(a); by = r.fromw(b); cx = r.fromh(cc)
    wc = r.f('sum width 0 %s' % cx); ha = r.f('sum height 0 %s' % ay); hb = r.f('sum height 0 %s' % by)
    r.poly([(0.5, 0), (wa, cc), (wb, cc), (wb, by), (wc, by), (wc, ay), (1, 0.5), (wc, ha), (wc, hb), (wb, hb),
            (wb, hc), (wa, hc), (0.5, 1), (a, hc), (b, hc), (b, hb), (cx, hb), (cx, ha), (0, 0.5), (cx, ay), (cx, by),
            (b, by), (b, cc), (a, cc)])


r = Row(39, [W, W, H], [0.3, 0.4, 0.2], [(0, 0.5), (0, 0.5), (0, 0.5)])
quad_arrow(r, '#0', '#1', '#2')


def left_right_up(r, a, b, cc):
    wa = r.f('sum width 0 %s' % a); wb = r.f('sum width 0 %s' % b)
    g = r.f('prod width 1 2'); gy = r.fromw(r.sub(g, a)); sy = r.fromw(r.sub(g, b)); cx = r.fromh(cc)
    yc = r.f('sum height 0 %s' % gy); top = r.sub(yc, sy); bot = r.add(yc, sy); wing = r.f('sum height 0 %s' % gy)
    wing = r.sub(yc, gy)
    wc = r.f('sum width 0 %s' % cx)
    r.poly([(0.5, 0), (wa, cc), (wb, cc), (wb, top), (wc, top), (wc, wing), (1, yc), (wc, 1), (wc, bot), (cx, bot),
            (cx, 1), (0, yc), (cx, wing), (cx, top), (b, top), (b, cc), (a, cc)])


r = Row(40, [W, W, H], [0.3, 0.4, 0.2], [(0, 0.5), (0, 0.5), (0, 0.5)])
left_right_up(r, '#0', '#1', '#2')

r = Row(41, [W, H], [0.7, 0.1], [(0.3, 1), (0, 0.25)])
ts = r.f('sum %s 0 %s' % (r.y(0.5), r.f('prod #1 2 1'))); sx = r.fromh(ts)
rx = r.f('prod %s 2 1' % sx); ry = r.f('prod %s 2 1' % ts); y0 = r.add('#1', ry); yb = r.add('#1', ts)
y2 = r.add(yb, ts)
r.p('m 0 21600', 'l 0 %s' % y0, 'qy %s #1' % rx, 'l #0 #1', 'l #0 0', 'l 21600 5400', 'l #0 10800', 'l #0 %s' % yb,
    'l %s %s' % (rx, yb), 'qx %s %s' % (sx, y2), 'l %s 21600' % sx, 'x', 'e')

r = Row(42)
r.p('m 0 21600', 'l 0 8000', 'c 0 3000 3000 0 8000 0', 'l 10000 0', 'c 15000 0 17000 3000 17000 8000',
    'l 17000 11000', 'l 21600 11000', 'l 14500 18000', 'l 7400 11000', 'l 12000 11000', 'l 12000 7500',
    'c 12000 6000 11000 5000 10000 5000', 'l 7500 5000', 'c 6000 5000 5000 6000 5000 7500', 'l 5000 21600', 'x', 'e')


def left_up(r, a, b, cc, bent):
    """An up arm at the right (head wings from a, shaft from b, head length cc) and a left arm or a bar below."""
    xc = r.f('mid %s width' % a); inner = r.f('sum width %s %s' % (a, b))
    ay = r.fromw(a); by = r.fromw(b); cx = r.fromh(cc); yc = r.f('mid %s height' % ay)
    low = r.f('sum height %s %s' % (ay, by))
    if bent:
        t = r.f('sum %s 0 %s' % (inner, b)); ty = r.fromw(t); bar = r.f('sum height 0 %s' % ty)
        r.poly([(xc, 0), (1, cc), (inner, cc), (inner, 1), (0, 1), (0, bar), (b, bar), (b, cc), (a, cc)])
    else:
        r.poly([(xc, 0), (1, cc), (inner, cc), (inner, low), (cx, low), (cx, 1), (0, yc), (cx, ay), (cx, by), (b, by),
                (b, cc), (a, cc)])


r = Row(43, [W, W, H], [0.5, 0.65, 0.25], [(0, 1), (0, 1), (0, 0.5)])
left_up(r, '#0', '#1', '#2', False)

r = Row(44, [W, W, H], [0.5, 0.65, 0.25], [(0, 1), (0, 1), (0, 0.5)])
left_up(r, '#0', '#1', '#2', True)

r = Row(45, [W, W, H], [0.2, 0.75, 0.5], [(0, 0.5), (0.5, 1), (0, 1)])
q = r.f('sum height 0 #2'); q4 = r.f('prod @0 1 4'); s1 = r.add('#2', q4); s2 = r.f('sum height 0 %s' % q4)
tip = r.f('mid #2 height'); ti = r.fromw('#0')
r.p('m 21600 0', 'c 9000 0 0 4000 0 10800', 'c 0 16000 6000 %s #1 %s' % (s2, s2), 'l #1 21600',
    'l 21600 %s' % tip, 'l #1 #2', 'l #1 %s' % s1, 'c 9000 %s #0 14000 #0 10800' % s1,
    'c #0 6500 10000 %s 21600 %s' % (ti, ti), 'x', 'e')

for t in (49, 210):
    r = Row(t, [W, H], [0.6, 0.25], [(0.125, 1), (0, 0.5)])
    r.f('val #0'); b = r.f('sum height 0 #1')
    r.poly(rect_pts(0, '#1', 675 / 21600, b), end=False)
    r.poly(rect_pts(1350 / 21600, '#1', 2700 / 21600, b), end=False)
    r.poly([(3375 / 21600, '#1'), ('#0', '#1'), ('#0', 0), (1, 0.5), ('#0', 1), ('#0', b), (3375 / 21600, b)])

r = Row(50, [W, H], [0.6, 0.25], [(0, 1), (0, 0.5)])
b = r.f('sum height 0 #1'); n = r.fromh(r.sub(r.y(0.5), '#1'))
r.poly([(0, '#1'), ('#0', '#1'), ('#0', 0), (1, 0.5), ('#0', 1), ('#0', b), (0, b), (n, 0.5)])

r = Row(51, [W], [0.6])
r.poly([(0, 0), ('#0', 0), (1, 0.5), ('#0', 1), (0, 1)])

r = Row(52, [W], [0.6])
n = r.f('sum width 0 #0')
r.poly([(0, 0), ('#0', 0), (1, 0.5), ('#0', 1), (0, 1), (n, 0.5)])

# Arrow callouts: a box and arrows; the order of the adjust values follows each shape's references.
r = Row(53, [W, H, W, H], [0.6667, 0.25, 0.8333, 0.375], [(0, 1), (0, 0.5), (0, 1), (0, 0.5)])
h1 = r.f('sum height 0 #1'); h3 = r.f('sum height 0 #3')
r.poly([(0, 0), ('#0', 0), ('#0', '#3'), ('#2', '#3'), ('#2', '#1'), (1, 0.5), ('#2', h1), ('#2', h3), ('#0', h3),
        ('#0', 1), (0, 1)])

r = Row(54, [W, H, W, H], [0.3333, 0.25, 0.1667, 0.375], [(0, 1), (0, 0.5), (0, 1), (0, 0.5)])
h1 = r.f('sum height 0 #1'); h3 = r.f('sum height 0 #3')
r.poly([('#0', 0), (1, 0), (1, 1), ('#0', 1), ('#0', h3), ('#2', h3), ('#2', h1), (0, 0.5), ('#2', '#1'),
        ('#2', '#3'), ('#0', '#3')])

r = Row(55, [H, W, H, W], [0.3333, 0.25, 0.1667, 0.375], [(0, 1), (0, 0.5), (0, 1), (0, 0.5)])
w1 = r.f('sum width 0 #1'); w3 = r.f('sum width 0 #3')
r.poly([(0, '#0'), ('#3', '#0'), ('#3', '#2'), ('#1', '#2'), (0.5, 0), (w1, '#2'), (w3, '#2'), (w3, '#0'),
        (1, '#0'), (1, 1), (0, 1)])

r = Row(56, [H, W, H, W], [0.6667, 0.25, 0.8333, 0.375], [(0, 1), (0, 0.5), (0, 1), (0, 0.5)])
w1 = r.f('sum width 0 #1'); w3 = r.f('sum width 0 #3')
r.poly([(0, 0), (1, 0), (1, '#0'), (w3, '#0'), (w3, '#2'), (w1, '#2'), (0.5, 1), ('#1', '#2'), ('#3', '#2'),
        ('#3', '#0'), (0, '#0')])

r = Row(57, [W, H, W, H], [0.25, 0.25, 0.125, 0.375], [(0, 0.5), (0, 0.5), (0, 0.5), (0, 0.5)])
w0 = r.f('sum width 0 #0'); w2 = r.f('sum width 0 #2'); h1 = r.f('sum height 0 #1'); h3 = r.f('sum height 0 #3')
r.poly([('#0', 0), (w0, 0), (w0, '#3'), (w2, '#3'), (w2, '#1'), (1, 0.5), (w2, h1), (w2, h3), (w0, h3), (w0, 1),
        ('#0', 1), ('#0', h3), ('#2', h3), ('#2', h1), (0, 0.5), ('#2', '#1'), ('#2', '#3'), ('#0', '#3')])

r = Row(58, [H, W, H, W], [0.25, 0.25, 0.125, 0.375], [(0, 0.5), (0, 0.5), (0, 0.5), (0, 0.5)])
h0 = r.f('sum height 0 #0'); h2 = r.f('sum height 0 #2'); w1 = r.f('sum width 0 #1'); w3 = r.f('sum width 0 #3')
r.poly([(0, '#0'), ('#3', '#0'), ('#3', '#2'), ('#1', '#2'), (0.5, 0), (w1, '#2'), (w3, '#2'), (w3, '#0'),
        (1, '#0'), (1, h0), (w3, h0), (w3, h2), (w1, h2), (0.5, 1), ('#1', h2), ('#3', h2), ('#3', h0), (0, h0)])


def quad_callout(r, by, hw, hb, sh):
    """A box inset by (bx, by) with an arrow on each side: head wings from hw, shaft from sh (x), head base hb."""
    bx = r.fromh(by); hwy = r.fromw(hw); hbx = r.fromh(hb); shy = r.fromw(sh)
    W_ = lambda v: r.f('sum width 0 %s' % v)
    H_ = lambda v: r.f('sum height 0 %s' % v)
    whw, wsh, wbx, whb = W_(hw), W_(sh), W_(bx), W_(hbx)
    hhb, hby, hsh, hhw = H_(hb), H_(by), H_(shy), H_(hwy)
    r.poly([(0.5, 0), (whw, hb), (wsh, hb), (wsh, by), (wbx, by), (wbx, shy), (whb, shy), (whb, hwy), (1, 0.5),
            (whb, hhw), (whb, hsh), (wbx, hsh), (wbx, hby), (wsh, hby), (wsh, hhb), (whw, hhb), (0.5, 1), (hw, hhb),
            (sh, hhb), (sh, hby), (bx, hby), (bx, hsh), (hbx, hsh), (hbx, hhw), (0, 0.5), (hbx, hwy), (hbx, shy),
            (bx, shy), (bx, by), (sh, by), (sh, hb), (hw, hb)])


r = Row(59, [H, W, H, W], [0.3, 0.35, 0.12, 0.43], [(0, 0.5), (0, 0.5), (0, 0.5), (0, 0.5)])
quad_callout(r, '#0', '#1', '#2', '#3')

r = Row(60, [H, H, W], [0.5, 0.0, 0.25], [(-1, 1), (-1, 1), (0, 0.5)])
ra = r.f('prod #0 6.2831853 height'); rb = r.f('prod #1 6.2831853 height'); rt = r.f('sum %s 0 0.35' % rb)
cx = r.f('prod width 1 2'); cy = r.f('prod height 1 2'); ty = r.fromw('#2')
irx = r.sub(cx, '#2'); iry = r.sub(cy, ty)
half = r.f('prod #2 1 2'); halfy = r.fromw(half)
erx = r.add(cx, half); ery = r.add(cy, halfy); nrx = r.sub(irx, half); nry = r.sub(iry, halfy)
mrx = r.sub(cx, half); mry = r.sub(cy, halfy)


def polar(rx_, ry_, ang):
    return r.add(cx, r.f('cos %s %s' % (rx_, ang))), r.sub(cy, r.f('sin %s %s' % (ry_, ang)))


oa = polar(cx, cy, ra); ob = polar(cx, cy, rb); eb = polar(erx, ery, rb); tp = polar(mrx, mry, rt)
nb = polar(nrx, nry, rb); ib = polar(irx, iry, rb); ia = polar(irx, iry, ra)
ibr = r.f('sum width 0 #2'); ibb = r.f('sum height 0 %s' % ty)
r.p('m %s %s' % oa, 'wa 0 0 21600 21600 %s %s %s %s' % (oa + ob), 'l %s %s' % eb, 'l %s %s' % tp, 'l %s %s' % nb,
    'l %s %s' % ib, 'at #2 %s %s %s %s %s %s %s' % ((ty, ibr, ibb) + ib + ia), 'x', 'e')

# ---- flowchart ----------------------------------------------------------------------------------------------

r = Row(61)
r.poly(rect_pts(0, 0, 1, 1))

r = Row(62)
a0 = r.f('prod min 1 6'); r.f('sum height 0 @0'); r.f('sum width 0 @0')
r.p('m @0 0', 'qx 0 @0', 'l 0 @1', 'qy @0 21600', 'l @2 21600', 'qx 21600 @1', 'l 21600 @0', 'qy @2 0', 'x', 'e')

r = Row(63)
r.poly([(0.5, 0), (1, 0.5), (0.5, 1), (0, 0.5)])

r = Row(64)
r.poly([(0.2, 0), (1, 0), (0.8, 1), (0, 1)])

r = Row(65)
r.poly(rect_pts(0, 0, 1, 1))
r.p('m 2700 0', 'l 2700 21600', 'm 18900 0', 'l 18900 21600', 'nf', 'e')

r = Row(66)
r.poly(rect_pts(0, 0, 1, 1))
r.p('m 2160 0', 'l 2160 21600', 'm 0 2160', 'l 21600 2160', 'nf', 'e')

r = Row(67)
r.p('m 0 0', 'l 21600 0', 'l 21600 17322', 'c 10800 17322 10800 23922 0 20172', 'x', 'e')

r = Row(68)
r.poly(rect_pts(0.2, 0, 1, 0.75))
r.poly(rect_pts(0.1, 0.1, 0.9, 0.85))
r.p('m 0 4320', 'l 17280 4320', 'l 17280 19000', 'c 8640 19000 8640 22900 0 20800', 'x', 'e')

r = Row(69)
r.p('m 3475 0', 'l 18125 0', 'qx 21600 10800', 'qy 18125 21600', 'l 3475 21600', 'qx 0 10800', 'qy 3475 0', 'x',
    'e')

r = Row(70)
r.poly([(0.2, 0), (0.8, 0), (1, 0.5), (0.8, 1), (0.2, 1), (0, 0.5)])

r = Row(71)
r.poly([(0, 0.2), (1, 0), (1, 1), (0, 1)])

r = Row(72)
r.poly([(0, 0), (1, 0), (0.8, 1), (0.2, 1)])

r = Row(73)
r.p('m 0 0', 'oval 0 0 21600 21600', 'e')

r = Row(74)
r.poly([(0, 0), (1, 0), (1, 0.8), (0.5, 1), (0, 0.8)])

r = Row(75)
r.poly([(0.2, 0), (1, 0), (1, 1), (0, 1), (0, 0.2)])

r = Row(76)
r.p('m 0 2160', 'c 2700 4320 8100 4320 10800 2160', 'c 13500 0 18900 0 21600 2160', 'l 21600 19440',
    'c 18900 17280 13500 17280 10800 19440', 'c 8100 21600 2700 21600 0 19440', 'x', 'e')

r = Row(77)
r.p('oval 0 0 21600 21600', 'e')
r.p('m 3163 3163', 'l 18437 18437', 'm 3163 18437', 'l 18437 3163', 'nf', 'e')

r = Row(78)
r.p('oval 0 0 21600 21600', 'e')
r.p('m 10800 0', 'l 10800 21600', 'm 0 10800', 'l 21600 10800', 'nf', 'e')

r = Row(79)
r.poly([(0, 0), (1, 0), (0, 1), (1, 1)])

r = Row(80)
r.poly([(0.5, 0), (1, 0.5), (0.5, 1), (0, 0.5)])
r.p('m 0 10800', 'l 21600 10800', 'nf', 'e')

r = Row(81)
r.poly([(0.5, 0), (1, 1), (0, 1)])

r = Row(82)
r.poly([(0, 0), (1, 0), (0.5, 1)])

r = Row(83)
r.p('m 3600 0', 'l 21600 0', 'qx 18000 10800', 'qy 21600 21600', 'l 3600 21600', 'qx 0 10800', 'qy 3600 0', 'x',
    'e')

r = Row(84)
r.p('m 0 0', 'l 10800 0', 'qx 21600 10800', 'qy 10800 21600', 'l 0 21600', 'x', 'e')

r = Row(85)
r.p('oval 0 0 21600 21600', 'e')
r.p('m 10800 21600', 'l 21600 21600', 'l 21600 18000', 'nf', 'e')

r = Row(86)
r.f('prod height 1 3'); r.f('prod height 1 6'); r.f('sum height 0 @1')
r.p('m 10800 0', 'qx 0 @1', 'l 0 @2', 'qy 10800 21600', 'qx 21600 @2', 'l 21600 @1', 'qy 10800 0', 'x', 'e')
r.p('m 0 @1', 'qy 10800 @0', 'qx 21600 @1', 'nf', 'e')

r = Row(87)
r.p('m 3600 0', 'l 18000 0', 'qx 21600 10800', 'qy 18000 21600', 'l 3600 21600', 'qx 0 10800', 'qy 3600 0', 'x',
    'e')
r.p('m 18000 0', 'qx 14400 10800', 'qy 18000 21600', 'nf', 'e')

r = Row(88)
r.p('m 3600 0', 'l 17800 0', 'qx 21600 10800', 'qy 17800 21600', 'l 3600 21600', 'l 0 10800', 'x', 'e')

r = Row(89)
r.poly([(v[0] / 21600, v[1] / 21600) for v in [
    (10800, 5800), (14522, 0), (14155, 5325), (18380, 4457), (16702, 7315), (21097, 8137), (17607, 10475),
    (21600, 13290), (16837, 12942), (18145, 18095), (14020, 14457), (13247, 19737), (10532, 14935), (8485, 21600),
    (7715, 15627), (4762, 17617), (5667, 13937), (135, 14587), (3722, 11775), (0, 8615), (4627, 7617), (370, 2295),
    (7312, 6320), (8352, 2295)]])

r = Row(90)
r.poly([(v[0] / 21600, v[1] / 21600) for v in [
    (11462, 4342), (14790, 0), (14525, 5777), (18007, 3172), (16380, 6532), (21600, 6645), (16985, 9402),
    (18270, 11290), (16380, 12310), (18877, 15632), (14640, 14350), (14942, 17370), (12180, 15935), (11612, 18842),
    (9872, 17370), (8700, 19712), (7527, 18125), (4917, 21600), (4805, 18240), (1285, 17825), (3330, 15370),
    (0, 12877), (3935, 11592), (1172, 8270), (5372, 7817), (4502, 3625), (8550, 6382), (9722, 1887)]])

# ---- stars and banners --------------------------------------------------------------------------------------


def star(r, n, depth, ref):
    """n points touching the sides of the box; the inner points lie depth (pixels of the half box along the axis
    of ref) nearer the centre."""
    fcx, fcy, frx, fry = fit(n)
    cx = r.x(fcx); cy = r.y(fcy)
    if ref == W:
        irx = r.f('prod %s %s 1' % (r.sub(r.f('prod width 1 2'), depth), num(2 * frx)))
        iry = r.f('prod %s %s width' % (irx, r.y(fry / frx)))
    else:
        iry = r.f('prod %s %s 1' % (r.sub(r.f('prod height 1 2'), depth), num(2 * fry)))
        irx = r.f('prod %s %s height' % (iry, r.x(frx / fry)))
    cache = {}

    def inner(k):
        a = math.radians(90 - (k + 0.5) * 360.0 / n)
        cs, sn = math.cos(a), math.sin(a)
        out = []
        for v, rad, centre, sign in ((cs, irx, cx, 1), (sn, iry, cy, -1)):
            key = (round(abs(v), 9), rad)
            if key not in cache:
                cache[key] = r.f('prod %s %s 1' % (rad, num(abs(v)))) if abs(v) > 1e-9 else None
            off = cache[key]
            if off is None:
                out.append(centre)
                continue
            key2 = (key, (v * sign) > 0)
            if key2 not in cache:
                cache[key2] = r.add(centre, off) if (v * sign) > 0 else r.sub(centre, off)
            out.append(cache[key2])
        return tuple(out)

    pts = []
    for k in range(n):
        a = math.radians(90 - k * 360.0 / n)
        pts.append((fcx + frx * math.cos(a), fcy - fry * math.sin(a)))
        pts.append(inner(k))
    r.poly(pts)


r = Row(91, [W], [0.375], [(0, 0.5)])
star(r, 4, '#0', W)

r = Row(92)
r.poly(regular(5, inner=0.382))

for t, n, depth in ((93, 8, 0.117), (94, 16, 0.125), (95, 24, 0.125), (96, 32, 0.125)):
    r = Row(t, [W], [depth], [(0, 0.5)])
    star(r, n, '#0', W)

for t, n, depth in ((147, 6, 0.211), (148, 7, 0.154), (149, 10, 0.075), (150, 12, 0.125), (206, 5, 0.309)):
    r = Row(t, [H], [depth], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_5POINTSTAR_2007' if t == 206 else None)
    star(r, n, '#0', H)


def ribbon(r, inset, tail, down, curve=None):
    """Centre band between the insets, two tails beside it, the band raised (up) or lowered (down)."""
    d = r.f('prod width 1 16'); a = r.add(inset, d); wa = r.f('sum width 0 %s' % a); wi = r.f('sum width 0 %s' % inset)
    band = r.f('sum height 0 %s' % tail)  # the band's height
    if not down:
        t0, t1, c0, c1 = tail, '21600', '0', band
    else:
        t0, t1, c0, c1 = '0', band, tail, '21600'
    mid = r.f('mid %s %s' % (t0 if t0 != '21600' else 'height', t1 if t1 != '21600' else 'height'))
    wd = r.f('sum width 0 %s' % d)
    r.poly([(0, t0), (a, t0), (a, t1), (0, t1), (d, mid)])
    r.poly([(1, t0), (wa, t0), (wa, t1), (1, t1), (wd, mid)])
    if curve is None:
        r.poly([(inset, c0), (wi, c0), (wi, c1), (inset, c1)])
    else:
        if not down:
            c0b = r.add(c0, curve); c1b = r.add(c1, curve)
            r.p('m %s %s' % (inset, c0b), 'c 7200 0 14400 0 %s %s' % (wi, c0b), 'l %s %s' % (wi, c1),
                'c 14400 %s 7200 %s %s %s' % (r.sub(c1, curve), r.sub(c1, curve), inset, c1), 'x', 'e')
        else:
            c0b = r.sub('height', curve) if False else r.f('sum height 0 %s' % curve)
            r.p('m %s %s' % (inset, c0), 'c 7200 %s 14400 %s %s %s' % (r.add(c0, curve), r.add(c0, curve), wi, c0),
                'l %s %s' % (wi, c0b), 'c 14400 21600 7200 21600 %s %s' % (inset, c0b), 'x', 'e')


r = Row(97, [W, H], [0.25, 0.4], [(0, 0.5), (0, 1)])
ribbon(r, '#0', '#1', False)
r = Row(98, [W, H], [0.25, 0.4], [(0, 0.5), (0, 1)])
ribbon(r, '#0', '#1', True)
r = Row(99, [W, H, H], [0.25, 0.4, 0.1], [(0, 0.5), (0, 1), (0, 0.5)])
ribbon(r, '#0', '#1', False, '#2')
r = Row(100, [W, H, H], [0.25, 0.4, 0.1], [(0, 0.5), (0, 1), (0, 0.5)])
ribbon(r, '#0', '#1', True, '#2')

r = Row(101, [H], [0.125], [(0, 0.25)])
q = r.f('prod width 1 4'); rr = r.f('min #0 @0'); hr = r.f('prod @1 1 2')
wh = r.f('sum width 0 @2'); hh = r.f('sum height 0 @2'); hb = r.f('sum height 0 @1'); wb = r.f('sum width 0 @1')
r.poly(rect_pts(hr, hr, wh, hh))
r.p('oval %s 0 21600 %s' % (hr, rr), 'nf 110', 'e')
r.p('oval 0 %s %s 21600' % (hb, wh), 'nf 110', 'e')

r = Row(102, [W], [0.125], [(0, 0.25)])
q = r.f('prod height 1 4'); rr = r.f('min #0 @0'); hr = r.f('prod @1 1 2')
wh = r.f('sum width 0 @2'); hh = r.f('sum height 0 @2'); wb = r.f('sum width 0 @1')
r.poly(rect_pts(hr, hr, wh, hh))
r.p('oval 0 %s %s 21600' % (hr, rr), 'nf 110', 'e')
r.p('oval %s 0 21600 %s' % (wb, hh), 'nf 110', 'e')

r = Row(103, [H, W], [0.13, 0.5], [(0, 0.2), (0, 1)])
a = '#0'; na = r.f('sum 0 0 #0'); a3 = r.f('prod #0 3 1'); ha = r.f('sum height 0 #0'); hp = r.f('sum height #0 0')
hm = r.f('sum height 0 @2')
r.p('m 0 #0', 'c 7200 %s 14400 %s 21600 #0' % (na, a3), 'l 21600 %s' % ha,
    'c 14400 %s 7200 %s 0 %s' % (hp, hm, ha), 'x', 'e')

r = Row(104, [H, W], [0.07, 0.5], [(0, 0.1), (0, 1)])
na = r.f('sum 0 0 #0'); a3 = r.f('prod #0 3 1'); ha = r.f('sum height 0 #0'); hp = r.f('sum height #0 0')
hm = r.f('sum height 0 @1')
r.p('m 0 #0', 'c 3600 %s 7200 %s 10800 #0' % (na, a3), 'c 14400 %s 18000 %s 21600 #0' % (na, a3),
    'l 21600 %s' % ha, 'c 18000 %s 14400 %s 10800 %s' % (hp, hm, ha), 'c 7200 %s 3600 %s 0 %s' % (hp, hm, ha), 'x',
    'e')

# ---- action buttons -----------------------------------------------------------------------------------------

ICONS = {
    125: [],
    126: [['m 10800 5400', 'l 16200 10800', 'l 14800 10800', 'l 14800 16200', 'l 6800 16200', 'l 6800 10800',
           'l 5400 10800', 'x']],
    127: [['m 7600 8000', 'c 7600 5000 14000 5000 14000 8400', 'c 14000 10600 11600 10800 11600 12800',
           'l 9800 12800', 'c 9800 10000 12200 10000 12200 8400', 'c 12200 6600 9400 6600 9400 8000', 'x',
           'oval 9800 14200 11600 16000']],
    128: [['oval 5400 5400 16200 16200'], ['m 10000 9600', 'l 11600 9600', 'l 11600 14600', 'l 10000 14600', 'x',
                                           'oval 10000 7000 11600 8600']],
    129: [['m 6400 10800', 'l 15200 6400', 'l 15200 15200', 'x']],
    130: [['m 15200 10800', 'l 6400 6400', 'l 6400 15200', 'x']],
    131: [['m 8000 10800', 'l 15200 6400', 'l 15200 15200', 'x', 'm 6400 6400', 'l 7600 6400', 'l 7600 15200',
           'l 6400 15200', 'x']],
    132: [['m 13600 10800', 'l 6400 6400', 'l 6400 15200', 'x', 'm 15200 6400', 'l 14000 6400', 'l 14000 15200',
           'l 15200 15200', 'x']],
    133: [['m 6000 8300', 'l 9400 5600', 'l 9400 7400', 'l 13000 7400', 'c 15200 7400 16000 9000 16000 11200',
           'c 16000 13800 14600 15600 12000 15600', 'l 8000 15600', 'l 8000 13800', 'l 12000 13800',
           'c 13400 13800 14200 12600 14200 11200', 'c 14200 9800 13600 9200 13000 9200', 'l 9400 9200',
           'l 9400 11000', 'x']],
    134: [['m 7200 5400', 'l 12800 5400', 'l 15200 7800', 'l 15200 16200', 'l 7200 16200', 'x']],
    135: [['m 5800 9000', 'l 8400 9000', 'l 11800 6000', 'l 11800 15600', 'l 8400 12600', 'l 5800 12600', 'x']],
    136: [['m 5400 8600', 'l 13600 8600', 'l 13600 10200', 'l 16200 8200', 'l 16200 14400', 'l 13600 12400',
           'l 13600 14000', 'l 5400 14000', 'x', 'oval 5800 5600 8600 8400', 'oval 9200 5600 12000 8400']],
}
LINES = {
    134: ['m 12800 5400', 'l 12800 7800', 'l 15200 7800'],
    135: ['m 13200 8400', 'l 15800 7000', 'm 13200 10800', 'l 16200 10800', 'm 13200 13200', 'l 15800 14600'],
}
for t in range(125, 137):
    r = Row(t, [W], [0.0625], [(0, 0.25)])
    d = r.f('val #0'); x1 = r.f('sum width 0 #0'); y1 = r.f('sum height 0 #0')
    r.poly(rect_pts(0, 0, 1, 1))
    r.poly([(0, 0), (1, 0), (x1, d), (d, d)], 'nf 120')
    r.poly([(0, 0), (d, d), (d, y1), (0, 1)], 'nf 110')
    r.poly([(1, 0), (1, 1), (x1, y1), (x1, d)], 'nf 80')
    r.poly([(0, 1), (d, y1), (x1, y1), (1, 1)], 'nf 60')
    for k, icon in enumerate(ICONS[t]):
        r.p(*icon, 'nf 60' if k == 0 else 'nf 120', 'e')
    if t in LINES:
        r.p(*LINES[t], 'nf', 'e')

# ---- the later shapes ---------------------------------------------------------------------------------------

r = Row(141, [H], [0.5], name='QDX_AUTOSHAPE_TYPE_RAKE')
r.f('val #0'); x = r.fromh('#0')
r.poly([(0, '#0'), (x, 0), (1, 0), (0, 1)])

r = Row(142, [W, W], [0, -90], [(-180, 180), (-180, 180)], name='QDX_AUTOSHAPE_TYPE_CAKY')
PIE_FORMULAS = ['val #0', 'val #1', 'val width', 'val height', 'prod @0 1 width', 'prod @1 1 width', 'sum 0 0 @4',
                'if @4 @6 @6', 'sum 0 0 @5', 'if @5 @8 @8', 'prod width 1 2', 'prod height 1 2',
                'prod @4 3.1415926 180', 'prod @5 3.1415926 180', 'sin @11 @13', 'cos @10 @13', 'sin @11 @12',
                'cos @10 @12', 'sum @15 @10 0', 'sum @17 @10 0', 'sum @14 @11 0', 'sum @16 @11 0']
r.F = list(PIE_FORMULAS)
r.p('m @18 @20', 'at 0 0 21600 21600 @18 @20 @19 @21', 'l 10800 10800', 'l @18 @20', 'e')

for t, n, name in ((144, 10, 'DECAGON'), (145, 7, 'SEPTANGLE'), (146, 12, 'DODECAGON')):
    r = Row(t, name='QDX_AUTOSHAPE_TYPE_' + name)
    r.poly(regular(n, start=90 if n % 2 else 90 - 180.0 / n))

r = Row(151, [W], [0.15], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_RECTANGLE5')
r.f('val #0'); r.f('sum width 0 #0')
r.p('m 0 0', 'l @1 0', 'qx 21600 @0', 'l 21600 21600', 'l 0 21600', 'x', 'e')

CORNER_FORMULAS = ['val #0', 'val #1', 'sum width 0 #0', 'sum width 0 #1', 'sum height 0 #1', 'sum height 0 #0']
r = Row(152, [W, W], [0.15, 0], [(0, 0.5), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_RECTANGLE6')
r.F = list(CORNER_FORMULAS)
r.p('m @0 0', 'l @2 0', 'qx 21600 @0', 'l 21600 @4', 'qy @3 21600', 'l @1 21600', 'qx 0 @4', 'l 0 @0', 'qy @0 0',
    'x', 'e')
r = Row(153, [W, W], [0.15, 0], [(0, 0.5), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_RECTANGLE7')
r.F = list(CORNER_FORMULAS)
r.p('m @0 0', 'l @3 0', 'qx 21600 @1', 'l 21600 @5', 'qy @2 21600', 'l @1 21600', 'qx 0 @4', 'l 0 @0', 'qy @0 0',
    'x', 'e')
r = Row(154, [W, W], [0.15, 0.15], [(0, 0.5), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_RECTANGLE4')
r.F = list(CORNER_FORMULAS)
r.p('m @0 0', 'l @3 0', 'l 21600 @1', 'l 21600 21600', 'l 0 21600', 'l 0 @0', 'qy @0 0', 'x', 'e')

r = Row(155, [W], [0.15], [(0, 0.5)])
r.f('val #0'); r.f('sum width 0 #0')
r.poly([(0, 0), ('@1', 0), (1, '#0'), (1, 1), (0, 1)])

r = Row(156, [W, W], [0.15, 0], [(0, 0.5), (0, 0.5)])
a = r.f('sum width 0 #0'); b = r.f('sum height 0 #1'); cc = r.f('sum width 0 #1')
r.poly([('#0', 0), (a, 0), (1, '#0'), (1, b), (cc, 1), ('#1', 1), (0, b), (0, '#0')])

r = Row(157, [W, W], [0, 0.15], [(0, 0.5), (0, 0.5)])
a = r.f('sum width 0 #1'); b = r.f('sum height 0 #0'); cc = r.f('sum width 0 #0'); dd = r.f('sum height 0 #1')
r.poly([('#0', 0), (a, 0), (1, '#1'), (1, b), (cc, 1), ('#1', 1), (0, dd), (0, '#0')])

r = Row(158, [W], [0.1], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_PICTUREFRAME')
r.f('val #0'); r.f('sum width 0 #0'); r.f('sum height 0 #0')
r.p('m 0 0', 'l 21600 0', 'l 21600 21600', 'l 0 21600', 'x', 'm #0 #0', 'l #0 @2', 'l @1 @2', 'l @1 #0', 'x', 'e')

r = Row(159, [H, W], [0.333, 0.267], [(0, 1), (0, 1)], name='QDX_AUTOSHAPE_TYPE_HALFCLOSE')
x = r.f('sum width 0 %s' % r.fromh('#0')); y = r.f('sum height 0 %s' % r.fromw('#1'))
r.poly([(0, 0), (1, 0), (x, '#0'), ('#1', '#0'), ('#1', y), (0, 1)])

r = Row(160, [W], [1.0], [(0, 1)], name='QDX_AUTOSHAPE_TYPE_TEAR')
hw = r.f('prod #0 1 2'); tx = r.f('sum %s %s 0' % (r.f('prod width 1 2'), hw))
ty = r.f('sum %s 0 %s' % (r.f('prod height 1 2'), r.fromw(hw)))
r.p('m 0 10800', 'qy 10800 0', 'l %s %s' % (tx, ty), 'l 21600 10800', 'qy 10800 21600', 'qx 0 10800', 'x', 'e')

r = Row(161, [W, W], [45, -90], [(-180, 180), (-180, 180)], name='QDX_AUTOSHAPE_TYPE_CHORD')
r.F = list(PIE_FORMULAS)
r.p('m @18 @20', 'at 0 0 21600 21600 @18 @20 @19 @21', 'x', 'e')

r = Row(162, [H, W], [0.5, 0.4], [(0, 1), (0, 1)], name='QDX_AUTOSHAPE_TYPE_LSHAPE')
y = r.f('sum height 0 #0')
r.poly([(0, 0), ('#1', 0), ('#1', y), (1, y), (1, 1), (0, 1)])


def bar(r, t, top_off):
    """A horizontal bar across 0.1..0.9 of the width, its top top_off from the middle, t thick."""
    top = r.add(r.f('prod height 1 2'), top_off) if top_off else r.f('prod height 1 2')
    return top, r.add(top, t)


r = Row(163, [H], [0.235], [(0, 0.5)])
cx = r.f('prod width 1 2'); cy = r.f('prod height 1 2'); ht = r.f('prod #0 1 2')
x0 = r.sub(cx, ht); x1 = r.add(cx, ht); y0 = r.sub(cy, ht); y1 = r.add(cy, ht)
r.poly([(x0, 0.1), (x1, 0.1), (x1, y0), (0.9, y0), (0.9, y1), (x1, y1), (x1, 0.9), (x0, 0.9), (x0, y1), (0.1, y1),
        (0.1, y0), (x0, y0)])

r = Row(164, [H], [0.235], [(0, 1)])
cy = r.f('prod height 1 2'); ht = r.f('prod #0 1 2')
r.poly(rect_pts(0.1, r.sub(cy, ht), 0.9, r.add(cy, ht)))

r = Row(165, [H], [0.235], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_MULTIPLY')
cx = r.f('prod width 1 2'); cy = r.f('prod height 1 2'); a = r.f('prod #0 1 2'); lg = r.f('mod width height 0')
nx = r.f('prod %s height %s' % (a, lg)); ny = r.f('prod %s width %s' % (a, lg))
qx = r.f('prod %s %s height' % (a, lg)); qy = r.f('prod %s %s width' % (a, lg))
ux = r.x(0.35); uy = r.y(0.35)
l_, r_ = r.sub(cx, ux), r.add(cx, ux)
t_, b_ = r.sub(cy, uy), r.add(cy, uy)
pts = [(cx, r.sub(cy, qy)), (r.sub(r_, nx), r.sub(t_, ny)), (r.add(r_, nx), r.add(t_, ny)), (r.add(cx, qx), cy),
       (r.add(r_, nx), r.sub(b_, ny)), (r.sub(r_, nx), r.add(b_, ny)), (cx, r.add(cy, qy)),
       (r.add(l_, nx), r.add(b_, ny)), (r.sub(l_, nx), r.sub(b_, ny)), (r.sub(cx, qx), cy),
       (r.sub(l_, nx), r.add(t_, ny)), (r.add(l_, nx), r.sub(t_, ny))]
r.poly(pts)

r = Row(167, [H, H], [0.235, 0.118], [(0, 0.5), (0, 0.5)])
cy = r.f('prod height 1 2'); g = r.f('prod #1 1 2')
b1 = r.sub(cy, g); t1 = r.sub(b1, '#0'); t2 = r.add(cy, g); b2 = r.add(t2, '#0')
r.poly(rect_pts(0.1, t1, 0.9, b1), end=False)
r.poly(rect_pts(0.1, t2, 0.9, b2))

r = Row(168, [H, W, H], [0.235, 0.1, 0.118], [(0, 0.5), (0, 0.4), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_INEQUALITY')
cy = r.f('prod height 1 2'); g = r.f('prod #2 1 2')
b1 = r.sub(cy, g); t1 = r.sub(b1, '#0'); t2 = r.add(cy, g); b2 = r.add(t2, '#0')
r.poly(rect_pts(0.1, t1, 0.9, b1), end=False)
r.poly(rect_pts(0.1, t2, 0.9, b2))
cx = r.f('prod width 1 2'); tw = r.f('prod #0 1 2')
top = r.add(cx, '#1'); bot = r.sub(cx, '#1')
r.poly([(r.sub(top, tw), 0.05), (r.add(top, tw), 0.05), (r.add(bot, tw), 0.95), (r.sub(bot, tw), 0.95)])

r = Row(179)
bumps = 10
pts = []
for k in range(bumps):
    a = math.radians(90 - k * 360.0 / bumps)
    pts.append((0.5 + 0.42 * math.cos(a), 0.5 - 0.4 * math.sin(a)))
r.p('m %s %s' % (lit(pts[0][0]), lit(pts[0][1])))
for k in range(bumps):
    p0, p1 = pts[k], pts[(k + 1) % bumps]
    c0 = (0.5 + (p0[0] - 0.5) * 1.3, 0.5 + (p0[1] - 0.5) * 1.3)
    c1 = (0.5 + (p1[0] - 0.5) * 1.3, 0.5 + (p1[1] - 0.5) * 1.3)
    r.p('c %s %s %s %s %s %s' % (lit(c0[0]), lit(c0[1]), lit(c1[0]), lit(c1[1]), lit(p1[0]), lit(p1[1])))
r.p('x', 'e')

# ---- the 2007 forms -----------------------------------------------------------------------------------------

r = Row(203, [W], [0.2], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_TRAPEZOID_2007')
r.f('val #0'); r.f('sum width 0 #0')
r.poly([(0, 1), ('@0', 0), ('@1', 0), (1, 1)])

r = Row(204, [W], [0.1667], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_FOLDEDCORNER_2007')
x0 = r.f('sum width 0 #0'); y0 = r.f('sum height 0 #0'); k = r.f('prod #0 1 5'); fx = r.add(x0, k); fy = r.add(y0, k)
r.poly([(0, 0), (1, 0), (1, y0), (x0, 1), (0, 1)])
r.poly([(x0, 1), (fx, fy), (1, y0)], 'nf 80')

r = Row(205, [W], [0.25], [(0, 0.5)], name='QDX_AUTOSHAPE_TYPE_DONUT_2007')
ring(r, '#0')
r.p('e')

r = Row(207, [W, W, H], [0.3, 0.4, 0.2], [(0, 0.5), (0, 0.5), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_QUADARROW_2007')
quad_arrow(r, '#0', '#1', '#2')

r = Row(208, [W, W, H], [0.3, 0.4, 0.2], [(0, 0.5), (0, 0.5), (0, 0.5)],
        name='QDX_AUTOSHAPE_TYPE_LEFTRIGHTUPARROW_2007')
left_right_up(r, '#0', '#1', '#2')

r = Row(209, [H, W, H], [0.5, 0.65, 0.25], [(0, 1), (0, 1), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_LEFTUPARROW_2007')
left_up(r, r.fromh('#0'), '#1', '#2', False)

for row in ROWS:
    if row.type == 210:
        row.name = 'QDX_AUTOSHAPE_TYPE_STRIPEDRIGHTARROW_2007'

r = Row(211, [W, W, H, H], [0.43, 0.35, 0.12, 0.3], [(0, 0.5), (0, 0.5), (0, 0.5), (0, 0.5)],
        name='QDX_AUTOSHAPE_TYPE_QUADARROWCALLOUT_2007')
quad_callout(r, '#3', '#1', '#2', '#0')

r = Row(212, [W, W, H], [0.5, 0.65, 0.25], [(0, 1), (0, 1), (0, 0.5)], name='QDX_AUTOSHAPE_TYPE_BENTUPARROW_2007')
left_up(r, '#0', '#1', '#2', True)


# ---- the rows given in full ---------------------------------------------------------------------------------

def given(t, refs, defaults, ranges, formulas, paths, name=None):
    r = Row(t, refs, defaults, ranges, name)
    r.F = list(formulas)
    r.P = list(paths)


given(1, [], [], None, [], ['m 0 0', 'l 0 21600', 'r 21600 0', 'l 21600 0', 'x', 'e'])
given(5, [MIN], [0.1666667], [(0, 0.5)], ['val #0', 'sum height 0 @0', 'sum width 0 @0'],
      ['m @0 0', 'qx 0 @0', 'l 0 @1', 'qy @0 21600', 'l @2 21600', 'qx 21600 @1', 'l 21600 @0', 'qy @2 0', 'x', 'e'])
given(9, [], [], None, [], ['m 0 0', 'oval 0 0 21600 21600', 'e'])
given(13, [H], [0.25], [(0, 1)], ['val #0', 'prod #0 1 2', 'sum height 0 @1'],
      ['m 10800 0', 'qx 0 @1', 'l 0 @2', 'qy 10800 21600', 'qx 21600 @2', 'l 21600 @1', 'qy 10800 0', 'x', 'e',
       'm 0 @1', 'nf 120', 'qy 10800 @0', 'qx 21600 @1', 'qy 10800 0', 'qx 0 @1', 'e'])
given(25, [ONE, ONE], [90, 0], None, ['val #0 ', 'val #1 ', 'val width', 'val height'],
      ['ish #0 #1 0 0 21600 21600', 'e'])
given(213, [], [], None, [],
      ['m 10800 5400', 'c 10400 4600 9900 3600 8700 2000', 'c 8000 1200 6800 400 5400 300', 'qx -100 5400',
       'c -400 5800 200 9000 1100 11000', 'c 1500 12000 2800 14000 4400 16000', 'l 7700 19200', 'l 10800 21600',
       'l 13900 19200', 'l 17200 16000', 'c 18800 14000 20100 12000 20500 11000',
       'c 21400 9000 22000 5800 21700 5400', 'qy 16200 300', 'c 14800 400 13600 1200 12900 2000',
       'c 11700 3600 11200 4600 10800 5400', 'x', 'e'],
      'QDX_AUTOSHAPE_TYPE_HEART_2007')


def emit(out):
    rows = sorted(ROWS, key=lambda r: r.type)
    types = [r.type for r in rows]
    assert len(types) == len(set(types)), 'duplicate rows'
    out.write('// Written by GeometryRows.py; change the script, not this file.\n')
    for r in rows:
        t = r.type
        assert len(r.F) <= 74 and 2 <= len(r.P) <= 83, (t, len(r.F), len(r.P))
        if r.refs:
            out.write('const int kRefs%d[] = {%s};\n' % (t, ', '.join(str(x) for x in r.refs)))
            out.write('const int kDefaults%d[] = {%s};\n' % (t, ', '.join(str(int(round(v * 1e7))) for v in
                                                                          r.defaults)))
            out.write('const int kLowest%d[] = {%s};\n' % (t, ', '.join(str(int(round(lo * 1e7))) for lo, hi in
                                                                        r.ranges)))
            out.write('const int kHighest%d[] = {%s};\n' % (t, ', '.join(str(int(round(hi * 1e7))) for lo, hi in
                                                                          r.ranges)))
        if r.F:
            out.write('const char* const kFormulas%d[] = {\n' % t)
            for f in r.F:
                out.write('    "%s",\n' % f)
            out.write('};\n')
        out.write('const char* const kPaths%d[] = {\n' % t)
        for p in r.P:
            out.write('    "%s",\n' % p)
        out.write('};\n')
    out.write('constexpr QDXGeometryRow kRows[] = {\n')
    for r in rows:
        t = r.type
        n = len(r.refs)
        out.write('    {%d, %s, %d, %s, %s, %s, %s, %d, %s, %d, kPaths%d},\n' % (
            t, '"%s"' % r.name if r.name else 'nullptr', n, 'kRefs%d' % t if n else 'nullptr',
            'kDefaults%d' % t if n else 'nullptr', 'kLowest%d' % t if n else 'nullptr',
            'kHighest%d' % t if n else 'nullptr', len(r.F), 'kFormulas%d' % t if r.F else 'nullptr', len(r.P), t))
    out.write('};\n')
    out.write('constexpr int kRowTypes[] = {%s};\n' % ', '.join(str(t) for t in types))


if __name__ == '__main__':
    emit(sys.stdout)
