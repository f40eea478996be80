// Fuzz target: the picture stream a copied shape leaves on the clipboard. The first eight bytes give the sizes the
// four formats claim (the choice alone); the rest goes on the clipboard under a name the first byte picks and is
// taken as a real copy would be (PNG decoded, JPGX made for transparency). Both end; a stream taken is a copy of
// the bytes offered or a container made from them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwFuzzCheck.h"
#include "KwUserClipboard.h"
#include "import/ppt/QDXPptClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 9 || aSize > (1u << 22))
        return 0;
    SIZE_T sizes[5] = {};
    for (int i = 0; i < 4; ++i)
        sizes[i + 1] = SIZE_T(aData[2 * i] | (aData[2 * i + 1] << 8)) << (aData[8] & 7) * 3;
    const QDXClipboardFormats claimed{sizes[1] ? 1u : 0u, sizes[2] ? 2u : 0u, sizes[3] ? 3u : 0u, sizes[4] ? 4u : 0u};
    const QDXClipboardChoice choice =
        QDXChooseClipboardStream(claimed, [&sizes](UINT aFormat) { return aFormat <= 4 ? sizes[aFormat] : 0; });
    KwFuzzCheck(choice.format <= 4 && (choice.format == 0 || sizes[choice.format] != 0));

    static const char* const kNames[4] = {"PNG", "PNG+Office Art", "JFIF", "JFIF+Office Art"};
    const uint8_t* body = aData + 9;
    const size_t length = aSize - 9;
    if (!OpenClipboard(nullptr))
        return 0;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length);
    if (memory != nullptr) {
        if (length != 0)
            std::memcpy(GlobalLock(memory), body, length), GlobalUnlock(memory);
        if (SetClipboardData(RegisterClipboardFormatA(kNames[aData[0] & 3]), memory) == nullptr)
            GlobalFree(memory);
    }
    std::vector<BYTE> stream;
    bool jpeg = false;
    if (QDXGetPNGDataStreamFromClipboard(&stream, &jpeg) == 1) {
        KwFuzzCheck(!stream.empty());
        if (jpeg)
            KwFuzzCheck(stream.size() == length && std::memcmp(stream.data(), body, length) == 0);
    }
    EmptyClipboard();
    CloseClipboard();
    return 0;
}
