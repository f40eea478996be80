/*
 * Builds the font from two resource strings and the system language, with a fallback for each
 * string. QACreateFont turns the finished description into a GDI handle.
 */
#include "QAFont.h"

#include <algorithm>
#include <string>

#include "KwPlatformLocale.h"
#include "QAResources.h"

BYTE QACharsetOf(LANGID aLanguage)
{
    switch (aLanguage) {
    case 1041:
        return 128;
    case 1028:
        return 136;
    case 2052:
    case 3076:
    case 4100:
    case 5124:
        return 134;
    case 1042:
    case 2066:
        return 130;
    default:
        return 1;
    }
}

LOGFONTW QAFontDescription()
{
    LOGFONTW font{};
    std::u16string face = QALoadString(110);
    if (face.empty())
        face = u"\u5B8B\u4F53";
    const std::u16string size = QALoadString(111);
    if (size.empty()) {
        font.lfHeight = 10;
    } else {
        // Reads leading digits only: "9pt" gives 9, then -10.8, truncated to -10. A negative
        // height asks GDI for character height, a positive one for cell height.
        int points = 0;
        for (char16_t c : size) {
            if (c < u'0' || c > u'9')
                break;
            points = points * 10 + (c - u'0');
        }
        font.lfHeight = static_cast<LONG>(points * -1.2);
    }
    font.lfWeight = 400;
    font.lfCharSet = QACharsetOf(GetSystemDefaultLangID());
    font.lfQuality = 2;
    font.lfPitchAndFamily = 0x12;
    // lfFaceName holds 32 units, so a longer name is cut to 31 plus the terminator.
    const size_t length = std::min<size_t>(face.size(), 31);
    std::copy(face.begin(), face.begin() + static_cast<std::ptrdiff_t>(length), font.lfFaceName);
    font.lfFaceName[length] = 0;
    return font;
}

HFONT QACreateFont()
{
    const LOGFONTW font = QAFontDescription();
    return ::CreateFontIndirectW(&font);
}
