/*
 * Evaluates formula strings into a table of numbers, replays path command strings as GDI path
 * calls, and copies each finished path out of the DC into a record that the builder owns. The
 * formula results come first: path commands refer to them by index, and each operand is resolved,
 * scaled to the shape's box and mirrored before it reaches the DC. The commands of one path share
 * the open bracket, the last point and the fill, stroke and shade settings, which start afresh
 * with the next path. Freeform node lists skip the strings and build their paths on a memory DC,
 * but end in the same capture step. Flips must be set before the path commands run, since they are
 * applied as each coordinate is computed.
 */
#include "shapes/PathBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiPaths.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// The operator and up to three operands.
constexpr int kFormulaTokens = 4;
// The command and up to eight operands, as many as the four-point arcs read.
constexpr int kPathTokens = 9;
// Literal path coordinates run from 0 to this value across the box, whatever its size in pixels:
// 10800 in a box 300 wide is 150.
constexpr double kBoxSpace = 21600.0;

// Blank-separated runs; tokens beyond aMaximum are dropped.
int SplitTokens(const char* aText, std::string* aTokens, int aMaximum)
{
    // A null text gives 0 tokens, like an empty one. A blank is the one separator, so a tab stays
    // part of its token.
    int count = 0;
    const char* p = aText;
    while (p != nullptr && *p != '\0') {
        while (*p == ' ')
            ++p;
        // Trailing blanks end here; without this test they would add an empty last token.
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p != '\0' && *p != ' ')
            ++p;
        if (count == aMaximum)
            break;
        aTokens[count++].assign(start, size_t(p - start));
    }
    return count;
}

double ParseNumber(const std::string& aToken, size_t aFrom = 0)
{
    // The whole token need not be a number: parsing stops at the first character that does not
    // fit, and a token with no number at its start, or one out of range, gives 0. from_chars takes
    // no leading plus sign, so it is stepped over first.
    double value = 0;
    const char* first = aToken.data() + aFrom;
    const char* last = aToken.data() + aToken.size();
    if (first < last && *first == '+')
        ++first;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0;
    return value;
}

int ParseIndex(const std::string& aToken)
{
    // The first character is the reference mark and is skipped unread, so the token must not be
    // empty: "#2" gives 2, and "#" alone gives -1.
    long index = 0;
    const char* first = aToken.data() + 1;
    const char* last = aToken.data() + aToken.size();
    if (std::from_chars(first, last, index).ec != std::errc())
        return -1;
    // Callers test for n >= 0, so -1 makes a negative or too large index read as 0 instead of
    // wrapping when cast to int.
    return index < 0 || index > 0x7FFFFFFF ? -1 : int(index);
}

// One split command. values[n] belongs to tokens[n]; values[0] stays 0 because token 0 is the
// name. Operands that are absent also stay 0, which lets the code read fixed positions without
// looking at count.
struct Operands
{
    std::string tokens[kPathTokens];
    double values[kPathTokens] = {};
    int count = 0;
};

void ResolveOperands(Operands& aOps, int aWidth, int aHeight, const double* aAdjusts, int aAdjustCount,
                     const double* aResults, int aResultCount)
{
    // Resolves references and box sizes, but leaves literals as written. The scaling of literals
    // is left to PathCoordinate, so in a formula 10800 is simply 10800.
    for (int i = 1; i < aOps.count; ++i) {
        const std::string& token = aOps.tokens[i];
        double value = 0;
        switch (token[0]) {
        // An adjust reference outside the table, or with no table, counts as 0; the same holds for
        // result references below.
        case '#': {
            const int n = ParseIndex(token);
            value = n >= 0 && n < aAdjustCount && aAdjusts != nullptr ? aAdjusts[n] : 0;
            break;
        }
        case '@': {
            const int n = ParseIndex(token);
            value = n >= 0 && n < aResultCount && aResults != nullptr ? aResults[n] : 0;
            break;
        }
        case 'w':
            value = aWidth;
            break;
        case 'h':
            value = aHeight;
            break;
        // The second letter decides: in a box of 300 by 200 a token starting with "mi" gives 200,
        // and one starting with m otherwise gives 300.
        case 'm':
            value = token.size() > 1 && token[1] == 'i' ? std::min(aWidth, aHeight) : std::max(aWidth, aHeight);
            break;
        default:
            value = ParseNumber(token);
            break;
        }
        aOps.values[i] = value;
    }
}

// Tells box-space numbers, which must be scaled, from references and box sizes, which are taken as
// pixels already.
bool IsLiteral(const std::string& aToken)
{
    return !aToken.empty() && ((aToken[0] >= '0' && aToken[0] <= '9') || aToken[0] == '-');
}

// Adds one turn to an angle that is zero or negative, so differences above -2 pi land in the range
// above 0 up to 2 pi. Zero becomes a full turn, which FittedArc relies on when an angle coincides
// with an end of the arc.
double Norm(double aAngle)
{
    return aAngle <= 0 ? aAngle + 2 * 3.141592653589793 : aAngle;
}

// An arc direction for one call, the DC's own restored afterwards.
class CArcDirection
{
public:
    CArcDirection(HDC aDc, int aDirection) : m_dc(aDc), m_old(SetArcDirection(aDc, aDirection)) {}
    ~CArcDirection()
    {
        // SetArcDirection returns 0 when it fails; there is then no earlier direction to put back.
        if (m_old != 0)
            SetArcDirection(m_dc, m_old);
    }

private:
    HDC m_dc;
    int m_old;
};

} // namespace

int GetPathFromDC(HDC aDc, POINT** aPoints, BYTE** aTypes, int* aCount)
{
    *aPoints = nullptr;
    *aTypes = nullptr;
    if (aDc == nullptr)
        return 0;
    // GetPath is asked twice: with a size of 0 it gives the number of points, then it fills arrays
    // of that size. The bracket must have been ended before, or there is no path to read.
    const int count = GetPath(aDc, nullptr, nullptr, 0);
    if (count <= 0) {
        // The error is read before AbortPath, which could replace it. An empty path arrives here
        // too, with a count of 0.
        QDXTrace("GetPathFromDC.ERROR. ERROR:0x%08x ", unsigned(GetLastError()));
        AbortPath(aDc);
        return 0;
    }
    auto* points = static_cast<POINT*>(QDXAlloc(sizeof(POINT) * size_t(count)));
    if (points == nullptr) {
        QDXTrace("GetPathFromDC.ERROR,lpPoints size:%ld.", long(count));
        return 0;
    }
    auto* types = static_cast<BYTE*>(QDXAlloc(size_t(count)));
    if (types == nullptr) {
        QDXTrace("GetPathFromDC.ERROR,lpTypes size:%ld.", long(count));
        QDXFree(points);
        return 0;
    }
    std::memset(points, 0, sizeof(POINT) * size_t(count));
    std::memset(types, 0, size_t(count));
    // A different count the second time means the arrays cannot be relied on, so both are released
    // and the out pointers stay null.
    if (GetPath(aDc, points, types, count) != count) {
        QDXTrace("GetPathFromDC.ERROR. ERROR:0x%08x ", unsigned(GetLastError()));
        QDXFree(points);
        QDXFree(types);
        AbortPath(aDc);
        return 0;
    }
    // Reading a path does not remove it from the DC, so it is dropped here. From here on the
    // caller owns both arrays; aCount is written on success alone.
    AbortPath(aDc);
    *aPoints = points;
    *aTypes = types;
    *aCount = count;
    return 1;
}

void QDXFreePathInfo(QDXPathInfo* aInfo)
{
    if (aInfo == nullptr)
        return;
    QDXFree(aInfo->points);
    QDXFree(aInfo->types);
    delete aInfo;
}

// Pointers handed out by GetPathInfo die with the builder; a record that must live longer has to
// come from ClonePathInfo.
CPPTAutoShapeRender::~CPPTAutoShapeRender()
{
    ClearPathInfos();
}

// Any non-zero value mirrors that axis. Paths already captured keep their points, and freeform
// nodes are not mirrored by these flags.
void CPPTAutoShapeRender::SetFlip(int aHorizontal, int aVertical)
{
    m_flipH = aHorizontal;
    m_flipV = aVertical;
}

void CPPTAutoShapeRender::SetFormats(void* aFill, void* aLine, void* aShadow, void* aEffect, int aWidth, int aHeight)
{
    // The four pointers are borrowed: they are handed back by the getters and not freed here.
    m_fill = aFill;
    m_line = aLine;
    m_shadow = aShadow;
    m_effect = aEffect;
    m_width = aWidth;
    m_height = aHeight;
}

void CPPTAutoShapeRender::EvaluateFormulas(const char* const* aFormulas, int aCount, int aWidth, int aHeight,
                                           const double* aAdjusts, int aAdjustCount, double* aResults)
{
    if (aFormulas == nullptr || aResults == nullptr)
        return;
    // The order matters, because a formula may use the results of earlier ones. With "val 100"
    // followed by "sum @0 50 20" the results are 100 and then 100 + 50 - 20 = 130.
    for (int i = 0; i < aCount; ++i)
        EvaluateFormula(aFormulas[i], aWidth, aHeight, aAdjusts, aAdjustCount, i, aResults);
}

void CPPTAutoShapeRender::EvaluateFormula(const char* aFormula, int aWidth, int aHeight, const double* aAdjusts,
                                          int aAdjustCount, int aIndex, double* aResults)
{
    // An empty formula or an unknown operator writes nothing, so the slot keeps the zero the
    // caller put there. The readable results end with the formula's own slot, which still holds
    // that zero; later references give 0.
    Operands ops;
    ops.count = SplitTokens(aFormula, ops.tokens, kFormulaTokens);
    if (ops.count == 0)
        return;
    // Formulas see only the results before their own.
    ResolveOperands(ops, aWidth, aHeight, aAdjusts, aAdjustCount, aResults, aIndex + 1);
    const std::string& op = ops.tokens[0];
    // Operands left out are 0, so "sum 5 3" is 5 + 3 - 0 = 8. The trigonometric operators pass
    // their angles straight to the library and therefore work in radians.
    const double p = ops.values[1], q = ops.values[2], r = ops.values[3];
    double& out = aResults[aIndex];
    // A few results to check against: "mod 3 4 0" is the length 5, "ellipse 3 5 10" is 10 * sqrt(1
    // - 0.36) = 8, and "if" picks its second operand for a first one above 0, its third for 0 or
    // less.
    if (op == "val")
        out = p;
    else if (op == "sum" || op == "sumangle")
        out = p + q - r;
    else if (op == "prod") {
        // A zero divisor leaves the slot as it was instead of storing an infinity. Otherwise "prod
        // 100 3 4" gives 75.
        if (r != 0)
            out = p * q / r;
    } else if (op == "mid")
        out = (p + q) * 0.5;
    else if (op == "abs")
        out = std::fabs(p);
    else if (op == "min")
        out = std::min(p, q);
    else if (op == "max")
        out = std::max(p, q);
    else if (op == "if")
        out = p > 0 ? q : r;
    else if (op == "sqrt")
        out = std::sqrt(p);
    else if (op == "mod")
        out = std::sqrt(p * p + q * q + r * r);
    else if (op == "sin")
        out = p * std::sin(q);
    else if (op == "cos")
        out = p * std::cos(q);
    else if (op == "tan")
        out = p * std::tan(q);
    else if (op == "atan2")
        out = std::atan2(p, q);
    else if (op == "sinatan2")
        out = std::sin(std::atan2(p, q));
    else if (op == "cosatan2")
        out = std::cos(std::atan2(p, q));
    else if (op == "ellipse")
        out = r * std::sqrt(1 - (p / q) * (p / q));
}

// Scales a literal from box space to pixels, then mirrors. In a box 300 wide the literal 5400 is
// 75; with a horizontal flip it becomes 225 as a position but -75 as an offset, since an offset
// only changes its sign.
double CPPTAutoShapeRender::PathCoordinate(const char* aToken, double aValue, double aDimension, Axis aAxis) const
{
    double value = aValue;
    if (aToken != nullptr && IsLiteral(aToken)) {
        // The two ends of the box are set directly, so rounding cannot push an edge off the box.
        if (std::fabs(aValue) < 1e-8)
            value = 0;
        else if (std::fabs(aValue - kBoxSpace) < 1e-8)
            value = aDimension;
        else
            value = aDimension * aValue / kBoxSpace;
    }
    switch (aAxis) {
    case kAxisX:
        return m_flipH ? aDimension - value : value;
    case kAxisY:
        return m_flipV ? aDimension - value : value;
    case kAxisRelX:
        return m_flipH ? -value : value;
    case kAxisRelY:
        return m_flipV ? -value : value;
    case kAxisAngle:
        break;
    }
    return value;
}

bool CPPTAutoShapeRender::CreatePathInfo(HDC aDc, const char* const* aPaths, int aPathCount, int aWidth, int aHeight,
                                         const double* aAdjusts, int aAdjustCount, const double* aResults,
                                         int aResultCount)
{
    if (aDc == nullptr)
        return false;
    // Records of an earlier call are freed here, so pointers to them go stale. Each record then
    // comes from an "e" command; a list may yield several.
    ClearPathInfos();
    m_pathOpen = false;
    m_current = POINT{0, 0};
    for (int i = 0; aPaths != nullptr && i < aPathCount; ++i)
        ExecutePathCommand(aDc, aPaths[i], aWidth, aHeight, aAdjusts, aAdjustCount, aResults, aResultCount);
    return true;
}

void CPPTAutoShapeRender::MakePathInfo(HDC aDc, BYTE aPaint, BYTE aShade)
{
    // GetPath reads a bracket only after it has been ended.
    EndPath(aDc);
    POINT* points = nullptr;
    BYTE* types = nullptr;
    int count = 0;
    if (GetPathFromDC(aDc, &points, &types, &count) != 0) {
        auto* info = new (std::nothrow) QDXPathInfo{points, types, count, aPaint, aShade};
        // No record exists to own the arrays, so they are released here.
        if (info == nullptr) {
            QDXFree(points);
            QDXFree(types);
        } else
            m_pathInfos.push_back(info);
    }
    // Cleared even when the capture failed, so that the next command opens a new bracket.
    m_pathOpen = false;
}

// Draws a quarter ellipse from m_current to the given point. The horizontal kind leaves along x
// and has its centre at (x1, y2); the vertical kind leaves along y and has its centre at (x2, y1).
void CPPTAutoShapeRender::Quadrant(HDC aDc, int aX2, int aY2, bool aVertical)
{
    const long x1 = m_current.x, y1 = m_current.y, x2 = aX2, y2 = aY2;
    // The same row or column: no quarter ellipse to draw (the second case would need a centre on its own end).
    if (y1 == y2 || x1 == x2) {
        LineTo(aDc, aX2, aY2);
        return;
    }
    long left, right, top, bottom;
    bool counterClockwise;
    if (!aVertical) {
        // The box is the whole ellipse mirrored about that centre. From (100,100) to (150,180) it
        // is 50, 100, 150, 260: the centre is (100,180), the start is its top, the end its right
        // side, and the way between them is clockwise.
        left = x1 < x2 ? 2 * x1 - x2 : x2;
        right = x1 < x2 ? x2 : 2 * x1 - x2;
        top = y1 < y2 ? y1 : 2 * y2 - y1;
        bottom = y1 < y2 ? 2 * y2 - y1 : y1;
        counterClockwise = (y1 < y2) != (x1 < x2);
    } else {
        // The same two points give 100, 20, 200, 180 here: the centre is (150,100), the start is
        // its left side and the end its bottom, reached counterclockwise.
        left = x1 < x2 ? x1 : 2 * x2 - x1;
        right = x1 < x2 ? 2 * x2 - x1 : x1;
        top = y1 < y2 ? 2 * y1 - y2 : y2;
        bottom = y1 < y2 ? y2 : 2 * y1 - y2;
        counterClockwise = (y1 < y2) == (x1 < x2);
    }
    CArcDirection direction(aDc, counterClockwise ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
    ArcTo(aDc, QDXSaturateInt(double(left)), QDXSaturateInt(double(top)), QDXSaturateInt(double(right)),
          QDXSaturateInt(double(bottom)), int(x1), int(y1), aX2, aY2);
}

void CPPTAutoShapeRender::FittedArc(HDC aDc, double aStart, double aEnd, int aLeft, int aTop, int aRight, int aBottom)
{
    // The given box is what the arc itself must fill, not its full ellipse. The extents of the arc
    // are found on a unit circle first; the radii and the centre follow from them. Angles are in
    // degrees, with 90 at the top.
    const double pi = 3.141592653589793;
    const double a = aStart * pi / 180, b = aEnd * pi / 180;
    // The arc runs clockwise, from a down to b. An angle lies on it when, going up from that
    // angle, a is met before b. For an arc from 90 to 0 degrees, 45 gives 315 against 45 and is on
    // it; 180 gives 180 against 270 and is not.
    auto onArc = [&](double aAngle) { return Norm(b - aAngle) > Norm(a - aAngle); };
    // sin(180 degrees) is 1e-16, not 0: as an extent it would stretch the ellipse to the end of the int range.
    auto snap = [](double aValue) { return std::fabs(aValue) < 1e-9 ? 0.0 : aValue; };
    const double sa = snap(std::sin(a)), sb = snap(std::sin(b)), ca = snap(std::cos(a)), cb = snap(std::cos(b));
    // An extent reaches 1 or -1 where the arc passes that side of the circle; elsewhere one of its
    // two ends is the extreme. The arc from 90 to 0 has top 1, bottom 0, left 0 and right 1.
    const double top = onArc(pi / 2) ? 1 : std::max(sa, sb);
    const double bottom = onArc(-pi / 2) ? -1 : std::min(sa, sb);
    const double left = onArc(pi) ? -1 : std::min(ca, cb);
    const double right = onArc(0) ? 1 : std::max(ca, cb);
    const double h = double(aBottom) - aTop, w = double(aRight) - aLeft;
    double rx, ry, cx, cy;
    // When both extents are on one side of the centre, the centre goes on an edge of the box and
    // the farther extent alone sets the radius. A zero extent gives radius 0 and avoids the
    // division.
    if ((top > 0) == (bottom > 0)) {
        const double big = std::max(std::fabs(top), std::fabs(bottom));
        ry = big == 0 ? 0 : h / big;
        cy = top > 0 ? aBottom : aTop;
    } else {
        // Otherwise the extents share out the box. For 90 to 0 degrees in a box 100 wide and 80
        // high, ry is 80 and rx 100, with the centre on the lower left corner, so the quarter
        // fills the box.
        ry = h / (std::fabs(top) + std::fabs(bottom));
        cy = aTop + std::fabs(top) * ry;
    }
    if ((left > 0) == (right > 0)) {
        const double big = std::max(std::fabs(left), std::fabs(right));
        rx = big == 0 ? 0 : w / big;
        cx = right <= 0 ? aRight : aLeft;
    } else {
        rx = w / (std::fabs(left) + std::fabs(right));
        cx = aLeft + std::fabs(left) * rx;
    }
    CArcDirection direction(aDc, AD_CLOCKWISE);
    // Sines are subtracted because y grows downwards on the DC. Arc, unlike ArcTo, draws no line
    // from the current position.
    Arc(aDc, QDXSaturateInt(cx - rx), QDXSaturateInt(cy - ry), QDXSaturateInt(cx + rx), QDXSaturateInt(cy + ry),
        QDXSaturateInt(cx + rx * ca), QDXSaturateInt(cy - ry * sa), QDXSaturateInt(cx + rx * cb),
        QDXSaturateInt(cy - ry * sb));
}

bool CPPTAutoShapeRender::ExecutePathCommand(HDC aDc, const char* aCommand, int aWidth, int aHeight,
                                             const double* aAdjusts, int aAdjustCount, const double* aResults,
                                             int aResultCount)
{
    Operands ops;
    ops.count = SplitTokens(aCommand, ops.tokens, kPathTokens);
    if (ops.count == 0)
        return false;
    // The bracket opens with the first command after a capture, and the paint settings are reset
    // with it. They hold until the next "e", so their order against the drawing commands of the
    // same path does not matter.
    if (!m_pathOpen) {
        BeginPath(aDc);
        m_pathOpen = true;
        m_noFill = false;
        m_noStroke = false;
        m_shade = 100;
    }
    ResolveOperands(ops, aWidth, aHeight, aAdjusts, aAdjustCount, aResults, aResultCount);
    const double w = aWidth, h = aHeight;
    // A missing operand gives null here, which PathCoordinate treats as a value that needs no
    // scaling.
    auto token = [&](int aN) { return aN < ops.count ? ops.tokens[aN].c_str() : nullptr; };
    // Operand n on an axis, in pixels, truncated for the drawing layer.
    auto at = [&](int aN, Axis aAxis) {
        // Angles get the box space itself as their dimension, so scaling leaves them alone: 90 *
        // 21600 / 21600 is 90.
        const double dimension = aAxis == kAxisX || aAxis == kAxisRelX ? w : aAxis == kAxisAngle ? kBoxSpace : h;
        return PathCoordinate(token(aN), ops.values[aN], dimension, aAxis);
    };
    auto x = [&](int aN) { return QDXSaturateInt(at(aN, kAxisX)); };
    auto y = [&](int aN) { return QDXSaturateInt(at(aN, kAxisY)); };
    const std::string& command = ops.tokens[0];
    if (command == "m") {
        m_current = POINT{x(1), y(2)};
        MoveToEx(aDc, m_current.x, m_current.y, nullptr);
    } else if (command == "l") {
        m_current = POINT{x(1), y(2)};
        LineTo(aDc, m_current.x, m_current.y);
    } else if (command == "c") {
        // All three points are computed before m_current moves to the last one, the end of the
        // curve.
        const POINT curve[3] = {{x(1), y(2)}, {x(3), y(4)}, {x(5), y(6)}};
        PolyBezierTo(aDc, curve, 3);
        m_current = curve[2];
    } else if (command == "t" || command == "r") {
        // The offset is added to the DC's own position, while m_current is advanced by the same
        // amount. The two are kept apart because some commands, such as "oval", move m_current
        // without moving the DC.
        const int dx = QDXSaturateInt(at(1, kAxisRelX)), dy = QDXSaturateInt(at(2, kAxisRelY));
        POINT position{0, 0};
        GetCurrentPositionEx(aDc, &position);
        const int px = QDXSaturateInt(double(position.x) + dx), py = QDXSaturateInt(double(position.y) + dy);
        if (command == "t")
            MoveToEx(aDc, px, py, nullptr);
        else
            LineTo(aDc, px, py);
        m_current = POINT{QDXSaturateInt(double(m_current.x) + dx), QDXSaturateInt(double(m_current.y) + dy)};
    } else if (command == "v") {
        // The three points are all offsets from the same start, not from one another: from
        // (100,100) a last offset of 30, 20 ends the curve at (130,120).
        POINT curve[3];
        for (int i = 0; i < 3; ++i)
            curve[i] = POINT{QDXSaturateInt(double(m_current.x) + QDXSaturateInt(at(1 + 2 * i, kAxisRelX))),
                             QDXSaturateInt(double(m_current.y) + QDXSaturateInt(at(2 + 2 * i, kAxisRelY)))};
        PolyBezierTo(aDc, curve, 3);
        m_current = curve[2];
    } else if (command == "oval") {
        Ellipse(aDc, x(1), y(2), x(3), y(4));
        m_current = POINT{x(1), y(2)};
    } else if (command == "x") {
        CloseFigure(aDc);
    } else if (command == "e") {
        // No fill wins over no stroke when both are set. The shade is kept as one byte.
        MakePathInfo(aDc,
                     m_noFill     ? kQDXPaintStrokeOnly
                     : m_noStroke ? kQDXPaintFillOnly
                                  : kQDXPaintFillStroke,
                     BYTE(m_shade & 0xFF));
    } else if (command == "nf") {
        // The operand is the shade, and 0, also when it is left out, means no fill. "nf 40" keeps
        // the fill with shade 40.
        m_shade = QDXSaturateInt(ops.values[1]);
        if (m_shade == 0)
            m_noFill = true;
    } else if (command == "ns") {
        m_noStroke = true;
        // Drops an earlier "nf" of the same path, so "nf 0" then "ns" is filled without a stroke,
        // while "ns" then "nf 0" is stroked without a fill.
        m_noFill = false;
    } else if (command == "at" || command == "ar" || command == "wa" || command == "wr") {
        // The first letter gives the direction, a for counterclockwise and w for clockwise. With r
        // as the second letter the arc starts a new figure; with t ArcTo joins it to the current
        // position by a line.
        if (command == "ar" || command == "wr")
            MoveToEx(aDc, x(5), y(6), nullptr);
        CArcDirection direction(aDc, command[0] == 'a' ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
        ArcTo(aDc, x(1), y(2), x(3), y(4), x(5), y(6), x(7), y(8));
        m_current = POINT{x(7), y(8)};
    } else if (command == "al") {
        // Operands 3 and 4 are full width and height, halved into radii; 5 and 6 are the start and
        // end angles in degrees. Moving to the centre first makes ArcTo draw a line from there to
        // the arc's start.
        const int cx = x(1), cy = y(2);
        const int rx = QDXSaturateInt(std::fabs(at(3, kAxisX) / 2)), ry = QDXSaturateInt(std::fabs(at(4, kAxisY) / 2));
        const double a5 = at(5, kAxisAngle) * 3.14159 / 180, a6 = at(6, kAxisAngle) * 3.14159 / 180;
        MoveToEx(aDc, cx, cy, nullptr);
        ArcTo(aDc, QDXSaturateInt(double(cx) - rx), QDXSaturateInt(double(cy) - ry), QDXSaturateInt(double(cx) + rx),
              QDXSaturateInt(double(cy) + ry), QDXSaturateInt(cx + rx * std::cos(a5)),
              QDXSaturateInt(cy - ry * std::sin(a5)), QDXSaturateInt(cx + rx * std::cos(a6)),
              QDXSaturateInt(cy - ry * std::sin(a6)));
        m_current = POINT{cx, cy};
    } else if (command == "qx" || command == "qy") {
        // m_current may change only after Quadrant, which reads it as the start of the curve.
        const POINT to{x(1), y(2)};
        Quadrant(aDc, to.x, to.y, command == "qy");
        m_current = to;
    } else if (command == "ish") {
        // The angles are references that keep their value; taken as x and y they would flip into nonsense angles.
        FittedArc(aDc, ops.values[1], ops.values[2], x(3), y(4), x(5), y(6));
        // This makes the whole path stroke only, with shade 0, unless a later "ns" clears the
        // flag.
        m_noFill = true;
        m_shade = 0;
        m_current = POINT{x(5), y(6)};
    }
    return true;
}

bool CPPTAutoShapeRender::CreateFreeformPathInfo(HDC aDc, WORD aCount, const POINT* aPoints, const BYTE* aCommands)
{
    if (aDc == nullptr || aCount == 0 || aPoints == nullptr || aCommands == nullptr)
        return false;
    ClearPathInfos();
    // The bracket is built on a DC of its own, so a path on aDc is left alone; aDc serves just to
    // convert the nodes. Its default mapping is one unit per pixel, which suits nodes already in
    // device units.
    HDC screen = CreateCompatibleDC(nullptr);
    if (screen == nullptr)
        return false;
    const int n = aCount;
    std::vector<POINT> nodes(size_t(n), POINT{0, 0});
    QDXLogToDevPoint(aDc, aPoints, n, nodes.data(), 1);
    bool open = false;
    bool startMoved = false;
    bool lastEnded = false;
    int i = 0;
    while (i < n) {
        if (!open) {
            BeginPath(screen);
            open = true;
        }
        BYTE type = aCommands[i];
        // Bit 0x08 closes the figure after this node; the remaining bits are the node type.
        const bool close = (type & 0x08) != 0;
        type &= BYTE(~0x08);
        bool remembered = false;
        // The first node has to set a starting point, so types other than 1, 3 and 6 become a
        // move. Later on 0 means a line and 1 a curve, drawn as 4 and 6.
        if (i == 0) {
            if (type == 1) {
                int run = 0;
                while (run < n && (aCommands[run] & ~0x08) == 1)
                    ++run;
                // With a run of whole curves at the start, node 0 is visited twice: first as a
                // move to node 2 without advancing, then, with startMoved set, as the curve
                // through nodes 0 to 2.
                if (run % 3 == 0) {
                    if (startMoved)
                        type = 6;
                    else {
                        type = 3;
                        remembered = true;
                    }
                }
            } else if (type != 3 && type != 6)
                type = 3;
        } else if (type == 0)
            type = 4;
        else if (type == 1)
            type = 6;
        int advance = 1;
        lastEnded = false;
        switch (type) {
        case 3:
            // A run of curves from the start begins at its first end point, then comes back to draw it.
            if (remembered && i + 2 < n) {
                MoveToEx(screen, nodes[size_t(i + 2)].x, nodes[size_t(i + 2)].y, nullptr);
                startMoved = true;
                advance = 0;
            } else
                MoveToEx(screen, nodes[size_t(i)].x, nodes[size_t(i)].y, nullptr);
            break;
        case 4:
            LineTo(screen, nodes[size_t(i)].x, nodes[size_t(i)].y);
            break;
        // Takes two nodes and draws nothing.
        case 5:
            advance = 2;
            break;
        case 6:
            if (i + 2 < n) {
                PolyBezierTo(screen, &nodes[size_t(i)], 3);
                advance = 3;
            } else {
                // A curve without its three nodes: what there is becomes lines.
                for (int k = i; k < n; ++k)
                    LineTo(screen, nodes[size_t(k)].x, nodes[size_t(k)].y);
                advance = n - i;
            }
            break;
        // This node ends the path and carries settings instead of a place, so it is read from
        // aPoints and not from the converted nodes. With x 20 and y 60, s is 1 and f is 3: filled
        // and stroked, shade (3 + 7) * 10 = 100.
        case 16: {
            const BYTE f = BYTE(aPoints[i].y / 20), s = BYTE(aPoints[i].x / 20);
            MakePathInfo(screen,
                         f == 0   ? kQDXPaintStrokeOnly
                         : s == 0 ? kQDXPaintFillOnly
                                  : kQDXPaintFillStroke,
                         BYTE((f + 7) * 10));
            open = false;
            lastEnded = true;
            break;
        }
        default:
            break;
        }
        // After an end node the bracket is already gone, and a close bit on it has no figure to
        // act on.
        if (close && open)
            CloseFigure(screen);
        i += advance;
    }
    // Nodes after the last end node, or a list with none, still give a record, marked with a paint
    // value of its own.
    if (open && !lastEnded)
        MakePathInfo(screen, kQDXPaintFreeformClose, 100);
    DeleteDC(screen);
    return true;
}

QDXPathInfo* CPPTAutoShapeRender::GetPathInfo(int aIndex) const
{
    if (aIndex < 0 || aIndex >= int(m_pathInfos.size()))
        return nullptr;
    return m_pathInfos[size_t(aIndex)];
}

QDXPathInfo* CPPTAutoShapeRender::ClonePathInfo(int aIndex) const
{
    const QDXPathInfo* source = GetPathInfo(aIndex);
    if (source == nullptr)
        return nullptr;
    // The array pointers start as null so that QDXFreePathInfo can take back a half-made copy.
    auto* copy = new (std::nothrow) QDXPathInfo{nullptr, nullptr, source->count, source->paint, source->shade};
    if (copy == nullptr)
        return nullptr;
    copy->points = static_cast<POINT*>(QDXAlloc(sizeof(POINT) * size_t(source->count)));
    copy->types = static_cast<BYTE*>(QDXAlloc(size_t(source->count)));
    if (copy->points == nullptr || copy->types == nullptr) {
        QDXFreePathInfo(copy);
        return nullptr;
    }
    // Captured records hold at least one point, since GetPathFromDC refuses a count of 0, so
    // neither size is zero.
    std::memcpy(copy->points, source->points, sizeof(POINT) * size_t(source->count));
    std::memcpy(copy->types, source->types, size_t(source->count));
    return copy;
}

void CPPTAutoShapeRender::ClearPathInfos()
{
    for (QDXPathInfo* info : m_pathInfos)
        QDXFreePathInfo(info);
    m_pathInfos.clear();
}
