#include "KwGdiDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "internal/KwGdiInternal.h"
#include "internal/KwGdiPath.h"
#include "internal/KwGdiStroke.h"

namespace {

struct CKwDraw
{
    std::shared_ptr<CKwGdiDc> m_Dc;
    CKwGdiBitmap* m_Target = nullptr;
    std::vector<RECT> m_Clip;
};

// The DC, its target and clip, under the caller's lock; false when there is nothing to draw on.
bool Open(HDC aDc, CKwDraw& aDraw)
{
    aDraw.m_Dc = KwGdiFindDc(aDc);
    if (!aDraw.m_Dc)
        return false;
    aDraw.m_Target = aDraw.m_Dc->Target();
    if (aDraw.m_Target == nullptr)
        return false;
    aDraw.m_Clip = KwGdiClipRects(*aDraw.m_Dc);
    return true;
}

RECT DeviceRect(const CKwGdiDc& aDc, LONG aLeft, LONG aTop, LONG aRight, LONG aBottom)
{
    POINT a = KwGdiToDevice(aDc, aLeft, aTop);
    POINT b = KwGdiToDevice(aDc, aRight, aBottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A brush handle or a system colour index + 1.
std::shared_ptr<CKwGdiBrush> BrushOf(HBRUSH aBrush)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(aBrush);
    if (v >= 1 && v <= 31)
        aBrush = KwPlatformSysColorBrush(static_cast<int>(v - 1));
    auto brush = KwGdiFindAs<CKwGdiBrush>(aBrush, EKwGdiKind::Brush);
    if (!brush)
        SetLastError(ERROR_INVALID_HANDLE);
    return brush;
}

struct CKwPen
{
    bool m_None = true;
    int m_Width = 1;
    int m_Style = PS_SOLID;
    std::vector<DWORD> m_UserStyle; // a cosmetic PS_USERSTYLE's pixels on and off
    bool m_Geometric = false; // an ExtCreatePen pen of PS_GEOMETRIC: outlines filled by m_Stroke
    CKwGdiStroke m_Stroke;
    CKwGdiPattern m_Pattern;
    unsigned m_Rop = 0xF0;
};

// The scale of logical lengths to device pixels, fractions kept.
double LengthScale(const CKwGdiDc& aDc)
{
    return std::fabs(static_cast<double>(KwGdiScaleX(aDc, 1 << 16))) / 65536.0;
}

CKwPen PenOf(const CKwDraw& aDraw)
{
    CKwPen pen;
    const CKwGdiDcState& s = aDraw.m_Dc->m_State;
    const CKwGdiPen& p = *s.m_Pen;
    if (p.m_Style == PS_NULL)
        return pen;
    pen.m_None = false;
    pen.m_Style = static_cast<int>(p.m_Style);
    pen.m_Rop = KwGdiRop2To3(s.m_Rop2);
    if (p.m_Ext) {
        if (!p.Geometric()) {
            // Cosmetic: one pixel whatever the mapping.
            pen.m_UserStyle = p.m_Dashes;
            pen.m_Pattern = KwGdiSolidPattern(*aDraw.m_Target, p.m_Color);
            return pen;
        }
        double scale = LengthScale(*aDraw.m_Dc);
        pen.m_Geometric = true;
        pen.m_Stroke.m_Width = std::max(1.0, p.m_Width * scale);
        pen.m_Width = static_cast<int>(std::lround(pen.m_Stroke.m_Width));
        pen.m_Stroke.m_Cap = p.m_ExtStyle & PS_ENDCAP_MASK;
        pen.m_Stroke.m_Join = p.m_ExtStyle & PS_JOIN_MASK;
        pen.m_Stroke.m_MiterLimit = s.m_MiterLimit;
        if (p.m_Style == PS_USERSTYLE) {
            for (DWORD d : p.m_Dashes)
                pen.m_Stroke.m_Dashes.push_back(d * scale);
        } else {
            pen.m_Stroke.m_Dashes = KwGdiGeometricDashes(p.m_Style, pen.m_Stroke.m_Width);
        }
        pen.m_Pattern = KwGdiBrushPattern(*aDraw.m_Dc, p.m_Brush.get());
        pen.m_None = pen.m_Pattern.m_None;
        return pen;
    }
    pen.m_Width = p.m_Width < 0 ? 1 : std::max(1, static_cast<int>(KwGdiScaleX(*aDraw.m_Dc, p.m_Width)));
    if (p.m_Width > 1 && pen.m_Width < 1)
        pen.m_Width = 1;
    pen.m_Pattern = KwGdiSolidPattern(*aDraw.m_Target, p.m_Width < 0 ? s.m_DcPenColor : p.m_Color);
    pen.m_Rop = KwGdiRop2To3(s.m_Rop2);
    return pen;
}

// The clip's bounds (empty when there is no clip area): a pen dot wholly outside them draws nothing.
RECT ClipBounds(const std::vector<RECT>& aClip)
{
    RECT bounds{0, 0, 0, 0};
    for (const RECT& r : aClip) {
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        if (bounds.left >= bounds.right) {
            bounds = r;
            continue;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

void PenDot(const CKwDraw& aDraw, const CKwPen& aPen, LONG aX, LONG aY, const RECT& aBounds)
{
    if (aPen.m_Width <= 1) {
        KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, aY, aX, aX + 1, aPen.m_Pattern, aPen.m_Rop);
        return;
    }
    // Only the rows the clip holds: a pen as wide as a record asks would otherwise cost a span per row it names.
    const int64_t half = (aPen.m_Width - 1) / 2;
    const int64_t top = std::max<int64_t>(int64_t{aY} - half, aBounds.top);
    const int64_t bottom = std::min<int64_t>(int64_t{aY} - half + aPen.m_Width, aBounds.bottom);
    const LONG left = static_cast<LONG>(std::max<int64_t>(int64_t{aX} - half, INT32_MIN));
    const LONG right = static_cast<LONG>(std::min<int64_t>(int64_t{aX} - half + aPen.m_Width, INT32_MAX));
    for (int64_t y = top; y < bottom; ++y)
        KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, static_cast<LONG>(y), left, right, aPen.m_Pattern, aPen.m_Rop);
}

// Style of cosmetic dotted and dashed pens: which steps along the line draw.
bool StyleOn(const CKwPen& aPen, long aStep)
{
    if (!aPen.m_UserStyle.empty()) {
        // Pixels on and off by the entries, in turn.
        long total = 0;
        for (DWORD d : aPen.m_UserStyle)
            total += static_cast<long>(d);
        if (total <= 0)
            return true; // a style of zero lengths draws the line whole
        long at = aStep % total;
        for (size_t i = 0; i < aPen.m_UserStyle.size(); ++i) {
            if (at < static_cast<long>(aPen.m_UserStyle[i]))
                return i % 2 == 0;
            at -= static_cast<long>(aPen.m_UserStyle[i]);
        }
        return true;
    }
    switch (aPen.m_Style) {
    case PS_ALTERNATE:
    case PS_DOT:
        return (aStep % 2) == 0;
    case PS_DASH:
        return (aStep % 24) < 18;
    case PS_DASHDOT:
        return (aStep % 24) < 12 || ((aStep % 24) >= 18 && (aStep % 24) < 21);
    case PS_DASHDOTDOT:
        return (aStep % 24) < 12 || ((aStep % 24) >= 16 && (aStep % 24) < 18) ||
               ((aStep % 24) >= 20 && (aStep % 24) < 22);
    default:
        return true;
    }
}

// Whether painting a pixel twice with the pen's operation gives what painting it once does (copy, merge, mask...).
// Any binary operation applied three times gives what it gives once, so only the count's parity and whether it
// reached two matter.
bool PaintsOnce(unsigned aRop)
{
    for (unsigned p = 0; p < 2; ++p) {
        for (unsigned d = 0; d < 2; ++d) {
            const unsigned once = (aRop >> (p * 4 + d)) & 1u;
            if (((aRop >> (p * 4 + once)) & 1u) != once)
                return false;
        }
    }
    return true;
}

// The steps of a Bresenham walk whose square dots cover a coordinate, on the major axis (one step a pixel) or the
// minor one (a move whenever the error runs out).
class CKwLineSteps
{
public:
    CKwLineSteps(POINT aFrom, POINT aTo, int64_t aWidth)
    {
        const int64_t dx = std::abs(int64_t{aTo.x} - aFrom.x);
        const int64_t dy = std::abs(int64_t{aTo.y} - aFrom.y);
        m_XMajor = dx >= dy;
        m_Major = m_XMajor ? dx : dy;
        m_Minor = m_XMajor ? dy : dx;
        m_Count = m_Major + 1;
        m_Start[0] = aFrom.x;
        m_Start[1] = aFrom.y;
        m_Step[0] = aFrom.x < aTo.x ? 1 : -1;
        m_Step[1] = aFrom.y < aTo.y ? 1 : -1;
        m_Half = (aWidth - 1) / 2;
        m_Width = aWidth;
    }
    int64_t Count() const { return m_Count; }
    // The coordinate on axis aAxis (0 x, 1 y) of the dot's centre at step aStep.
    int64_t At(int aAxis, int64_t aStep) const
    {
        return m_Start[aAxis] + m_Step[aAxis] * (IsMajor(aAxis) ? aStep : Moves(aStep));
    }
    // The steps whose dots cover aValue on axis aAxis, as [first, last] within the walk; first > last for none.
    std::pair<int64_t, int64_t> Covering(int aAxis, int64_t aValue) const
    {
        // A dot at c covers c - half .. c - half + width - 1.
        const int64_t lo = aValue - (m_Width - 1 - m_Half);
        const int64_t hi = aValue + m_Half;
        int64_t a = m_Step[aAxis] > 0 ? lo - m_Start[aAxis] : m_Start[aAxis] - hi;
        int64_t b = m_Step[aAxis] > 0 ? hi - m_Start[aAxis] : m_Start[aAxis] - lo;
        if (!IsMajor(aAxis)) {
            // Moves a..b: from the first step with a moves to the last before the first with b + 1.
            const int64_t first = FirstWithMoves(a);
            b = FirstWithMoves(b + 1) - 1;
            a = first;
        }
        return {std::max<int64_t>(a, 0), std::min<int64_t>(b, m_Count - 1)};
    }

private:
    bool IsMajor(int aAxis) const { return (aAxis == 0) == m_XMajor; }
    // After i steps the minor axis has moved ceil((i * minor - major / 2) / major) times, never fewer than none.
    int64_t Moves(int64_t aStep) const
    {
        if (m_Major == 0)
            return 0;
        const __int128 t = static_cast<__int128>(aStep) * m_Minor - m_Major / 2;
        if (t <= 0)
            return 0;
        return static_cast<int64_t>((t + m_Major - 1) / m_Major);
    }
    int64_t FirstWithMoves(int64_t aMoves) const
    {
        if (aMoves <= 0)
            return 0;
        if (m_Minor == 0)
            return m_Count;
        const __int128 v = (static_cast<__int128>(aMoves) - 1) * m_Major + m_Major / 2;
        return static_cast<int64_t>(std::min<__int128>(v / m_Minor + 1, m_Count));
    }

    bool m_XMajor;
    int64_t m_Major, m_Minor, m_Count, m_Half, m_Width;
    int64_t m_Start[2], m_Step[2];
};

// A solid wide line row by row: each row of the clip's bounds takes the span its covering dots make, painted once;
// where painting twice differs, each pixel is painted as often as dots cover it (odd counts once, even twice),
// which is what stamping every dot in turn gives. The cost is the rows and columns it reaches, not its length.
void WideSolidLine(const CKwDraw& aDraw, const CKwPen& aPen, POINT aFrom, POINT aTo, const RECT& aBounds)
{
    const int64_t width = aPen.m_Width;
    const int64_t half = (width - 1) / 2;
    const CKwLineSteps steps(aFrom, aTo, width);
    const int64_t top = std::max<int64_t>(std::min<int64_t>(aFrom.y, aTo.y) - half, aBounds.top);
    const int64_t bottom = std::min<int64_t>(std::max<int64_t>(aFrom.y, aTo.y) - half + width, aBounds.bottom);
    const bool once = PaintsOnce(aPen.m_Rop);
    for (int64_t y = top; y < bottom; ++y) {
        const std::pair<int64_t, int64_t> rowSteps = steps.Covering(1, y);
        const int64_t r0 = rowSteps.first;
        const int64_t r1 = rowSteps.second;
        if (r0 > r1)
            continue;
        const int64_t x0 = steps.At(0, r0);
        const int64_t x1 = steps.At(0, r1);
        const int64_t left = std::max<int64_t>(std::min(x0, x1) - half, aBounds.left);
        const int64_t right = std::min<int64_t>(std::max(x0, x1) - half + width, aBounds.right);
        if (left >= right)
            continue;
        const LONG row = static_cast<LONG>(y);
        if (once) {
            KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, row, static_cast<LONG>(left), static_cast<LONG>(right),
                          aPen.m_Pattern, aPen.m_Rop);
            continue;
        }
        auto kind = [&](int64_t aX) {
            const auto [c0, c1] = steps.Covering(0, aX);
            const int64_t n = std::min(c1, r1) - std::max(c0, r0) + 1;
            return n <= 0 ? 0 : (n % 2 == 1 ? 1 : 2);
        };
        int64_t runStart = left;
        int runKind = kind(left);
        for (int64_t x = left + 1; x <= right; ++x) {
            const int k = x < right ? kind(x) : -1;
            if (k == runKind)
                continue;
            for (int times = 0; times < runKind; ++times)
                KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, row, static_cast<LONG>(runStart), static_cast<LONG>(x),
                              aPen.m_Pattern, aPen.m_Rop);
            runStart = x;
            runKind = k;
        }
    }
}

// A line in surface coordinates without its last point (Bresenham); a wide pen draws its end point too. Only the
// steps whose dots can reach the clip's bounds are walked, from the state the walk has there, so a line a record
// names millions of pixels long costs what it draws and gives the same pixels.
void DeviceLine(const CKwDraw& aDraw, const CKwPen& aPen, POINT aFrom, POINT aTo)
{
    if (aPen.m_None)
        return;
    const RECT bounds = ClipBounds(aDraw.m_Clip);
    if (bounds.left >= bounds.right)
        return;
    const bool styled = !aPen.m_UserStyle.empty() || aPen.m_Style == PS_ALTERNATE || aPen.m_Style == PS_DOT ||
                        aPen.m_Style == PS_DASH || aPen.m_Style == PS_DASHDOT || aPen.m_Style == PS_DASHDOTDOT;
    if (aPen.m_Width > 1 && !styled) {
        WideSolidLine(aDraw, aPen, aFrom, aTo, bounds);
        return;
    }
    const int64_t dx = std::abs(int64_t{aTo.x} - aFrom.x);
    const int64_t dy = std::abs(int64_t{aTo.y} - aFrom.y);
    const int64_t sx = aFrom.x < aTo.x ? 1 : -1;
    const int64_t sy = aFrom.y < aTo.y ? 1 : -1;
    const bool wide = aPen.m_Width > 1;
    const int64_t count = std::max(dx, dy) + (wide ? 1 : 0);
    // The dot at c covers c - half .. c - half + width - 1 on each axis.
    const int64_t width = std::max(aPen.m_Width, 1);
    const int64_t half = (width - 1) / 2;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const int64_t from = xMajor ? aFrom.x : aFrom.y;
    const int64_t step = xMajor ? sx : sy;
    const int64_t low = (xMajor ? bounds.left : bounds.top) - (width - 1 - half);
    const int64_t high = (xMajor ? bounds.right : bounds.bottom) - 1 + half;
    int64_t first = step > 0 ? low - from : from - high;
    int64_t last = step > 0 ? high - from : from - low;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, count - 1);
    if (first > last)
        return;
    // After i steps the error is (major / 2 - i * minor) mod major, and the minor axis has moved once for each
    // major it took back.
    int64_t err = major / 2;
    int64_t minorMoves = 0;
    if (major > 0 && first > 0) {
        const int64_t t = major / 2 - first * minor;
        err = ((t % major) + major) % major;
        minorMoves = (err - t) / major;
    }
    int64_t x = xMajor ? aFrom.x + sx * first : aFrom.x + sx * minorMoves;
    int64_t y = xMajor ? aFrom.y + sy * minorMoves : aFrom.y + sy * first;
    for (int64_t i = first; i <= last; ++i) {
        if (StyleOn(aPen, static_cast<long>(i)) && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
            PenDot(aDraw, aPen, static_cast<LONG>(x), static_cast<LONG>(y), bounds);
        if (xMajor)
            x += sx;
        else
            y += sy;
        err -= minor;
        if (err < 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err += major;
        }
    }
}

void FillBands(const CKwDraw& aDraw, const std::vector<CKwRgnBand>& aBands, const CKwGdiPattern& aPattern,
               unsigned aRop)
{
    for (const CKwRgnBand& b : aBands)
        for (LONG y = b.m_Top; y < b.m_Bottom; ++y)
            for (const auto& s : b.m_Spans)
                KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, y, s.first, s.second, aPattern, aRop);
}

// Paints the pixels of polygons row by row as the scan finds them, no bands kept.
void FillPolygons(const CKwDraw& aDraw, const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode,
                  const CKwGdiPattern& aPattern, unsigned aRop)
{
    const RECT bounds = ClipBounds(aDraw.m_Clip);
    CKwGdiBitmap& target = *aDraw.m_Target;
    if (target.m_Bpp == 32 && aPattern.m_Solid && !aPattern.m_None && aRop == 0xF0 && aDraw.m_Clip.size() == 1) {
        // A solid copy inside one clip rectangle, as most drawing is: the spans straight into the row.
        const RECT clip = aDraw.m_Clip[0];
        const uint32_t value = aPattern.m_Value & 0x00FFFFFFu;
        KwGdiPolygonRowsF(aPolygons, aFillMode, bounds.top, bounds.bottom,
                          [&](LONG aY, const std::vector<std::pair<LONG, LONG>>& aSpans) {
                              if (aY < clip.top || aY >= clip.bottom)
                                  return;
                              auto* row = reinterpret_cast<uint32_t*>(target.Row(static_cast<int>(aY)));
                              for (const auto& s : aSpans) {
                                  const LONG x0 = std::max(s.first, clip.left), x1 = std::min(s.second, clip.right);
                                  if (x1 > x0)
                                      KwGdiFillRow32(row, x0, x1, value);
                              }
                          });
        return;
    }
    KwGdiPolygonRowsF(aPolygons, aFillMode, bounds.top, bounds.bottom,
                      [&](LONG aY, const std::vector<std::pair<LONG, LONG>>& aSpans) {
                          for (const auto& s : aSpans)
                              KwGdiFillSpan(*aDraw.m_Target, aDraw.m_Clip, aY, s.first, s.second, aPattern, aRop);
                      });
}

// Fills the inside of polygons of pixel points. Under an outline it is the polygon through the pixels' centres,
// where the outline drawn over the same points runs, so that fill and outline meet on slanted edges too (taken at
// the points' corners, as a region of the polygon is, a shallow edge's fill can stop a pixel short of its outline).
void FillInside(const CKwDraw& aDraw, const POINT* aPoints, const INT* aCounts, int aPolygons, int aFillMode,
                bool aOutlined, const CKwGdiPattern& aPattern, unsigned aRop)
{
    const double at = aOutlined ? 0.5 : 0;
    std::vector<CKwGdiPolygonF> polygons(static_cast<size_t>(std::max(aPolygons, 0)));
    for (int poly = 0; poly < aPolygons; ++poly) {
        CKwGdiPolygonF& p = polygons[static_cast<size_t>(poly)];
        p.reserve(static_cast<size_t>(std::max(aCounts[poly], 0)));
        for (int i = 0; i < aCounts[poly]; ++i)
            p.push_back(CKwGdiPointF{aPoints[i].x + at, aPoints[i].y + at});
        aPoints += aCounts[poly];
    }
    FillPolygons(aDraw, polygons, aFillMode, aPattern, aRop);
}

unsigned BrushRop(const CKwDraw& aDraw)
{
    return KwGdiRop2To3(aDraw.m_Dc->m_State.m_Rop2);
}

// Lines of surface points with the pen: a cosmetic one pixel by pixel, a geometric one as the area its width,
// caps and joins cover, filled once (so that an XOR pen does not undo its own overlaps).
void StrokeLines(const CKwDraw& aDraw, const CKwPen& aPen, const std::vector<CKwGdiFlatFigure>& aLines)
{
    if (aPen.m_None)
        return;
    if (!aPen.m_Geometric) {
        for (const CKwGdiFlatFigure& f : aLines) {
            for (size_t i = 0; i + 1 < f.m_Points.size(); ++i)
                DeviceLine(aDraw, aPen, f.m_Points[i], f.m_Points[i + 1]);
            if (f.m_Closed && f.m_Points.size() > 1)
                DeviceLine(aDraw, aPen, f.m_Points.back(), f.m_Points.front());
        }
        return;
    }
    std::vector<CKwGdiPolygonF> polygons;
    for (const CKwGdiFlatFigure& f : aLines) {
        // A point names its pixel: the line runs through the pixels' centres.
        CKwGdiStrokeLine line;
        line.m_Closed = f.m_Closed;
        for (const POINT& p : f.m_Points)
            line.m_Points.push_back(CKwGdiPointF{p.x + 0.5, p.y + 0.5});
        KwGdiStrokePolygons(aPen.m_Stroke, line, polygons);
    }
    FillPolygons(aDraw, polygons, WINDING, aPen.m_Pattern, aPen.m_Rop);
}

// How far a PS_INSIDEFRAME geometric pen's figure moves in from the bounding rectangle so that the stroke stays
// inside it (logical units); 0 for other pens.
double FrameInset(const CKwDraw& aDraw)
{
    const CKwGdiPen& p = *aDraw.m_Dc->m_State.m_Pen;
    if (!p.Geometric() || p.m_Style != PS_INSIDEFRAME)
        return 0;
    return std::max(0.0, p.m_Width / 2.0 - 0.5);
}

BOOL PolyPolygonImpl(HDC aDc, const POINT* aPoints, const INT* aCounts, int aPolygons)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (aPoints == nullptr || aCounts == nullptr || aPolygons <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Open(aDc, d))
        return FALSE;
    if (KwGdiPathRecording(*d.m_Dc)) {
        const POINT* p = aPoints;
        for (int poly = 0; poly < aPolygons; ++poly) {
            CKwGdiFigure f;
            for (int i = 0; i < aCounts[poly]; ++i)
                f.push_back(CKwGdiFigurePoint{static_cast<BYTE>(i == 0 ? PT_MOVETO : PT_LINETO),
                                              static_cast<double>(p[i].x), static_cast<double>(p[i].y)});
            if (!f.empty())
                f.back().m_Type |= PT_CLOSEFIGURE;
            KwGdiPathAdd(*d.m_Dc, f);
            p += aCounts[poly];
        }
        return TRUE;
    }
    size_t total = 0;
    for (int i = 0; i < aPolygons; ++i) {
        if (aCounts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        total += static_cast<size_t>(aCounts[i]);
    }
    std::vector<POINT> dev(total);
    for (size_t i = 0; i < total; ++i)
        dev[i] = KwGdiToDevice(*d.m_Dc, aPoints[i].x, aPoints[i].y);
    CKwPen pen = PenOf(d);
    FillInside(d, dev.data(), aCounts, aPolygons, d.m_Dc->m_State.m_PolyFillMode, !pen.m_None,
               KwGdiBrushPattern(*d.m_Dc, d.m_Dc->m_State.m_Brush.get()), BrushRop(d));
    std::vector<CKwGdiFlatFigure> lines;
    size_t at = 0;
    for (int poly = 0; poly < aPolygons; ++poly) {
        lines.push_back(CKwGdiFlatFigure{std::vector<POINT>(dev.begin() + at, dev.begin() + at + aCounts[poly]), true});
        at += aCounts[poly];
    }
    StrokeLines(d, pen, lines);
    return TRUE;
}

void FillDeviceRect(const CKwDraw& aDraw, const RECT& aRect, const CKwGdiPattern& aPattern, unsigned aRop)
{
    KwGdiFillRects(*aDraw.m_Target, aDraw.m_Clip, {aRect}, aPattern, aRop);
}

// A rectangle of logical pixels filled upright, or turned with the world transform.
void FillLogicalRect(const CKwDraw& aDraw, LONG aLeft, LONG aTop, LONG aRight, LONG aBottom,
                     const CKwGdiPattern& aPattern, unsigned aRop)
{
    if (KwGdiRotated(*aDraw.m_Dc)) {
        FillBands(aDraw,
                  KwGdiTurnedRectBands(*aDraw.m_Dc, std::min(aLeft, aRight), std::min(aTop, aBottom),
                                       std::max(aLeft, aRight), std::max(aTop, aBottom)),
                  aPattern, aRop);
        return;
    }
    FillDeviceRect(aDraw, DeviceRect(*aDraw.m_Dc, aLeft, aTop, aRight, aBottom), aPattern, aRop);
}

std::shared_ptr<CKwGdiRegion> RegionOf(HRGN aRegion)
{
    auto r = KwGdiFindAs<CKwGdiRegion>(aRegion, EKwGdiKind::Region);
    if (!r)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

// A region (logical = device units of the DC) moved to surface coordinates.
std::vector<CKwRgnBand> SurfaceBands(const CKwDraw& aDraw, const CKwGdiRegion& aRegion)
{
    CKwGdiRegion r = aRegion;
    POINT o = KwGdiToDevice(*aDraw.m_Dc, 0, 0);
    r.Offset(o.x, o.y);
    return r.m_Bands;
}

} // namespace

COLORREF SetPixel(HDC aDc, int aX, int aY, COLORREF aColor)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return CLR_INVALID;
    POINT p = KwGdiToDevice(*d.m_Dc, aX, aY);
    CKwGdiPattern pattern = KwGdiSolidPattern(*d.m_Target, aColor);
    KwGdiFillSpan(*d.m_Target, d.m_Clip, p.y, p.x, p.x + 1, pattern, 0xF0);
    return d.m_Target->ColorOf(pattern.m_Value);
}

COLORREF GetPixel(HDC aDc, int aX, int aY)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return CLR_INVALID;
    POINT p = KwGdiToDevice(*d.m_Dc, aX, aY);
    for (const RECT& r : d.m_Clip)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return d.m_Target->ColorOf(d.m_Target->Get(p.x, p.y));
    return CLR_INVALID;
}

BOOL LineTo(HDC aDc, int aX, int aY)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return FALSE;
    POINT& pos = d.m_Dc->m_State.m_Pos;
    if (KwGdiPathRecording(*d.m_Dc)) {
        KwGdiPathAdd(*d.m_Dc, {CKwGdiFigurePoint{PT_LINETO, static_cast<double>(aX), static_cast<double>(aY)}});
        pos = POINT{aX, aY};
        return TRUE;
    }
    StrokeLines(d, PenOf(d),
                {CKwGdiFlatFigure{{KwGdiToDevice(*d.m_Dc, pos.x, pos.y), KwGdiToDevice(*d.m_Dc, aX, aY)}, false}});
    pos = POINT{aX, aY};
    return TRUE;
}

BOOL Polyline(HDC aDc, const POINT* aPoints, int aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (aPoints == nullptr || aCount < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Open(aDc, d))
        return FALSE;
    if (KwGdiPathRecording(*d.m_Dc)) {
        CKwGdiFigure f;
        for (int i = 0; i < aCount; ++i)
            f.push_back(CKwGdiFigurePoint{static_cast<BYTE>(i == 0 ? PT_MOVETO : PT_LINETO),
                                          static_cast<double>(aPoints[i].x), static_cast<double>(aPoints[i].y)});
        KwGdiPathAdd(*d.m_Dc, f);
        d.m_Dc->m_State.m_Path.m_NewFigure = true;
        return TRUE;
    }
    CKwGdiFlatFigure line;
    for (int i = 0; i < aCount; ++i)
        line.m_Points.push_back(KwGdiToDevice(*d.m_Dc, aPoints[i].x, aPoints[i].y));
    StrokeLines(d, PenOf(d), {line});
    return TRUE;
}

BOOL PolylineTo(HDC aDc, const POINT* aPoints, DWORD aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aPoints == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (DWORD i = 0; i < aCount; ++i)
        if (!LineTo(aDc, aPoints[i].x, aPoints[i].y))
            return FALSE;
    return TRUE;
}

BOOL Rectangle(HDC aDc, int aLeft, int aTop, int aRight, int aBottom)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return FALSE;
    const CKwGdiDcState& st = d.m_Dc->m_State;
    if (KwGdiPathRecording(*d.m_Dc)) {
        // The compatible mode leaves the right and bottom edges out, as its drawn rectangles do.
        int less = st.m_GraphicsMode == GM_COMPATIBLE ? 1 : 0;
        KwGdiPathAdd(*d.m_Dc,
                     KwGdiRectFigure(std::min(aLeft, aRight), std::min(aTop, aBottom), std::max(aLeft, aRight) - less,
                                     std::max(aTop, aBottom) - less, st.m_ArcDirection));
        return TRUE;
    }
    if (KwGdiRotated(*d.m_Dc) || PenOf(d).m_Geometric) {
        // The outline runs over the edge pixels, as an upright one does: the last row and column inside.
        double in = FrameInset(d);
        KwGdiDrawFigure(*d.m_Dc,
                        KwGdiRectFigure(std::min(aLeft, aRight) + in, std::min(aTop, aBottom) + in,
                                        std::max(aLeft, aRight) - 1 - in, std::max(aTop, aBottom) - 1 - in,
                                        st.m_ArcDirection),
                        true, true);
        return TRUE;
    }
    RECT r = DeviceRect(*d.m_Dc, aLeft, aTop, aRight, aBottom);
    CKwPen pen = PenOf(d);
    CKwGdiPattern brush = KwGdiBrushPattern(*d.m_Dc, d.m_Dc->m_State.m_Brush.get());
    if (pen.m_None) {
        // Without a pen the filled part is one pixel smaller on the right and the bottom, as the system does.
        FillDeviceRect(d, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush, BrushRop(d));
        return TRUE;
    }
    // Corners a record names can lie a whole int apart: sizes in 64 bits.
    const int64_t width = int64_t{r.right} - r.left;
    const int64_t height = int64_t{r.bottom} - r.top;
    if (width < 2 || height < 2) {
        FillDeviceRect(d, r, pen.m_Pattern, pen.m_Rop);
        return TRUE;
    }
    LONG w = static_cast<LONG>(std::min<int64_t>(pen.m_Width, std::min(width, height) / 2));
    FillDeviceRect(d, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, brush, BrushRop(d));
    FillDeviceRect(d, RECT{r.left, r.top, r.right, r.top + w}, pen.m_Pattern, pen.m_Rop);
    FillDeviceRect(d, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen.m_Pattern, pen.m_Rop);
    FillDeviceRect(d, RECT{r.left, r.top + w, r.left + w, r.bottom - w}, pen.m_Pattern, pen.m_Rop);
    FillDeviceRect(d, RECT{r.right - w, r.top + w, r.right, r.bottom - w}, pen.m_Pattern, pen.m_Rop);
    return TRUE;
}

BOOL Ellipse(HDC aDc, int aLeft, int aTop, int aRight, int aBottom)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return FALSE;
    if (KwGdiPathRecording(*d.m_Dc)) {
        KwGdiPathAdd(*d.m_Dc, KwGdiEllipseFigure(aLeft, aTop, aRight, aBottom, d.m_Dc->m_State.m_ArcDirection));
        return TRUE;
    }
    if (KwGdiRotated(*d.m_Dc) || PenOf(d).m_Geometric) {
        // Drawn over the pixels the upright ellipse covers: right and bottom left out.
        double in = FrameInset(d);
        KwGdiDrawFigure(*d.m_Dc,
                        KwGdiEllipseFigure(std::min(aLeft, aRight) + in, std::min(aTop, aBottom) + in,
                                           std::max(aLeft, aRight) - 1 - in, std::max(aTop, aBottom) - 1 - in,
                                           d.m_Dc->m_State.m_ArcDirection),
                        true, true);
        return TRUE;
    }
    RECT r = DeviceRect(*d.m_Dc, aLeft, aTop, aRight, aBottom);
    // Only the rows the clip holds; a pen's inset is held to what a LONG carries.
    const RECT bounds = ClipBounds(d.m_Clip);
    CKwPen pen = PenOf(d);
    const int64_t w = pen.m_None ? 0 : pen.m_Width;
    auto moved = [](LONG aValue, int64_t aBy) {
        return static_cast<LONG>(std::clamp<int64_t>(aValue + aBy, INT32_MIN, INT32_MAX));
    };
    std::vector<CKwRgnBand> outer = KwGdiEllipseBands(r.left, r.top, r.right, r.bottom, bounds.top, bounds.bottom);
    std::vector<CKwRgnBand> inner = KwGdiEllipseBands(moved(r.left, w), moved(r.top, w), moved(r.right, -w),
                                                      moved(r.bottom, -w), bounds.top, bounds.bottom);
    FillBands(d, inner, KwGdiBrushPattern(*d.m_Dc, d.m_Dc->m_State.m_Brush.get()), BrushRop(d));
    if (!pen.m_None)
        FillBands(d, KwGdiCombineBands(outer, inner, RGN_DIFF), pen.m_Pattern, pen.m_Rop);
    return TRUE;
}

BOOL RoundRect(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aWidth, int aHeight)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (!Open(aDc, d))
        return FALSE;
    if (KwGdiPathRecording(*d.m_Dc)) {
        KwGdiPathAdd(*d.m_Dc, KwGdiRoundRectFigure(aLeft, aTop, aRight, aBottom, aWidth, aHeight,
                                                   d.m_Dc->m_State.m_ArcDirection));
        return TRUE;
    }
    if (KwGdiRotated(*d.m_Dc) || PenOf(d).m_Geometric) {
        double in = FrameInset(d);
        KwGdiDrawFigure(*d.m_Dc,
                        KwGdiRoundRectFigure(std::min(aLeft, aRight) + in, std::min(aTop, aBottom) + in,
                                             std::max(aLeft, aRight) - 1 - in, std::max(aTop, aBottom) - 1 - in, aWidth,
                                             aHeight, d.m_Dc->m_State.m_ArcDirection),
                        true, true);
        return TRUE;
    }
    RECT r = DeviceRect(*d.m_Dc, aLeft, aTop, aRight, aBottom);
    const int64_t cw = std::abs(int64_t{KwGdiScaleX(*d.m_Dc, aWidth)});
    const int64_t ch = std::abs(int64_t{KwGdiScaleY(*d.m_Dc, aHeight)});
    // Only the rows the clip holds; a pen's inset is held to what a LONG carries.
    const RECT bounds = ClipBounds(d.m_Clip);
    auto held = [](int64_t aValue) { return static_cast<LONG>(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX)); };
    CKwPen pen = PenOf(d);
    const int64_t w = pen.m_None ? 0 : pen.m_Width;
    std::vector<CKwRgnBand> outer =
        KwGdiRoundRectBands(r.left, r.top, r.right, r.bottom, held(cw), held(ch), bounds.top, bounds.bottom);
    std::vector<CKwRgnBand> inner = KwGdiRoundRectBands(
        held(r.left + w), held(r.top + w), held(r.right - w), held(r.bottom - w),
        held(std::max<int64_t>(cw - 2 * w, 0)), held(std::max<int64_t>(ch - 2 * w, 0)), bounds.top, bounds.bottom);
    FillBands(d, inner, KwGdiBrushPattern(*d.m_Dc, d.m_Dc->m_State.m_Brush.get()), BrushRop(d));
    if (!pen.m_None)
        FillBands(d, KwGdiCombineBands(outer, inner, RGN_DIFF), pen.m_Pattern, pen.m_Rop);
    return TRUE;
}

namespace {

const double kPi = 3.14159265358979323846;

// The angle (counter-clockwise on the screen from the right, radians) of the ellipse's point on the line from its
// centre to (aX, aY).
double EllipseAngle(double aCx, double aCy, double aRx, double aRy, double aX, double aY)
{
    return std::atan2(-(aY - aCy) * aRx, (aX - aCx) * aRy);
}

// The sweep from a0 to a1 in the arc direction: the same angle is a whole turn.
double Sweep(double aA0, double aA1, int aDirection)
{
    double sweep = aA1 - aA0;
    if (aDirection == AD_CLOCKWISE) {
        while (sweep >= 0)
            sweep -= 2 * kPi;
    } else {
        while (sweep <= 0)
            sweep += 2 * kPi;
    }
    return sweep;
}

// The arc's points in logical coordinates, start and end included, going round by the arc direction.
std::vector<POINT> ArcPoints(int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd,
                             int aYEnd, int aDirection)
{
    // The curve runs over the pixels the ellipse covers: right and bottom are left out, as for Ellipse.
    // In doubles: a record's corners can lie a whole int apart.
    double cx = (static_cast<double>(std::min(aLeft, aRight)) + std::max(aLeft, aRight) - 1) / 2.0;
    double cy = (static_cast<double>(std::min(aTop, aBottom)) + std::max(aTop, aBottom) - 1) / 2.0;
    double rx = std::max(std::abs(static_cast<double>(aRight) - aLeft) - 1, 0.0) / 2.0;
    double ry = std::max(std::abs(static_cast<double>(aBottom) - aTop) - 1, 0.0) / 2.0;
    double a0 = EllipseAngle(cx, cy, rx, ry, aXStart, aYStart);
    double sweep = Sweep(a0, EllipseAngle(cx, cy, rx, ry, aXEnd, aYEnd), aDirection);
    int steps = static_cast<int>(std::clamp(std::fabs(sweep) * std::max(rx, ry) / 2.0, 4.0, 720.0));
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + sweep * i / steps;
        points.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                               static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
    }
    return points;
}

// The same arc as a figure of cubic curves for a path; aStart is the type of its first point.
CKwGdiFigure ArcFigure(int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd, int aYEnd,
                       int aDirection, BYTE aStart)
{
    double cx = (static_cast<double>(aLeft) + aRight) / 2.0;
    double cy = (static_cast<double>(aTop) + aBottom) / 2.0;
    double rx = std::abs(static_cast<double>(aRight) - aLeft) / 2.0;
    double ry = std::abs(static_cast<double>(aBottom) - aTop) / 2.0;
    double a0 = EllipseAngle(cx, cy, rx, ry, aXStart, aYStart);
    double sweep = Sweep(a0, EllipseAngle(cx, cy, rx, ry, aXEnd, aYEnd), aDirection);
    CKwGdiFigure f{CKwGdiFigurePoint{aStart, cx + rx * std::cos(a0), cy - ry * std::sin(a0)}};
    KwGdiArcBeziers(cx, cy, rx, ry, a0, sweep, f);
    return f;
}

int Direction(HDC aDc)
{
    int direction = GetArcDirection(aDc);
    return direction == 0 ? AD_COUNTERCLOCKWISE : direction;
}

// The DC records into its path: the figure goes there.
bool Record(HDC aDc, const CKwGdiFigure& aFigure, bool aNewFigure)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc || !KwGdiPathRecording(*dc))
        return false;
    KwGdiPathAdd(*dc, aFigure);
    if (aNewFigure)
        dc->m_State.m_Path.m_NewFigure = true;
    return true;
}

// The flatness in logical units of curves cut before the DC maps them: the device one over the most the DC
// stretches a logical length.
double LogicalFlatness(HDC aDc)
{
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return kKwGdiFlatness;
    double ox = 0, oy = 0, ax = 0, ay = 0, bx = 0, by = 0;
    KwGdiToDeviceF(*dc, 0, 0, ox, oy);
    KwGdiToDeviceF(*dc, 1, 0, ax, ay);
    KwGdiToDeviceF(*dc, 0, 1, bx, by);
    ax -= ox;
    ay -= oy;
    bx -= ox;
    by -= oy;
    // The larger singular value of the map's linear part.
    const double sum = ax * ax + ay * ay + bx * bx + by * by;
    const double det = ax * by - ay * bx;
    const double stretch = std::sqrt((sum + std::sqrt(std::max(sum * sum - 4 * det * det, 0.0))) / 2);
    return std::isfinite(stretch) && stretch > 0 ? kKwGdiFlatness / stretch : kKwGdiFlatness;
}

bool BezierPoints(HDC aDc, POINT aStart, const POINT* aPoints, DWORD aCount, std::vector<POINT>& aOut)
{
    if (aPoints == nullptr || aCount % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const double flatness = LogicalFlatness(aDc);
    aOut.push_back(aStart);
    for (DWORD i = 0; i < aCount; i += 3)
        KwGdiFlattenBezier(aOut.back(), aPoints[i], aPoints[i + 1], aPoints[i + 2], aOut, flatness);
    return true;
}

} // namespace

BOOL Arc(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd, int aYEnd)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    int dir = Direction(aDc);
    if (Record(aDc, ArcFigure(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir, PT_MOVETO), true))
        return TRUE;
    std::vector<POINT> points = ArcPoints(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir);
    return Polyline(aDc, points.data(), static_cast<int>(points.size()));
}

BOOL ArcTo(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd, int aYEnd)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    int dir = Direction(aDc);
    CKwGdiFigure f = ArcFigure(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir, PT_LINETO);
    if (Record(aDc, f, false)) {
        MoveToEx(aDc, static_cast<int>(std::lround(f.back().m_X)), static_cast<int>(std::lround(f.back().m_Y)),
                 nullptr);
        // MoveToEx starts a figure; the arc's end goes on.
        KwGdiFindDc(aDc)->m_State.m_Path.m_NewFigure = false;
        return TRUE;
    }
    std::vector<POINT> points = ArcPoints(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir);
    if (!LineTo(aDc, points.front().x, points.front().y) ||
        !Polyline(aDc, points.data(), static_cast<int>(points.size())))
        return FALSE;
    return MoveToEx(aDc, points.back().x, points.back().y, nullptr);
}

BOOL AngleArc(HDC aDc, int aX, int aY, DWORD aRadius, FLOAT aStartAngle, FLOAT aSweepAngle)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (!KwGdiFindDc(aDc))
        return FALSE;
    if (aRadius > 0x7FFFFFFFu || !std::isfinite(aStartAngle) || !std::isfinite(aSweepAngle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    double r = aRadius;
    double a0 = aStartAngle * kPi / 180.0;
    // More than a turn or two draws nothing new.
    double sweep = std::clamp(static_cast<double>(aSweepAngle), -720.0, 720.0) * kPi / 180.0;
    CKwGdiFigure f{CKwGdiFigurePoint{PT_LINETO, aX + r * std::cos(a0), aY - r * std::sin(a0)}};
    if (sweep != 0)
        KwGdiArcBeziers(aX, aY, r, r, a0, sweep, f);
    POINT end{static_cast<LONG>(std::lround(aX + r * std::cos(a0 + sweep))),
              static_cast<LONG>(std::lround(aY - r * std::sin(a0 + sweep)))};
    if (Record(aDc, f, false)) {
        MoveToEx(aDc, end.x, end.y, nullptr);
        KwGdiFindDc(aDc)->m_State.m_Path.m_NewFigure = false;
        return TRUE;
    }
    int steps = static_cast<int>(std::clamp(std::fabs(sweep) * r / 2.0, 4.0, 1440.0));
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + sweep * i / steps;
        points.push_back(POINT{static_cast<LONG>(std::lround(aX + r * std::cos(a))),
                               static_cast<LONG>(std::lround(aY - r * std::sin(a)))});
    }
    if (!LineTo(aDc, points.front().x, points.front().y) ||
        !Polyline(aDc, points.data(), static_cast<int>(points.size())))
        return FALSE;
    return MoveToEx(aDc, end.x, end.y, nullptr);
}

BOOL Pie(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd, int aYEnd)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    int dir = Direction(aDc);
    CKwGdiFigure f = ArcFigure(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir, PT_MOVETO);
    f.push_back(CKwGdiFigurePoint{PT_LINETO | PT_CLOSEFIGURE, (static_cast<double>(aLeft) + aRight) / 2.0,
                                  (static_cast<double>(aTop) + aBottom) / 2.0});
    if (Record(aDc, f, true))
        return TRUE;
    std::vector<POINT> points = ArcPoints(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir);
    points.push_back(
        POINT{static_cast<LONG>((int64_t{aLeft} + aRight) / 2), static_cast<LONG>((int64_t{aTop} + aBottom) / 2)});
    return Polygon(aDc, points.data(), static_cast<int>(points.size()));
}

BOOL Chord(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, int aXStart, int aYStart, int aXEnd, int aYEnd)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    int dir = Direction(aDc);
    CKwGdiFigure f = ArcFigure(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir, PT_MOVETO);
    f.back().m_Type |= PT_CLOSEFIGURE;
    if (Record(aDc, f, true))
        return TRUE;
    std::vector<POINT> points = ArcPoints(aLeft, aTop, aRight, aBottom, aXStart, aYStart, aXEnd, aYEnd, dir);
    return Polygon(aDc, points.data(), static_cast<int>(points.size()));
}

BOOL PolyBezier(HDC aDc, const POINT* aPoints, DWORD aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aPoints != nullptr && aCount >= 1 && (aCount - 1) % 3 == 0) {
        CKwGdiFigure f;
        for (DWORD i = 0; i < aCount; ++i)
            f.push_back(CKwGdiFigurePoint{static_cast<BYTE>(i == 0 ? PT_MOVETO : PT_BEZIERTO),
                                          static_cast<double>(aPoints[i].x), static_cast<double>(aPoints[i].y)});
        if (Record(aDc, f, true))
            return TRUE;
    }
    if (aPoints == nullptr || aCount < 4 || (aCount - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwDraw d;
    if (!Open(aDc, d))
        return FALSE;
    // Cut into lines in device pixels, as a path's curves are: a zoomed curve stays as smooth.
    auto device = [&](DWORD aIndex) { return KwGdiToDevice(*d.m_Dc, aPoints[aIndex].x, aPoints[aIndex].y); };
    CKwGdiFlatFigure line;
    line.m_Points.push_back(device(0));
    for (DWORD i = 1; i < aCount; i += 3)
        KwGdiFlattenBezier(line.m_Points.back(), device(i), device(i + 1), device(i + 2), line.m_Points);
    StrokeLines(d, PenOf(d), {line});
    return TRUE;
}

BOOL PolyBezierTo(HDC aDc, const POINT* aPoints, DWORD aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aPoints != nullptr && aCount >= 3 && aCount % 3 == 0) {
        CKwGdiFigure f;
        for (DWORD i = 0; i < aCount; ++i)
            f.push_back(
                CKwGdiFigurePoint{PT_BEZIERTO, static_cast<double>(aPoints[i].x), static_cast<double>(aPoints[i].y)});
        if (Record(aDc, f, false)) {
            KwGdiFindDc(aDc)->m_State.m_Pos = aPoints[aCount - 1];
            return TRUE;
        }
    }
    POINT start{};
    std::vector<POINT> points;
    if (!GetCurrentPositionEx(aDc, &start) || !BezierPoints(aDc, start, aPoints, aCount, points))
        return FALSE;
    return PolylineTo(aDc, points.data() + 1, static_cast<DWORD>(points.size() - 1));
}

BOOL PolyDraw(HDC aDc, const POINT* aPoints, const BYTE* aTypes, int aCount)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    if (aCount < 0 || (aCount > 0 && (aPoints == nullptr || aTypes == nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The types are checked before anything is drawn: curves come as three points.
    for (int i = 0; i < aCount; ++i) {
        BYTE type = aTypes[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
        bool curve = type == PT_BEZIERTO && i + 2 < aCount && (aTypes[i + 1] & ~PT_CLOSEFIGURE) == PT_BEZIERTO &&
                     (aTypes[i + 2] & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
        if (type != PT_MOVETO && type != PT_LINETO && !curve) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (curve)
            i += 2;
    }
    POINT start = dc->m_State.m_Pos;
    for (int i = 0; i < aCount; ++i) {
        BYTE type = aTypes[i] & static_cast<BYTE>(~PT_CLOSEFIGURE);
        if (type == PT_MOVETO) {
            MoveToEx(aDc, aPoints[i].x, aPoints[i].y, nullptr);
            start = aPoints[i];
        } else if (type == PT_LINETO) {
            LineTo(aDc, aPoints[i].x, aPoints[i].y);
        } else {
            PolyBezierTo(aDc, aPoints + i, 3);
            i += 2;
        }
        if (aTypes[i] & PT_CLOSEFIGURE) {
            if (KwGdiPathRecording(*dc))
                CloseFigure(aDc);
            else
                LineTo(aDc, start.x, start.y);
        }
    }
    return TRUE;
}

void KwGdiFillAndStroke(CKwGdiDc& aDc, const std::vector<CKwGdiFlatFigure>& aFigures, bool aFill, bool aStroke)
{
    CKwDraw d;
    if (!Open(static_cast<HDC>(KwGdiHandle(aDc)), d))
        return;
    if (aFill) {
        std::vector<POINT> points;
        std::vector<INT> counts;
        for (const CKwGdiFlatFigure& f : aFigures) {
            if (f.m_Points.empty())
                continue;
            points.insert(points.end(), f.m_Points.begin(), f.m_Points.end());
            counts.push_back(static_cast<INT>(f.m_Points.size()));
        }
        if (!counts.empty())
            FillInside(d, points.data(), counts.data(), static_cast<int>(counts.size()), aDc.m_State.m_PolyFillMode,
                       aStroke && !PenOf(d).m_None, KwGdiBrushPattern(aDc, aDc.m_State.m_Brush.get()), BrushRop(d));
    }
    if (aStroke)
        StrokeLines(d, PenOf(d), aFigures);
}

BOOL Polygon(HDC aDc, const POINT* aPoints, int aCount)
{
    return PolyPolygonImpl(aDc, aPoints, &aCount, 1);
}

BOOL PolyPolygon(HDC aDc, const POINT* aPoints, const INT* aCounts, int aPolygons)
{
    return PolyPolygonImpl(aDc, aPoints, aCounts, aPolygons);
}

int FillRect(HDC aDc, const RECT* aRect, HBRUSH aBrush)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    std::shared_ptr<CKwGdiBrush> brush = BrushOf(aBrush);
    if (aRect == nullptr || !brush || !Open(aDc, d))
        return FALSE;
    FillLogicalRect(d, aRect->left, aRect->top, aRect->right, aRect->bottom, KwGdiBrushPattern(*d.m_Dc, brush.get()),
                    0xF0);
    return TRUE;
}

int FrameRect(HDC aDc, const RECT* aRect, HBRUSH aBrush)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    std::shared_ptr<CKwGdiBrush> brush = BrushOf(aBrush);
    if (aRect == nullptr || !brush || !Open(aDc, d))
        return FALSE;
    RECT r = DeviceRect(*d.m_Dc, aRect->left, aRect->top, aRect->right, aRect->bottom);
    if (KwGdiEmpty(r))
        return TRUE;
    CKwGdiPattern p = KwGdiBrushPattern(*d.m_Dc, brush.get());
    KwGdiFillRects(*d.m_Target, d.m_Clip,
                   {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                    RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1},
                    RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}},
                   p, 0xF0);
    return TRUE;
}

BOOL InvertRect(HDC aDc, const RECT* aRect)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (aRect == nullptr || !Open(aDc, d))
        return FALSE;
    FillLogicalRect(d, aRect->left, aRect->top, aRect->right, aRect->bottom, CKwGdiPattern{}, 0x55);
    return TRUE;
}

BOOL DrawFocusRect(HDC aDc, const RECT* aRect)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    if (aRect == nullptr || !Open(aDc, d))
        return FALSE;
    RECT r = DeviceRect(*d.m_Dc, aRect->left, aRect->top, aRect->right, aRect->bottom);
    if (KwGdiEmpty(r))
        return TRUE;
    CKwGdiPattern none;
    auto dot = [&](LONG aX, LONG aY) {
        if (((aX - r.left) + (aY - r.top)) % 2 == 0)
            KwGdiFillSpan(*d.m_Target, d.m_Clip, aY, aX, aX + 1, none, 0x55);
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL FillRgn(HDC aDc, HRGN aRegion, HBRUSH aBrush)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    std::shared_ptr<CKwGdiBrush> brush = BrushOf(aBrush);
    std::shared_ptr<CKwGdiRegion> region = RegionOf(aRegion);
    if (!brush || !region || !Open(aDc, d))
        return FALSE;
    FillBands(d, SurfaceBands(d, *region), KwGdiBrushPattern(*d.m_Dc, brush.get()), 0xF0);
    return TRUE;
}

BOOL PaintRgn(HDC aDc, HRGN aRegion)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    return FillRgn(aDc, aRegion, static_cast<HBRUSH>(KwGdiHandle(*dc->m_State.m_Brush)));
}

BOOL InvertRgn(HDC aDc, HRGN aRegion)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    std::shared_ptr<CKwGdiRegion> region = RegionOf(aRegion);
    if (!region || !Open(aDc, d))
        return FALSE;
    FillBands(d, SurfaceBands(d, *region), CKwGdiPattern{}, 0x55);
    return TRUE;
}

BOOL FrameRgn(HDC aDc, HRGN aRegion, HBRUSH aBrush, int aWidth, int aHeight)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    std::shared_ptr<CKwGdiBrush> brush = BrushOf(aBrush);
    std::shared_ptr<CKwGdiRegion> region = RegionOf(aRegion);
    if (!brush || !region || aWidth < 0 || aHeight < 0 || !Open(aDc, d))
        return FALSE;
    // The frame is the region less what stays inside it when moved by the frame's width and height each way.
    std::vector<CKwRgnBand> inner = region->m_Bands;
    for (POINT shift : {POINT{aWidth, 0}, POINT{-aWidth, 0}, POINT{0, aHeight}, POINT{0, -aHeight}}) {
        CKwGdiRegion moved = *region;
        moved.Offset(shift.x, shift.y);
        inner = KwGdiCombineBands(inner, moved.m_Bands, RGN_AND);
    }
    CKwGdiRegion frame;
    frame.m_Bands = KwGdiCombineBands(region->m_Bands, inner, RGN_DIFF);
    FillBands(d, SurfaceBands(d, frame), KwGdiBrushPattern(*d.m_Dc, brush.get()), 0xF0);
    return TRUE;
}

BOOL PatBlt(HDC aDc, int aX, int aY, int aWidth, int aHeight, DWORD aRop)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwDraw d;
    unsigned rop = (aRop >> 16) & 0xFFu;
    if (((rop >> 2) ^ rop) & 0x33u) {
        // The operation reads a source PatBlt does not have.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Open(aDc, d))
        return FALSE;
    CKwGdiPattern p = KwGdiBrushPattern(*d.m_Dc, d.m_Dc->m_State.m_Brush.get());
    if (p.m_None)
        p = CKwGdiPattern{}; // a hollow brush reads as 0 bits
    // A record's corner may lie past the int range: it ends there.
    auto end = [](int aStart, int aLength) {
        return LONG(std::clamp<int64_t>(int64_t(aStart) + aLength, INT32_MIN, INT32_MAX));
    };
    FillLogicalRect(d, aX, aY, end(aX, aWidth), end(aY, aHeight), p, rop);
    return TRUE;
}

BOOL SetRect(LPRECT aRect, int aLeft, int aTop, int aRight, int aBottom)
{
    if (aRect == nullptr)
        return FALSE;
    *aRect = RECT{aLeft, aTop, aRight, aBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT aRect)
{
    return SetRect(aRect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT aDest, const RECT* aSrc)
{
    if (aDest == nullptr || aSrc == nullptr)
        return FALSE;
    *aDest = *aSrc;
    return TRUE;
}

BOOL InflateRect(LPRECT aRect, int aDx, int aDy)
{
    if (aRect == nullptr)
        return FALSE;
    *aRect = RECT{aRect->left - aDx, aRect->top - aDy, aRect->right + aDx, aRect->bottom + aDy};
    return TRUE;
}

BOOL OffsetRect(LPRECT aRect, int aDx, int aDy)
{
    if (aRect == nullptr)
        return FALSE;
    *aRect = RECT{aRect->left + aDx, aRect->top + aDy, aRect->right + aDx, aRect->bottom + aDy};
    return TRUE;
}

BOOL IsRectEmpty(const RECT* aRect)
{
    return aRect == nullptr || KwGdiEmpty(*aRect) ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* aRect, POINT aPoint)
{
    return aRect != nullptr && aPoint.x >= aRect->left && aPoint.x < aRect->right && aPoint.y >= aRect->top &&
                   aPoint.y < aRect->bottom
               ? TRUE
               : FALSE;
}

BOOL IntersectRect(LPRECT aDest, const RECT* aA, const RECT* aB)
{
    if (aDest == nullptr || aA == nullptr || aB == nullptr)
        return FALSE;
    RECT r = KwGdiIntersect(*aA, *aB);
    if (KwGdiEmpty(r)) {
        *aDest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *aDest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT aDest, const RECT* aA, const RECT* aB)
{
    if (aDest == nullptr || aA == nullptr || aB == nullptr)
        return FALSE;
    if (KwGdiEmpty(*aA) && KwGdiEmpty(*aB)) {
        *aDest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (KwGdiEmpty(*aA)) {
        *aDest = *aB;
        return TRUE;
    }
    if (KwGdiEmpty(*aB)) {
        *aDest = *aA;
        return TRUE;
    }
    *aDest = RECT{std::min(aA->left, aB->left), std::min(aA->top, aB->top), std::max(aA->right, aB->right),
                  std::max(aA->bottom, aB->bottom)};
    return TRUE;
}

BOOL EqualRect(const RECT* aA, const RECT* aB)
{
    return aA != nullptr && aB != nullptr && aA->left == aB->left && aA->top == aB->top && aA->right == aB->right &&
                   aA->bottom == aB->bottom
               ? TRUE
               : FALSE;
}
