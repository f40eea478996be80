#pragma once
// A PNG picture decoded from memory through libpng: width, height and pixels (blue, green, red, alpha; rows top
// to bottom). User-interface thread.
#include <cstdint>

#include "KwPlatformTypes.h"

class PngImage
{
public:
    PngImage() = default;
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    virtual ~PngImage();

    // False for anything but a whole PNG file of a supported colour type (and for pictures past the size limit).
    bool Load(const BYTE* aData, DWORD aLength);
    bool IsLoaded() const { return m_bLoaded; }
    void SetLoaded() { m_bLoaded = true; }
    bool HasAlpha() const { return m_bHasAlpha; }
    bool Succeeded() const { return m_bSuccess; }
    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    const BYTE* GetPixels() const { return m_pPixels; }
    // Takes a BGRA picture (QDXAlloc memory) made elsewhere.
    void SetPixels(BYTE* aPixels, uint32_t aWidth, uint32_t aHeight, bool aHasAlpha);

private:
    void Free();

    bool m_bSuccess = false;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    BYTE* m_pPixels = nullptr;
    bool m_bLoaded = false;
    bool m_bHasAlpha = true;
};
