#pragma once
// The font record behind an HFONT.
#include <memory>

#include "KwGdiFonts.h"
#include "internal/KwGdiInternal.h"

struct CKwGdiFont : CKwGdiObject
{
    CKwGdiFont() : CKwGdiObject(EKwGdiKind::Font) {}
    LOGFONTW m_Log{};
};

// The stock font of an index (SYSTEM_FONT, DEFAULT_GUI_FONT ...).
std::shared_ptr<CKwGdiFont> KwGdiStockFont(int aIndex);
// GetObject of a font: LOGFONTA or LOGFONTW.
int KwGdiFontObject(const CKwGdiFont& aFont, int aSize, LPVOID aBuffer, bool aWide);
