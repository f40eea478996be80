// Fuzz target: a copied shape's Windows metafile through the bitmap scan and the font pick. Whatever the bytes,
// both end, and a bitmap found lies within them: 40-byte header, table and pixels no larger than the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "import/ppt/QDXPptClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > (1u << 24))
        return 0;
    const std::vector<BYTE> dib = QDXGetBitmapInfoFromWMF(aData, static_cast<DWORD>(aSize));
    KwFuzzCheck(dib.empty() || (dib.size() > 40 && dib.size() <= aSize + 40));
    const std::string face = QDXPickFontFromMetafile(aData, static_cast<DWORD>(aSize));
    KwFuzzCheck(face.size() < 32);
    return 0;
}
