#pragma once
// The model's texts are UTF-16LE bytes in a CKwString without terminator: as wide text and back. A byte string of
// odd length is not a text and reads as empty.
#include <string>

#include "KwString.h"

inline std::u16string PollWide(const CKwString& aBytes)
{
    if (aBytes.size() % 2 != 0)
        return std::u16string();
    std::u16string text(aBytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(aBytes[2 * i]) |
                                        (static_cast<unsigned char>(aBytes[2 * i + 1]) << 8));
    return text;
}

inline CKwString PollBytes(const std::u16string& aText)
{
    CKwString bytes;
    bytes.reserve(aText.size() * 2);
    for (char16_t unit : aText) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
