#pragma once
// Typed text over a page (type 71) and the labelled pointer (type 72): the two marks that carry UTF-16 text.
#include "records/QDXAnnotObj.h"

struct QDXAnnotFontAttributes
{
    int32_t height, width, escapement, orientation, weight;
    BYTE italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
};

struct tagQDXAnnotText
{
    DWORD type;
    DWORD length;
    DWORD id;
    BYTE reserved;
    BYTE red, green, blue;
    int32_t x, y;
    WORD reserved1, reserved2, reserved3;
    BYTE reserved4;
    WORD reserved5, reserved6, reserved7, reserved8;
    BYTE reserved9;
    WORD reserved10;
    QDXAnnotFontAttributes font; // not stored: a record read back has them all 0
};

class CQDXAnnotText : public CQDXAnnotObj
{
public:
    CQDXAnnotText();
    ~CQDXAnnotText() override;

    // aContext points to the device context. Always the wide calls; a record read back without its font
    // attributes draws in the annotation settings' font.
    void Draw(void* aContext) override;
    // The origin maps like the other marks' points, the font height and width scale with it.
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    DWORD GetDataLength() override { return 100 + m_nFaceLength + m_nTextLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void GetRect(QDXRect* aRect) override;
    bool HitTest(int aX, int aY, ULONG_PTR aThird) override;

    virtual void SetData(const tagQDXAnnotText* aData);
    // Both take ownership of a QDXAlloc buffer of aLength characters.
    virtual void SetFaceName(char16_t* aName, DWORD aLength);
    virtual void SetText(char16_t* aText, DWORD aLength);

    const tagQDXAnnotText& GetData() const { return m_data; }
    const char16_t* GetFaceName() const { return m_pFaceName; }
    DWORD GetFaceNameLength() const { return m_nFaceLength; }
    const char16_t* GetText() const { return m_pText; }
    DWORD GetTextLength() const { return m_nTextLength; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    tagQDXAnnotText m_data{};
    char16_t* m_pFaceName = nullptr;
    DWORD m_nFaceLength = 0;
    char16_t* m_pText = nullptr;
    DWORD m_nTextLength = 0;
    QDXRect m_drawn{};
};

struct tagQDXAnnotPointer
{
    DWORD type;
    DWORD length;
    DWORD id;
    BYTE red, green, blue;
    int32_t x, y;
    BYTE reserved;
};

class CQDXPointer : public CQDXAnnotObj
{
public:
    CQDXPointer();
    ~CQDXPointer() override;

    // aContext points to the device context.
    void Draw(void* aContext) override;
    // The tip maps like the other marks' points; box and label grow by the same factor, so that the pointer keeps
    // its size on the screen when the page draws it in page units.
    void Transform(float aFromX, float aFromY, float aOriginX, float aOriginY, float aToX, float aToY) override;
    float GetScale() const { return m_fScale; }

    DWORD GetDataLength() override { return 28 + m_nLabelLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void GetRect(QDXRect* aRect) override;

    void SetData(const tagQDXAnnotPointer* aData);
    // Takes ownership of a QDXAlloc buffer of aLength characters.
    void SetText(char16_t* aLabel, DWORD aLength);
    virtual void SetColor(DWORD aColor);
    // Measures the pointer box (with its label's font) and sets the bounds from it.
    virtual void ComputeBounds();
    const QDXRect& GetBounds() const { return m_bounds; }

    const tagQDXAnnotPointer& GetData() const { return m_data; }
    const char16_t* GetLabel() const { return m_pLabel; }
    DWORD GetLabelLength() const { return m_nLabelLength; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    struct Box
    {
        int width, height, textX, textY;
    };
    // The box of the arrow and where the label goes; aFont the label font (null without a label).
    Box Measure(void* aFont) const;
    void* CreateLabelFont(int aHeight = 13) const;

    tagQDXAnnotPointer m_data{};
    float m_fScale = 1.0f;
    char16_t* m_pLabel = nullptr;
    DWORD m_nLabelLength = 0;
    QDXRect m_bounds{};
};
