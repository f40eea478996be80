// Fuzz target: text from outside (roster names, chat lines) through the client's converter. The first byte picks
// the input kind, the ANSI code page and whether the length is given or -1; the rest is the text. Every form must
// come back terminated, and a UTF-8 form must decode to the UTF-16 form it was made from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CCodeConvert.h"
#include "KwFuzzCheck.h"
#include "KwPlatformCodePages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0 || aSize > 4096) {
        return 0;
    }
    const uint8_t mode = aData[0];
    KwPlatformSetAnsiCodePage((mode & 4) != 0 ? 936 : 1252);
    const bool counted = (mode & 8) != 0;
    const std::string bytes(reinterpret_cast<const char*>(aData + 1), aSize - 1);
    switch (mode & 3) {
    case 0:
    case 1: {
        const int kind = (mode & 3) == 0 ? CCodeConvert::KIND_ANSI : CCodeConvert::KIND_UTF8;
        CCodeConvert convert(bytes.c_str(), counted ? static_cast<int>(bytes.size()) : -1, kind);
        const WCHAR* wide = convert.GetWide();
        const char* ansi = convert.GetAnsi();
        const char* utf8 = convert.GetUtf8();
        KwFuzzCheck(ansi != nullptr && utf8 != nullptr);
        if (wide != nullptr) {
            const std::u16string units(reinterpret_cast<const char16_t*>(wide));
            const std::u16string back = KwUtf8ToUtf16(utf8, std::strlen(utf8));
            KwFuzzCheck(back == units);
        }
        break;
    }
    default: {
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units.push_back(
                static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
        }
        CCodeConvert convert(reinterpret_cast<const WCHAR*>(units.c_str()),
                             counted ? static_cast<int>(units.size()) : -1);
        const char* utf8 = convert.GetUtf8();
        const char* ansi = convert.GetAnsi();
        KwFuzzCheck(utf8 != nullptr && ansi != nullptr);
        KwFuzzCheck(std::strlen(utf8) <= units.size() * 3);
        break;
    }
    }
    return 0;
}
