/*
 * Carries out the state changes of a metafile being played on a DC: coordinate mapping, saved
 * states, object slots and clipping. The picture's window, viewport and world settings are kept in
 * m_Mapping rather than given to the DC; each change ends in Apply, which folds them with the
 * playback scaling into one world transform. The constructor saves the DC and the destructor
 * restores it, so a player must live as long as the records are played and no longer than the DC.
 * Two helpers turn bitmaps inside records into checked DIBs and pattern brushes.
 */
#include "internal/KwGdiMetaPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformDebug.h"

namespace {

// Limits on what a picture may ask for: nested saves, and pixels along one side of a DIB.
constexpr size_t kMaxSaves = 4096;
constexpr LONG kMaxDibSide = 1 << 15;

// Combines two transforms so that aFirst acts on a point before aSecond; swapping them gives
// another result as soon as scaling meets an offset.
XFORM Then(const XFORM& aFirst, const XFORM& aSecond)
{
    XFORM r;
    CombineTransform(&r, &aFirst, &aSecond);
    return r;
}

void MapPoint(const XFORM& aX, double aIn[2])
{
    double x = aIn[0] * aX.eM11 + aIn[1] * aX.eM21 + aX.eDx;
    double y = aIn[0] * aX.eM12 + aIn[1] * aX.eM22 + aX.eDy;
    aIn[0] = x;
    aIn[1] = y;
}

// Rounds to the nearest integer and holds it within 2^30 either way, so the difference of two
// results stays within about 2^31.
LONG Clamp(double aValue)
{
    return static_cast<LONG>(std::clamp(std::lround(aValue), -(1L << 30), 1L << 30));
}

// Builds a brush from a DIB that KwGdiMetaDib has already checked, since the size copied here is
// taken from its header without another test. The caller owns the brush.
HBRUSH PatternOf(const CKwMetaDib& aDib)
{
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, aDib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& h = aDib.Info()->bmiHeader;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
    size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    std::memcpy(bits, aDib.m_Bits, stride * static_cast<size_t>(std::abs(h.biHeight)));
    HBRUSH brush = CreatePatternBrush(bmp);
    // A pattern brush does not need its bitmap once created, so the bitmap goes whether or not the
    // brush was made.
    DeleteObject(bmp);
    return brush;
}

} // namespace

// Checks a DIB whose header and pixels lie in separate parts of a record and rewrites the header
// in the 40-byte form. Only the header part is copied; m_Bits points at the record's own bytes, so
// aOut must not outlive them. On false, aOut is unchanged.
bool KwGdiMetaDib(const CKwMetaRecord& aRecord, size_t aInfoOffset, size_t aInfoSize, size_t aBitsOffset,
                  size_t aBitsSize, CKwMetaDib& aOut)
{
    if (!aRecord.Fits(aInfoOffset, aInfoSize) || !aRecord.Fits(aBitsOffset, aBitsSize) || aInfoSize < 40)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, aRecord.At(aInfoOffset), sizeof(h));
    const int bpp = h.biBitCount;
    // With both sides bounded, negating the height for a top-down picture cannot overflow and the
    // size computed below fits easily in 64 bits.
    if (h.biSize < 40 || h.biSize > aInfoSize || h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 ||
        h.biHeight > kMaxDibSide || h.biHeight < -kMaxDibSide)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32)))
        return false;
    // A colour count beyond what the bits can index is the table's full size, never more.
    size_t colours = 0;
    if (bpp <= 8) {
        size_t most = size_t{1} << bpp;
        colours = h.biClrUsed == 0 || h.biClrUsed > most ? most : h.biClrUsed;
    }
    size_t masks = fields ? 12 : 0;
    // Masks lie at byte 40 either way, but only after a 40-byte header do they push the table
    // back, to byte 52. A 108-byte header already contains them, and its table starts at 108.
    size_t tableAt = (fields && h.biSize == 40) ? h.biSize + masks : h.biSize;
    if (tableAt + colours * 4 > aInfoSize)
        return false;
    uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * bpp + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(std::abs(h.biHeight)) > aBitsSize)
        return false;
    // Room for the largest case, header, masks and 256 colours, zeroed so that unused entries are
    // black.
    aOut.m_Info.assign(40 + 12 + 256 * 4, 0);
    h.biSize = 40;
    h.biClrUsed = static_cast<DWORD>(colours);
    std::memcpy(aOut.m_Info.data(), &h, sizeof(h));
    if (fields)
        std::memcpy(aOut.m_Info.data() + 40, aRecord.At(aInfoOffset + 40), masks);
    std::memcpy(aOut.m_Info.data() + 40 + masks, aRecord.At(aInfoOffset + tableAt), colours * 4);
    aOut.m_Bits = aRecord.At(aBitsOffset);
    return true;
}

// Handles a packed DIB, where nothing records the start of the pixels: it is worked out as header,
// masks and table together, then KwGdiMetaDib checks both parts. Null means the data was refused
// or the brush could not be made.
HBRUSH KwGdiMetaPatternBrush(const CKwMetaRecord& aRecord, size_t aOffset, size_t aSize)
{
    if (!aRecord.Fits(aOffset, aSize) || aSize < 40)
        return nullptr;
    CKwMetaRecord dib(aRecord.At(aOffset), aSize);
    uint32_t headerSize = dib.U32(0);
    uint16_t bpp = dib.U16(14);
    uint32_t used = dib.U32(32);
    // The count follows the same rule as in KwGdiMetaDib, or the pixels would be looked for in the
    // wrong place. With 1 bit, a 40-byte header and biClrUsed 0 the table has 2 entries and the
    // pixels start at byte 48.
    size_t colours = bpp <= 8 ? (used == 0 || used > (1u << bpp) ? (1u << bpp) : used) : 0;
    size_t info =
        static_cast<size_t>(headerSize) + (dib.U32(16) == BI_BITFIELDS && headerSize == 40 ? 12 : 0) + colours * 4;
    CKwMetaDib out;
    if (headerSize < 40 || info > aSize || !KwGdiMetaDib(dib, 0, info, info, aSize - info, out))
        return nullptr;
    return PatternOf(out);
}

// Saves the DC, measures its mapping and clip, resets its attributes and sets the transform from
// aFrame to aRect. The measurements must come before anything is changed, as they describe the
// caller's state. aHandles is the number of object slots, slot 0 included.
CKwMetaPlayer::CKwMetaPlayer(HDC aDc, const double aFrame[4], const RECT& aRect, size_t aHandles)
    : m_Dc(aDc), m_Objects(aHandles, nullptr)
{
    m_Saved = SaveDC(aDc);
    GetWorldTransform(aDc, &m_Original);
    // The DC's own mapping, measured far out so that its rounding does not show.
    POINT probe[3] = {{0, 0}, {1 << 16, 0}, {0, 1 << 16}};
    LPtoDP(aDc, probe, 3);
    // Dividing the images of two far points by 65536 gives the scale along each axis; the image of
    // the origin is the offset.
    const double unit = 1 << 16;
    m_ToDevice = XFORM{static_cast<FLOAT>((probe[1].x - probe[0].x) / unit),
                       static_cast<FLOAT>((probe[1].y - probe[0].y) / unit),
                       static_cast<FLOAT>((probe[2].x - probe[0].x) / unit),
                       static_cast<FLOAT>((probe[2].y - probe[0].y) / unit),
                       static_cast<FLOAT>(probe[0].x),
                       static_cast<FLOAT>(probe[0].y)};
    m_Outer = CreateRectRgn(0, 0, 0, 0);
    // A result of 1 means the DC has a clip region. Otherwise m_Outer is null, which stands for no
    // limit.
    if (GetClipRgn(aDc, m_Outer) != 1) {
        DeleteObject(m_Outer);
        m_Outer = nullptr;
    }
    SetGraphicsMode(aDc, GM_ADVANCED);
    // Every play starts from the same attributes, whatever the DC had.
    SetBkColor(aDc, RGB(255, 255, 255));
    SetTextColor(aDc, RGB(0, 0, 0));
    SetBkMode(aDc, OPAQUE);
    SetPolyFillMode(aDc, ALTERNATE);
    SetROP2(aDc, R2_COPYPEN);
    SetTextAlign(aDc, TA_LEFT | TA_TOP);
    SelectObject(aDc, GetStockObject(WHITE_BRUSH));
    SelectObject(aDc, GetStockObject(BLACK_PEN));
    SelectObject(aDc, GetStockObject(SYSTEM_FONT));
    MoveToEx(aDc, 0, 0, nullptr);
    double fw = aFrame[2] - aFrame[0];
    double fh = aFrame[3] - aFrame[1];
    // An empty frame side gives scale 1 instead of a division by zero. For a frame from 10 to 110
    // and a rectangle from 50 to 250 the scale is 2 and the offset 50 - 10 * 2 = 30, so frame x 10
    // lands on 50.
    double sx = fw != 0 ? (aRect.right - aRect.left) / fw : 1.0;
    double sy = fh != 0 ? (aRect.bottom - aRect.top) / fh : 1.0;
    m_Playback = XFORM{static_cast<FLOAT>(sx),
                       0,
                       0,
                       static_cast<FLOAT>(sy),
                       static_cast<FLOAT>(aRect.left - aFrame[0] * sx),
                       static_cast<FLOAT>(aRect.top - aFrame[1] * sy)};
    Apply();
}

// The DC is restored first, which also drops saves the picture left open and takes the picture's
// objects out of the DC; only then can they be deleted.
CKwMetaPlayer::~CKwMetaPlayer()
{
    if (m_Saved > 0)
        RestoreDC(m_Dc, m_Saved);
    for (HGDIOBJ object : m_Objects)
        if (object != nullptr)
            DeleteObject(object);
    if (m_Outer != nullptr)
        DeleteObject(m_Outer);
}

// Computes the step from the picture's logical units to its device units out of the mapping mode,
// extents and origins.
XFORM CKwMetaPlayer::PageTransform() const
{
    const CKwMapping& m = m_Mapping;
    double sx = 1;
    double sy = 1;
    switch (m.m_Mode) {
    case MM_TEXT:
        return XFORM{1, 0, 0, 1, 0, 0};
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // For extents of 1000 in the window and 200 in the viewport the scale is 0.2. With window
        // origin 100 and viewport origin 10 the offset is 10 - 100 * 0.2 = -10, so logical 100
        // maps to 10.
        sx = m.m_WindowExt.cx != 0 ? static_cast<double>(m.m_ViewportExt.cx) / m.m_WindowExt.cx : 1.0;
        sy = m.m_WindowExt.cy != 0 ? static_cast<double>(m.m_ViewportExt.cy) / m.m_WindowExt.cy : 1.0;
        if (m.m_Mode == MM_ISOTROPIC) {
            // Both axes take the smaller scale but keep their own sign: 2 and -0.5 become 0.5 and
            // -0.5.
            double least = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(least, sx);
            sy = std::copysign(least, sy);
        }
        break;
    default: {
        // The metric and English modes: millimetres per unit, y upwards.
        static const double kMm[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        double mm = m.m_Mode >= 2 && m.m_Mode <= 6 ? kMm[m.m_Mode] : 1.0;
        sx = mm * m_PixelsPerMm[0];
        sy = -mm * m_PixelsPerMm[1];
        break;
    }
    }
    return XFORM{static_cast<FLOAT>(sx),
                 0,
                 0,
                 static_cast<FLOAT>(sy),
                 static_cast<FLOAT>(m.m_ViewportOrg.x - m.m_WindowOrg.x * sx),
                 static_cast<FLOAT>(m.m_ViewportOrg.y - m.m_WindowOrg.y * sy)};
}

// Rebuilds the whole chain each time: world, page, playback, then the transform the DC had at the
// start. Nothing accumulates in the DC, so rounding does not build up over many records.
void CKwMetaPlayer::Apply()
{
    XFORM all = Then(Then(Then(m_Mapping.m_World, PageTransform()), m_Playback), m_Original);
    SetWorldTransform(m_Dc, &all); // one that cannot be inverted keeps the last
}

// A mode outside the known range is ignored and the old one stays.
void CKwMetaPlayer::SetMapMode(int aMode)
{
    if (aMode >= MM_TEXT && aMode <= MM_ANISOTROPIC) {
        m_Mapping.m_Mode = aMode;
        Apply();
    }
}

void CKwMetaPlayer::SetWindowOrg(LONG aX, LONG aY)
{
    m_Mapping.m_WindowOrg = POINT{aX, aY};
    Apply();
}

// A zero extent is ignored, as it would leave no usable scale; SetViewportExt keeps the same rule.
void CKwMetaPlayer::SetWindowExt(LONG aX, LONG aY)
{
    if (aX != 0 && aY != 0) {
        m_Mapping.m_WindowExt = SIZE{aX, aY};
        Apply();
    }
}

void CKwMetaPlayer::SetViewportOrg(LONG aX, LONG aY)
{
    m_Mapping.m_ViewportOrg = POINT{aX, aY};
    Apply();
}

void CKwMetaPlayer::SetViewportExt(LONG aX, LONG aY)
{
    if (aX != 0 && aY != 0) {
        m_Mapping.m_ViewportExt = SIZE{aX, aY};
        Apply();
    }
}

void CKwMetaPlayer::OffsetWindowOrg(LONG aX, LONG aY)
{
    SetWindowOrg(m_Mapping.m_WindowOrg.x + aX, m_Mapping.m_WindowOrg.y + aY);
}

// The product is formed in 64 bits before dividing. If the quotient is cut down to 0, as in 100 *
// 1 / 200, SetWindowExt ignores the call and both extents stay as they were.
void CKwMetaPlayer::ScaleWindowExt(LONG aXNum, LONG aXDenom, LONG aYNum, LONG aYDenom)
{
    if (aXDenom != 0 && aYDenom != 0)
        SetWindowExt(static_cast<LONG>(static_cast<int64_t>(m_Mapping.m_WindowExt.cx) * aXNum / aXDenom),
                     static_cast<LONG>(static_cast<int64_t>(m_Mapping.m_WindowExt.cy) * aYNum / aYDenom));
}

void CKwMetaPlayer::ScaleViewportExt(LONG aXNum, LONG aXDenom, LONG aYNum, LONG aYDenom)
{
    if (aXDenom != 0 && aYDenom != 0)
        SetViewportExt(static_cast<LONG>(static_cast<int64_t>(m_Mapping.m_ViewportExt.cx) * aXNum / aXDenom),
                       static_cast<LONG>(static_cast<int64_t>(m_Mapping.m_ViewportExt.cy) * aYNum / aYDenom));
}

void CKwMetaPlayer::SetWorld(const XFORM& aXform)
{
    m_Mapping.m_World = aXform;
    Apply();
}

// Left multiplication puts the new transform before the current one, right multiplication after
// it. An unknown mode changes nothing.
void CKwMetaPlayer::ModifyWorld(const XFORM& aXform, DWORD aMode)
{
    constexpr DWORD kSet = 4;
    if (aMode == MWT_IDENTITY)
        m_Mapping.m_World = XFORM{1, 0, 0, 1, 0, 0};
    else if (aMode == MWT_LEFTMULTIPLY)
        m_Mapping.m_World = Then(aXform, m_Mapping.m_World);
    else if (aMode == MWT_RIGHTMULTIPLY)
        m_Mapping.m_World = Then(m_Mapping.m_World, aXform);
    else if (aMode == kSet)
        m_Mapping.m_World = aXform;
    else
        return;
    Apply();
}

// Pushes the mapping and the DC state together. Restore relies on both having the same depth, so
// at the limit neither is saved.
void CKwMetaPlayer::Save()
{
    if (m_Stack.size() >= kMaxSaves)
        return;
    m_Stack.push_back(m_Mapping);
    SaveDC(m_Dc);
}

// Takes a negative count back from the top or a positive absolute level, and turns both into an
// index in m_Stack. At depth 3, -1 gives index 2 and 1 gives index 0. Zero and levels that do not
// exist are ignored, which keeps a picture from undoing the save the constructor made.
void CKwMetaPlayer::Restore(int aSaved)
{
    size_t depth = m_Stack.size();
    size_t level = aSaved < 0 ? (static_cast<size_t>(-static_cast<int64_t>(aSaved)) <= depth
                                     ? depth - static_cast<size_t>(-static_cast<int64_t>(aSaved))
                                     : depth + 1)
                              : static_cast<size_t>(aSaved) - 1;
    if (aSaved == 0 || level >= depth)
        return;
    // The DC is always restored by a relative count, because its absolute levels include saves
    // made before this picture: at depth 3, index 0 means -3.
    RestoreDC(m_Dc, -static_cast<int>(depth - level));
    m_Mapping = m_Stack[level];
    m_Stack.resize(level);
    Apply();
}

// Takes ownership of aObject in every case. An index out of range, or slot 0, deletes it at once;
// an occupied slot loses its former object first.
void CKwMetaPlayer::Store(size_t aIndex, HGDIOBJ aObject)
{
    if (aObject == nullptr)
        return;
    if (aIndex == 0 || aIndex >= m_Objects.size()) {
        DeleteObject(aObject);
        Unknown("object index", static_cast<unsigned>(aIndex));
        return;
    }
    Delete(aIndex);
    m_Objects[aIndex] = aObject;
}

// Finds the lowest empty slot from 1 up. When all are taken it returns the table size, an index
// that Store refuses.
size_t CKwMetaPlayer::FreeSlot() const
{
    for (size_t i = 1; i < m_Objects.size(); ++i)
        if (m_Objects[i] == nullptr)
            return i;
    return m_Objects.size();
}

// Regions are left out because selecting one would replace the clip and bypass KeepInside.
void CKwMetaPlayer::Select(size_t aIndex)
{
    HGDIOBJ object = Object(aIndex);
    if (object != nullptr && GetObjectType(object) != OBJ_REGION)
        SelectObject(m_Dc, object);
}

void CKwMetaPlayer::SelectStock(int aStock)
{
    if (HGDIOBJ stock = GetStockObject(aStock))
        SelectObject(m_Dc, stock);
}

// Frees a slot for reuse. An object still selected is swapped for a stock one beforehand, since a
// selected object must not be deleted.
void CKwMetaPlayer::Delete(size_t aIndex)
{
    HGDIOBJ object = Object(aIndex);
    if (object == nullptr)
        return;
    // What the DC still holds goes back to the stock object first.
    DWORD type = GetObjectType(object);
    if ((type == OBJ_PEN || type == OBJ_EXTPEN) && GetCurrentObject(m_Dc, OBJ_PEN) == object)
        SelectStock(BLACK_PEN);
    else if (type == OBJ_BRUSH && GetCurrentObject(m_Dc, OBJ_BRUSH) == object)
        SelectStock(WHITE_BRUSH);
    else if (type == OBJ_FONT && GetCurrentObject(m_Dc, OBJ_FONT) == object)
        SelectStock(SYSTEM_FONT);
    DeleteObject(object);
    m_Objects[aIndex] = nullptr;
}

// Null data with RGN_COPY goes back to the clip found at the start, or to none if there was none.
// Otherwise the rectangles are mapped to the device and combined with the present clip by aMode.
void CKwMetaPlayer::ClipRegion(const RGNDATA* aData, size_t aSize, int aMode)
{
    if (aData == nullptr) {
        if (aMode == RGN_COPY)
            ExtSelectClipRgn(m_Dc, m_Outer, RGN_COPY);
        return;
    }
    RGNDATAHEADER head;
    if (aSize < sizeof(head))
        return;
    std::memcpy(&head, aData, sizeof(head));
    // Dividing the bytes after the header by the size of a rectangle bounds nCount without a
    // product that could overflow.
    if (head.dwSize < sizeof(head) || head.dwSize > aSize || head.nCount > (aSize - head.dwSize) / sizeof(RECT))
        return;
    // The rectangles are in the picture's device units: through the playing transform to the DC's device.
    XFORM toDevice = Then(m_Playback, m_ToDevice);
    std::vector<BYTE> data(sizeof(head) + head.nCount * sizeof(RECT));
    RGNDATAHEADER out{sizeof(head), RDH_RECTANGLES, head.nCount, 0, RECT{0, 0, 0, 0}};
    std::memcpy(data.data(), &out, sizeof(out));
    const BYTE* in = reinterpret_cast<const BYTE*>(aData) + head.dwSize;
    for (DWORD i = 0; i < head.nCount; ++i) {
        RECT r;
        std::memcpy(&r, in + i * sizeof(RECT), sizeof(r));
        double a[2] = {static_cast<double>(r.left), static_cast<double>(r.top)};
        double b[2] = {static_cast<double>(r.right), static_cast<double>(r.bottom)};
        MapPoint(toDevice, a);
        MapPoint(toDevice, b);
        // A mirrored playback swaps left with right or top with bottom, so the corners are sorted
        // again.
        RECT d{Clamp(std::min(a[0], b[0])), Clamp(std::min(a[1], b[1])), Clamp(std::max(a[0], b[0])),
               Clamp(std::max(a[1], b[1]))};
        std::memcpy(data.data() + sizeof(head) + i * sizeof(RECT), &d, sizeof(d));
    }
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    if (region == nullptr)
        return;
    ExtSelectClipRgn(m_Dc, region, aMode);
    DeleteObject(region);
    KeepInside();
}

// Converts the DC's current path to a region, which is already in device units and needs no
// mapping.
void CKwMetaPlayer::ClipPath(int aMode)
{
    HRGN region = PathToRegion(m_Dc);
    if (region == nullptr)
        return;
    ExtSelectClipRgn(m_Dc, region, aMode);
    DeleteObject(region);
    KeepInside();
}

// Intersects with the clip the DC came with, so that no mode, not even a copy, lets the picture
// draw outside it.
void CKwMetaPlayer::KeepInside()
{
    if (m_Outer != nullptr)
        ExtSelectClipRgn(m_Dc, m_Outer, RGN_AND);
}

// Reports each pair of kind and number once per player, however often the record returns.
void CKwMetaPlayer::Unknown(const char* aKind, unsigned aType)
{
    if (!m_Skipped.insert({aKind, aType}).second)
        return;
    char line[96];
    std::snprintf(line, sizeof(line), "PlayEnhMetaFile: skipped %s %u\n", aKind, aType);
    OutputDebugStringA(line);
}
