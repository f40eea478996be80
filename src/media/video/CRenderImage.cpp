#include "CRenderImage.h"

#include <atomic>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "ZrPixmapAccess.h"

namespace {

constexpr int kCacheSlots = 4;
std::atomic<HDC> g_dcCache[kCacheSlots];

} // namespace

BOOL CRenderImage::CreateEx(int aWidth, int aHeight, int aBitsPerPixel, DWORD aCompression, const DWORD* aMasks)
{
    Destroy();
    if (aWidth <= 0 || aHeight <= 0 || (aCompression == BI_BITFIELDS && aMasks == nullptr))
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
    // The runtime's reading of the header; only the direct-colour formats have a pixmap form here.
    int variant = 0;
    const int32_t format = ZrPixmap_GetFormatFromBitmapInfo(&info.header, &variant);
    if (format != ZR_PIXMAP_XRGB1555 && format != ZR_PIXMAP_RGB565 && format != ZR_PIXMAP_RGB888 &&
        format != ZR_PIXMAP_XRGB8888)
        return FALSE;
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
