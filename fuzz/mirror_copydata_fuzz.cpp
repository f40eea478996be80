// Fuzz target: a copy-data rectangle report as an outside program sends it. At most 1024 characters are read:
// never more than 51 records, each read inside the text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "MirrorCopyData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    std::vector<RECT> rects;
    const int n = KwMirrorParseCopyData(aData, aSize, rects);
    KwFuzzCheck(n >= 0 && n <= 51);
    KwFuzzCheck(rects.size() == static_cast<size_t>(n));
    KwFuzzCheck(static_cast<size_t>(n) * 20 <= aSize);
    for (const RECT& r : rects)
        KwFuzzCheck(r.left >= -999 && r.left <= 9999 && r.bottom >= -999 && r.bottom <= 9999);
    return 0;
}
