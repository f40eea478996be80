#pragma once
// The text annotation object: narrow text at a logical origin in a font and colour, and where it was drawn.
#include <string>

#include "annotation/AtnObject.h"

class CAtnTextObject : public CAtnObject
{
public:
    CAtnTextObject() : CAtnObject(kAtnText) {}
    ~CAtnTextObject() override;
    void Draw(HDC aDc) override;
    int GetRect(RECT* aRect) override;
    int HitTest(POINT* aPoint) override;
    // Copies the font and makes a new handle from it.
    void SetFont(const LOGFONTA& aFont);
    // A buffer of at least aLength + 1 bytes (the old one when big enough).
    char* ReserveText(int aLength);
    const char* GetText() const { return m_pText; }
    const RECT& GetDrawnRect() const { return m_drawn; }

    int32_t m_nX = 0, m_nY = 0;
    COLORREF m_textColor = 0;

private:
    LOGFONTA m_font{};
    char* m_pText = nullptr;
    int32_t m_nLength = 0;
    RECT m_drawn{};
    HFONT m_hFont = nullptr;
};
