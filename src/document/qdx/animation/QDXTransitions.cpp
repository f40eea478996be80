// Slide transitions: copies of the new page over the old one by the transition's progress.
#include "animation/QDXTransitions.h"

#include <algorithm>
#include <cmath>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "animation/QDXAnimationClock.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

// Draws single frames of a slide transition: QDXPlayTransition turns a code and a percent into
// copies from the new page's DC onto the target, which holds the old page. No progress is kept
// between calls, so a frame depends on its percent, on what both DCs hold and, for dissolve and
// random bars, on a cell list that QDXPrepareTransitionCells must have shuffled beforehand. The
// Transition struct carries the DCs, rectangle and percent to the helpers, whose copies drop empty
// strips. Of the codes in this table, 769 alone has no case of its own and is played by the
// default branch.
const WORD kQDXTransitionCodes[61] = {257,  258,  769,  770,  1025, 1026, 1281, 1282, 1283, 1284, 1285, 1286, 1287,
                                      1288, 1537, 1793, 2049, 2050, 2051, 2052, 2053, 2054, 2055, 2056, 2305, 2306,
                                      2561, 2562, 2563, 2564, 2565, 2566, 2567, 2568, 2817, 2818, 2819, 2820, 3073,
                                      3074, 3585, 3586, 3587, 3588, 3845, 3846, 3847, 3848, 3849, 3850, 3851, 3852,
                                      3853, 3854, 3855, 3856, 3857, 3858, 3859, 3860, 3861};

namespace {

constexpr double kTransitionPi = 3.14159;

// One frame's parameters. Both DCs use the same coordinates, so a point of the page has the same x
// and y in src and dst; right and bottom are exclusive. p is the percent, 0 to 100, and the sizes
// are 64-bit so that products such as w * p can't overflow.
struct Transition
{
    HDC src, dst;
    int left, top, right, bottom;
    int64_t w, h;
    int64_t p;

    // The same rectangle from the new page.
    void Copy(int64_t aX, int64_t aY, int64_t aWidth, int64_t aHeight) const
    {
        // Callers rely on this test: at 0 percent, or for a strip clamped to nothing, they pass
        // zero or negative sizes and expect no drawing.
        if (aWidth > 0 && aHeight > 0)
            BitBlt(dst, int(aX), int(aY), int(aWidth), int(aHeight), src, int(aX), int(aY), SRCCOPY);
    }
    // Unlike Copy, source and target positions differ, which makes the picture slide. aFrom may be
    // dst itself, to shift the old page in place.
    void CopyFrom(HDC aFrom, int64_t aX, int64_t aY, int64_t aWidth, int64_t aHeight, int64_t aSrcX,
                  int64_t aSrcY) const
    {
        if (aWidth > 0 && aHeight > 0)
            BitBlt(dst, int(aX), int(aY), int(aWidth), int(aHeight), aFrom, int(aSrcX), int(aSrcY), SRCCOPY);
    }
    // Takes exclusive right and bottom edges. An inverted span gives a negative size, which Copy
    // drops, so callers may clamp edges without comparing them.
    void CopySpan(int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom) const
    {
        Copy(aLeft, aTop, aRight - aLeft, aBottom - aTop);
    }
    void All() const { Copy(left, top, w, h); }
    // The whole rectangle through a region of dst (taken over).
    void ClipCopy(HRGN aRegion) const
    {
        // Selecting a null region would remove the clip and let All copy the whole page, so a
        // failed region draws nothing instead.
        if (aRegion == nullptr)
            return;
        SelectClipRgn(dst, aRegion);
        All();
        // Leaves dst with no clip at all, whatever was selected before. GDI clips with its own
        // copy of the region, so the handle can be deleted here.
        SelectClipRgn(dst, nullptr);
        DeleteObject(aRegion);
    }
    void Cells(const std::vector<RECT>& aCells) const
    {
        // No list means no order to reveal cells in, so the whole new page appears whatever the
        // percent.
        if (aCells.empty()) {
            All();
            return;
        }
        // Shows the first p percent of the list: 3350 cells at 30 percent give 1005. Growing
        // percents reveal growing prefixes, so the same list must serve the whole run. The 32-bit
        // product holds for the dissolve's limit of 4000000 cells, where it reaches 400000000.
        const uint32_t n = uint32_t(p) * uint32_t(aCells.size()) / 100u;
        for (uint32_t i = 0; i < n && i < aCells.size(); ++i)
            CopySpan(aCells[i].left, aCells[i].top, aCells[i].right, aCells[i].bottom);
    }
    // Pies from the centre, each closed back to it, as one region.
    HRGN Pies(const std::vector<std::pair<double, double>>& aArcs) const
    {
        const int cx = int(left + w / 2), cy = int(top + h / 2);
        // The radius is the full diagonal, twice the distance from centre to corner, so the arcs
        // lie outside the rectangle and only the straight pie edges show.
        const DWORD r = DWORD(std::sqrt(double(w) * double(w) + double(h) * double(h)));
        BeginPath(dst);
        for (const auto& [start, sweep] : aArcs) {
            MoveToEx(dst, cx, cy, nullptr);
            // AngleArc first draws a line from the current point, the centre, to the start of the
            // arc; CloseFigure adds the line back. Angles are in degrees, counterclockwise from
            // the positive x axis, so 90 points up.
            AngleArc(dst, cx, cy, r, float(start), float(sweep));
            CloseFigure(dst);
        }
        EndPath(dst);
        // Uses up the path and gives a region the caller owns, or null on failure, which ClipCopy
        // accepts.
        return PathToRegion(dst);
    }
};

// Six slats open together, each from its left or top edge. With a width of 600 at 50 percent, d is
// 100 and each slat shows its first 50 pixels.
void Blinds(const Transition& t, bool aVertical)
{
    const int64_t d = std::max<int64_t>((aVertical ? t.w : t.h) / 6, 1);
    const int64_t part = t.p * d / 100;
    for (int i = 0; i < 6; ++i) {
        if (aVertical)
            t.Copy(t.left + i * d, t.top, part, t.h);
        else
            t.Copy(t.left, t.top + i * d, t.w, part);
    }
}

// Cells are uncovered along one axis, from their left edge or, with aDown, from their top edge.
// Every second row or column is shifted back by half a cell, which gives the checkered look.
void Checkerboard(const Transition& t, bool aDown)
{
    const int64_t f = std::max<int64_t>(t.w / (aDown ? 12 : 8), 1), g = std::max<int64_t>(t.h / (aDown ? 8 : 12), 1);
    // Rounded up, so a remainder of the division gets a partial cell, cut at the page edge by the
    // clamps below.
    const int64_t columns = (t.w + f - 1) / f, rows = (t.h + g - 1) / g;
    if (!aDown) {
        for (int64_t row = 0; row < rows; ++row)
            for (int64_t column = 0; column < columns; ++column) {
                const int64_t x = t.left + column * f - (row % 2 != 0 ? f / 2 : 0);
                const int64_t l = std::max<int64_t>(x, t.left);
                // Both ends are clamped to the page. For cells 100 wide, the first one of an odd
                // row starts at left - 50: at 30 percent its end, left - 20, is clamped to left
                // and nothing is drawn; at 70 percent 20 pixels show.
                const int64_t r = std::min<int64_t>(std::max<int64_t>(x + t.p * f / 100, t.left), t.right);
                const int64_t y = t.top + row * g;
                t.CopySpan(l, y, r, std::min<int64_t>(y + g, t.bottom));
            }
        return;
    }
    for (int64_t column = 0; column < columns; ++column)
        for (int64_t row = 0; row < rows; ++row) {
            // The same steps as above with the axes exchanged: odd columns start half a cell
            // higher and the growth runs downwards.
            const int64_t y = t.top + row * g - (column % 2 != 0 ? g / 2 : 0);
            const int64_t tp = std::max<int64_t>(y, t.top);
            const int64_t b = std::min<int64_t>(std::max<int64_t>(y + t.p * g / 100, t.top), t.bottom);
            const int64_t x = t.left + column * f;
            t.CopySpan(x, tp, std::min<int64_t>(x + f, t.right), b);
        }
}

// Staircase wipe in about 15 strips. Corners 0 and 2 uncover from the right edge, 1 and 3 from the
// left; for 0 and 1 the bottom strip leads, for 2 and 3 the top one. Each strip trails its leading
// neighbour by one strip height.
void Strips(const Transition& t, int aCorner)
{
    const int64_t cy = std::max<int64_t>(t.h / 15, 1), n = (t.h + cy - 1) / cy, L = cy * n;
    // The front travels the width plus L, so that the most delayed strip is also complete at 100
    // percent. For 800 by 600 at 50 percent, cy is 40, L is 600 and T is 700; with corner 3 the
    // top strip is then 700 wide and the last one 700 - 14 * 40 = 140.
    const int64_t T = (t.w + L) * t.p / 100;
    for (int64_t i = 0; i < n; ++i) {
        int64_t a = t.left, b = t.right;
        if (aCorner == 0)
            a = std::max<int64_t>(t.left, t.right + L - T - i * cy),
            b = std::min<int64_t>(t.right, t.right + L - i * cy);
        else if (aCorner == 1)
            b = std::min<int64_t>(t.right, t.left - L + T + i * cy);
        else if (aCorner == 2)
            a = std::max<int64_t>(t.left, t.right - T + i * cy), b = std::min<int64_t>(t.right, t.right + i * cy);
        else
            b = std::min<int64_t>(t.right, t.left + T - i * cy);
        const int64_t y = t.top + i * cy;
        // Strips whose turn hasn't come have their edge still outside the page, so b is not beyond
        // a.
        if (b > a)
            t.CopySpan(a, y, b, std::min<int64_t>(y + cy, t.bottom));
    }
}

} // namespace

// Fills aCells with a random order of cells that cover the rectangle without overlap. For other
// codes, an empty rectangle or too many cells the list stays empty, which Transition::Cells plays
// as the whole page at once.
void QDXPrepareTransitionCells(WORD aCode, const RECT& aRect, std::vector<RECT>& aCells)
{
    aCells.clear();
    const int64_t w = int64_t(aRect.right) - aRect.left, h = int64_t(aRect.bottom) - aRect.top;
    if (w <= 0 || h <= 0 || (aCode != 1537 && aCode != 2305 && aCode != 2306))
        return;
    QDXSeedRandom();
    if (aCode == 1537) {
        // Square cells with a fiftieth of the shorter side, at least one pixel. 800 by 600 gives c
        // = 12, 67 columns, 50 rows and 3350 cells; the last column is only 8 pixels wide because
        // add clips it.
        const int64_t c = std::max<int64_t>(std::min(w, h) / 50, 1);
        const int64_t columns = (w + c - 1) / c, rows = (h + c - 1) / c, n = columns * rows;
        // Bounds the memory and the draws for extremely long, thin rectangles.
        if (n > 4000000)
            return;
        // Marks the cells already listed, so that none enters twice; Cells counts on the list
        // length being the number of cells.
        std::vector<char> present(size_t(n), 0);
        auto add = [&](int64_t aColumn, int64_t aRow) {
            present[size_t(aRow * columns + aColumn)] = 1;
            aCells.push_back(RECT{LONG(aRect.left + aColumn * c), LONG(aRect.top + aRow * c),
                                  LONG(std::min<int64_t>(aRect.left + (aColumn + 1) * c, aRect.right)),
                                  LONG(std::min<int64_t>(aRect.top + (aRow + 1) * c, aRect.bottom))});
        };
        // Random draws stop at 95 percent, because near the end almost every draw would hit a cell
        // already taken. The loops below append the rest in column order, so the list is complete.
        while (float(aCells.size()) / float(n) < 0.95f) {
            const int64_t column = QDXRand() % columns, row = QDXRand() % rows;
            if (present[size_t(row * columns + column)] == 0)
                add(column, row);
        }
        for (int64_t column = 0; column < columns; ++column)
            for (int64_t row = 0; row < rows; ++row)
                if (present[size_t(row * columns + column)] == 0)
                    add(column, row);
        return;
    }
    const bool horizontal = aCode == 2305;
    // Bars are one pixel thick, so there is one for each row or column of pixels: 600 for a page
    // 600 high, of which 150 show at 25 percent.
    const int64_t n = horizontal ? h : w;
    std::vector<char> present(size_t(n), 0);
    auto add = [&](int64_t aAt) {
        present[size_t(aAt)] = 1;
        aCells.push_back(horizontal
                             ? RECT{aRect.left, LONG(aRect.top + aAt), aRect.right, LONG(aRect.top + aAt + 1)}
                             : RECT{LONG(aRect.left + aAt), aRect.top, LONG(aRect.left + aAt + 1), aRect.bottom});
    };
    // Draws past 15 bits reach every bar of a tall page.
    auto draw = [&]() { return (int64_t(QDXRand()) << 15 | QDXRand()) % n; };
    // The same scheme as for the dissolve: random up to 95 percent, then the missing bars in
    // order.
    while (float(aCells.size()) / float(n) < 0.95f) {
        const int64_t at = draw();
        if (present[size_t(at)] == 0)
            add(at);
    }
    for (int64_t at = 0; at < n; ++at)
        if (present[size_t(at)] == 0)
            add(at);
}

// Draws the frame for aPercent, with values above 100 counted as 100. Slides and pushes shift the
// old page by the total distance so far, not by the step since the last frame, so aTarget must
// hold the old page unshifted at each call. Some codes also write to aSource; see the diagonal
// uncovers.
void QDXPlayTransition(WORD aCode, HDC aSource, HDC aTarget, int aLeft, int aTop, int aRight, int aBottom,
                       unsigned aPercent, const std::vector<RECT>& aCells)
{
    Transition t{aSource,
                 aTarget,
                 aLeft,
                 aTop,
                 aRight,
                 aBottom,
                 int64_t(aRight) - aLeft,
                 int64_t(aBottom) - aTop,
                 int64_t(std::min(aPercent, 100u))};
    // cx and cy are how far an edge has come across the page, rounded down: a width of 800 at 25
    // percent gives cx = 200. At 0 both are 0 and the strips built from them vanish.
    const int64_t p = t.p, w = t.w, h = t.h, cx = w * p / 100, cy = h * p / 100;
    auto trace = [&](const char* aFormat) { QDXTrace(aFormat, long(p)); };
    auto empty = [&]() { return w <= 0 || h <= 0; };
    switch (aCode) {
    case 257:
        trace("TransactionEntryeffectCut:%ld%%.");
        if (!empty())
            t.All();
        return;
    case 258:
        trace("TransactionEntryeffectCutThroughBlack:%ld%%.");
        if (empty())
            return;
        // Black up to 39 percent, the new page from 40 on.
        if (p <= 39) {
            const RECT r{aLeft, aTop, aRight, aBottom};
            FillRect(aTarget, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            t.All();
        }
        return;
    case 770:
        trace("TransactionEntryeffectBlindsVertical(). %ld%%.");
        if (!empty())
            Blinds(t, true);
        return;
    case 1025:
    case 1026:
        trace(aCode == 1025 ? "TransactionEntryeffectCheckerBoardAcross(). %ld%%."
                            : "TransactionEntryeffectCheckerBoardDown(). %ld%%.");
        if (!empty())
            Checkerboard(t, aCode == 1026);
        return;
    case 1281:
    case 1282:
    case 1283:
    case 1284:
    case 1285:
    case 1286:
    case 1287:
    case 1288: {
        // Indexed by the code minus the first code of the group, so the strings must keep the
        // order of the codes. The other trace tables work the same way.
        static const char* const kTraces[8] = {
            "TransactionEntryeffectCoverLeft:%ld%%.",     "TransactionEntryeffectCoverUp:%ld%%.",
            "TransactionEntryeffectCoverRight:%ld%%.",    "TransactionEntryeffectCoverDown:%ld%%.",
            "TransactionEntryeffectCoverLeftUp:%ld%%.",   "TransactionEntryeffectCoverRightUp:%ld%%.",
            "TransactionEntryeffectCoverLeftDown:%ld%%.", "TransactionEntryeffectCoverRightDown:%ld%%."};
        trace(kTraces[aCode - 1281]);
        if (empty())
            return;
        const int64_t l = aLeft, tp = aTop, r = aRight, b = aBottom;
        // The new page slides in over an old page that stays still, so the leading part of the
        // source lands at the far side. For 1281 with a width of 800 at 25 percent, source columns
        // 0 to 200 appear at 600 to 800.
        switch (aCode) {
        case 1281:
            t.CopyFrom(aSource, r - cx, tp, cx, h, l, tp);
            break;
        case 1282:
            t.CopyFrom(aSource, l, b - cy, w, cy, l, tp);
            break;
        case 1283:
            t.CopyFrom(aSource, l, tp, cx, h, r - cx, tp);
            break;
        case 1284:
            t.CopyFrom(aSource, l, tp, w, cy, l, b - cy);
            break;
        case 1285:
            // The diagonal covers move along both axes at once, so only a cx by cy corner of the
            // new page is visible.
            t.CopyFrom(aSource, r - cx, b - cy, cx, cy, l, tp);
            break;
        case 1286:
            t.CopyFrom(aSource, l, b - cy, cx, cy, r - cx, tp);
            break;
        case 1287:
            t.CopyFrom(aSource, r - cx, tp, cx, cy, l, b - cy);
            break;
        default:
            t.CopyFrom(aSource, l, tp, cx, cy, r - cx, b - cy);
            break;
        }
        return;
    }
    case 1537:
    case 2305:
    case 2306:
        trace(aCode == 1537   ? "TransactionEntryeffectDissolve:%ld%%."
              : aCode == 2305 ? "TransactionEntryeffectRandomBarsHorizontal:%ld%%."
                              : "TransactionEntryeffectRandomBarsVertical:%ld%%.");
        if (!empty())
            t.Cells(aCells);
        return;
    case 1793:
    case 3849: {
        trace(aCode == 1793 ? "TransactionEntryeffectFade:%ld%%." : "TransactionEntryeffectFadeSmoothly:%ld%%.");
        if (empty())
            return;
        // 1793 blackens the target first, so the new page rises out of black. 3849 blends over
        // what the target holds; that must be the old page, since blending over an earlier frame
        // would add up.
        if (aCode == 1793) {
            const RECT r{aLeft, aTop, aRight, aBottom};
            FillRect(aTarget, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        // One constant alpha for the whole page, from 0 to 255: 50 percent gives 127. The zero
        // format means that alpha values in the source pixels are not used.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(p * 255 / 100), 0};
        AlphaBlend(aTarget, aLeft, aTop, int(w), int(h), aSource, aLeft, aTop, int(w), int(h), blend);
        return;
    }
    case 2049:
    case 2050:
    case 2051:
    case 2052: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectUncoverLeft:%ld%%.", "TransactionEntryeffectUncoverUp:%ld%%.",
            "TransactionEntryeffectUncoverRight:%ld%%.", "TransactionEntryeffectUncoverDown:%ld%%."};
        trace(kTraces[aCode - 2049]);
        if (empty())
            return;
        // In each branch the old page must be moved before the new strip is copied. The strip lies
        // inside the area the move reads from, so the other order would drag new pixels along with
        // the old page.
        const int64_t l = aLeft, tp = aTop, r = aRight, b = aBottom;
        // The old page moves inside dst (the blit copes with the overlap), the new one shows where it left.
        if (aCode == 2049)
            t.CopyFrom(aTarget, l, tp, w - cx, h, l + cx, tp), t.Copy(r - cx, tp, cx, h);
        else if (aCode == 2050)
            t.CopyFrom(aTarget, l, tp, w, h - cy, l, tp + cy), t.Copy(l, b - cy, w, cy);
        else if (aCode == 2051)
            t.CopyFrom(aTarget, l + cx, tp, w - cx, h, l, tp), t.Copy(l, tp, cx, h);
        else
            t.CopyFrom(aTarget, l, tp + cy, w, h - cy, l, tp), t.Copy(l, tp, w, cy);
        return;
    }
    case 2053:
    case 2054:
    case 2055:
    case 2056: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectUncoverLeftUp:%ld%%.", "TransactionEntryeffectUncoverRightUp:%ld%%.",
            "TransactionEntryeffectUncoverLeftDown:%ld%%.", "TransactionEntryeffectUncoverRightDown:%ld%%."};
        trace(kTraces[aCode - 2053]);
        if (empty() || w - cx <= 0 || h - cy <= 0)
            return;
        const int64_t l = aLeft, tp = aTop;
        // Size of the part of the old page still visible after it has moved by cx and cy. 800 by
        // 600 at 25 percent leaves 600 by 450.
        const int sw = int(w - cx), sh = int(h - cy);
        // The frame is composed in aSource: the rest of the old page is laid over the new one,
        // then everything is copied back in one go. This overwrites part of the new page, so
        // aSource must be drawn afresh before the next frame.
        if (aCode == 2053)
            BitBlt(aSource, int(l), int(tp), sw, sh, aTarget, int(l + cx), int(tp + cy), SRCCOPY);
        else if (aCode == 2054)
            BitBlt(aSource, int(l + cx), int(tp), sw, sh, aTarget, int(l), int(tp + cy), SRCCOPY);
        else if (aCode == 2055)
            BitBlt(aSource, int(l), int(tp + cy), sw, sh, aTarget, int(l + cx), int(tp), SRCCOPY);
        else
            BitBlt(aSource, int(l + cx), int(tp + cy), sw, sh, aTarget, int(l), int(tp), SRCCOPY);
        t.All();
        return;
    }
    case 2561:
    case 2562:
    case 2563:
    case 2564:
    case 2565:
    case 2566:
    case 2567:
    case 2568: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectStripsLeftUp:%ld%%.", "TransactionEntryeffectStripsRightUp:%ld%%.",
            "TransactionEntryeffectStripsLeftDown:%ld%%.", "TransactionEntryeffectStripsRightDown:%ld%%."};
        // Eight codes share four corners: 2561 and 2565 both give 0, 2564 and 2568 both give 3.
        const int corner = (aCode - 2561) % 4;
        trace(kTraces[corner]);
        if (!empty())
            Strips(t, corner);
        return;
    }
    case 2817:
    case 2818:
    case 2819:
    case 2820: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectWipeLeft:%ld%%.", "TransactionEntryeffectWipeUp:%ld%%.",
            "TransactionEntryeffectWipeRight:%ld%%.", "TransactionEntryeffectWipeDown:%ld%%."};
        trace(kTraces[aCode - 2817]);
        if (empty())
            return;
        // Unlike the covers, a wipe copies each strip from its own place, so the new page stands
        // still and only the edge moves.
        if (aCode == 2817)
            t.Copy(aRight - cx, aTop, cx, h);
        else if (aCode == 2818)
            t.Copy(aLeft, aBottom - cy, w, cy);
        else if (aCode == 2819)
            t.Copy(aLeft, aTop, cx, h);
        else
            t.Copy(aLeft, aTop, w, cy);
        return;
    }
    case 3073: {
        if (empty())
            return;
        // Half sizes of a box growing from the centre in the page's proportions. 600 by 400 at 50
        // percent gives 150 and 100, a box of 300 by 200.
        const int64_t hx = (w / 2) * p / 100, hy = (h / 2) * p / 100;
        t.Copy(aLeft + w / 2 - hx, aTop + h / 2 - hy, 2 * hx, 2 * hy);
        return;
    }
    case 3074: {
        if (empty())
            return;
        // The opposite of 3073: a frame closes in from the edges. The side strips are shortened by
        // the top and bottom ones, so nothing is copied twice.
        const int64_t by = (h / 2) * p / 100, bx = (w / 2) * p / 100;
        t.Copy(aLeft, aTop, w, by);
        t.Copy(aLeft, aTop + by, bx, h - 2 * by);
        t.Copy(aRight - bx, aTop + by, bx, h - 2 * by);
        t.Copy(aLeft, aBottom - by, w, by);
        return;
    }
    case 3585:
    case 3586:
    case 3587:
    case 3588: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectSplitHorizontalOut:%ld%%.", "TransactionEntryeffectSplitHorizontalIn:%ld%%.",
            "TransactionEntryeffectSplitVerticalOut:%ld%%.", "TransactionEntryeffectSplitVerticalIn:%ld%%."};
        trace(kTraces[aCode - 3585]);
        if (empty())
            return;
        // Divided by 200 because the progress is shared by two halves. With a height of 600 at 50
        // percent, bh is 150: one band of 300 around the middle for 3585, or 150 at the top and at
        // the bottom for 3586.
        const int64_t bh = h * p / 200, bw = w * p / 200;
        if (aCode == 3585)
            t.Copy(aLeft, aTop + h / 2 - bh, w, 2 * bh);
        else if (aCode == 3586)
            t.Copy(aLeft, aTop, w, bh), t.Copy(aLeft, aBottom - bh, w, bh);
        else if (aCode == 3587)
            t.Copy(aLeft + w / 2 - bw, aTop, 2 * bw, h);
        else
            t.Copy(aLeft, aTop, bw, h), t.Copy(aRight - bw, aTop, bw, h);
        return;
    }
    case 3845: {
        trace("TransactionEntryeffectCircleOut:%ld%%.");
        // An ellipse through the corners of a rectangle has axes the square root of 2 times its
        // sides, so the factor lets the circle reach the corners at 100 percent. A width of 800
        // gives 565 at 50 percent and 1131 at 100.
        const int64_t ew = int64_t(std::sqrt(2.0) * double(w) * double(p) / 100);
        const int64_t eh = int64_t(std::sqrt(2.0) * double(h) * double(p) / 100);
        if (empty() || ew == 0 || eh == 0)
            return;
        const int64_t mx = aLeft + w / 2, my = aTop + h / 2;
        t.ClipCopy(CreateEllipticRgn(int(mx - ew / 2), int(my - eh / 2), int(mx + ew / 2), int(my + eh / 2)));
        return;
    }
    case 3846: {
        trace("TransactionEntryeffectDiamondOut:%ld%%.");
        if (empty() || w * p * 2 / 100 == 0 || h * p * 2 / 100 == 0)
            return;
        // At 100 percent the points lie a full width and height from the centre. The diamond's
        // edges then pass through the page corners, which are half of each away.
        const int64_t dx = w * p * 2 / 200, dy = h * p * 2 / 200, mx = aLeft + w / 2, my = aTop + h / 2;
        const POINT diamond[4] = {
            {LONG(mx + dx), LONG(my)}, {LONG(mx), LONG(my - dy)}, {LONG(mx - dx), LONG(my)}, {LONG(mx), LONG(my + dy)}};
        t.ClipCopy(CreatePolygonRgn(diamond, 4, ALTERNATE));
        return;
    }
    case 3847:
    case 3848: {
        trace(aCode == 3847 ? "TransactionEntryeffectCombHorizontal(). %ld%%."
                            : "TransactionEntryeffectCombVertical(). %ld%%.");
        if (empty())
            return;
        if (aCode == 3847) {
            // About 15 bands, of which the even ones slide in from the left and the odd ones from
            // the right. With a width of 800 at 25 percent, d is 200 and an even band shows source
            // columns 600 to 800 at 0 to 200.
            const int64_t band = std::max<int64_t>(h / 15, 1), n = (h + band - 1) / band, d = w * p / 100;
            for (int64_t i = 0; i < n; ++i) {
                const int64_t y = aTop + i * band, bh = std::min<int64_t>(band, aBottom - y);
                if (i % 2 == 0)
                    t.CopyFrom(aSource, aLeft, y, d, bh, aRight - d, y);
                else
                    t.CopyFrom(aSource, aRight - d, y, d, bh, aLeft, y);
            }
        } else {
            // The same comb turned: even bands come down from the top, odd ones up from the
            // bottom.
            const int64_t band = std::max<int64_t>(w / 15, 1), n = (w + band - 1) / band, d = h * p / 100;
            for (int64_t i = 0; i < n; ++i) {
                const int64_t x = aLeft + i * band, bw = std::min<int64_t>(band, aRight - x);
                if (i % 2 == 0)
                    t.CopyFrom(aSource, x, aTop, bw, d, x, aBottom - d);
                else
                    t.CopyFrom(aSource, x, aBottom - d, bw, d, x, aTop);
            }
        }
        return;
    }
    case 3850: {
        trace("TransactionEntryeffectNewsFlash:%ld%%.");
        if (empty())
            return;
        // One full turn over the whole transition, while the page grows from nothing to full size:
        // at 25 percent it is turned by 90 degrees and a quarter as wide and high.
        const double theta = double(p) * 2 * kTransitionPi / 100;
        const int saved = SaveDC(aTarget);
        if (std::fabs(theta) > 0.001) {
            const double hw = double(w / 2), hh = double(h / 2), c = std::cos(theta), s = std::sin(theta);
            // SetWorldTransform fails unless the DC is in advanced graphics mode. The last two
            // terms of the matrix keep the point (w / 2, h / 2) in place while the rest turns
            // about it.
            SetGraphicsMode(aTarget, GM_ADVANCED);
            const XFORM turn{
                float(c), float(s), float(-s), float(c), float(hw - hw * c + hh * s), float(hh - hw * s - hh * c)};
            SetWorldTransform(aTarget, &turn);
        }
        const int64_t sw = w * p / 100, sh = h * p / 100;
        if (sw > 0 && sh > 0)
            StretchBlt(aTarget, int(aLeft + (w - sw) / 2), int(aTop + (h - sh) / 2), int(sw), int(sh), aSource, aLeft,
                       aTop, int(w), int(h), SRCCOPY);
        // Undoes the world transform; without this, later drawing on the target would come out
        // turned as well.
        RestoreDC(aTarget, saved);
        return;
    }
    case 3851: {
        trace("TransactionEntryeffectPlusOut:%ld%%.");
        if (empty())
            return;
        // A plus made of a full-width bar and two arms. 800 by 600 at 50 percent gives ch = 300,
        // cw = 400 and side = 150: the bar covers rows 150 to 450, the arms columns 200 to 600
        // above and below it.
        const int64_t ch = h * p / 100, cw = w * p / 100, side = (h - ch) / 2;
        t.Copy(aLeft, aTop + side, w, ch);
        t.Copy(aLeft + (w - cw) / 2, aTop, cw, side);
        t.Copy(aLeft + (w - cw) / 2, aTop + side + ch, cw, side);
        return;
    }
    case 3852:
    case 3853:
    case 3854:
    case 3855: {
        static const char* const kTraces[4] = {
            "TransactionEntryeffectPushDown:%ld%%.", "TransactionEntryeffectPushLeft:%ld%%.",
            "TransactionEntryeffectPushRight:%ld%%.", "TransactionEntryeffectPushUp:%ld%%."};
        trace(kTraces[aCode - 3852]);
        if (empty())
            return;
        // Both pages move together, the new one following the old. The old page must be shifted
        // first, because the new strip lands on pixels that the shift still has to read.
        if (aCode == 3852)
            t.CopyFrom(aTarget, aLeft, aTop + cy, w, h - cy, aLeft, aTop),
                t.CopyFrom(aSource, aLeft, aTop, w, cy, aLeft, aBottom - cy);
        else if (aCode == 3853)
            t.CopyFrom(aTarget, aLeft, aTop, w - cx, h, aLeft + cx, aTop),
                t.CopyFrom(aSource, aRight - cx, aTop, cx, h, aLeft, aTop);
        else if (aCode == 3854)
            t.CopyFrom(aTarget, aLeft + cx, aTop, w - cx, h, aLeft, aTop),
                t.CopyFrom(aSource, aLeft, aTop, cx, h, aRight - cx, aTop);
        else
            t.CopyFrom(aTarget, aLeft, aTop, w, h - cy, aLeft, aTop + cy),
                t.CopyFrom(aSource, aLeft, aBottom - cy, w, cy, aLeft, aTop);
        return;
    }
    case 3856: {
        trace("TransactionEntryeffectWedge:%ld%%.");
        // The wedge opens from straight up to both sides equally, 1.8 degrees per percent: at 25
        // percent it spans 45 to 135 degrees. At 0 both angles are equal and nothing is drawn.
        const double a0 = 90 - double(p) * 180 / 100, a1 = 90 + double(p) * 180 / 100;
        if (empty() || std::fabs(a0 - a1) <= 0.0001)
            return;
        t.ClipCopy(t.Pies({{a0, a1 - a0}}));
        return;
    }
    case 3857:
    case 3858:
    case 3859:
    case 3860:
    case 3861: {
        const int k = aCode == 3857 ? 1 : aCode == 3858 ? 2 : aCode == 3859 ? 3 : aCode == 3860 ? 4 : 8;
        if (k == 1)
            trace("TransactionEntryeffectWheel1Spoke:%ld%%.");
        else if (k == 3)
            trace("TransactionEntryeffectWheel3Spoke:%ld%%.");
        if (empty())
            return;
        const double spoke = 360.0 / k;
        // For 3 and 4 spokes the sweep is cut to whole degrees: 3 spokes at 33 percent give 39,
        // not 39.6. The other counts keep the fraction, so 8 spokes at 50 percent give 22.5.
        const double sweep = (k == 3 || k == 4) ? double(p * (360 / k) / 100) : double(p) * spoke / 100;
        if (sweep <= 0.0001)
            return;
        std::vector<std::pair<double, double>> arcs;
        for (int i = 0; i < k; ++i) {
            // Each pie ends at its fixed spoke and its start moves back, so it grows clockwise.
            // Two spokes at 50 percent cover 0 to 90 and 180 to 270 degrees.
            const double end = 90 + i * spoke;
            arcs.emplace_back(end - sweep, sweep);
        }
        t.ClipCopy(t.Pies(arcs));
        return;
    }
    // Plays 769 and also any code without a case, so an unknown code still brings in the new page,
    // as horizontal blinds.
    default:
        trace("TransactionEntryeffectBlindsHorizontalt(). %ld%%.");
        if (!empty())
            Blinds(t, false);
        return;
    }
}
