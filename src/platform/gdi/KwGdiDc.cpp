/*
 * Implements the GDI device-context calls over handle-addressed DC objects. A call resolves its
 * handle under one recursive lock, then reads or changes the CKwGdiDcState inside the DC; SaveDC
 * and RestoreDC copy that state to and from a stack. Objects selected in a current or saved state
 * carry a selection count, so creating, selecting, saving, restoring and deleting must keep holds
 * and releases in balance. The mapping functions take points from logical space through world
 * transform, window and viewport to surface pixels and back, and the clip functions reduce the
 * visible region and the clip to surface rectangles.
 */
#include "KwGdiDc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "KwGdiMetafile.h"
#include "KwGdiObjects.h"
#include "internal/KwGdiFont.h"
#include "internal/KwGdiInternal.h"

namespace {

// These are atomics because the KwPlatformSetScreen functions store them without taking KwGdiLock,
// while GetDeviceCaps may be reading them on another thread.
std::atomic<int> g_ScreenBits{32};
// A negative size means none was given, and GetDeviceCaps then derives the millimetres from the
// pixels. Zero counts as a given size and is reported as it is.
std::atomic<int> g_ScreenMmWidth{-1};
std::atomic<int> g_ScreenMmHeight{-1};

// Counts one selection by one DC state. It needs a matching Release: a missing one keeps a deleted
// object alive, an extra one lets it go while still selected. Null is accepted because a view DC
// has no selected bitmap.
void Hold(CKwGdiObject* aObject)
{
    if (aObject != nullptr)
        ++aObject->m_SelectedCount;
}

// Lets a selected object go; one deleted while selected goes with its last DC.
void Release(CKwGdiObject* aObject)
{
    if (aObject == nullptr)
        return;
    // The count drops before the test, so only the last user triggers the removal: from 2, the
    // first Release leaves 1 and the object stays, the second reaches 0 and forgets it if its
    // deletion is pending.
    if (--aObject->m_SelectedCount == 0 && aObject->m_DeletePending)
        KwGdiForget(*aObject);
}

// Takes one hold per selected object for a whole state, so a copy on the save stack counts
// separately from the current state. The clip is left out: it is a copy owned by the state, not a
// selected object.
void HoldState(CKwGdiDcState& aState)
{
    Hold(aState.m_Pen.get());
    Hold(aState.m_Brush.get());
    Hold(aState.m_Font.get());
    Hold(aState.m_Bitmap.get());
}

void ReleaseState(CKwGdiDcState& aState)
{
    Release(aState.m_Pen.get());
    Release(aState.m_Brush.get());
    Release(aState.m_Font.get());
    Release(aState.m_Bitmap.get());
}

// Runs aDo on the DC with the lock held throughout, so the state cannot change between lookup and
// use. An unknown handle gives aFailed, with the last error already set by KwGdiFindDc. The lock
// is recursive, so aDo may call functions that take it again.
template <class T>
T WithDc(HDC aDc, T aFailed, const std::function<T(CKwGdiDc&)>& aDo)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return aFailed;
    return aDo(*dc);
}

template <class T>
T Swap(T& aField, T aValue)
{
    T old = aField;
    aField = aValue;
    return old;
}

void Out(LPPOINT aOld, POINT aValue)
{
    if (aOld != nullptr)
        *aOld = aValue;
}

void Out(LPSIZE aOld, SIZE aValue)
{
    if (aOld != nullptr)
        *aOld = aValue;
}

// Fills in the default pen, brush and font but takes no holds and leaves the bitmap empty. The
// caller completes the DC and then calls HoldState once, just before publishing the handle.
std::shared_ptr<CKwGdiDc> NewDc()
{
    auto dc = std::make_shared<CKwGdiDc>();
    CKwGdiDcState& s = dc->m_State;
    s.m_Pen = KwGdiFindAs<CKwGdiPen>(GetStockObject(BLACK_PEN), EKwGdiKind::Pen);
    s.m_Brush = KwGdiFindAs<CKwGdiBrush>(GetStockObject(WHITE_BRUSH), EKwGdiKind::Brush);
    s.m_Font = KwGdiFind(GetStockObject(SYSTEM_FONT));
    return dc;
}

// The isotropic mode keeps one unit as long on both axes: the viewport extent shrinks to the smaller ratio.
void FixIsotropic(CKwGdiDcState& aState)
{
    // A zero window extent would be a divisor below, so the viewport is then left as it is.
    if (aState.m_MapMode != MM_ISOTROPIC || aState.m_WindowExt.cx == 0 || aState.m_WindowExt.cy == 0)
        return;
    // Cross-multiplying compares the two viewport/window ratios without dividing, and in 64 bits
    // so that large extents do not overflow.
    long long rx = static_cast<long long>(aState.m_ViewportExt.cx) * aState.m_WindowExt.cy;
    long long ry = static_cast<long long>(aState.m_ViewportExt.cy) * aState.m_WindowExt.cx;
    // The axis with the larger ratio gives way. With window 100x100 and viewport 200x50, rx is
    // 20000 and ry is 5000, so cx becomes 100 * 50 / 100 = 50 and the viewport ends as 50x50. The
    // requested 200 is not remembered, so a later, smaller window extent does not bring it back.
    if ((rx < 0 ? -rx : rx) > (ry < 0 ? -ry : ry)) {
        long long cx = static_cast<long long>(aState.m_WindowExt.cx) * (aState.m_ViewportExt.cy < 0 ? -1 : 1) *
                       aState.m_ViewportExt.cy / aState.m_WindowExt.cy;
        // Only the size is taken from the other axis; the sign the caller gave this extent is
        // kept, so a mirrored axis stays mirrored.
        aState.m_ViewportExt.cx = static_cast<LONG>((aState.m_ViewportExt.cx < 0) == (cx < 0) ? cx : -cx);
    } else {
        long long cy = static_cast<long long>(aState.m_WindowExt.cy) * (aState.m_ViewportExt.cx < 0 ? -1 : 1) *
                       aState.m_ViewportExt.cx / aState.m_WindowExt.cx;
        aState.m_ViewportExt.cy = static_cast<LONG>((aState.m_ViewportExt.cy < 0) == (cy < 0) ? cy : -cy);
    }
}

// Computes aValue * aNum / aDen through a 64-bit product. Half the denominator's size is added
// away from zero before the truncating division: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 * 1 / 2
// becomes (-5 - 1) / 2 = -3.
LONG Scale(LONG aValue, LONG aNum, LONG aDen)
{
    // A zero extent leaves the value unscaled, matching the zero checks in the floating-point
    // mappings.
    if (aDen == 0)
        return aValue;
    long long v = static_cast<long long>(aValue) * aNum;
    // Rounds half away from zero, as the system maps points.
    long long q = (v >= 0 ? v + (aDen > 0 ? aDen : -aDen) / 2 : v - (aDen > 0 ? aDen : -aDen) / 2) / aDen;
    return static_cast<LONG>(q);
}

} // namespace

// Sets the last error itself, so callers only need to return their failure value.
std::shared_ptr<CKwGdiDc> KwGdiFindDc(HDC aDc)
{
    auto dc = KwGdiFindAs<CKwGdiDc>(aDc, EKwGdiKind::Dc);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

namespace {

// The comparison is exact on purpose of choosing a path: only a true identity may use the integer
// mapping, and a transform that is off by the smallest fraction goes through doubles.
bool Identity(const XFORM& aX)
{
    return aX.eM11 == 1 && aX.eM12 == 0 && aX.eM21 == 0 && aX.eM22 == 1 && aX.eDx == 0 && aX.eDy == 0;
}

// The page point of a logical one.
void ToPage(const CKwGdiDcState& aState, double aX, double aY, double& aOutX, double& aOutY)
{
    const XFORM& w = aState.m_World;
    aOutX = aX * w.eM11 + aY * w.eM21 + w.eDx;
    aOutY = aX * w.eM12 + aY * w.eM22 + w.eDy;
}

LONG Round(double aValue)
{
    // The clamp pins far-off results near the 32-bit limits, where a plain cast could wrap to the
    // opposite side. Halves round away from zero, as in Scale, so the integer and floating-point
    // paths agree on them.
    return static_cast<LONG>(std::lround(std::clamp(aValue, -2147483000.0, 2147483000.0)));
}

// aFirst then aSecond.
XFORM Combine(const XFORM& aFirst, const XFORM& aSecond)
{
    // Points are row vectors, so the order matters. Doubling and then shifting by 10 gives eDx =
    // 10 and takes x = 3 to 16; shifting first gives eDx = 10 * 2 = 20 and takes it to 26.
    const XFORM& a = aFirst;
    const XFORM& b = aSecond;
    return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
                 a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
                 a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

// KwGdiToLogicalF divides by this determinant, so a transform must pass here before it is stored
// in a DC. An infinite or NaN matrix element makes the determinant non-finite and is refused too;
// the offsets do not enter it and are checked separately.
bool Invertible(const XFORM& aX)
{
    double det = static_cast<double>(aX.eM11) * aX.eM22 - static_cast<double>(aX.eM12) * aX.eM21;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(aX.eDx) && std::isfinite(aX.eDy);
}

} // namespace

// Maps to surface coordinates without rounding: world transform, minus window origin, times
// viewport/window extent, plus viewport origin, plus the DC's origin on the surface.
// KwGdiToLogicalF undoes these steps in reverse order, so the two must change together.
void KwGdiToDeviceF(const CKwGdiDc& aDc, double aX, double aY, double& aOutX, double& aOutY)
{
    const CKwGdiDcState& s = aDc.m_State;
    double x = 0;
    double y = 0;
    ToPage(s, aX, aY, x, y);
    x -= s.m_WindowOrg.x;
    y -= s.m_WindowOrg.y;
    if (s.m_MapMode != MM_TEXT) {
        if (s.m_WindowExt.cx != 0)
            x = x * s.m_ViewportExt.cx / s.m_WindowExt.cx;
        if (s.m_WindowExt.cy != 0)
            y = y * s.m_ViewportExt.cy / s.m_WindowExt.cy;
    }
    aOutX = x + s.m_ViewportOrg.x + aDc.m_Origin.x;
    aOutY = y + s.m_ViewportOrg.y + aDc.m_Origin.y;
}

// The result includes the DC's origin and so is a surface point; LPtoDP takes the origin off again
// for callers that expect device points relative to the DC.
POINT KwGdiToDevice(const CKwGdiDc& aDc, LONG aX, LONG aY)
{
    const CKwGdiDcState& s = aDc.m_State;
    if (!Identity(s.m_World)) {
        double x = 0;
        double y = 0;
        KwGdiToDeviceF(aDc, aX, aY, x, y);
        return POINT{Round(x), Round(y)};
    }
    // Without a world transform the mapping stays in integers, with one rounding per axis inside
    // Scale. With window origin 10, window extent 100 and viewport extent 50, x = 31 gives 21 * 50
    // / 100 = 10.5, which rounds to 11.
    LONG x = aX - s.m_WindowOrg.x;
    LONG y = aY - s.m_WindowOrg.y;
    if (s.m_MapMode != MM_TEXT) {
        x = Scale(x, s.m_ViewportExt.cx, s.m_WindowExt.cx);
        y = Scale(y, s.m_ViewportExt.cy, s.m_WindowExt.cy);
    }
    return POINT{x + s.m_ViewportOrg.x + aDc.m_Origin.x, y + s.m_ViewportOrg.y + aDc.m_Origin.y};
}

// Not the mirror of KwGdiToDevice in its input: aX and aY are relative to the DC, so a surface
// point needs m_Origin subtracted before it is passed here.
POINT KwGdiToLogical(const CKwGdiDc& aDc, LONG aX, LONG aY)
{
    const CKwGdiDcState& s = aDc.m_State;
    if (Identity(s.m_World)) {
        LONG x = aX - s.m_ViewportOrg.x;
        LONG y = aY - s.m_ViewportOrg.y;
        if (s.m_MapMode != MM_TEXT) {
            x = Scale(x, s.m_WindowExt.cx, s.m_ViewportExt.cx);
            y = Scale(y, s.m_WindowExt.cy, s.m_ViewportExt.cy);
        }
        return POINT{x + s.m_WindowOrg.x, y + s.m_WindowOrg.y};
    }
    // aX, aY are relative to the DC; the exact form takes surface points.
    double x = 0;
    double y = 0;
    KwGdiToLogicalF(aDc, static_cast<double>(aX) + aDc.m_Origin.x, static_cast<double>(aY) + aDc.m_Origin.y, x, y);
    return POINT{Round(x), Round(y)};
}

void KwGdiToLogicalF(const CKwGdiDc& aDc, double aX, double aY, double& aOutX, double& aOutY)
{
    const CKwGdiDcState& s = aDc.m_State;
    // The input is a surface point, so the DC's origin comes off first, before the viewport origin
    // and the extents.
    double x = aX - aDc.m_Origin.x - s.m_ViewportOrg.x;
    double y = aY - aDc.m_Origin.y - s.m_ViewportOrg.y;
    if (s.m_MapMode != MM_TEXT) {
        if (s.m_ViewportExt.cx != 0)
            x = x * s.m_WindowExt.cx / s.m_ViewportExt.cx;
        if (s.m_ViewportExt.cy != 0)
            y = y * s.m_WindowExt.cy / s.m_ViewportExt.cy;
    }
    // Adding the window origin returns to page space; taking off the world offset in the same step
    // leaves only the 2x2 part to invert.
    x += s.m_WindowOrg.x - s.m_World.eDx;
    y += s.m_WindowOrg.y - s.m_World.eDy;
    // The transform is kept invertible (SetWorldTransform refuses the others).
    const XFORM& w = s.m_World;
    double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
    aOutX = (x * w.eM22 - y * w.eM21) / det;
    aOutY = (y * w.eM11 - x * w.eM12) / det;
}

// True for a scale, mirror, shear or turn; a transform that only shifts gives false, since shapes
// then keep their size and direction.
bool KwGdiWorldReshapes(const CKwGdiDc& aDc)
{
    const XFORM& w = aDc.m_State.m_World;
    return w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1;
}

std::vector<CKwRgnBand> KwGdiTurnedRectBands(const CKwGdiDc& aDc, double aLeft, double aTop, double aRight,
                                             double aBottom)
{
    // The pixel (x, y) takes the point (x, y) to the logical pixel nearest to where it maps back: the rectangle
    // grown by half a pixel each way, sampled at points, is the polygon moved by half a pixel sampled at centres.
    CKwGdiPolygonF polygon;
    // The corners are visited around the perimeter; any other order would make the outline cross
    // itself. The two half-pixel moves cancel when nothing is transformed: an edge at 10 goes in
    // as 9.5 and comes out as 10.
    for (POINT c : {POINT{0, 0}, POINT{1, 0}, POINT{1, 1}, POINT{0, 1}}) {
        double x = 0;
        double y = 0;
        KwGdiToDeviceF(aDc, (c.x ? aRight : aLeft) - 0.5, (c.y ? aBottom : aTop) - 0.5, x, y);
        polygon.push_back(CKwGdiPointF{x + 0.5, y + 0.5});
    }
    return KwGdiPolygonBandsF({polygon}, ALTERNATE);
}

// Intersects each clip rectangle with each span of the bands and drops empty pieces. The output
// follows band order, then span order, and it is free of overlaps only if the clip rectangles and
// the spans are.
std::vector<RECT> KwGdiClipToBands(const std::vector<RECT>& aClip, const std::vector<CKwRgnBand>& aBands)
{
    std::vector<RECT> out;
    for (const CKwRgnBand& b : aBands)
        for (const auto& s : b.m_Spans)
            for (const RECT& c : aClip) {
                RECT r = KwGdiIntersect(c, RECT{s.first, b.m_Top, s.second, b.m_Bottom});
                if (!KwGdiEmpty(r))
                    out.push_back(r);
            }
    return out;
}

// Nonzero off-diagonal elements also come from a shear, so this means that the axes are no longer
// mapped onto themselves, not strictly that there is a turn.
bool KwGdiRotated(const CKwGdiDc& aDc)
{
    return aDc.m_State.m_World.eM12 != 0 || aDc.m_State.m_World.eM21 != 0;
}

// Scales a length, so origins and offsets play no part. The result can be negative when an extent
// or the transform mirrors the axis.
LONG KwGdiScaleX(const CKwGdiDc& aDc, LONG aLength)
{
    const CKwGdiDcState& s = aDc.m_State;
    if (!Identity(s.m_World)) {
        // A length along x keeps its sign under a plain scale; turned, it keeps its size.
        const XFORM& w = s.m_World;
        // The hypotenuse is the length of the transformed unit x vector. After a quarter turn eM11
        // is 0 and eM12 is 1: eM11 alone would reduce a length of 20 to 0, while the hypotenuse
        // keeps it at 20.
        double f = KwGdiRotated(aDc) ? std::hypot(w.eM11, w.eM12) : w.eM11;
        if (s.m_MapMode != MM_TEXT && s.m_WindowExt.cx != 0)
            f = f * s.m_ViewportExt.cx / s.m_WindowExt.cx;
        return Round(aLength * f);
    }
    return s.m_MapMode == MM_TEXT ? aLength : Scale(aLength, s.m_ViewportExt.cx, s.m_WindowExt.cx);
}

LONG KwGdiScaleY(const CKwGdiDc& aDc, LONG aLength)
{
    const CKwGdiDcState& s = aDc.m_State;
    if (!Identity(s.m_World)) {
        const XFORM& w = s.m_World;
        // The y axis uses the second row, eM21 and eM22, because that row is where the unit y
        // vector lands.
        double f = KwGdiRotated(aDc) ? std::hypot(w.eM21, w.eM22) : w.eM22;
        if (s.m_MapMode != MM_TEXT && s.m_WindowExt.cy != 0)
            f = f * s.m_ViewportExt.cy / s.m_WindowExt.cy;
        return Round(aLength * f);
    }
    return s.m_MapMode == MM_TEXT ? aLength : Scale(aLength, s.m_ViewportExt.cy, s.m_WindowExt.cy);
}

// Rectangles that do not meet give an inverted result, not a zero one: spans 0 to 10 and 20 to 30
// yield left 20 and right 10. Callers must test with KwGdiEmpty before using it.
RECT KwGdiIntersect(const RECT& aA, const RECT& aB)
{
    return RECT{std::max(aA.left, aB.left), std::max(aA.top, aB.top), std::min(aA.right, aB.right),
                std::min(aA.bottom, aB.bottom)};
}

// Gives the drawable area in surface coordinates: the target's bounds, cut by the visible region,
// then by the clip. No target gives an empty list, as does a clip that excludes everything, so
// drawing code can simply loop over the result.
std::vector<RECT> KwGdiClipRects(const CKwGdiDc& aDc)
{
    std::vector<RECT> out;
    CKwGdiBitmap* target = aDc.Target();
    if (target == nullptr)
        return out;
    RECT all{0, 0, target->m_Width, target->m_Height};
    std::vector<CKwRgnBand> bands{CKwRgnBand{0, target->m_Height, {{0, target->m_Width}}}};
    // The visible region is already in surface coordinates, so unlike the clip it is combined
    // without an offset.
    if (aDc.m_Visible)
        bands = KwGdiCombineBands(bands, aDc.m_Visible->m_Bands, RGN_AND);
    if (aDc.m_State.m_Clip) {
        // The clip region is kept relative to the DC's origin.
        CKwGdiRegion clip = *aDc.m_State.m_Clip;
        // The offset is applied to a local copy; moving the stored region would shift the clip
        // further on each call.
        clip.Offset(aDc.m_Origin.x, aDc.m_Origin.y);
        bands = KwGdiCombineBands(bands, clip.m_Bands, RGN_AND);
    }
    for (const CKwRgnBand& b : bands)
        for (const auto& s : b.m_Spans) {
            RECT r = KwGdiIntersect(RECT{s.first, b.m_Top, s.second, b.m_Bottom}, all);
            if (!KwGdiEmpty(r))
                out.push_back(r);
        }
    return out;
}

HDC CreateCompatibleDC(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    // NULL is accepted, but a handle that is given must be valid, even though nothing is taken
    // from that DC.
    if (aDc != nullptr && !KwGdiFindDc(aDc))
        return nullptr;
    std::shared_ptr<CKwGdiDc> dc = NewDc();
    dc->m_State.m_Bitmap = KwGdiStockBitmap();
    // The stock bitmap is set before this call so that it is counted with the pen, brush and font.
    HoldState(dc->m_State);
    return static_cast<HDC>(KwGdiAdd(dc));
}

HDC KwPlatformCreateViewDc(HBITMAP aSurface, POINT aOrigin, HRGN aVisible, HWND aWindow)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto surface = KwGdiFindAs<CKwGdiBitmap>(aSurface, EKwGdiKind::Bitmap);
    // Only a 32-bit surface is accepted, whatever depth the screen is set to report.
    if (!surface || surface->m_Bpp != 32) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<CKwGdiDc> dc = NewDc();
    dc->m_Memory = false;
    dc->m_Surface = surface;
    dc->m_Origin = aOrigin;
    dc->m_Window = aWindow;
    if (aVisible != nullptr) {
        auto region = KwGdiFindAs<CKwGdiRegion>(aVisible, EKwGdiKind::Region);
        if (!region) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The copy lets the caller change or delete its region afterwards without affecting the
        // view.
        dc->m_Visible = std::make_shared<CKwGdiRegion>(*region);
    }
    // Holds are taken only after the last check that can fail; the early returns above therefore
    // have nothing to undo.
    HoldState(dc->m_State);
    // The surface is kept outside the state, so HoldState does not count it. DeleteDC has the
    // matching Release.
    Hold(surface.get());
    return static_cast<HDC>(KwGdiAdd(dc));
}

void KwPlatformSetScreenBitsPixel(int aBits)
{
    g_ScreenBits.store(aBits);
}

void KwPlatformSetScreenMillimetres(int aWidth, int aHeight)
{
    g_ScreenMmWidth.store(aWidth);
    g_ScreenMmHeight.store(aHeight);
}

BOOL DeleteDC(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return FALSE;
    // Saved levels took holds of their own in SaveDC, so a DC deleted without restoring must give
    // those back as well.
    for (CKwGdiDcState& s : dc->m_Saved)
        ReleaseState(s);
    dc->m_Saved.clear();
    // Clearing the owner lets the bitmap be selected into another DC; SelectObject would otherwise
    // refuse it because of a DC that no longer exists.
    if (dc->m_State.m_Bitmap)
        dc->m_State.m_Bitmap->m_SelectedInto = nullptr;
    ReleaseState(dc->m_State);
    if (dc->m_Surface)
        Release(dc->m_Surface.get());
    KwGdiForget(*dc);
    return TRUE;
}

// Swaps one object in the current state and returns the handle it replaces; saved levels are
// untouched. The old object is released before the new one is held, which also works when both are
// the same: its count dips and comes back, and it is not forgotten in between because an object
// pending deletion is refused at the top.
HGDIOBJ SelectObject(HDC aDc, HGDIOBJ aObject)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aObject);
    if (!dc || !o || o->m_DeletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    CKwGdiDcState& s = dc->m_State;
    HGDIOBJ old = nullptr;
    switch (o->m_Kind) {
    case EKwGdiKind::Pen:
        old = KwGdiHandle(*s.m_Pen);
        Release(s.m_Pen.get());
        s.m_Pen = std::static_pointer_cast<CKwGdiPen>(o);
        break;
    case EKwGdiKind::Brush:
        old = KwGdiHandle(*s.m_Brush);
        Release(s.m_Brush.get());
        s.m_Brush = std::static_pointer_cast<CKwGdiBrush>(o);
        break;
    case EKwGdiKind::Font:
        old = KwGdiHandle(*s.m_Font);
        Release(s.m_Font.get());
        s.m_Font = o;
        break;
    case EKwGdiKind::Bitmap: {
        auto bmp = std::static_pointer_cast<CKwGdiBitmap>(o);
        // View DCs draw into their fixed surface and take no bitmap. A memory DC may reselect its
        // own bitmap, but not one owned by another DC; stock bitmaps have no owner and can be
        // shared.
        if (!dc->m_Memory || (bmp->m_SelectedInto != nullptr && bmp->m_SelectedInto != aDc && !bmp->m_Stock)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = KwGdiHandle(*s.m_Bitmap);
        // The old owner is cleared before the new one is set, so reselecting the current bitmap
        // ends with this DC as owner.
        if (!s.m_Bitmap->m_Stock)
            s.m_Bitmap->m_SelectedInto = nullptr;
        Release(s.m_Bitmap.get());
        s.m_Bitmap = bmp;
        if (!bmp->m_Stock)
            bmp->m_SelectedInto = aDc;
        break;
    }
    case EKwGdiKind::Region: {
        // Selecting a region sets the clip to a copy of it.
        auto copy = std::make_shared<CKwGdiRegion>(static_cast<CKwGdiRegion&>(*o));
        s.m_Clip = copy;
        // Returns early because there is no previous handle to report and the copy must not be
        // held. The value is a complexity code cast to a handle, so it must not be passed back as
        // an object.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(copy->Complexity()));
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Hold(o.get());
    return old;
}

HGDIOBJ GetCurrentObject(HDC aDc, UINT aType)
{
    return WithDc<HGDIOBJ>(aDc, nullptr, [&](CKwGdiDc& aD) -> HGDIOBJ {
        switch (aType) {
        case OBJ_PEN:
            return KwGdiHandle(*aD.m_State.m_Pen);
        case OBJ_BRUSH:
            return KwGdiHandle(*aD.m_State.m_Brush);
        case OBJ_FONT:
            return KwGdiHandle(*aD.m_State.m_Font);
        case OBJ_BITMAP:
            // A view DC has no selected bitmap, so the pointer must not be dereferenced there.
            return aD.m_Memory ? KwGdiHandle(*aD.m_State.m_Bitmap) : nullptr;
        default:
            return nullptr;
        }
    });
}

int SaveDC(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) {
        aD.m_Saved.push_back(aD.m_State);
        // Copying the state only shares the clip pointer, so the saved level gets its own region;
        // otherwise an in-place change to the current clip would alter the saved one as well.
        if (aD.m_State.m_Clip)
            aD.m_Saved.back().m_Clip = std::make_shared<CKwGdiRegion>(*aD.m_State.m_Clip);
        // The saved copy is counted separately, so an object deselected from the current state
        // still survives until this level is restored or discarded.
        HoldState(aD.m_Saved.back());
        return static_cast<int>(aD.m_Saved.size());
    });
}

BOOL RestoreDC(HDC aDc, int aSaved)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        int depth = static_cast<int>(aD.m_Saved.size());
        // Negative values count from the top: at depth 3, -1 gives level 3, -3 gives level 1, and
        // -4 gives 0, which is refused. Zero is refused as well.
        int level = aSaved < 0 ? depth + aSaved + 1 : aSaved;
        if (level < 1 || level > depth) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        CKwGdiDcState state = aD.m_Saved[static_cast<size_t>(level - 1)];
        // The local copy takes its holds before the stack is unwound. Popping releases the saved
        // level, and that could drop the last count of an object already pending deletion.
        HoldState(state);
        // Restoring a level also discards the ones above it: at depth 3, restoring level 2 leaves
        // a depth of 1.
        while (static_cast<int>(aD.m_Saved.size()) >= level) {
            ReleaseState(aD.m_Saved.back());
            aD.m_Saved.pop_back();
        }
        // A bitmap selected meanwhile into another DC cannot come back; the saved one is only restored here.
        if (aD.m_State.m_Bitmap && aD.m_State.m_Bitmap != state.m_Bitmap && !aD.m_State.m_Bitmap->m_Stock)
            aD.m_State.m_Bitmap->m_SelectedInto = nullptr;
        if (state.m_Bitmap && !state.m_Bitmap->m_Stock)
            state.m_Bitmap->m_SelectedInto = aDc;
        ReleaseState(aD.m_State);
        // The holds taken for the local copy now belong to the current state, so no further
        // HoldState is needed.
        aD.m_State = state;
        return TRUE;
    });
}

// Like the other colour setters, returns the previous colour, or CLR_INVALID for an unknown DC.
// The value is stored as given, without a range check.
COLORREF SetTextColor(HDC aDc, COLORREF aColor)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_TextColor, aColor); });
}
COLORREF GetTextColor(HDC aDc)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [](CKwGdiDc& aD) { return aD.m_State.m_TextColor; });
}
COLORREF SetBkColor(HDC aDc, COLORREF aColor)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_BkColor, aColor); });
}
COLORREF GetBkColor(HDC aDc)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [](CKwGdiDc& aD) { return aD.m_State.m_BkColor; });
}
COLORREF SetDCBrushColor(HDC aDc, COLORREF aColor)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_DcBrushColor, aColor); });
}
COLORREF SetDCPenColor(HDC aDc, COLORREF aColor)
{
    return WithDc<COLORREF>(aDc, CLR_INVALID, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_DcPenColor, aColor); });
}

// Valid modes are nonzero, so 0 can only mean failure, here and in the fill, stretch and
// raster-operation setters below. A bad mode is rejected before the handle is looked up.
int SetBkMode(HDC aDc, int aMode)
{
    if (aMode != TRANSPARENT && aMode != OPAQUE)
        return 0;
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_BkMode, aMode); });
}
int GetBkMode(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_BkMode; });
}
int SetPolyFillMode(HDC aDc, int aMode)
{
    if (aMode != ALTERNATE && aMode != WINDING)
        return 0;
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_PolyFillMode, aMode); });
}
int GetPolyFillMode(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_PolyFillMode; });
}
int SetStretchBltMode(HDC aDc, int aMode)
{
    if (aMode < BLACKONWHITE || aMode > HALFTONE)
        return 0;
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_StretchMode, aMode); });
}
int GetStretchBltMode(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_StretchMode; });
}
int SetROP2(HDC aDc, int aMode)
{
    if (aMode < R2_BLACK || aMode > R2_WHITE)
        return 0;
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_Rop2, aMode); });
}
int GetROP2(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_Rop2; });
}

BOOL SetBrushOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aOld, Swap(aD.m_State.m_BrushOrg, POINT{aX, aY}));
        return TRUE;
    });
}

int SetMapMode(HDC aDc, int aMode)
{
    if (aMode != MM_TEXT && aMode != MM_ISOTROPIC && aMode != MM_ANISOTROPIC)
        return 0;
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) {
        int old = Swap(aD.m_State.m_MapMode, aMode);
        // Resetting the extents drops the earlier scaling, so returning to a scaled mode starts
        // from 1:1. The two scaled modes keep the extents they find, and the isotropic adjustment
        // waits for the next extent call.
        if (aMode == MM_TEXT) {
            aD.m_State.m_WindowExt = SIZE{1, 1};
            aD.m_State.m_ViewportExt = SIZE{1, 1};
        }
        return old;
    });
}
int GetMapMode(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_MapMode; });
}

BOOL SetWindowOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aOld, Swap(aD.m_State.m_WindowOrg, POINT{aX, aY}));
        return TRUE;
    });
}
BOOL GetWindowOrgEx(HDC aDc, LPPOINT aOrg)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aOrg, aD.m_State.m_WindowOrg);
        return TRUE;
    });
}
BOOL SetViewportOrgEx(HDC aDc, int aX, int aY, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aOld, Swap(aD.m_State.m_ViewportOrg, POINT{aX, aY}));
        return TRUE;
    });
}
BOOL GetViewportOrgEx(HDC aDc, LPPOINT aOrg)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aOrg, aD.m_State.m_ViewportOrg);
        return TRUE;
    });
}
BOOL OffsetViewportOrgEx(HDC aDc, int aDx, int aDy, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        POINT& o = aD.m_State.m_ViewportOrg;
        // The old origin is written out first, since o refers to the live field that the next line
        // changes.
        Out(aOld, o);
        o = POINT{o.x + aDx, o.y + aDy};
        return TRUE;
    });
}
BOOL OffsetWindowOrgEx(HDC aDc, int aDx, int aDy, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        POINT& o = aD.m_State.m_WindowOrg;
        Out(aOld, o);
        o = POINT{o.x + aDx, o.y + aDy};
        return TRUE;
    });
}
BOOL SetWindowExtEx(HDC aDc, int aX, int aY, LPSIZE aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        // The old extent is reported even when the call then changes nothing, in MM_TEXT, or fails
        // on a zero.
        Out(aOld, aD.m_State.m_WindowExt);
        if (aD.m_State.m_MapMode == MM_TEXT)
            return TRUE;
        // Zero is refused because each extent serves as a divisor in one mapping direction.
        // Negative values are allowed and mirror the axis.
        if (aX == 0 || aY == 0)
            return FALSE;
        aD.m_State.m_WindowExt = SIZE{aX, aY};
        FixIsotropic(aD.m_State);
        return TRUE;
    });
}
BOOL SetViewportExtEx(HDC aDc, int aX, int aY, LPSIZE aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        Out(aOld, aD.m_State.m_ViewportExt);
        if (aD.m_State.m_MapMode == MM_TEXT)
            return TRUE;
        if (aX == 0 || aY == 0)
            return FALSE;
        aD.m_State.m_ViewportExt = SIZE{aX, aY};
        // In isotropic mode the stored extent may be smaller than the requested one, and
        // GetViewportExtEx reports the adjusted value.
        FixIsotropic(aD.m_State);
        return TRUE;
    });
}
BOOL GetWindowExtEx(HDC aDc, LPSIZE aExt)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aExt, aD.m_State.m_WindowExt);
        return TRUE;
    });
}
BOOL GetViewportExtEx(HDC aDc, LPSIZE aExt)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aExt, aD.m_State.m_ViewportExt);
        return TRUE;
    });
}

BOOL LPtoDP(HDC aDc, LPPOINT aPoints, int aCount)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        // Points are converted in place. A null array or a count of zero or less does nothing and
        // still succeeds.
        for (int i = 0; aPoints != nullptr && i < aCount; ++i) {
            POINT p = KwGdiToDevice(aD, aPoints[i].x, aPoints[i].y);
            aPoints[i] = POINT{p.x - aD.m_Origin.x, p.y - aD.m_Origin.y};
        }
        return TRUE;
    });
}

BOOL DPtoLP(HDC aDc, LPPOINT aPoints, int aCount)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        for (int i = 0; aPoints != nullptr && i < aCount; ++i)
            aPoints[i] = KwGdiToLogical(aD, aPoints[i].x, aPoints[i].y);
        return TRUE;
    });
}

BOOL MoveToEx(HDC aDc, int aX, int aY, LPPOINT aOld)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        // The position is kept in logical units, so a later change of mapping moves where it falls
        // on the surface.
        Out(aOld, Swap(aD.m_State.m_Pos, POINT{aX, aY}));
        aD.m_State.m_Path.m_NewFigure = true;
        return TRUE;
    });
}

BOOL GetCurrentPositionEx(HDC aDc, LPPOINT aPos)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        Out(aPos, aD.m_State.m_Pos);
        return TRUE;
    });
}

int SetGraphicsMode(HDC aDc, int aMode)
{
    if (aMode != GM_COMPATIBLE && aMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) {
        // Back to the compatible mode only once the transform is the identity again.
        if (aMode == GM_COMPATIBLE && !Identity(aD.m_State.m_World)) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return 0;
        }
        return Swap(aD.m_State.m_GraphicsMode, aMode);
    });
}

int GetGraphicsMode(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_GraphicsMode; });
}

BOOL SetWorldTransform(HDC aDc, const XFORM* aXform)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        // Checked before storing, so a failed call leaves the previous transform in force.
        if (aXform == nullptr || aD.m_State.m_GraphicsMode != GM_ADVANCED || !Invertible(*aXform)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        aD.m_State.m_World = *aXform;
        return TRUE;
    });
}

BOOL GetWorldTransform(HDC aDc, LPXFORM aXform)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        if (aXform == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *aXform = aD.m_State.m_World;
        return TRUE;
    });
}

BOOL ModifyWorldTransform(HDC aDc, const XFORM* aXform, DWORD aMode)
{
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) -> BOOL {
        if (aD.m_State.m_GraphicsMode != GM_ADVANCED || (aMode != MWT_IDENTITY && aXform == nullptr)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // MWT_IDENTITY uses this starting value as it is and ignores aXform, which is why a null
        // pointer is accepted for that mode alone.
        XFORM next{1, 0, 0, 1, 0, 0};
        // Left multiplication applies the new transform to logical points before the existing one;
        // right multiplication applies it after.
        if (aMode == MWT_LEFTMULTIPLY)
            next = Combine(*aXform, aD.m_State.m_World);
        else if (aMode == MWT_RIGHTMULTIPLY)
            next = Combine(aD.m_State.m_World, *aXform);
        else if (aMode != MWT_IDENTITY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The product is checked as well as refused inputs, since repeated shrinking can bring the
        // determinant down to the limit.
        if (!Invertible(next)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        aD.m_State.m_World = next;
        return TRUE;
    });
}

// Needs neither a DC nor the lock. Combine returns a separate value, so aResult may be the same
// object as either input. The product is not checked for an inverse here; that happens when it is
// set on a DC.
BOOL CombineTransform(LPXFORM aResult, const XFORM* aFirst, const XFORM* aSecond)
{
    if (aResult == nullptr || aFirst == nullptr || aSecond == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *aResult = Combine(*aFirst, *aSecond);
    return TRUE;
}

int SetArcDirection(HDC aDc, int aDirection)
{
    if (aDirection != AD_COUNTERCLOCKWISE && aDirection != AD_CLOCKWISE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) { return Swap(aD.m_State.m_ArcDirection, aDirection); });
}

int GetArcDirection(HDC aDc)
{
    return WithDc<int>(aDc, 0, [](CKwGdiDc& aD) { return aD.m_State.m_ArcDirection; });
}

BOOL SetMiterLimit(HDC aDc, FLOAT aLimit, FLOAT* aOld)
{
    // The negated comparison also catches NaN, which would slip past a plain aLimit < 1 test.
    if (!(aLimit >= 1.0f) || !std::isfinite(aLimit)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        if (aOld != nullptr)
            *aOld = aD.m_State.m_MiterLimit;
        aD.m_State.m_MiterLimit = aLimit;
        return TRUE;
    });
}

BOOL GetMiterLimit(HDC aDc, FLOAT* aLimit)
{
    if (aLimit == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithDc<BOOL>(aDc, FALSE, [&](CKwGdiDc& aD) {
        *aLimit = aD.m_State.m_MiterLimit;
        return TRUE;
    });
}

int GetDeviceCaps(HDC aDc, int aIndex)
{
    return WithDc<int>(aDc, 0, [&](CKwGdiDc& aD) {
        const CKwGdiBitmap* target = aD.Store();
        // A memory DC reports its bitmap's real depth, while a view reports the configured screen
        // depth, which may differ from that of its 32-bit surface.
        int bits = aD.m_Memory ? (target ? target->m_Bpp : 1) : g_ScreenBits.load();
        int width = target ? target->m_Width : 0;
        int height = target ? target->m_Height : 0;
        switch (aIndex) {
        case BITSPIXEL:
            return bits;
        case PLANES:
            return 1;
        case HORZRES:
            return width;
        case VERTRES:
            return height;
        case HORZSIZE: // millimetres at 96 dots per inch unless the screen's profile says otherwise
            // 254 / 960 is 25.4 mm per inch over 96 dots, kept in integers: 1920 pixels give 508
            // mm. Configured sizes apply to views only.
            return !aD.m_Memory && g_ScreenMmWidth.load() >= 0 ? g_ScreenMmWidth.load() : width * 254 / 960;
        case VERTSIZE:
            return !aD.m_Memory && g_ScreenMmHeight.load() >= 0 ? g_ScreenMmHeight.load() : height * 254 / 960;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case NUMCOLORS:
            // A palette depth reports its number of colours, 256 for 8 bits; deeper formats report
            // -1 here and a palette size of 0 below.
            return bits <= 8 ? (1 << bits) : -1;
        case SIZEPALETTE:
            return bits <= 8 ? (1 << bits) : 0;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (bits <= 8 ? RC_PALETTE : 0);
        default:
            return 0;
        }
    });
}

BOOL GdiFlush()
{
    return TRUE;
}

HWND WindowFromDC(HDC aDc)
{
    // The window is the one handed to KwPlatformCreateViewDc; CreateCompatibleDC assigns none.
    return WithDc<HWND>(aDc, nullptr, [](CKwGdiDc& aD) { return aD.m_Window; });
}
