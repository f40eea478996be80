// Arbitrary bytes as another program's X selection: the first byte picks the form (UTF8_STRING or STRING), the
// property's format and the bound; the rest are the property's value. Whatever comes back is text within the
// bound (a line end may gain its CR) that converts back to selection bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KwFuzzCheck.h"
#include "KwX11Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0 || aSize > 1 << 20)
        return 0;
    bool utf8 = (aData[0] & 1) != 0;
    uint8_t format = (aData[0] & 2) != 0 ? 8 : static_cast<uint8_t>(16 << ((aData[0] >> 2) & 1));
    size_t bound = (aData[0] & 0x80) != 0 ? static_cast<size_t>(aData[0] & 0x78) : kKwX11MaxSelectionBytes;
    // The value in a buffer of its own size, so a read past it is seen.
    std::vector<uint8_t> value(aData + 1, aData + aSize);
    std::u16string text;
    int result = KwX11SelectionText(utf8, format, value.empty() ? nullptr : value.data(), value.size(), bound, text);
    KwFuzzCheck(result == kKwX11TextWhole || result == kKwX11TextCut || result == kKwX11TextRefused);
    if (result == kKwX11TextRefused) {
        KwFuzzCheck(text.empty());
        return 0;
    }
    KwFuzzCheck(format == 8);
    // Each byte makes at most one unit, and each LF may gain a CR.
    KwFuzzCheck(text.size() <= 2 * std::min(bound, value.size()));
    for (char16_t c : text)
        KwFuzzCheck(c != 0);
    std::string back = KwX11SelectionBytes(text, utf8);
    KwFuzzCheck(back.size() <= 3 * text.size());
    return 0;
}
