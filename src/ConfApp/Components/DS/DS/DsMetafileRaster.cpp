#include "DsMetafileRaster.h"

#include <cstring>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22;
// Pictures beyond these are refused before a bitmap is made.
constexpr LONG kMaxSide = 16384;
constexpr int64_t kMaxPixels = 64ll * 1024 * 1024;

HDC g_Reference = nullptr;
HBITMAP g_ReferenceBitmap = nullptr;
HGDIOBJ g_ReferenceOld = nullptr;

uint32_t U32(const uint8_t* aAt)
{
    uint32_t v;
    std::memcpy(&v, aAt, 4);
    return v;
}

int16_t S16(const uint8_t* aAt)
{
    int16_t v;
    std::memcpy(&v, aAt, 2);
    return v;
}

bool Sane(SIZE aSize)
{
    return aSize.cx > 0 && aSize.cy > 0 && aSize.cx <= kMaxSide && aSize.cy <= kMaxSide &&
           int64_t(aSize.cx) * aSize.cy <= kMaxPixels;
}

// A bitmap of aSize compatible with the screen in a memory DC, filled white where aWhite says.
struct CDsCanvas
{
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
    CDsCanvas(HDC aLike, SIZE aSize)
    {
        m_Dc = CreateCompatibleDC(aLike);
        HDC screen = GetDC(nullptr);
        m_Bitmap = CreateCompatibleBitmap(screen, aSize.cx, aSize.cy);
        ReleaseDC(nullptr, screen);
        m_Old = SelectObject(m_Dc, m_Bitmap);
    }
    ~CDsCanvas()
    {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
};

} // namespace

int DsDeviceCaps(HDC aDc, int aIndex)
{
    if (GetObjectType(aDc) != OBJ_MEMDC)
        return GetDeviceCaps(aDc, aIndex);
    HDC screen = GetDC(nullptr);
    int value = GetDeviceCaps(screen, aIndex);
    ReleaseDC(nullptr, screen);
    return value;
}

SIZE MillimetresToPixels(HDC aDc, SIZE aMillimetres)
{
    int mmW = DsDeviceCaps(aDc, HORZSIZE);
    int mmH = DsDeviceCaps(aDc, VERTSIZE);
    if (mmW == 0)
        mmW = 320;
    if (mmH == 0)
        mmH = 240;
    return SIZE{static_cast<LONG>(int64_t(aMillimetres.cx) * DsDeviceCaps(aDc, HORZRES) / mmW),
                static_cast<LONG>(int64_t(aMillimetres.cy) * DsDeviceCaps(aDc, VERTRES) / mmH)};
}

void SetTwentiethMillimetreMapping(HDC aDc)
{
    int mmW = DsDeviceCaps(aDc, HORZSIZE);
    int mmH = DsDeviceCaps(aDc, VERTSIZE);
    if (mmW == 0)
        mmW = 320;
    if (mmH == 0)
        mmH = 240;
    SetMapMode(aDc, MM_ANISOTROPIC);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
    SetWindowExtEx(aDc, 20, 20, nullptr);
    SetViewportExtEx(aDc, DsDeviceCaps(aDc, HORZRES) / mmW, DsDeviceCaps(aDc, VERTRES) / mmH, nullptr);
}

int BitmapToPackedDib(HDC aDc, HBITMAP aBitmap, std::vector<uint8_t>& aOut)
{
    BITMAP bm{};
    if (aBitmap == nullptr || GetObjectA(aBitmap, sizeof(bm), &bm) == 0 || !Sane(SIZE{bm.bmWidth, bm.bmHeight}))
        return 0;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    size_t stride = ((size_t(bm.bmWidth) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> out(sizeof(h) + stride * size_t(bm.bmHeight));
    BITMAPINFO info{};
    info.bmiHeader = h;
    if (GetDIBits(aDc, aBitmap, 0, static_cast<UINT>(bm.bmHeight), out.data() + sizeof(h), &info, DIB_RGB_COLORS) == 0)
        return 0;
    std::memcpy(out.data(), &info.bmiHeader, sizeof(h));
    aOut = std::move(out);
    return 1;
}

int EmfToPackedDib(const uint8_t* aBytes, uint32_t aSize, std::vector<uint8_t>& aOut)
{
    if (aBytes == nullptr || aSize < 88 || U32(aBytes) != EMR_HEADER || U32(aBytes + 40) != ENHMETA_SIGNATURE ||
        U32(aBytes + 48) != aSize)
        return 0;
    HENHMETAFILE emf = SetEnhMetaFileBits(aSize, aBytes);
    if (emf == nullptr)
        return 0;
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof(header), &header);
    SIZE mm{static_cast<LONG>((int64_t(header.rclFrame.right) - header.rclFrame.left) / 100),
            static_cast<LONG>((int64_t(header.rclFrame.bottom) - header.rclFrame.top) / 100)};
    HDC screen = GetDC(nullptr);
    SIZE px = MillimetresToPixels(screen, mm);
    int result = 0;
    if (Sane(px)) {
        CDsCanvas canvas(screen, px);
        RECT all{0, 0, px.cx, px.cy};
        FillRect(canvas.m_Dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlayEnhMetaFile(canvas.m_Dc, emf, &all);
        result = BitmapToPackedDib(canvas.m_Dc, canvas.m_Bitmap, aOut);
    }
    ReleaseDC(nullptr, screen);
    DeleteEnhMetaFile(emf);
    return result;
}

HENHMETAFILE DsWmfPageToEmf(const uint8_t* aBytes, uint32_t aSize)
{
    if (aBytes == nullptr)
        return nullptr;
    METAFILEPICT pict{MM_ANISOTROPIC, 0, 0, nullptr};
    const uint8_t* records = aBytes;
    uint32_t size = aSize;
    if (aSize >= 4 && U32(aBytes) == kPlaceableKey) {
        // The placeable header's box and units per inch; a header cut short or of no units is no picture.
        uint16_t unitsPerInch = 0;
        if (aSize < kPlaceableSize)
            return nullptr;
        std::memcpy(&unitsPerInch, aBytes + 14, 2);
        if (unitsPerInch == 0)
            return nullptr;
        int32_t width = int32_t(S16(aBytes + 10)) - S16(aBytes + 6);
        int32_t height = int32_t(S16(aBytes + 12)) - S16(aBytes + 8);
        pict.xExt = static_cast<LONG>(int64_t(width) * 2540 / unitsPerInch);
        pict.yExt = static_cast<LONG>(int64_t(height) * 2540 / unitsPerInch);
        records += kPlaceableSize;
        size -= kPlaceableSize;
    }
    HDC screen = GetDC(nullptr);
    HENHMETAFILE emf = SetWinMetaFileBits(size, records, screen, &pict);
    ReleaseDC(nullptr, screen);
    return emf;
}

int WmfPageToPackedDib(const uint8_t* aBytes, uint32_t aSize, std::vector<uint8_t>& aOut)
{
    HENHMETAFILE emf = DsWmfPageToEmf(aBytes, aSize);
    SIZE bounds{0, 0};
    if (emf != nullptr) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(emf, sizeof(header), &header);
        bounds = SIZE{static_cast<LONG>(std::abs(int64_t(header.rclFrame.right) - header.rclFrame.left) / 5),
                      static_cast<LONG>(std::abs(int64_t(header.rclFrame.bottom) - header.rclFrame.top) / 5)};
    }
    int result = 0;
    HDC canvasDc = CreateCompatibleDC(DsReferenceDC());
    SetTwentiethMillimetreMapping(canvasDc);
    POINT corner{bounds.cx, bounds.cy};
    LPtoDP(canvasDc, &corner, 1);
    SIZE px{corner.x, corner.y};
    if (emf != nullptr && Sane(px)) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, px.cx, px.cy);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(canvasDc, bitmap);
        RECT area{0, 0, bounds.cx, bounds.cy};
        FillRect(canvasDc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlayEnhMetaFile(canvasDc, emf, &area);
        SetMapMode(canvasDc, MM_TEXT);
        SetWindowOrgEx(canvasDc, 0, 0, nullptr);
        SetViewportOrgEx(canvasDc, 0, 0, nullptr);
        result = BitmapToPackedDib(canvasDc, bitmap, aOut);
        SelectObject(canvasDc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(canvasDc);
    if (emf != nullptr)
        DeleteEnhMetaFile(emf);
    return result;
}

int DrawEmfSmooth(HDC, HENHMETAFILE, const RECT*)
{
    return 0;
}

HDC DsReferenceDC()
{
    if (g_Reference == nullptr) {
        HDC screen = GetDC(nullptr);
        g_Reference = CreateCompatibleDC(screen);
        g_ReferenceBitmap = CreateCompatibleBitmap(screen, 2, 2);
        ReleaseDC(nullptr, screen);
        g_ReferenceOld = SelectObject(g_Reference, g_ReferenceBitmap);
    }
    return g_Reference;
}

void DsReleaseReferenceDC()
{
    if (g_Reference == nullptr)
        return;
    SelectObject(g_Reference, g_ReferenceOld);
    DeleteObject(g_ReferenceBitmap);
    DeleteDC(g_Reference);
    g_Reference = nullptr;
    g_ReferenceBitmap = nullptr;
}
