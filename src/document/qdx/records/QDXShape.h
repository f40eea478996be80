#pragma once
// A drawable object of a slide (record type 81): its size, rotation and the ids of the format records and the
// text box it uses. The kinds add their own bodies after the 32-byte base; a group places its shapes on the page.
#include "records/QDXIDObject.h"
#include "util/QDXPngImage.h"

class CQDXShapeGroup;
class CQDXPage;
class CQDXFillFormat;
class CQDXStrokeLineFormat;
class CQDXShadowFormat;
class CQDXThreeDFormat;
class CQDXTextBox;
class CQDXPptxPropertyEx;

// Where and how a group, shape or paragraph is placed; the time-line player writes it before each draw.
struct QDXDrawState
{
    int32_t left, top;
    WORD rotation; // tenths of a degree, about the centre
    int32_t refX, refY;
    int32_t width, height;
    int32_t centerX, centerY;
    void* clip; // region handle, owned by whoever set it
    BYTE transparency; // 0 opaque .. 100 invisible
    BYTE lineColor[3];
    BYTE fillColor[3];
    char fontName[53];
    float textScale;
    BYTE bold, italic, underline;
    DWORD flags; // 0x20 and above: a colour or text override
};

struct QDXShapeItem
{
    int32_t x, y;
    class CQDXShape* shape;
};

constexpr DWORD kQDXNoId = 0xFFFFFFFFu;
constexpr BYTE kQDXShapeHasShadow = 0x01;
constexpr BYTE kQDXShapeHasThreeD = 0x02;
constexpr BYTE kQDXShapeFlipH = 0x04;
constexpr BYTE kQDXShapeFlipV = 0x08;
constexpr BYTE kQDXShapeHasPptx = 0x10;
// Where a kind's own body starts in the record.
constexpr DWORD kQDXShapeBodyOffset = 41;

class CQDXShape : public CQDXIDObject
{
public:
    CQDXShape();
    ~CQDXShape() override;

    DWORD GetDataLength() override { return 48; }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }

    // aContext: the drawing context; (aX, aY) the item's place on the page.
    virtual void Draw(void* aContext, int aX, int aY) { (void)aContext, (void)aX, (void)aY; }
    virtual void DrawTextBox(void* aContext) { (void)aContext; }

    BYTE GetShapeKind() const { return m_kind; }
    BYTE GetShapeFlags() const { return m_flags; }
    const QDXPoint& GetPosition() const { return m_position; }
    const QDXPoint& GetSize() const { return m_size; }
    WORD GetRotation() const { return m_rotation; }
    DWORD GetFillFormatId() const { return m_fillId; }
    DWORD GetLineFormatId() const { return m_lineId; }
    DWORD GetShadowFormatId() const { return m_effectId; }
    DWORD GetThreeDFormatId() const { return m_effectId; }
    DWORD GetTextBoxId() const { return m_textBoxId; }
    DWORD GetPptxPropertyExId() const { return m_pptxId; }
    void SetShapeKind(BYTE aKind) { m_kind = aKind; }
    void SetShapeFlags(BYTE aFlags) { m_flags = aFlags; }
    void SetPosition(int32_t aX, int32_t aY) { m_position = {aX, aY}; }
    void SetSize(int32_t aWidth, int32_t aHeight) { m_size = {aWidth, aHeight}; }
    void SetRotation(WORD aRotation) { m_rotation = aRotation; }
    void SetFillFormatId(DWORD aId) { m_fillId = aId; }
    void SetLineFormatId(DWORD aId) { m_lineId = aId; }
    void SetShadowFormatId(DWORD aId) { m_effectId = aId; }
    void SetThreeDFormatId(DWORD aId) { m_effectId = aId; }
    void SetTextBoxId(DWORD aId) { m_textBoxId = aId; }
    void SetPptxPropertyEx(DWORD aId);
    CQDXShapeGroup* GetShapeGroup() const { return m_pGroup; }
    void SetShapeGroup(CQDXShapeGroup* aGroup) { m_pGroup = aGroup; }
    int32_t GetSourceIndex() const { return m_nSourceIndex; }
    void SetSourceIndex(int32_t aIndex) { m_nSourceIndex = aIndex; }
    DWORD GetImporterWord() const { return m_dwImporterWord; }
    void SetImporterWord(DWORD aWord) { m_dwImporterWord = aWord; }
    const QDXPoint& GetSizeAsRead() const { return m_sizeAsRead; }

    bool IsFilledOrLined();
    bool HasFillFormat() const { return m_fillId != kQDXNoId; }
    bool HasLineFormat() const { return m_lineId != kQDXNoId; }
    bool HasShadowFormat() const { return m_effectId != kQDXNoId && (m_flags & kQDXShapeHasShadow) != 0; }
    bool HasThreeDFormat() const { return m_effectId != kQDXNoId && (m_flags & kQDXShapeHasThreeD) != 0; }
    bool HasTextBox() const { return m_textBoxId != kQDXNoId; }
    bool HasPptxPropertyEx() const { return m_pptxId != kQDXNoId && (m_flags & kQDXShapeHasPptx) != 0; }
    // Resolved on the owner document's current page on first use; an id that does not resolve is absent.
    CQDXFillFormat* GetFillFormat();
    CQDXStrokeLineFormat* GetLineFormat();
    CQDXShadowFormat* GetShadowFormat();
    CQDXThreeDFormat* GetThreeDFormat();
    CQDXTextBox* GetTextBox();
    CQDXPptxPropertyEx* GetPptxPropertyEx();

    // The shape's page rectangle and the one that includes its effects, computed once.
    void CalcDisplayBoundRect();
    QDXRect GetDisplayBoundRect();
    QDXRect GetShapeRect();
    // Forgets the computed rectangles (the position changed).
    void ResetBounds() { m_displayBounds = QDXRect{}; }
    virtual void InflateDisplayBoundRect(QDXRect& aRect, WORD aRotation);
    void RotateBoundRect(QDXRect& aRect, WORD aRotation);
    void InflateByLineFormat(QDXRect& aRect);
    void InflateByShadowFormat(QDXRect& aRect);
    void InflateByThreeDFormat(QDXRect& aRect);
    void InflateByShadowFormatEx(QDXRect& aRect);
    void InflateByGlowFormat(QDXRect& aRect);
    void InflateByReflectionFormat(QDXRect& aRect);
    void SetCenter(int16_t aX, int16_t aY) { m_center = {aX, aY}; }
    const QDXPoint& GetCenter() const { return m_center; }

    void SetDrawState(const QDXDrawState& aState);
    const QDXDrawState& GetDrawState() const { return m_drawState; }
    // The canvas the shape draws into: its group's cache (a CQDXDibSection).
    void SetCanvas(void* aCanvas) { m_pCanvas = aCanvas; }
    void* GetCanvas() const { return m_pCanvas; }
    // The colours the player starts colour effects from.
    void GetLineColor(BYTE aOut[3]);
    void GetFillColor(BYTE aOut[3]);

protected:
    // The head and the base body; the kinds frame the whole record themselves.
    void WriteBase(CQDXArchive& aArchive);
    void ReadBase(CQDXArchive& aArchive);
    // Head, base, the kind's body, then the head again with the measured length.
    bool WriteShapeRecord(CQDXArchive& aArchive);
    virtual void WriteKindBody(CQDXArchive& aArchive) { (void)aArchive; }
    CQDXPage* ReferencePage();
    CQDXIDObject* Resolve(DWORD aId, BYTE aType, CQDXIDObject*& aCache);

    CQDXShapeGroup* m_pGroup = nullptr;
    BYTE m_kind = 0;
    BYTE m_flags = 0;
    QDXPoint m_size{};
    WORD m_rotation = 0;
    DWORD m_fillId = 0;
    DWORD m_lineId = 0;
    DWORD m_effectId = 0;
    DWORD m_pptxId = 0;
    DWORD m_textBoxId = 0;
    void* m_pCanvas = nullptr;
    QDXRect m_renderedRect{};
    QDXDrawState m_drawState{};
    int32_t m_nSourceIndex = -1;
    DWORD m_pptxIdCopy = 0;
    DWORD m_dwImporterWord = 0;
    CQDXIDObject* m_pFill = nullptr;
    CQDXIDObject* m_pLine = nullptr;
    CQDXIDObject* m_pShadow = nullptr;
    CQDXIDObject* m_pThreeD = nullptr;
    CQDXIDObject* m_pTextBox = nullptr;
    CQDXIDObject* m_pPptx = nullptr;
    QDXRect m_displayBounds{};
    QDXRect m_shapeRect{};
    QDXPoint m_position{};
    QDXPoint m_center{};
    QDXPoint m_sizeAsRead{};
    PngImage m_png;
    DWORD m_words[2] = {};
};
