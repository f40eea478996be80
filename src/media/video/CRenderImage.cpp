#include "CRenderImage.h"

#include <atomic>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"

namespace {

constexpr int kCacheSlots = 4;
std::atomic<HDC> g_dcCache[kCacheSlots];

int32_t FormatOf(int aBits, DWORD aCompression, const DWORD* aMasks)
{
    if (aCompression == BI_RGB) {
        switch (aBits) {
        case 16:
            return ZR_PIXMAP_XRGB1555;
        case 24:
            return ZR_PIXMAP_RGB888;
        case 32:
            return ZR_PIXMAP_XRGB8888;
        default:
            return ZR_PIXMAP_NULL;
        }
    }
    if (aCompression != BI_BITFIELDS || aMasks == nullptr)
        return ZR_PIXMAP_NULL;
    if (aBits == 16 && aMasks[0] == 0x7C00 && aMasks[1] == 0x3E0 && aMasks[2] == 0x1F)
        return ZR_PIXMAP_XRGB1555;
    if (aBits == 16 && aMasks[0] == 0xF800 && aMasks[1] == 0x7E0 && aMasks[2] == 0x1F)
        return ZR_PIXMAP_RGB565;
    if (aMasks[0] == 0xFF0000 && aMasks[1] == 0xFF00 && aMasks[2] == 0xFF)
        return aBits == 24 ? ZR_PIXMAP_RGB888 : (aBits == 32 ? ZR_PIXMAP_XRGB8888 : ZR_PIXMAP_NULL);
    return ZR_PIXMAP_NULL;
}

} // namespace

BOOL CRenderImage::CreateEx(int aWidth, int aHeight, int aBitsPerPixel, DWORD aCompression, const DWORD* aMasks)
{
    Destroy();
    const int32_t format = FormatOf(aBitsPerPixel, aCompression, aMasks);
    if (format == ZR_PIXMAP_NULL || aWidth <= 0 || aHeight <= 0)
        return FALSE;
    struct
    {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = aWidth;
    info.header.biHeight = -aHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(aBitsPerPixel);
    info.header.biCompression = aCompression;
    if (aCompression == BI_BITFIELDS)
        for (int i = 0; i < 3; ++i)
            info.masks[i] = aMasks[i];
    void* bits = nullptr;
    m_hBitmap =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_hBitmap == nullptr || bits == nullptr) {
        Destroy();
        return FALSE;
    }
    m_pixmap = {};
    m_pixmap.width = aWidth;
    m_pixmap.height = aHeight;
    m_pixmap.pitch = ((aWidth * aBitsPerPixel + 31) / 32) * 4;
    m_pixmap.format = format;
    m_pixmap.data = static_cast<uint8_t*>(bits);
    return TRUE;
}

void CRenderImage::Destroy()
{
    if (m_dcRefs > 0) {
        m_dcRefs = 1;
        ReleaseDC();
    }
    if (m_hBitmap != nullptr)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_pixmap = {};
}

HDC CRenderImage::GetDC()
{
    if (m_hBitmap == nullptr)
        return nullptr;
    if (m_dcRefs++ > 0)
        return m_hDC;
    HDC dc = nullptr;
    for (auto& slot : g_dcCache)
        if ((dc = slot.exchange(nullptr)) != nullptr)
            break;
    if (dc == nullptr)
        dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        m_dcRefs = 0;
        return nullptr;
    }
    m_hDC = dc;
    m_hOldBitmap = SelectObject(dc, m_hBitmap);
    return dc;
}

void CRenderImage::ReleaseDC()
{
    if (m_dcRefs <= 0 || --m_dcRefs > 0)
        return;
    SelectObject(m_hDC, m_hOldBitmap);
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
    for (auto& slot : g_dcCache) {
        HDC none = nullptr;
        if (slot.compare_exchange_strong(none, dc))
            return;
    }
    DeleteDC(dc);
}

void CRenderImage::FreeDcCache()
{
    for (auto& slot : g_dcCache)
        if (HDC dc = slot.exchange(nullptr))
            DeleteDC(dc);
}

int CRenderImage::CachedDcs()
{
    int n = 0;
    for (auto& slot : g_dcCache)
        n += slot.load() != nullptr ? 1 : 0;
    return n;
}
