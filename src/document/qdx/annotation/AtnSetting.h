/*
 * Separates the settings interface from a plain value holder that is seeded from one shared
 * defaults object. Setters store what they get without range checks. The font is held twice, as a
 * description and as a GDI handle, and SetLogFont is what brings the two into step.
 */
#pragma once
// The settings the annotation tools read: colours, the highlighter's opacity, the line width and the text font.
// One per manager, copied from the module's defaults when it is built. User-interface thread only.
#include "KwGdiFonts.h"
#include "KwGdiTypes.h"

class IAtnSetting
{
public:
    virtual ~IAtnSetting() = default;
    virtual COLORREF GetColor() = 0;
    virtual void SetColor(COLORREF aColor) = 0;
    virtual COLORREF GetTextColor() = 0;
    virtual void SetTextColor(COLORREF aColor) = 0;
    virtual COLORREF GetPointerColor() = 0;
    virtual void SetPointerColor(COLORREF aColor) = 0;
    virtual COLORREF GetHilightColor() = 0;
    virtual void SetHilightColor(COLORREF aColor) = 0;
    virtual BYTE GetHilightOpaque() = 0;
    virtual void SetHilightOpaque(BYTE aOpaque) = 0;
    virtual int GetLineWidth() = 0;
    virtual void SetLineWidth(int aWidth) = 0;
    virtual LOGFONTA* GetLogFont() = 0;
    virtual void SetLogFont(const LOGFONTA* aFont) = 0;

protected:
    IAtnSetting() = default;
};

// The module's defaults: red lines and text, a yellow transparent highlighter, a blue pointer, width 1.
struct CAtnDefault
{
    // COLORREF keeps red in the low byte, so 0x0000FF is red and 0x00FFFF is red plus green, which
    // gives yellow.
    COLORREF color = 0x0000FF;
    COLORREF textColor = 0x0000FF;
    COLORREF hilightColor = 0x00FFFF;
    COLORREF pointerColor = 0xFF0000;
    // With 0 the highlighter's feedback is drawn with R2_MASKPEN, with another value with
    // R2_COPYPEN.
    BYTE hilightOpaque = 0;
    int lineWidth = 1;
    LOGFONTA font{};

    // The reference is mutable: a change made through it reaches settings built later, not
    // existing ones.
    static CAtnDefault& Get();
};

class CAtnSetting : public IAtnSetting
{
public:
    CAtnSetting();
    ~CAtnSetting() override;
    // A copy would share m_hFont, and both destructors would delete it.
    CAtnSetting(const CAtnSetting&) = delete;
    CAtnSetting& operator=(const CAtnSetting&) = delete;

    COLORREF GetColor() override { return m_color; }
    void SetColor(COLORREF aColor) override { m_color = aColor; }
    COLORREF GetTextColor() override { return m_textColor; }
    void SetTextColor(COLORREF aColor) override { m_textColor = aColor; }
    COLORREF GetPointerColor() override { return m_pointerColor; }
    void SetPointerColor(COLORREF aColor) override { m_pointerColor = aColor; }
    COLORREF GetHilightColor() override { return m_hilightColor; }
    void SetHilightColor(COLORREF aColor) override { m_hilightColor = aColor; }
    BYTE GetHilightOpaque() override { return m_bHilightOpaque; }
    void SetHilightOpaque(BYTE aOpaque) override { m_bHilightOpaque = aOpaque; }
    int GetLineWidth() override { return m_nLineWidth; }
    void SetLineWidth(int aWidth) override { m_nLineWidth = aWidth; }
    // Hands out the live structure; writing through it changes the description but not m_hFont.
    LOGFONTA* GetLogFont() override { return &m_font; }
    void SetLogFont(const LOGFONTA* aFont) override;
    // Null until SetLogFont has made a font. The object keeps ownership, and the next SetLogFont
    // deletes the handle.
    HFONT GetFont() const { return m_hFont; }

private:
    COLORREF m_color;
    COLORREF m_textColor;
    COLORREF m_pointerColor;
    COLORREF m_hilightColor;
    BYTE m_bHilightOpaque;
    int m_nLineWidth;
    LOGFONTA m_font;
    HFONT m_hFont = nullptr;
};
