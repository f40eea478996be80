#pragma once
// CAtnTextObject (type 168): multi-line UTF-16 text (lines joined by CR LF) at (x, y) in a LOGFONTA and colour.
// Its bounds are those of its last drawing; the font is made at the first drawing and kept.
#include <string>
#include <vector>

#include "KwGdiFonts.h"
#include "objects/AtnObject.h"

class CAtnTextObject : public CAtnObject
{
public:
    static constexpr DWORD kType = 168;

    CAtnTextObject() : CAtnObject(kType) {}
    explicit CAtnTextObject(const POINT& aOrigin) : CAtnObject(kType), m_x(aOrigin.x), m_y(aOrigin.y) {}
    ~CAtnTextObject() override;
    CAtnTextObject(const CAtnTextObject&) = delete;
    CAtnTextObject& operator=(const CAtnTextObject&) = delete;

    int Serialize(CZMArchive& aArchive) override;
    int Deserialize(CZMArchive& aArchive) override;
    void OnAtnDraw(DRAWCONTEXT& aContext) override;
    int HitTest(int aX, int aY) override;
    RECT CalcObjectRect() override { return m_rcBounds; }

    // ANSI lines of the system code page, joined with CR LF (none after the last; an empty last line adds nothing).
    void SetTextLines(const std::vector<std::string>& aLines);
    // A copy of the whole LOGFONTA; null changes nothing.
    void SetLogFont(const LOGFONTA* aFont);
    const LOGFONTA& GetLogFont() const { return m_LogFont; }
    void SetColor(COLORREF aColor) { m_Color = aColor; }
    COLORREF GetColor() const { return m_Color; }
    const std::u16string& GetText() const { return m_Text; }
    int GetTextLength() const { return m_nTextLength; }
    POINT GetOrigin() const { return POINT{m_x, m_y}; }

private:
    LONG m_x = 0;
    LONG m_y = 0;
    LOGFONTA m_LogFont{};
    COLORREF m_Color = 255;
    RECT m_rcBounds{0, 0, 0, 0};
    int m_nTextLength = 0;
    std::u16string m_Text;
    HFONT m_hFont = nullptr;
};
