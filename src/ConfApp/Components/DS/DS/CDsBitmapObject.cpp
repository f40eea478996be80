#include "CDsBitmapObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DsDrawFunctions.h"
#include "KwGdiDc.h"
#include "KwUserClipboard.h"
#include "KwUserPaint.h"

CDsBitmapObject::~CDsBitmapObject()
{
    ReleasePicture();
}

void CDsBitmapObject::ReleasePicture()
{
    if (m_hDib != nullptr)
        GlobalFree(m_hDib);
    m_hDib = nullptr;
}

void CDsBitmapObject::DropFileHeader(const uint8_t* aBytes, int aLength, std::vector<uint8_t>& aDib)
{
    if (aBytes == nullptr || aLength <= 0)
        return;
    size_t skip = aLength >= 14 && aBytes[0] == 'B' && aBytes[1] == 'M' ? 14 : 0;
    aDib.assign(aBytes + skip, aBytes + aLength);
}

bool CDsBitmapObject::DecodeFile(void* aCodec, PFN_Decode aDecode, PFN_Free aFree, std::vector<uint8_t>& aDib) const
{
    const uint8_t* data = BlockData();
    if (data == nullptr)
        return false;
    std::vector<uint8_t> copy(data, data + m_pBlock->GetLength());
    uint8_t* bmp = nullptr;
    int length = 0;
    aDecode(aCodec, copy.data(), static_cast<int>(copy.size()), &bmp, &length);
    if (bmp == nullptr || length <= 0)
        return false;
    DropFileHeader(bmp, length, aDib);
    aFree(aCodec, bmp);
    return true;
}

int CDsBitmapObject::Decode()
{
    if (m_hDib != nullptr || m_pBlock == nullptr)
        return m_hDib != nullptr ? 1 : 0;
    std::vector<uint8_t> dib;
    if (!MakeDib(dib) || dib.empty())
        return 0;
    m_hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dib.size());
    if (m_hDib == nullptr)
        return 0;
    std::memcpy(GlobalLock(m_hDib), dib.data(), dib.size());
    GlobalUnlock(m_hDib);
    if (m_nWidth == 0 && m_nHeight == 0) {
        BITMAPINFOHEADER h{};
        ReadDibHeader(m_hDib, &h);
        HDC screen = GetDC(nullptr);
        int mmW = GetDeviceCaps(screen, HORZSIZE);
        int mmH = GetDeviceCaps(screen, VERTSIZE);
        int pxW = GetDeviceCaps(screen, HORZRES);
        int pxH = GetDeviceCaps(screen, VERTRES);
        ReleaseDC(nullptr, screen);
        if (mmW == 0)
            mmW = 320;
        if (mmH == 0)
            mmH = 240;
        // The header's sizes are the picture's word: a size past what a LONG holds is held at its bounds.
        auto scaled = [](LONG aPixels, int aMm, int aPx) {
            const int64_t v = int64_t{aPixels} * aMm * 20 / aPx;
            return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        if (pxW > 0 && pxH > 0)
            SetSize(scaled(h.biWidth, mmW, pxW), scaled(h.biHeight, mmH, pxH));
    }
    return 1;
}

void CDsBitmapObject::Draw(const CDsPaintContext& aContext)
{
    if (m_hDib == nullptr)
        Decode();
    if (m_hDib == nullptr)
        return;
    BITMAPINFOHEADER h{};
    ReadDibHeader(m_hDib, &h);
    int old = SetStretchBltMode(aContext.m_hDc, HALFTONE);
    SetBrushOrgEx(aContext.m_hDc, 0, 0, nullptr);
    DrawDib(aContext.m_hDc, m_nX, m_nY, m_nWidth, m_nHeight, m_hDib, 0, 0, h.biWidth, h.biHeight, SRCCOPY);
    SetStretchBltMode(aContext.m_hDc, old);
}
