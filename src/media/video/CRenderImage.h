#pragma once
// One 32-bit DIB section and a pixmap over its bits. The section is top-down, so the pixmap's rows are the picture's
// rows from the top in memory order. Memory DCs come from a process-wide cache of four, taken and given back with
// atomic exchanges only; an image is used by one thread at a time (its view's render lock).
#include "KwGdiTypes.h"
#include "ZrPixmap.h"

class CRenderImage
{
public:
    CRenderImage() = default;
    ~CRenderImage() { Destroy(); }
    CRenderImage(const CRenderImage&) = delete;
    CRenderImage& operator=(const CRenderImage&) = delete;

    // FALSE when the section cannot be made or its format has no pixmap form; an existing image is dropped first.
    BOOL CreateEx(int aWidth, int aHeight, int aBitsPerPixel, DWORD aCompression, const DWORD* aMasks);
    void Destroy();
    // The first call selects the section into a DC (from the cache, or a new compatible DC); later calls count.
    HDC GetDC();
    // The last release deselects it and gives the DC to the cache, or deletes it when all four slots are taken.
    void ReleaseDC();

    bool Exists() const { return m_hBitmap != nullptr; }
    ZrPixmap* GetPixmap() { return m_hBitmap != nullptr ? &m_pixmap : nullptr; }
    int Width() const { return m_pixmap.width; }
    int Height() const { return m_pixmap.height; }

    // Deletes the DCs left in the cache (module unload).
    static void FreeDcCache();
    // DCs in the cache now, for tests.
    static int CachedDcs();

private:
    int m_dcRefs = 0;
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HBITMAP m_hBitmap = nullptr;
    ZrPixmap m_pixmap{};
};
