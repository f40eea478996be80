#pragma once
// Shared inside kwgdi: the object records behind the handles, the pixel stores, the clip and span machinery.
// Every entry point takes the layer's lock for its whole call, so records are only touched under it.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "KwGdiPalettes.h"
#include "KwGdiPaths.h"
#include "KwGdiTypes.h"

enum class EKwGdiKind
{
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Dc = OBJ_DC,
    Palette = OBJ_PAL,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION,
};

struct CKwGdiObject
{
    explicit CKwGdiObject(EKwGdiKind aKind) : m_Kind(aKind) {}
    virtual ~CKwGdiObject() = default;
    EKwGdiKind m_Kind;
    uint32_t m_Id = 0;
    bool m_Stock = false; // stock and system objects outlive DeleteObject
    int m_SelectedCount = 0; // DCs that hold it (a selected bitmap cannot be deleted; others go when released)
    bool m_DeletePending = false;
};

// A pixel store's memory. It comes zeroed: a large store is fresh pages the kernel zeroes as they are first drawn on,
// and a surface replaced before it is painted costs no fill. resize keeps the bytes and zeroes what it adds. Stores of
// a window's size and up are mappings of their own that ask for huge pages: a first fill of a 1024x768 surface takes a
// few page faults in place of hundreds, and a grown one moves its pages (mremap) instead of copying them.
class CKwGdiPixelMemory
{
public:
    CKwGdiPixelMemory() = default;
    CKwGdiPixelMemory(const CKwGdiPixelMemory& aOther) { assign(aOther.m_Data, aOther.m_Data + aOther.m_Size); }
    CKwGdiPixelMemory& operator=(const CKwGdiPixelMemory& aOther)
    {
        if (this != &aOther)
            assign(aOther.m_Data, aOther.m_Data + aOther.m_Size);
        return *this;
    }
    ~CKwGdiPixelMemory() { Release(); }
    BYTE* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    void resize(size_t aSize);
    void assign(const BYTE* aBegin, const BYTE* aEnd);

private:
    void Release();
    BYTE* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Mapped = 0; // bytes of m_Data's own mapping; 0 when it came from malloc
};

// A pixel store: 1, 4, 8, 24 or 32 bits per pixel, rows 4-byte aligned, top-down or bottom-up in memory.
// Pixel values are palette indexes up to 8 bits and 0x00RRGGBB above.
struct CKwGdiBitmap : CKwGdiObject
{
    CKwGdiBitmap() : CKwGdiObject(EKwGdiKind::Bitmap) {}
    int m_Width = 0;
    int m_Height = 0;
    int m_Bpp = 32;
    int m_Stride = 0;
    bool m_TopDown = true;
    bool m_IsDib = false;
    CKwGdiPixelMemory m_Store; // 16 bytes of slack after the last row keep wide reads inside
    BYTE* m_Bits = nullptr;
    // Made without a pointer to its bits and never reached since (no DC, no bits handed out): all zero.
    bool m_Blank = false;
    // Memory of someone else's that m_Bits lies in (KwPlatformCreateDibOver), released with the last holder.
    std::shared_ptr<void> m_External;
    std::vector<RGBQUAD> m_Colors; // the colour table of indexed stores
    HDC m_SelectedInto = nullptr;

    // A copy's pixels in its own store (a copy of a bitmap over outside memory would still point there).
    void OwnPixels()
    {
        if (m_External.use_count() != 0) {
            m_Store.assign(m_Bits, m_Bits + static_cast<size_t>(m_Stride) * m_Height + 16);
            m_External.reset();
        }
        m_Bits = m_Store.data();
    }
    BYTE* Row(int aY) const { return m_Bits + static_cast<size_t>(m_TopDown ? aY : m_Height - 1 - aY) * m_Stride; }
    uint32_t Get(int aX, int aY) const;
    void Set(int aX, int aY, uint32_t aValue);
    // The colour of a value and the value nearest to a colour (nearest table entry for indexed stores).
    COLORREF ColorOf(uint32_t aValue) const;
    uint32_t ValueOf(COLORREF aColor) const;
    bool Indexed() const { return m_Bpp <= 8; }
};

// Rows of x intervals, y-x banded: bands sorted by y, each band's intervals sorted and apart.
struct CKwRgnBand
{
    LONG m_Top;
    LONG m_Bottom;
    std::vector<std::pair<LONG, LONG>> m_Spans; // [left, right)
};
struct CKwGdiRegion : CKwGdiObject
{
    CKwGdiRegion() : CKwGdiObject(EKwGdiKind::Region) {}
    std::vector<CKwRgnBand> m_Bands;

    void SetRect(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom);
    RECT Box() const;
    int Complexity() const; // NULLREGION, SIMPLEREGION, COMPLEXREGION
    bool Contains(LONG aX, LONG aY) const;
    void Offset(LONG aDx, LONG aDy);
    std::vector<RECT> Rects() const;
};
// Combination of two band lists by a RGN_AND / OR / XOR / DIFF operation.
std::vector<CKwRgnBand> KwGdiCombineBands(const std::vector<CKwRgnBand>& aA, const std::vector<CKwRgnBand>& aB,
                                          int aMode);
// Bands of the pixels whose centres lie inside the polygons, by the fill mode.
std::vector<CKwRgnBand> KwGdiPolygonBands(const POINT* aPoints, const INT* aCounts, int aPolygons, int aFillMode,
                                          LONG aTop = INT32_MIN, LONG aBottom = INT32_MAX);
// The same for polygons of points between pixels (a pixel's centre is at + 0.5).
struct CKwGdiPointF
{
    double m_X;
    double m_Y;
};
using CKwGdiPolygonF = std::vector<CKwGdiPointF>;
// Bands of the pixel centres inside the ellipse inscribed in the rectangle, rows aFirstRow to aEndRow only.
std::vector<CKwRgnBand> KwGdiEllipseBands(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom, LONG aFirstRow,
                                          LONG aEndRow);
// The same for a rectangle with corners rounded by ellipses aWidth by aHeight.
std::vector<CKwRgnBand> KwGdiRoundRectBands(LONG aLeft, LONG aTop, LONG aRight, LONG aBottom, LONG aWidth, LONG aHeight,
                                            LONG aFirstRow, LONG aEndRow);
// Drawing passes the rows its clip holds (aTop to aBottom): a polygon a record names millions of rows tall then
// costs what it paints.
std::vector<CKwRgnBand> KwGdiPolygonBandsF(const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode,
                                           LONG aTop = INT32_MIN, LONG aBottom = INT32_MAX);
// The same row by row, for drawing that paints the spans at once: aRow gets each row that holds any, top down,
// with its spans sorted and apart (valid only during the call).
using KwGdiRowFn = void (*)(void* aContext, LONG aY, const std::vector<std::pair<LONG, LONG>>& aSpans);
void KwGdiPolygonRowsF(const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode, LONG aTop, LONG aBottom,
                       KwGdiRowFn aRow, void* aContext);
template <class TRow>
void KwGdiPolygonRowsF(const std::vector<CKwGdiPolygonF>& aPolygons, int aFillMode, LONG aTop, LONG aBottom,
                       TRow&& aRow)
{
    using TFn = std::remove_reference_t<TRow>;
    KwGdiPolygonRowsF(
        aPolygons, aFillMode, aTop, aBottom,
        [](void* aContext, LONG aY, const std::vector<std::pair<LONG, LONG>>& aSpans) {
            (*static_cast<TFn*>(aContext))(aY, aSpans);
        },
        const_cast<void*>(static_cast<const void*>(&aRow)));
}

// A logical palette: its entries as the caller gave them.
struct CKwGdiPalette : CKwGdiObject
{
    CKwGdiPalette() : CKwGdiObject(EKwGdiKind::Palette) {}
    std::vector<PALETTEENTRY> m_Entries;
};
// The stock DEFAULT_PALETTE's record.
std::shared_ptr<CKwGdiPalette> KwGdiDefaultPalette();

struct CKwGdiBrush : CKwGdiObject
{
    CKwGdiBrush() : CKwGdiObject(EKwGdiKind::Brush) {}
    UINT m_Style = BS_SOLID;
    COLORREF m_Color = 0;
    int m_Hatch = 0;
    int m_SysColor = -1; // a system colour brush follows the window layer's colour
    std::shared_ptr<CKwGdiBitmap> m_Pattern; // a copy of the pattern bitmap (8x8 or larger)
};

struct CKwGdiPen : CKwGdiObject
{
    CKwGdiPen() : CKwGdiObject(EKwGdiKind::Pen) {}
    UINT m_Style = PS_SOLID; // PS_SOLID ... PS_ALTERNATE
    int m_Width = 1; // 0: one pixel whatever the mapping; -1: the DC pen
    COLORREF m_Color = 0;
    // A pen of ExtCreatePen: its whole style (type, end cap, join), the brush it was given and its dashes.
    bool m_Ext = false;
    DWORD m_ExtStyle = 0;
    LOGBRUSH m_LogBrush{BS_SOLID, 0, 0};
    std::shared_ptr<CKwGdiBrush> m_Brush; // geometric pens paint their stroke with it
    std::vector<DWORD> m_Dashes; // PS_USERSTYLE: on, off, on ... lengths
    bool Geometric() const { return m_Ext && (m_ExtStyle & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct CKwGdiFont;

// A DC's path: figures of points in the DC's device coordinates (before its surface origin) with their PT_ types.
// BeginPath opens the bracket, EndPath closes it and leaves the path for FillPath, StrokePath, PathToRegion ...
struct CKwGdiPath
{
    enum class EState
    {
        None,
        Open, // inside BeginPath ... EndPath: drawing calls record here instead of drawing
        Closed, // ready for use
    };
    EState m_State = EState::None;
    std::vector<POINT> m_Points;
    std::vector<BYTE> m_Types;
    bool m_NewFigure = true; // the next line starts a figure at the current position
};

struct CKwGdiDcState
{
    std::shared_ptr<CKwGdiPen> m_Pen;
    std::shared_ptr<CKwGdiBrush> m_Brush;
    std::shared_ptr<CKwGdiObject> m_Font;
    std::shared_ptr<CKwGdiBitmap> m_Bitmap;
    std::shared_ptr<CKwGdiRegion> m_Clip; // device coordinates; none: the whole surface
    COLORREF m_TextColor = RGB(0, 0, 0);
    COLORREF m_BkColor = RGB(255, 255, 255);
    COLORREF m_DcBrushColor = RGB(255, 255, 255);
    COLORREF m_DcPenColor = RGB(0, 0, 0);
    int m_BkMode = OPAQUE;
    int m_PolyFillMode = ALTERNATE;
    int m_StretchMode = BLACKONWHITE;
    int m_Rop2 = R2_COPYPEN;
    int m_MapMode = MM_TEXT;
    UINT m_TextAlign = 0;
    int m_CharExtra = 0;
    POINT m_Pos{0, 0};
    POINT m_WindowOrg{0, 0};
    POINT m_ViewportOrg{0, 0};
    SIZE m_WindowExt{1, 1};
    SIZE m_ViewportExt{1, 1};
    POINT m_BrushOrg{0, 0};
    int m_GraphicsMode = GM_COMPATIBLE;
    XFORM m_World{1, 0, 0, 1, 0, 0}; // page = world transform of logical points, then the window to viewport map
    int m_ArcDirection = AD_COUNTERCLOCKWISE;
    FLOAT m_MiterLimit = 10.0f; // mitred joins longer than this many pen widths are bevelled
    CKwGdiPath m_Path;
};

struct CKwGdiDc : CKwGdiObject
{
    CKwGdiDc() : CKwGdiObject(EKwGdiKind::Dc) {}
    bool m_Memory = true;
    // A view DC (window, child, screen) draws into a store it does not select: m_Surface at m_Origin, limited to
    // m_Visible (surface coordinates; none: the whole surface).
    std::shared_ptr<CKwGdiBitmap> m_Surface;
    POINT m_Origin{0, 0};
    std::shared_ptr<CKwGdiRegion> m_Visible;
    HWND m_Window = nullptr;
    int m_BitsPixelCaps = 0; // GetDeviceCaps(BITSPIXEL) override; 0: the store's
    std::shared_ptr<CKwGdiPalette> m_Palette; // selected by SelectPalette; none: the default
    CKwGdiDcState m_State;
    std::vector<CKwGdiDcState> m_Saved;

    // The store the DC draws on; reaching it ends the store's blank state.
    CKwGdiBitmap* Target() const
    {
        CKwGdiBitmap* target = Store();
        if (target != nullptr)
            target->m_Blank = false;
        return target;
    }
    // The same without drawing on it (its format and size).
    CKwGdiBitmap* Store() const { return m_Memory ? m_State.m_Bitmap.get() : m_Surface.get(); }
};

// The layer's lock and handle table.
std::recursive_mutex& KwGdiLock();
HGDIOBJ KwGdiAdd(std::shared_ptr<CKwGdiObject> aObject);
std::shared_ptr<CKwGdiObject> KwGdiFind(HGDIOBJ aHandle);
template <class T>
std::shared_ptr<T> KwGdiFindAs(HGDIOBJ aHandle, EKwGdiKind aKind)
{
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aHandle);
    if (!o || o->m_Kind != aKind)
        return nullptr;
    return std::static_pointer_cast<T>(o);
}
inline HGDIOBJ KwGdiHandle(const CKwGdiObject& aObject)
{
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(aObject.m_Id));
}
void KwGdiForget(CKwGdiObject& aObject); // drops the handle (lock held)
std::shared_ptr<CKwGdiDc> KwGdiFindDc(HDC aDc); // sets ERROR_INVALID_HANDLE when not a DC
std::shared_ptr<CKwGdiBitmap> KwGdiStockBitmap(); // the 1x1 monochrome bitmap of a new memory DC
void KwGdiNote(const std::string& aText); // a line on standard error
// The whole file; false when it cannot be opened.
bool KwGdiReadFile(const std::string& aPath, std::vector<BYTE>& aBytes);

// A new store with its colour table (greys 0..255 for 8 bits, black and white for 1 bit); null when the size is
// not one the layer takes.
std::shared_ptr<CKwGdiBitmap> KwGdiNewBitmap(int aWidth, int aHeight, int aBpp, bool aTopDown);
// The system colour of an index, from the window layer's source.
COLORREF KwGdiSysColor(int aIndex);

// Logical to device (surface) coordinates of a DC and back. KwGdiToDeviceF keeps the fraction of points that the
// world transform or the mapping leave between pixels.
POINT KwGdiToDevice(const CKwGdiDc& aDc, LONG aX, LONG aY);
void KwGdiToDeviceF(const CKwGdiDc& aDc, double aX, double aY, double& aOutX, double& aOutY);
// Device points of the DC (without its surface origin) back to logical ones, through the inverse world transform.
POINT KwGdiToLogical(const CKwGdiDc& aDc, LONG aX, LONG aY);
// Surface points of the DC back to logical ones, fractions kept.
void KwGdiToLogicalF(const CKwGdiDc& aDc, double aX, double aY, double& aOutX, double& aOutY);
// The world transform turns or shears: rectangles no longer stay rectangles.
bool KwGdiRotated(const CKwGdiDc& aDc);
// The world transform does more than move: it turns, shears or scales.
bool KwGdiWorldReshapes(const CKwGdiDc& aDc);
// The surface pixels (before the clip) that a rectangle of logical pixels [aLeft, aRight) x [aTop, aBottom)
// covers under a turning transform: those whose point maps back to one of its pixels, as the corners of
// rectangles and lines map.
std::vector<CKwRgnBand> KwGdiTurnedRectBands(const CKwGdiDc& aDc, double aLeft, double aTop, double aRight,
                                             double aBottom);
// The clip less everything outside the bands.
std::vector<RECT> KwGdiClipToBands(const std::vector<RECT>& aClip, const std::vector<CKwRgnBand>& aBands);
LONG KwGdiScaleX(const CKwGdiDc& aDc, LONG aLength);
LONG KwGdiScaleY(const CKwGdiDc& aDc, LONG aLength);
// The DC's clip in surface coordinates: the surface, the visible part of a view and the clip region together.
std::vector<RECT> KwGdiClipRects(const CKwGdiDc& aDc);

// One source of pattern values for spans: a solid value or a brush pattern in the target's value domain.
struct CKwGdiPattern
{
    bool m_None = false; // hollow: nothing is drawn
    bool m_Solid = true;
    uint32_t m_Value = 0;
    std::vector<uint32_t> m_Cells; // m_Width x m_Height values
    std::vector<BYTE> m_Holes; // cells left alone (a hatch in transparent mode); empty: none
    int m_Width = 8;
    int m_Height = 8;
    POINT m_Org{0, 0}; // surface point of the pattern's cell (0, 0)
    uint32_t At(LONG aX, LONG aY) const
    {
        if (m_Solid)
            return m_Value;
        int x = static_cast<int>(((aX - m_Org.x) % m_Width + m_Width) % m_Width);
        int y = static_cast<int>(((aY - m_Org.y) % m_Height + m_Height) % m_Height);
        return m_Cells[static_cast<size_t>(y) * m_Width + x];
    }
    bool Hole(LONG aX, LONG aY) const
    {
        if (m_Holes.empty())
            return false;
        int x = static_cast<int>(((aX - m_Org.x) % m_Width + m_Width) % m_Width);
        int y = static_cast<int>(((aY - m_Org.y) % m_Height + m_Height) % m_Height);
        return m_Holes[static_cast<size_t>(y) * m_Width + x] != 0;
    }
};
CKwGdiPattern KwGdiBrushPattern(const CKwGdiDc& aDc, const CKwGdiBrush* aBrush);
CKwGdiPattern KwGdiSolidPattern(const CKwGdiBitmap& aTarget, COLORREF aColor);

// The ternary raster operation aRop (0..255) over pattern, source and destination bits: the sum of its minterms,
// or the complement of the sum of the missing ones when that is shorter.
inline uint32_t KwGdiRop3(unsigned aRop, uint32_t aP, uint32_t aS, uint32_t aD)
{
    bool invert = __builtin_popcount(aRop & 0xFFu) > 4;
    unsigned bits = (invert ? ~aRop : aRop) & 0xFFu;
    uint32_t r = 0;
    while (bits != 0) {
        unsigned i = static_cast<unsigned>(__builtin_ctz(bits));
        bits &= bits - 1;
        r |= ((i & 4) ? aP : ~aP) & ((i & 2) ? aS : ~aS) & ((i & 1) ? aD : ~aD);
    }
    return invert ? ~r : r;
}
// Any ternary operation under a solid pattern, bitwise on whole pixels: with P fixed each (S, D) minterm takes the
// operation's bit for P = 1 where P has a 1 and its bit for P = 0 elsewhere. Branch-free, so rows vectorise.
struct CKwSolidRop
{
    uint32_t m_K[4]; // by (S << 1) | D
    CKwSolidRop(unsigned aRop, uint32_t aP)
    {
        for (unsigned sd = 0; sd < 4; ++sd) {
            uint32_t withP = ((aRop >> (4 + sd)) & 1u) ? aP : 0u;
            uint32_t withoutP = ((aRop >> sd) & 1u) ? ~aP : 0u;
            m_K[sd] = withP | withoutP;
        }
    }
    // On one pixel, or on a vector of them.
    template <class T>
    T operator()(T aS, T aD) const
    {
        return (m_K[3] & aS & aD) | (m_K[2] & aS & ~aD) | (m_K[1] & ~aS & aD) | (m_K[0] & ~aS & ~aD);
    }
};
// [aFrom, aTo) of a 32-bit row set to one value: long runs through the C library's wide fill (the widest stores
// the processor has, twice as fast as four pixels at a time from 64 on), short ones four at a time (std::fill goes
// one at a time here).
inline void KwGdiFillRow32(uint32_t* aRow, LONG aFrom, LONG aTo, uint32_t aValue)
{
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "a wide character holds a pixel");
    if (aTo - aFrom >= 64) {
        wmemset(reinterpret_cast<wchar_t*>(aRow + aFrom), static_cast<wchar_t>(aValue),
                static_cast<size_t>(aTo - aFrom));
        return;
    }
    using CKwPixels4 = uint32_t __attribute__((vector_size(16)));
    const CKwPixels4 value = {aValue, aValue, aValue, aValue};
    LONG x = aFrom;
    for (; x + 4 <= aTo; x += 4)
        std::memcpy(aRow + x, &value, sizeof(value));
    for (; x < aTo; ++x)
        aRow[x] = aValue;
}
// [aFrom, aTo) of a 32-bit row under the operation of a solid pattern without a source, four pixels at a time.
inline void KwGdiSolidRow32(uint32_t* aRow, LONG aFrom, LONG aTo, const CKwSolidRop& aSolid)
{
    using CKwPixels4 = uint32_t __attribute__((vector_size(16)));
    LONG x = aFrom;
    const CKwPixels4 none = {0, 0, 0, 0};
    for (; x + 4 <= aTo; x += 4) {
        CKwPixels4 d;
        std::memcpy(&d, aRow + x, sizeof(d));
        CKwPixels4 out = aSolid(none, d) & 0x00FFFFFFu;
        std::memcpy(aRow + x, &out, sizeof(out));
    }
    for (; x < aTo; ++x)
        aRow[x] = aSolid(0u, aRow[x]) & 0x00FFFFFFu;
}
// Whether transfers and fills take their row forms (KwGdiUseBlitRows).
bool KwGdiBlitRowsOn();
// The ternary operation that does what a binary (pen) operation R2_* does.
unsigned KwGdiRop2To3(int aRop2);
// Fills [aX0, aX1) of row aY (surface coordinates) with the pattern by the ternary operation, inside the clip.
void KwGdiFillSpan(CKwGdiBitmap& aTarget, const std::vector<RECT>& aClip, LONG aY, LONG aX0, LONG aX1,
                   const CKwGdiPattern& aPattern, unsigned aRop);
// Rectangles of the surface filled by the pattern, inside the clip.
void KwGdiFillRects(CKwGdiBitmap& aTarget, const std::vector<RECT>& aClip, const std::vector<RECT>& aRects,
                    const CKwGdiPattern& aPattern, unsigned aRop);
// The mask of the bits a value uses in a store (1 for 1 bit, 0xFF for 8 bits, 0xFFFFFF above).
inline uint32_t KwGdiValueMask(const CKwGdiBitmap& aBitmap)
{
    return aBitmap.m_Bpp >= 24 ? 0xFFFFFFu : ((1u << aBitmap.m_Bpp) - 1u);
}
RECT KwGdiIntersect(const RECT& aA, const RECT& aB);
inline bool KwGdiEmpty(const RECT& aRect)
{
    return aRect.right <= aRect.left || aRect.bottom <= aRect.top;
}
