/*
 * Draws one text annotation and remembers the rectangle it took, which then answers bounds and hit
 * queries. Until the first Draw with text that rectangle is empty, so no point hits. The object
 * owns its text buffer and font handle.
 */
#include "annotation/AtnTextObject.h"

#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"

CAtnTextObject::~CAtnTextObject()
{
    delete[] m_pText;
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
}

void CAtnTextObject::SetFont(const LOGFONTA& aFont)
{
    m_font = aFont;
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    m_hFont = CreateFontIndirectA(&m_font);
}

char* CAtnTextObject::ReserveText(int aLength)
{
    if (aLength < 0)
        return nullptr;
    // After a request for 10, one for 5 returns the same buffer with its old text, while one for
    // 12 gives a new zeroed buffer and drops the text.
    if (m_pText == nullptr || m_nLength < aLength) {
        delete[] m_pText;
        m_nLength = aLength;
        m_pText = new char[size_t(aLength) + 1]();
    }
    return m_pText;
}

// Annotation text draws with the wide calls, so that double-byte text comes out whole.
void CAtnTextObject::Draw(HDC aDc)
{
    if (m_pText == nullptr)
        return;
    const int length = int(std::strlen(m_pText));
    std::u16string wide(size_t(length) + 1, u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, m_pText, length, wide.data(), int(wide.size()));
    wide.resize(size_t(n > 0 ? n : 0));
    const int saved = SaveDC(aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, m_textColor);
    if (m_hFont != nullptr)
        SelectObject(aDc, m_hFont);
    RECT r{m_nX, m_nY, m_nX, m_nY};
    // The first call only measures, growing the empty rectangle; without it the second would clip
    // the text away.
    DrawTextW(aDc, wide.c_str(), int(wide.size()), &r, DT_CALCRECT);
    DrawTextW(aDc, wide.c_str(), int(wide.size()), &r, 0);
    // Also deselects m_hFont, so that it can be deleted later.
    RestoreDC(aDc, saved);
    m_drawn = r;
}

int CAtnTextObject::GetRect(RECT* aRect)
{
    if (aRect == nullptr)
        return 0;
    *aRect = RECT{m_drawn.left - 1, m_drawn.top - 1, m_drawn.right + 1, m_drawn.bottom + 1};
    return 1;
}

int CAtnTextObject::HitTest(POINT* aPoint)
{
    return aPoint != nullptr && aPoint->x >= m_drawn.left && aPoint->x < m_drawn.right && aPoint->y >= m_drawn.top &&
                   aPoint->y < m_drawn.bottom
               ? 1
               : 0;
}
