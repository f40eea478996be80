// Text conversion of the window layer: the ANSI code page 1252 and UTF-16.
#include "internal/KwUserInternal.h"

#include <string>

namespace {

// Windows-1252's 0x80..0x9F; the rest of the page is Latin-1. Unassigned bytes map to themselves, as Windows does.
constexpr char16_t kHigh[32] = {u'\u20AC', 0x81,      u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
                                u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x8D,      u'\u017D', 0x8F,
                                0x90,      u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
                                u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x9D,      u'\u017E', u'\u0178'};

} // namespace

size_t KwUserWideLength(const WCHAR* aText)
{
    size_t n = 0;
    while (aText != nullptr && aText[n] != 0) {
        n++;
    }
    return n;
}

std::u16string KwUserFromAnsi(const char* aText, size_t aLength)
{
    std::u16string out;
    out.reserve(aLength);
    for (size_t i = 0; i < aLength; ++i) {
        auto b = static_cast<unsigned char>(aText[i]);
        out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

std::u16string KwUserFromAnsi(const char* aText)
{
    return aText == nullptr ? std::u16string() : KwUserFromAnsi(aText, std::char_traits<char>::length(aText));
}

std::string KwUserToAnsi(const char16_t* aText, size_t aLength)
{
    std::string out;
    out.reserve(aLength);
    for (size_t i = 0; i < aLength; ++i) {
        char16_t c = aText[i];
        char byte = '?'; // no 1252 form: the default character, as WideCharToMultiByte gives
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            byte = static_cast<char>(c);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == c) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out.push_back(byte);
    }
    return out;
}

std::string KwUserToAnsi(const std::u16string& aText)
{
    return KwUserToAnsi(aText.data(), aText.size());
}

std::string KwUserToUtf8(const std::u16string& aText)
{
    std::string out;
    for (size_t i = 0; i < aText.size(); ++i) {
        uint32_t c = aText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < aText.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
