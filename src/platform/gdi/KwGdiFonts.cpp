/*
 * Builds logical font objects and reads them back. The creation calls funnel into
 * CreateFontIndirectW, which stores a wide record in a CKwGdiFont and registers it with KwGdiAdd;
 * the ANSI variants first widen the face name through the process code page. KwGdiFontObject goes
 * the other way, handing a stored record out in wide or ANSI layout. Both directions rely on
 * LOGFONTA and LOGFONTW having identical bytes ahead of the face name.
 */
#include "KwGdiFonts.h"

#include <cstring>

#include "KwPlatformCodePages.h"
#include "internal/KwGdiFont.h"

namespace {

// Widens byte by byte with no code page, so it suits ASCII literals like the stock names below,
// not caller text.
void SetFace(LOGFONTW& aLog, const char* aFace)
{
    size_t i = 0;
    // i stops at 31 at the latest, which leaves the last slot for the terminator written after the
    // loop.
    for (; aFace[i] != '\0' && i + 1 < LF_FACESIZE; ++i)
        aLog.lfFaceName[i] = static_cast<unsigned char>(aFace[i]);
    aLog.lfFaceName[i] = 0;
}

LOGFONTW WideOf(const LOGFONTA& aFont)
{
    LOGFONTW w{};
    // Copies the five LONGs and eight BYTEs, 28 bytes in all, in one go; a field added to one
    // record but not the other would break this.
    std::memcpy(&w, &aFont, offsetof(LOGFONTA, lfFaceName));
    // The face is ANSI text: its bytes through the process's code page.
    char face[LF_FACESIZE + 1] = {};
    // A caller may fill all 32 bytes without a terminator; the extra zero byte in face keeps
    // strlen inside the buffer.
    std::memcpy(face, aFont.lfFaceName, LF_FACESIZE);
    WCHAR wide[LF_FACESIZE] = {};
    // The length passed leaves out the terminator, so none is written; w starts zeroed and at most
    // 31 units are copied, which ends the name.
    int n = MultiByteToWideChar(CP_ACP, 0, face, static_cast<int>(std::strlen(face)), wide, LF_FACESIZE - 1);
    for (int i = 0; i < n && i < LF_FACESIZE - 1; ++i)
        w.lfFaceName[i] = wide[i];
    return w;
}

} // namespace

// Makes a new object on each call and does not register it, so the caller gets a shared pointer
// and no handle.
std::shared_ptr<CKwGdiFont> KwGdiStockFont(int aIndex)
{
    auto font = std::make_shared<CKwGdiFont>();
    LOGFONTW& l = font->m_Log;
    switch (aIndex) {
    case DEFAULT_GUI_FONT:
        // By GDI convention a negative height asks for a character height, a positive one for the
        // whole cell including internal leading.
        l.lfHeight = -11;
        l.lfWeight = FW_NORMAL;
        SetFace(l, "MS Shell Dlg");
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        l.lfHeight = 12;
        l.lfWeight = FW_NORMAL;
        l.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        SetFace(l, "Courier New");
        break;
    case ANSI_VAR_FONT:
        l.lfHeight = 12;
        l.lfWeight = FW_NORMAL;
        SetFace(l, "MS Sans Serif");
        break;
    // Any other index lands here too, so the result is never null.
    default:
        l.lfHeight = 16;
        l.lfWeight = FW_BOLD;
        SetFace(l, "System");
        break;
    }
    return font;
}

// Answers in the manner of GetObject: a null buffer asks for the record size, otherwise at most
// aSize bytes are copied and their count returned. With aWide set, aSize 200 copies 92 bytes, 28
// copies just the numeric fields, and zero or less copies nothing.
int KwGdiFontObject(const CKwGdiFont& aFont, int aSize, LPVOID aBuffer, bool aWide)
{
    if (aWide) {
        if (aBuffer == nullptr)
            return sizeof(LOGFONTW);
        int n = aSize < static_cast<int>(sizeof(LOGFONTW)) ? aSize : static_cast<int>(sizeof(LOGFONTW));
        if (n > 0)
            std::memcpy(aBuffer, &aFont.m_Log, static_cast<size_t>(n));
        return n > 0 ? n : 0;
    }
    LOGFONTA a{};
    std::memcpy(&a, &aFont.m_Log, offsetof(LOGFONTA, lfFaceName));
    size_t len = 0;
    // Bounded by the array as well as by the terminator, so a full field is not overrun.
    while (len < LF_FACESIZE && aFont.m_Log.lfFaceName[len] != 0)
        ++len;
    // Room for 31 bytes is offered out of 32; the zeroed record supplies the terminator.
    WideCharToMultiByte(CP_ACP, 0, aFont.m_Log.lfFaceName, static_cast<int>(len), a.lfFaceName, LF_FACESIZE - 1,
                        nullptr, nullptr);
    if (aBuffer == nullptr)
        return sizeof(LOGFONTA);
    int n = aSize < static_cast<int>(sizeof(LOGFONTA)) ? aSize : static_cast<int>(sizeof(LOGFONTA));
    if (n > 0)
        std::memcpy(aBuffer, &a, static_cast<size_t>(n));
    return n > 0 ? n : 0;
}

HFONT CreateFontIndirectW(const LOGFONTW* aFont)
{
    if (aFont == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_shared<CKwGdiFont>();
    font->m_Log = *aFont;
    // Cuts a 32-unit unterminated name to 31, so each font made through this path holds a
    // terminated face.
    font->m_Log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(KwGdiAdd(font));
}

HFONT CreateFontIndirectA(const LOGFONTA* aFont)
{
    if (aFont == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW w = WideOf(*aFont);
    return CreateFontIndirectW(&w);
}

HFONT CreateFontA(int aHeight, int aWidth, int aEscapement, int aOrientation, int aWeight, DWORD aItalic,
                  DWORD aUnderline, DWORD aStrikeOut, DWORD aCharSet, DWORD aOutPrecision, DWORD aClipPrecision,
                  DWORD aQuality, DWORD aPitchAndFamily, LPCSTR aFace)
{
    // Positional initialisation: the values must follow the field order of LOGFONTA. The casts
    // keep the low eight bits of each DWORD.
    LOGFONTA a{aHeight,
               aWidth,
               aEscapement,
               aOrientation,
               aWeight,
               static_cast<BYTE>(aItalic),
               static_cast<BYTE>(aUnderline),
               static_cast<BYTE>(aStrikeOut),
               static_cast<BYTE>(aCharSet),
               static_cast<BYTE>(aOutPrecision),
               static_cast<BYTE>(aClipPrecision),
               static_cast<BYTE>(aQuality),
               static_cast<BYTE>(aPitchAndFamily),
               {}};
    // strncpy adds no terminator when it fills its limit; the zeroed 32nd byte does that. A null
    // face leaves the name empty.
    if (aFace != nullptr)
        std::strncpy(a.lfFaceName, aFace, LF_FACESIZE - 1);
    return CreateFontIndirectA(&a);
}

HFONT CreateFontW(int aHeight, int aWidth, int aEscapement, int aOrientation, int aWeight, DWORD aItalic,
                  DWORD aUnderline, DWORD aStrikeOut, DWORD aCharSet, DWORD aOutPrecision, DWORD aClipPrecision,
                  DWORD aQuality, DWORD aPitchAndFamily, LPCWSTR aFace)
{
    LOGFONTW w{};
    w.lfHeight = aHeight;
    w.lfWidth = aWidth;
    w.lfEscapement = aEscapement;
    w.lfOrientation = aOrientation;
    w.lfWeight = aWeight;
    w.lfItalic = static_cast<BYTE>(aItalic);
    w.lfUnderline = static_cast<BYTE>(aUnderline);
    w.lfStrikeOut = static_cast<BYTE>(aStrikeOut);
    w.lfCharSet = static_cast<BYTE>(aCharSet);
    w.lfOutPrecision = static_cast<BYTE>(aOutPrecision);
    w.lfClipPrecision = static_cast<BYTE>(aClipPrecision);
    w.lfQuality = static_cast<BYTE>(aQuality);
    w.lfPitchAndFamily = static_cast<BYTE>(aPitchAndFamily);
    // A null face is tested before it is indexed and leaves the name empty; longer names are cut
    // at 31 units.
    for (int i = 0; aFace != nullptr && aFace[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        w.lfFaceName[i] = aFace[i];
    return CreateFontIndirectW(&w);
}
