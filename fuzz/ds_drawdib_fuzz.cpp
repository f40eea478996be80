// Fuzz target: the input as a packed DIB in global memory, its header read and
// the DIB drawn.
#include <cstdint>
#include <cstring>

#include "DsDrawFunctions.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwUserClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static HDC dc = [] {
        HDC d = CreateCompatibleDC(nullptr);
        SelectObject(d, CreateBitmap(32, 32, 1, 32, nullptr));
        return d;
    }();
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, aSize);
    if (dib == nullptr)
        return 0;
    if (aSize > 0)
        std::memcpy(GlobalLock(dib), aData, aSize);
    GlobalUnlock(dib);
    BITMAPINFOHEADER h{};
    if (ReadDibHeader(dib, &h))
        DrawDib(dc, 0, 0, 32, 32, dib, 0, 0, h.biWidth, h.biHeight, SRCCOPY);
    GlobalFree(dib);
    return 0;
}
