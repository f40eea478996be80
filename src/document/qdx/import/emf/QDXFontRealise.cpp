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
    *aOut = QDXRealisedFont{};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = dc != nullptr && handle != nullptr ? SelectObject(dc, handle) : nullptr;
    OUTLINETEXTMETRICA outline{};
    bool hasOutline = dc != nullptr && GetOutlineTextMetricsA(dc, sizeof(outline), &outline) != 0;
    if (!hasOutline && dc != nullptr) {
        // No outline metrics for the face: a symbol font tries the default character set, anything else "Arial".
        if (font.lfCharSet == SYMBOL_CHARSET) {
            font.lfCharSet = DEFAULT_CHARSET;
        } else {
            std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", "Arial");
            font.lfCharSet = ANSI_CHARSET;
        }
        if (old != nullptr)
            SelectObject(dc, old);
        if (handle != nullptr)
            DeleteObject(handle);
        handle = CreateFontIndirectA(&font);
        old = handle != nullptr ? SelectObject(dc, handle) : nullptr;
        hasOutline = GetOutlineTextMetricsA(dc, sizeof(outline), &outline) != 0;
    }
    LOGFONTA back = font;
    if (handle != nullptr)
        GetObjectA(handle, sizeof(back), &back);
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
    aOut->weight = hasOutline && (outline.otmfsSelection & 0x20) != 0 ? 700 : 400;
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
