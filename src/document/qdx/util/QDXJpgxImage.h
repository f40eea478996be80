#pragma once
// The "JPGX" picture container: a JPEG of the colour channels and a separate alpha plane of 1, 4 or 8 bits.
#include <cstdint>

#include "KwPlatformTypes.h"

class PngImage;

class CJpgxImage
{
public:
    explicit CJpgxImage(BYTE aAlphaBits = 8);
    CJpgxImage(const CJpgxImage&) = delete;
    CJpgxImage& operator=(const CJpgxImage&) = delete;
    ~CJpgxImage();

    // The container of a decoded picture (QDXAlloc memory in *aOut).
    bool Encode(const PngImage& aPicture, BYTE** aOut, DWORD* aOutLength);
    // Reads a container into pixels (blue, green, red, alpha; rows top to bottom); false for anything malformed.
    bool Load(const BYTE* aData, DWORD aLength);
    void Free();

    uint32_t GetWidth() const { return m_nWidth; }
    uint32_t GetHeight() const { return m_nHeight; }
    const BYTE* GetPixels() const { return m_pPixels; }
    BYTE GetAlphaBits() const { return m_bAlphaBits; }

private:
    BYTE m_bAlphaBits;
    BYTE* m_pPixels = nullptr;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
};
