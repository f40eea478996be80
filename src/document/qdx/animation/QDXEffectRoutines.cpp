// Effect routines: each turns an effect's progress into the target's position, size, rotation, transparency,
// clip region, colours or text styles.
#include "animation/QDXEffectRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "animation/QDXAnimationClock.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXEffect.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXStringObject.h"
#include "render/QDXShapePen.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

constexpr double kEffectPi = 3.14159;

int32_t Int(double aValue)
{
    return QDXSaturateInt(aValue);
}

// The target DC of a draw context, or null.
HDC TargetOf(void* aContext)
{
    auto* dc = static_cast<HDC*>(aContext);
    return dc != nullptr ? *dc : nullptr;
}

HRGN DeviceRect(HDC aDc, int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom)
{
    POINT p[2] = {{Int(double(aLeft)), Int(double(aTop))}, {Int(double(aRight)), Int(double(aBottom))}};
    LPtoDP(aDc, p, 2);
    return CreateRectRgn(std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                         std::max(p[0].y, p[1].y));
}

// The clip of one routine call: set it to a figure, or hide figures from the target's rectangle.
struct EffectClip
{
    HDC dc;
    HRGN* clip;
    QDXEffectState& s;

    void Set(HRGN aRegion)
    {
        if (*clip == nullptr)
            *clip = aRegion;
        else
            DeleteObject(aRegion);
        s.flags |= kQDXStateClip;
    }
    void Hide(HRGN aRegion)
    {
        if (*clip == nullptr)
            *clip = DeviceRect(dc, s.x, s.y, int64_t(s.x) + s.width, int64_t(s.y) + s.height);
        CombineRgn(*clip, *clip, aRegion, RGN_DIFF);
        DeleteObject(aRegion);
        s.flags |= kQDXStateClip;
    }
    void HideRect(int64_t aLeft, int64_t aTop, int64_t aRight, int64_t aBottom)
    {
        Hide(DeviceRect(dc, aLeft, aTop, aRight, aBottom));
    }
};

BYTE Mix(BYTE aFrom, BYTE aTo, int aPercent)
{
    return BYTE(aFrom + (int(aTo) - int(aFrom)) * aPercent / 100);
}

void MixColour(const BYTE aFrom[3], const BYTE aTo[3], int aPercent, BYTE aOut[3])
{
    for (int i = 0; i < 3; ++i)
        aOut[i] = Mix(aFrom[i], aTo[i], aPercent);
}

void TargetColour(const CQDXEffect& aEffect, BYTE aOut[3])
{
    const DWORD c = const_cast<CQDXEffect&>(aEffect).GetBlock().colorTo;
    aOut[0] = BYTE(c & 0xFF), aOut[1] = BYTE((c >> 8) & 0xFF), aOut[2] = BYTE((c >> 16) & 0xFF);
}

void TurnHue(const BYTE aIn[3], double aDegrees, BYTE aOut[3])
{
    float hsl[3];
    QDXRgbToHslF(aIn[0], aIn[1], aIn[2], hsl);
    double hue = hsl[0] + aDegrees;
    if (hue > 360)
        hue -= 360;
    QDXHslToRgb(float(hue), hsl[1], hsl[2], aOut);
}

void ChangeLightness(const BYTE aIn[3], double aDelta, bool aLighten, BYTE aOut[3])
{
    float hsl[3];
    QDXRgbToHslF(aIn[0], aIn[1], aIn[2], hsl);
    const double l = aLighten ? std::min(100.0, hsl[2] + aDelta) : std::max(0.0, hsl[2] - aDelta);
    QDXHslToRgb(hsl[0], hsl[1], float(l), aOut);
}

// A random effect's direction: one of the routine's own values when the block holds another.
BYTE Direction(CQDXEffect& aEffect, std::initializer_list<BYTE> aValues)
{
    QDXEffectBlock& b = aEffect.GetBlock();
    if (b.effectType == 24 && std::find(aValues.begin(), aValues.end(), b.direction) == aValues.end())
        b.direction = aValues.begin()[QDXRand() % int(aValues.size())];
    return b.direction;
}

} // namespace

void QDXHslToRgb(float aHue, float aSaturation, float aLightness, BYTE aOut[3])
{
    auto clamp = [](double aValue) { return BYTE(std::clamp(aValue, 0.0, 255.0)); };
    const double s = aSaturation / 100.0, l = aLightness / 100.0;
    if (aSaturation == 0) {
        aOut[0] = aOut[1] = aOut[2] = clamp(aLightness * 255.0 / 100.0);
        return;
    }
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    auto channel = [&](double aTurn) {
        double h = aHue / 360.0 + aTurn;
        h -= std::floor(h);
        double v = m1;
        if (h < 1.0 / 6)
            v = m1 + (m2 - m1) * h * 6;
        else if (h < 0.5)
            v = m2;
        else if (h < 2.0 / 3)
            v = m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
        return clamp(v * 255.0);
    };
    aOut[0] = channel(1.0 / 3), aOut[1] = channel(0), aOut[2] = channel(-1.0 / 3);
}

std::vector<POINT> QDXBuildMotionPath(const std::u16string& aText, POINT aCentre, int aW, int aH)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return {};
    BeginPath(dc);
    double baseX = aCentre.x, baseY = aCentre.y;
    double startA = 0, startB = 0;
    bool started = false;
    size_t i = 0;
    auto number = [&]() { return QDXParseNextNumber(aText.c_str(), &i); };
    auto point = [&](double aA, double aB) { return POINT{Int(baseX + aW * aA), Int(baseY + aH * aB)}; };
    while (i < aText.size()) {
        const char16_t c = aText[i++];
        if (c == u'M') {
            const double a = number(), b = number();
            const POINT to = point(a, b);
            if (!started) {
                MoveToEx(dc, to.x, to.y, nullptr);
                startA = a, startB = b, started = true;
            } else {
                LineTo(dc, to.x, to.y);
            }
        } else if (c == u'L' || c == u'l') {
            const double a = number(), b = number();
            const POINT to = point(a, b);
            if (!started)
                MoveToEx(dc, to.x, to.y, nullptr), started = true;
            else
                LineTo(dc, to.x, to.y);
            if (c == u'l')
                baseX = to.x, baseY = to.y;
        } else if (c == u'C' || c == u'c') {
            POINT bezier[3];
            for (POINT& p : bezier) {
                const double a = number(), b = number();
                p = point(a, b);
            }
            if (!started)
                MoveToEx(dc, bezier[0].x, bezier[0].y, nullptr), started = true;
            PolyBezierTo(dc, bezier, 3);
            if (c == u'c')
                baseX = bezier[2].x, baseY = bezier[2].y;
        } else if (c == u'Z' || c == u'z') {
            const POINT to = point(startA, startB);
            if (started)
                LineTo(dc, to.x, to.y);
            if (c == u'z')
                baseX = to.x, baseY = to.y;
        }
    }
    EndPath(dc);
    FlattenPath(dc);
    const int count = GetPath(dc, nullptr, nullptr, 0);
    std::vector<POINT> flat(size_t(std::max(count, 0)));
    std::vector<BYTE> types(flat.size());
    if (count > 0)
        GetPath(dc, flat.data(), types.data(), count);
    DeleteDC(dc);
    if (flat.size() < 2)
        return flat;
    // Points spread evenly: each segment gets extra points by its length in steps of the smallest one.
    int64_t mx = 0, my = 0;
    for (size_t k = 1; k < flat.size(); ++k) {
        const int64_t dx = std::llabs(int64_t(flat[k].x) - flat[k - 1].x);
        const int64_t dy = std::llabs(int64_t(flat[k].y) - flat[k - 1].y);
        if (dx != 0 && (mx == 0 || dx < mx))
            mx = dx;
        if (dy != 0 && (my == 0 || dy < my))
            my = dy;
    }
    std::vector<int64_t> extra(flat.size(), 0);
    int64_t total = 0;
    for (size_t k = 1; k < flat.size(); ++k) {
        const int64_t dx = std::llabs(int64_t(flat[k].x) - flat[k - 1].x);
        const int64_t dy = std::llabs(int64_t(flat[k].y) - flat[k - 1].y);
        int64_t e = 0;
        if (mx != 0 && dx > mx)
            e = dx / mx;
        if (my != 0 && dy > my)
            e = std::max(e, dy / my);
        extra[k] = e;
        total += e;
    }
    // A short path text must not grow into millions of points: the extra points shrink to fit the cap.
    const int64_t room = int64_t(kQDXMotionPathMaxPoints) - int64_t(std::min(flat.size(), kQDXMotionPathMaxPoints));
    if (total > room)
        for (int64_t& e : extra)
            e = room > 0 ? e * room / total : 0;
    std::vector<POINT> out;
    out.reserve(std::min<size_t>(flat.size() + size_t(std::min(total, room)), kQDXMotionPathMaxPoints));
    out.push_back(flat[0]);
    for (size_t k = 1; k < flat.size() && out.size() < kQDXMotionPathMaxPoints; ++k) {
        const double dx = double(flat[k].x) - flat[k - 1].x, dy = double(flat[k].y) - flat[k - 1].y;
        for (int64_t j = 1; j <= extra[k] && out.size() < kQDXMotionPathMaxPoints; ++j)
            out.push_back(POINT{Int(flat[k - 1].x + dx * double(j) / double(extra[k] + 1)),
                                Int(flat[k - 1].y + dy * double(j) / double(extra[k] + 1))});
        if (out.size() < kQDXMotionPathMaxPoints)
            out.push_back(flat[k]);
    }
    return out;
}

void QDXEffectMotionPath(QDXEffectState& aState, CQDXEffect& aEffect, const CQDXStringObject* aPath, int aW, int aH,
                         void* aContext)
{
    if (aPath == nullptr || aPath->GetHeader().encoding != 1 || TargetOf(aContext) == nullptr)
        return;
    int32_t ox = 0, oy = 0;
    if (aEffect.GetPoints().empty()) {
        const QDXRecordBuffer& text = aPath->GetText();
        std::u16string chars(text.m_nLength / 2, u'\0');
        if (!chars.empty())
            std::memcpy(chars.data(), text.m_pData, chars.size() * 2);
        aEffect.SetPoints(QDXBuildMotionPath(chars, aEffect.GetCentre(), aW, aH));
    } else {
        ox = aState.x + aState.width / 2 - aEffect.GetCentre().x;
        oy = aState.y + aState.height / 2 - aEffect.GetCentre().y;
    }
    const std::vector<POINT>& points = aEffect.GetPoints();
    if (points.empty()) {
        QDXTrace("EffectOfCustom.path error");
        return;
    }
    const QDXEffectBlock& b = aEffect.GetBlock();
    int r = aState.percent;
    if (b.pathReversed != 0)
        r = 100 - r;
    if (b.autoReverse != 0 && aEffect.GetToggle() != 0)
        r = 100 - r;
    const double n = double(points.size());
    const double pos = (n - 1) * r / 100.0;
    QDXTrace("EffectOfCustom.path percent:%ld,current percent:%ld,point:%ld.", long(aState.percent), long(r),
             long(pos));
    POINT at = points.front();
    if (pos > n - 1 - 0.005) {
        at = points.back();
    } else if (pos >= 0.005) {
        const size_t i = size_t(pos);
        const double f = pos - double(i);
        at = POINT{Int(points[i].x + (double(points[i + 1].x) - points[i].x) * f),
                   Int(points[i].y + (double(points[i + 1].y) - points[i].y) * f)};
    }
    aState.flags = kQDXStatePosition;
    aState.x = at.x + ox - aState.width / 2;
    aState.y = at.y + oy - aState.height / 2;
    aState.centreX = at.x + ox, aState.centreY = at.y + oy;
}

void QDXRunEffectRoutine(WORD aCode, QDXEffectState& aState, HRGN* aClip, int aW, int aH, CQDXEffect& aEffect,
                         void* aContext)
{
    QDXEffectState& s = aState;
    const int p = s.percent, q = 100 - p;
    const int64_t x = s.x, y = s.y, w = s.width, h = s.height;
    const int64_t W = aW, H = aH;
    QDXEffectBlock& block = aEffect.GetBlock();
    const bool exit = block.exit != 0;
    HDC dc = TargetOf(aContext);
    EffectClip clip{dc, aClip, s};
    auto done = [&](DWORD aFlags) {
        s.centreX = Int(double(s.x) + s.width / 2), s.centreY = Int(double(s.y) + s.height / 2);
        s.flags |= aFlags;
    };
    // The common guards of the entrances: nothing left to do at the end, or nothing to move.
    const bool still = p == 100 || w == 0 || h == 0;
    switch (aCode) {
    case 2: // fly
    case 7: { // crawl
        if (p == 100)
            return;
        const BYTE d = aCode == 2 ? Direction(aEffect, {1, 2, 3, 4, 6, 7, 8, 9}) : Direction(aEffect, {1, 2, 3, 4});
        const bool above = d == 1 || d == 6 || d == 7, right = d == 2 || d == 7 || d == 8;
        const bool below = d == 3 || d == 8 || d == 9, left = d == 4 || d == 6 || d == 9;
        if (above)
            s.y = Int(double(y - (y + h) * q / 100));
        if (right)
            s.x = Int(double(x + (W - x) * q / 100));
        if (below)
            s.y = Int(double(y + (H - y) * q / 100));
        if (left)
            s.x = Int(double(x - (x + w) * q / 100));
        done(kQDXStatePosition);
        return;
    }
    case 4: { // box
        if (still || dc == nullptr)
            return;
        const BYTE d = Direction(aEffect, {19, 20});
        if ((d == 19 && !exit) || (d == 20 && exit)) {
            clip.Set(DeviceRect(dc, x, y, x + w, y + h));
            clip.HideRect(x + p * (w / 2) / 100, y + (h / 2) * p / 100, x + w - p * (w / 2) / 100,
                          y + h - (h / 2) * p / 100);
        } else {
            const int64_t mx = (w / 2) * q / 100, my = (h / 2) * q / 100;
            HRGN ring = DeviceRect(dc, x, y, x + w, y + h);
            HRGN inner = DeviceRect(dc, x + mx, y + my, x + w - mx, y + h - my);
            CombineRgn(ring, ring, inner, RGN_DIFF);
            DeleteObject(inner);
            clip.Hide(ring);
        }
        done(kQDXStateClip);
        return;
    }
    case 9: { // dissolve
        if (still || dc == nullptr)
            return;
        const std::vector<RECT>& cells = aEffect.GetCells();
        const int64_t shown = std::max<int64_t>(0, int64_t(double(cells.size()) * p / 100.0 - 1));
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        for (int64_t i = 0; i < shown && i < int64_t(cells.size()); ++i) {
            const RECT& c = cells[size_t(i)];
            HRGN one = DeviceRect(dc, c.left, c.top, c.right, c.bottom);
            CombineRgn(all, all, one, RGN_OR);
            DeleteObject(one);
        }
        clip.Set(all);
        done(kQDXStateClip);
        return;
    }
    case 10: // fade
        if (still)
            return;
        s.transparency = float(q);
        done(kQDXStateTransparency);
        return;
    case 11: // flash once
        if (still || dc == nullptr || (exit && p == 100))
            return;
        if (p >= 50)
            clip.HideRect(x, y, x + w, y + h);
        done(kQDXStateClip);
        return;
    case 15: { // spiral
        if (p == 100)
            return;
        s.height = Int(double((h * 4 / 5) * p / 100 + h / 5));
        s.width = Int(double((w * 4 / 5) * p / 100 + w / 5));
        const double X = double(x), Y = double(y), Wd = double(W), Hd = double(H);
        if (!exit) {
            const double a = (X + Wd / 2) / 2, g = 2 * a - double(w) / 4, r = std::fabs(g - X);
            const double phi = g != X ? std::atan((X / 20 + 1000) / (g - X)) : kEffectPi / 2;
            const double d = Y - (X / 20 + 1000);
            if (p > 60) {
                s.x = Int((g + X) / 2 - std::cos((100 - p) * kEffectPi / 40 + phi) * r / 2);
                s.y = Int(std::sin(phi + (100 - p) * kEffectPi / 40) * r / 2 + (Y + d) / 2);
            } else {
                s.x = Int(std::cos((60 - p) * kEffectPi / 60) * a + (a - double(w) / 4));
                s.y = Int(d - std::sin((60 - p) * kEffectPi / 60) * (a * 3 / 5));
            }
        } else {
            const double v = Y, t = (Hd + Hd / 2 - v) / 2, c = double(h) / 4, e = (Hd - v) / 20 + 1000;
            const double u = X - e, B = std::fabs(2 * t + v - c - Hd), D = std::atan((c + Hd - 2 * t - v) / e);
            if (p > 60) {
                s.y = Int(std::cos((p - 60) * kEffectPi / 40 + kEffectPi - D) * B / 2 + (c + v + Hd - 2 * t) / 2);
                s.x = Int((B / 2) * std::sin((p - 60) * kEffectPi / 40 + kEffectPi - D) + (X + u) / 2);
            } else {
                s.y = Int((c + Hd - t) - std::cos((60 - p) * kEffectPi / 60) * t);
                s.x = Int(std::sin((60 - p) * kEffectPi / 60) * (t * 3 / 5) + u);
            }
        }
        QDXTrace("EffectOfSpiral.percent:%d", p);
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 22: { // wipe
        if (still || dc == nullptr)
            return;
        BYTE d = Direction(aEffect, {1, 2, 3, 4});
        if (exit)
            d = d == 1 ? 3 : d == 2 ? 4 : d == 3 ? 1 : d == 4 ? 2 : d;
        if (d == 1)
            clip.HideRect(x, y + h * p / 100, x + w, y + h);
        else if (d == 2)
            clip.HideRect(x, y, x + q * w / 100, y + h);
        else if (d == 3)
            clip.HideRect(x, y, x + w, y + q * h / 100);
        else if (d == 4)
            clip.HideRect(x + w * p / 100, y, x + w, y + h);
        done(kQDXStateClip);
        return;
    }
    case 23: { // zoom: its formulas apply at p = 100 too
        if (w == 0 || h == 0)
            return;
        const BYTE d = Direction(aEffect, {19, 20, 29, 30, 32, 34});
        const int64_t sq = q;
        if ((d == 19 && !exit) || (d == 20 && exit)) {
            s.height = Int(double(h * p / 100)), s.width = Int(double(w * p / 100));
            s.x = Int(double(x + (w / 2) * sq / 100)), s.y = Int(double(y + (h / 2) * sq / 100));
        } else if ((d == 20 && !exit) || (d == 19 && exit)) {
            s.height = Int(double(h + sq * h * 3 / 100)), s.width = Int(double(w + sq * w / 100));
            s.x = Int(double(x + (w / -2) * sq / 100)), s.y = Int(double(y + (h * -3 / 2) * sq / 100));
        } else if ((d == 29 && !exit) || (d == 32 && exit)) {
            s.height = Int(double((h / 3) * p / 100 + h * 2 / 3)), s.width = Int(double((w / 3) * p / 100 + w * 2 / 3));
            s.x = Int(double(x + (w / 6) * sq / 100)), s.y = Int(double(y + (h / 6) * sq / 100));
        } else if ((d == 32 && !exit) || (d == 29 && exit)) {
            s.height = Int(double(h + (h / 3) * sq / 100)), s.width = Int(double(w + (w / 3) * sq / 100));
            s.x = Int(double(x + (w / -6) * sq / 100)), s.y = Int(double(y + (h / -6) * sq / 100));
        } else if ((d == 30 && !exit) || (d == 33 && exit)) {
            s.height = Int(double(h * p / 100)), s.width = Int(double(w * p / 100));
            s.x = Int(double(x + (W / 2 - x) * sq / 100)), s.y = Int(double(y + (H / 2 - y) * sq / 100));
        } else {
            s.height = Int(double(h + sq * h * 7 / 100)), s.width = Int(double(w + sq * w * 7 / 100));
            s.x = Int(double(x + (w * -7 / 2) * sq / 100)), s.y = Int(double(y + sq * (H - y) / 100));
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 44: // spinner
        if (p == 100)
            return;
        s.width = Int(double(p * w / 100)), s.height = Int(double(p * h / 100));
        s.x = Int(double(x + (w - s.width) / 2)), s.y = Int(double(y + (h - s.height) / 2));
        s.rotation = float((360 - p * 360 / 100) * 10);
        s.transparency = float(q);
        s.flags |= kQDXStatePosition | kQDXStateSize | kQDXStateRotation | kQDXStateClip;
        return;
    // Emphasis: every p, whatever the size.
    case 54: // change fill colour
    case 68: { // colour blend
        QDXTrace(aCode == 54 ? "EffectOfChangeFillColor.percent:%d" : "EffectOfColorBlend.percent:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, s.fillColor);
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 55: { // change font
        QDXTrace("EffectOfAscend.EffectOfChangeFont:%d", p);
        if (p <= 0 || p > 100)
            return;
        CQDXShapeGroup* group = aEffect.GetShapeGroup();
        CQDXDocument* document = group != nullptr ? group->GetDocument() : nullptr;
        CQDXPage* page = document != nullptr ? document->GetCurrentPage() : nullptr;
        auto* face =
            page != nullptr ? dynamic_cast<CQDXStringObject*>(page->GetObjectByID(block.propertyValue)) : nullptr;
        if (face == nullptr || face->GetText().m_pData == nullptr)
            return;
        const QDXRecordBuffer& text = face->GetText();
        const bool wide = face->GetHeader().encoding == 1;
        const size_t count = std::min<size_t>(wide ? text.m_nLength / 2 : text.m_nLength, sizeof(s.fontName) - 1);
        std::memset(s.fontName, 0, sizeof(s.fontName));
        for (size_t i = 0; i < count; ++i) {
            const unsigned c = wide ? unsigned(text.m_pData[2 * i]) | unsigned(text.m_pData[2 * i + 1]) << 8
                                    : unsigned(text.m_pData[i]);
            s.fontName[i] = c < 0x100 ? char(c) : '?';
        }
        s.flags |= kQDXStateFontName;
        return;
    }
    case 56: { // change font colour
        QDXTrace("EffectOfAscend.EffectOfChangeFontColor:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, s.fillColor);
        MixColour(s.lineColorIn, to, p, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 57: { // change font size
        QDXTrace("EffectOfAscend.EffectOfChangeFontSize:%d", p);
        if (p <= 0 || p > 100)
            return;
        float v = 0;
        std::memcpy(&v, &block.propertyValue, 4);
        s.textScale = (v - 1) * float(p) / 100 + 1;
        s.flags |= kQDXStateTextScale;
        return;
    }
    case 58: // change font style
        QDXTrace("EffectOfAscend.EffectOfChangeFontStyle:%d", p);
        if (p <= 0 || p >= 100 || (block.propertyType != 100 && block.propertyType != 103 && block.propertyType != 109))
            return;
        if (block.propertyValue & 1)
            s.bold = 1, s.flags |= kQDXStateBold;
        if (block.propertyValue & 2)
            s.italic = 1, s.flags |= kQDXStateItalic;
        if (block.propertyValue & 4)
            s.underline = 1, s.flags |= kQDXStateUnderline;
        return;
    case 59: { // grow or shrink
        QDXTrace("EffectOfGrowShrink.percent:%d", p);
        const int r = block.autoReverse != 0 && aEffect.GetToggle() != 0 ? 100 - p : p;
        s.width = Int(std::trunc(double(w) - r * (double(w) * (1 - block.scaleByX / 100.0)) / 100));
        s.height = Int(std::trunc(double(h) - r * (double(h) * (1 - block.scaleByY / 100.0)) / 100));
        s.x = Int(double(x + w / 2 - s.width / 2)), s.y = Int(double(y + h / 2 - s.height / 2));
        if (*aClip != nullptr && dc != nullptr) {
            HRGN grown = DeviceRect(dc, s.x, s.y, int64_t(s.x) + s.width, int64_t(s.y) + s.height);
            CombineRgn(*aClip, *aClip, grown, RGN_OR);
            DeleteObject(grown);
            s.flags |= kQDXStateClip;
        }
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 60: { // change line colour
        QDXTrace("EffectOfChangeLineColor.percent:%d", p);
        BYTE to[3];
        TargetColour(aEffect, to);
        MixColour(s.lineColorIn, to, p, s.lineColor);
        s.flags |= kQDXStateLineColor;
        return;
    }
    case 61: { // spin
        QDXTrace("EffectOfSpin.percent:%d", p);
        const int r = block.autoReverse != 0 && aEffect.GetToggle() != 0 ? 100 - p : p;
        double rotation = double(block.amount) * r * 10 / 100;
        if (rotation < 0)
            rotation += 3600;
        s.rotation = float(rotation);
        done(kQDXStatePosition | kQDXStateSize | kQDXStateRotation);
        return;
    }
    case 62: // transparency
        QDXTrace("EffectOfTransparency(). percent:%d", p);
        if (p <= 0 || p >= 100)
            return;
        s.transparency = block.amount * 100;
        done(kQDXStateTransparency);
        return;
    case 69: { // colour wave
        QDXTrace("EffectOfColorWave.percent:%d", p);
        TargetColour(aEffect, s.fillColor);
        s.flags |= kQDXStateFillColor;
        return;
    }
    case 70: { // complementary colour
        QDXTrace("EffectOfComplementaryColor.percent:%d", p);
        BYTE to[3], f[3];
        TargetColour(aEffect, to);
        MixColour(s.fillColorIn, to, p, f);
        const int k = std::min({255 - f[0], 255 - f[1], 255 - f[2]});
        // Black becomes the colour it started from; any other mixed colour goes to the hue turn as it is.
        if (k == 255)
            std::memcpy(f, s.fillColorIn, 3);
        TurnHue(f, p * 85 / 100 / 255.0 * 360, s.fillColor);
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    }
    case 72: // contrasting colour
        QDXTrace("EffectOfContrastingColor.percent:%d", p);
        TurnHue(s.fillColorIn, p * 128 / 100 / 255.0 * 360, s.fillColor);
        TurnHue(s.lineColorIn, p * 128 / 100 / 255.0 * 360, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    case 73: // darken
        QDXTrace("EffectOfDarken.percent:%d", p);
        ChangeLightness(s.fillColorIn, p * 65 / 100 / 255.0 * 100, false, s.fillColor);
        ChangeLightness(s.lineColorIn, p * 65 / 100 / 255.0 * 100, false, s.lineColor);
        s.flags |= kQDXStateLineColor | kQDXStateFillColor;
        return;
    case 78: // lighten
        QDXTrace("EffectOfLighten.percent:%d", p);
        ChangeLightness(s.fillColorIn, p * 65 / 100 / 255.0 * 100, true, s.fillColor);
        s.flags |= kQDXStateFillColor;
        return;
    case 76: // flicker
        QDXTrace("EffectOfFlicker.percent:%d", p);
        TargetColour(aEffect, s.lineColor);
        if (p > 0 && p < 100) {
            s.transparency = float(p <= 50 ? 2 * p : 100 - (p - 50) * 2);
            s.flags |= kQDXStateTransparency;
        }
        s.flags |= kQDXStateLineColor;
        return;
    case 82: { // wave
        QDXTrace("EffectOfWave.percent:%d", p);
        if (p == 100)
            return;
        while (s.rotation < 0)
            s.rotation += 3600;
        if (p <= 25)
            s.rotation = float(p * 200 / 25), s.y = Int(double(y + p * -800 / 25));
        else if (p <= 50)
            s.rotation = float(((500 - 20 * p) / 25 + 20) * 10), s.y = Int(double(y - 800));
        else if (p <= 75)
            s.rotation = float(((50 - p) * 20 / 25 + 360) * 10), s.y = Int(double(y - 800));
        else
            s.rotation = float((p - 75) * 200 / 25 + 3400), s.y = Int(double(y + (p - 100) * 800 / 25));
        done(kQDXStatePosition | kQDXStateSize);
        return;
    }
    case 150: // blink
        QDXTrace("EffectOfAscend.EffectOfBlink:%d", p);
        if (p > 0 && p <= 75)
            s.transparency = 100, s.flags |= kQDXStateTransparency;
        std::memcpy(s.lineColor, s.lineColorIn, 3);
        s.flags |= kQDXStateLineColor;
        return;
    default:
        // Codes without a routine here show the target as it stands.
        return;
    }
}
