#pragma once
// Text record (type 5): one run of text by reference to its string, font-descriptor and effects records.
#include <memory>
#include <vector>

#include "records/QDXFontDescriptor.h"
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

class CQDXDibSection;
class CQDXPptxPropertyEx;

// The drawing layer's DC handle, without its headers.
struct HDC__;
typedef HDC__* HDC;

constexpr BYTE kQDXTextOpaque = 0x01;
constexpr BYTE kQDXTextWide = 0x10;
constexpr BYTE kQDXTextAdvances = 0x40;
constexpr BYTE kQDXTextRightToLeft = 0x80;
constexpr DWORD kQDXTextNoEffects = 0xFFFFFFFFu;

struct QDXTextHeader
{
    QDXObjectHead head;
    int32_t x;
    int32_t y;
    BYTE background[3];
    BYTE text[3];
    BYTE options;
    WORD reserved;
    DWORD count;
    DWORD stringId;
    DWORD fontId;
    DWORD effectsId; // kQDXTextNoEffects or 0: none
    BYTE alignment;
    QDXRect clip;
    DWORD outputOptions;
};

class CQDXText : public CQDXIDObject
{
public:
    CQDXText();
    ~CQDXText() override;
    DWORD GetDataLength() override { return 72 + m_advances.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    void SetData(const QDXTextHeader& aHeader);
    // A copy of the advances (u32 each); none when either is 0.
    bool SetAdvances(const BYTE* aData, DWORD aLength);
    const QDXTextHeader& GetHeader() const { return m_header; }
    const QDXRecordBuffer& GetAdvances() const { return m_advances; }
    // The sum of the first aCount advances, at most as many as are held.
    int SumAdvances(DWORD aCount) const;

    // The run's extent from its reference point, alignment, advances and font (escapement 900 and 2700 turn it);
    // a one-unit rectangle without a font.
    void ComputeTextBounds(const CQDXFontDescriptor* aFont, QDXRect* aOut) const;

    void OverrideTextColor(const BYTE aColor[3]);
    void RestoreTextColor();
    // The text colour as drawn (the override included).
    void GetTextColor(BYTE aOut[3]) const;

    void SetParagraph(class CQDXParagraph* aParagraph) { m_pParagraph = aParagraph; }
    class CQDXParagraph* GetParagraph() const { return m_pParagraph; }
    // The text bounds with the font descriptor of the record's page and the inflations of its extended effects
    // (outer shadow, outline width, reflection), computed once.
    void GetBoundRect(QDXRect* aOut);
    // Draws the run straight onto a target DC (a canvas's): its stored clip, or its bounds when the clip is empty.
    void DrawDirectly(HDC* aTarget);
    // The bounds as the text bitmap's logical rectangle, and its corners in the DC's device units.
    void ComputeDeviceRect(HDC aDc);
    // The run with its effects in a canvas of its own, of the device rectangle's size (kept while that stays).
    void CreateTextBitmap(CQDXDibSection* aTarget);
    // The characters drawn into the DC's path (while capturing) become the outline; strike-out bars from it.
    void BuildTextPaths(HDC aDc);
    bool IsCapturing() const { return m_bCapture; }
    const CQDXDibSection* GetTextBitmap() const;
    // The text bitmap blended onto the page (a DC*) where the paragraph's state places it; nothing without
    // a bitmap or a paragraph.
    void Draw(void* aContext) override;
    CQDXPptxPropertyEx* GetEffects() const;
    void InflateByShadowFormatEx(QDXRect& aRect, const class CQDXPptxPropertyEx& aEffects);
    void InflateByLineWidth(QDXRect& aRect, const class CQDXPptxPropertyEx& aEffects);
    void InflateByReflectionFormat(QDXRect& aRect, const class CQDXPptxPropertyEx& aEffects);

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXTextHeader m_header{};
    QDXRecordBuffer m_advances;
    bool m_bColorOverridden = false;
    BYTE m_savedColor[3] = {};
    class CQDXParagraph* m_pParagraph = nullptr;
    QDXRect m_bounds{};
    QDXRect m_bitmapLogical{};
    QDXRect m_bitmapDevice{};
    std::unique_ptr<CQDXDibSection> m_pBitmap;
    bool m_bCapture = false;
    std::vector<QDXPoint> m_outline;
    std::vector<BYTE> m_outlineTypes;
    std::vector<QDXPoint> m_decoration;
    std::vector<BYTE> m_decorationTypes;
};
