#include "KwX11Selection.h"

#include "KwPlatformCodePages.h"

namespace {

// Lines end in CR LF on the clipboard; a lone LF gets its CR.
std::u16string WithCrLf(const std::u16string& aText)
{
    std::u16string out;
    out.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == u'\n' && (i == 0 || aText[i - 1] != u'\r'))
            out.push_back(u'\r');
        out.push_back(aText[i]);
    }
    return out;
}

} // namespace

int KwX11SelectionText(bool aUtf8, uint8_t aFormat, const uint8_t* aBytes, size_t aSize, size_t aMaxBytes,
                       std::u16string& aText)
{
    aText.clear();
    if (aFormat != 8 || (aBytes == nullptr && aSize != 0))
        return kKwX11TextRefused;
    int result = kKwX11TextWhole;
    size_t size = aSize;
    for (size_t i = 0; i < size; ++i) {
        if (aBytes[i] == 0) {
            size = i;
            break;
        }
    }
    if (size > aMaxBytes) {
        size = aMaxBytes;
        result = kKwX11TextCut;
        if (aUtf8 && size < aSize) {
            // Back to the start of the character the bound cuts through, unless the bound falls between two.
            size_t start = size;
            while (start > 0 && (aBytes[start] & 0xC0) == 0x80)
                --start;
            size = start;
        }
    }
    const char* text = reinterpret_cast<const char*>(aBytes);
    std::u16string wide;
    if (aUtf8) {
        bool malformed = false;
        size_t units = KwUtf8Decode(text, size, nullptr, 0, &malformed);
        if (malformed)
            return kKwX11TextRefused;
        wide.resize(units);
        KwUtf8Decode(text, size, wide.data(), units);
    } else {
        wide.reserve(size);
        for (size_t i = 0; i < size; ++i)
            wide.push_back(static_cast<char16_t>(aBytes[i]));
    }
    aText = WithCrLf(wide);
    return result;
}

std::string KwX11SelectionBytes(const std::u16string& aText, bool aUtf8)
{
    std::u16string lines;
    lines.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] == u'\r' && i + 1 < aText.size() && aText[i + 1] == u'\n')
            continue;
        lines.push_back(aText[i]);
    }
    if (aUtf8)
        return KwUtf16ToUtf8(lines.data(), lines.size());
    std::string out;
    out.reserve(lines.size());
    for (char16_t c : lines) {
        if (c >= 0xDC00 && c <= 0xDFFF)
            continue; // the second half of a pair, whose first half became '?'
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}
