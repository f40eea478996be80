// Arbitrary bytes as the picture files the drawing layer reads: a BMP file, and an icon or cursor file at the sizes
// the window layer asks for. Whatever comes back is a whole bitmap whose every pixel can be read; nothing leaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "KwGdiImages.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"

namespace {

// Reads every pixel of a bitmap the reader made, then lets it go.
void Consume(HBITMAP aBitmap)
{
    if (aBitmap == nullptr)
        return;
    BITMAP bm{};
    KwFuzzCheck(GetObjectA(aBitmap, sizeof bm, &bm) != 0);
    KwFuzzCheck(bm.bmWidth > 0 && bm.bmHeight > 0);
    // A run-length coded or few-bit picture of a few bytes may rightly be huge; read at 32 bits it would pass the
    // fuzzer's memory limit, so only pictures up to 16 MB at 32 bits are read back.
    if (static_cast<int64_t>(bm.bmWidth) * bm.bmHeight > (int64_t{1} << 22)) {
        KwFuzzCheck(DeleteObject(aBitmap) != FALSE);
        return;
    }
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    KwFuzzCheck(KwGdiCapture(aBitmap, w, h, pixels));
    KwFuzzCheck(w == bm.bmWidth && h == bm.bmHeight && pixels.size() == static_cast<size_t>(w) * h);
    volatile uint32_t sum = 0;
    for (uint32_t p : pixels)
        sum = sum + p;
    KwFuzzCheck(DeleteObject(aBitmap) != FALSE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 1 << 20)
        return 0;
    // The bytes in a buffer of their own size, so a read past them is seen.
    std::vector<BYTE> bytes(aData, aData + aSize);
    const BYTE* data = bytes.empty() ? nullptr : bytes.data();
    Consume(KwPlatformReadBmp(data, bytes.size()));
    for (int size : {0, 16, 32}) {
        HBITMAP colour = nullptr;
        HBITMAP mask = nullptr;
        BOOL ok = KwPlatformReadIco(data, bytes.size(), size, size, &colour, &mask);
        KwFuzzCheck(ok ? colour != nullptr && mask != nullptr : colour == nullptr && mask == nullptr);
        Consume(colour);
        Consume(mask);
    }
    return 0;
}
