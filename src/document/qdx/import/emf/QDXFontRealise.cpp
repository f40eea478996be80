#include "import/emf/QDXFontRealise.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"

namespace {
struct QDXFaceProbe
{
    bool found = false;
};

int CALLBACK QDXFaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM aParam)
{
    reinterpret_cast<QDXFaceProbe*>(aParam)->found = true;
    return 0;
}

// Whether the drawing layer has outline metrics for the face: one of its table's faces, or any face asked with a
// CJK character set (the layer draws those with its CJK face).
bool QDXHasOutlineFace(HDC aDc, const LOGFONTA& aFont)
{
    if (aFont.lfCharSet == 128 || aFont.lfCharSet == 129 || aFont.lfCharSet == 134 || aFont.lfCharSet == 136)
        return true;
    if (aFont.lfFaceName[0] == 0)
        return false;
    LOGFONTA probe{};
    std::memcpy(probe.lfFaceName, aFont.lfFaceName, sizeof(probe.lfFaceName));
    probe.lfCharSet = DEFAULT_CHARSET;
    QDXFaceProbe found;
    EnumFontFamiliesExA(aDc, &probe, reinterpret_cast<FONTENUMPROCA>(QDXFaceFound), reinterpret_cast<LPARAM>(&found),
                        0);
    return found.found;
}

bool QDXIsKnownCharset(BYTE aCharset)
{
    static const BYTE kSets[] = {0, 2, 128, 129, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238};
    return std::find(std::begin(kSets), std::end(kSets), aCharset) != std::end(kSets);
}
} // namespace

void QDXRealiseFont(const BYTE* aLogFont, QDXRealisedFont* aOut)
{
    LOGFONTA font{};
    std::memcpy(&font, aLogFont, 28);
    char16_t face[33] = {};
    std::memcpy(face, aLogFont + 28, 64);
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(face), -1, font.lfFaceName, LF_FACESIZE - 1, nullptr,
                        nullptr);
    font.lfItalic = font.lfUnderline = font.lfStrikeOut = 0;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH;
    HDC dc = CreateCompatibleDC(nullptr);
    bool outline = QDXHasOutlineFace(dc, font);
    if (!outline) {
        if (font.lfCharSet == SYMBOL_CHARSET) {
            font.lfCharSet = DEFAULT_CHARSET;
        } else {
            std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Arial");
            font.lfCharSet = ANSI_CHARSET;
        }
    }
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = dc != nullptr && handle != nullptr ? SelectObject(dc, handle) : nullptr;
    LOGFONTA back = font;
    if (handle != nullptr)
        GetObjectA(handle, sizeof(back), &back);
    *aOut = QDXRealisedFont{};
    TEXTMETRICA metrics{};
    metrics.tmCharSet = font.lfCharSet;
    if (dc != nullptr && handle != nullptr) {
        GetTextFaceA(dc, LF_FACESIZE, aOut->face);
        GetTextMetricsA(dc, &metrics);
    } else {
        std::memcpy(aOut->face, font.lfFaceName, sizeof(aOut->face));
    }
    aOut->face[sizeof(aOut->face) - 1] = 0;
    aOut->charset = QDXIsKnownCharset(metrics.tmCharSet) ? metrics.tmCharSet : 0;
    // Bold comes from the face the weight selects; a face without outline metrics is regular.
    aOut->weight = outline && back.lfWeight >= 600 ? 700 : 400;
    aOut->height = back.lfHeight;
    aOut->width = back.lfWidth;
    if (old != nullptr)
        SelectObject(dc, old);
    if (handle != nullptr)
        DeleteObject(handle);
    if (dc != nullptr)
        DeleteDC(dc);
}

void QDXWidenLogFont(const BYTE* aNarrow, BYTE aWide[92])
{
    std::memset(aWide, 0, 92);
    std::memcpy(aWide, aNarrow, 28);
    char face[33] = {};
    std::memcpy(face, aNarrow + 28, 32);
    MultiByteToWideChar(CP_ACP, 0, face, -1, reinterpret_cast<LPWSTR>(aWide + 28), 31);
}
