// Fuzz target: the input as an enhanced metafile, played into a small surface.
#include <cstdint>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiMetafile.h"
#include "KwGdiObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static HDC dc = [] {
        HDC d = CreateCompatibleDC(nullptr);
        SelectObject(d, CreateBitmap(64, 48, 1, 32, nullptr));
        return d;
    }();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(aSize), aData);
    if (emf == nullptr)
        return 0;
    RECT r{0, 0, 64, 48};
    PlayEnhMetaFile(dc, emf, &r);
    DeleteEnhMetaFile(emf);
    return 0;
}
