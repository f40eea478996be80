#pragma once
// The text of a shape: a text box (type 90) lists its paragraphs (type 92) by id; a paragraph refers to the text
// runs (type 5) that draw it; a ruler (type 91) keeps the indent levels and tab stops of a text box.
#include "engine/QDXArrayBase.h"
#include "records/QDXBlockRecord.h"
#include "records/QDXRecordBuffer.h"
#include "records/QDXShape.h"

class CQDXLetter;
class CQDXText;
struct HDC__;
typedef HDC__* HDC;

struct QDXTextBoxBlock
{
    QDXObjectHead head;
    int32_t margins[4]; // left, top, right, bottom; points x 20
    BYTE orientation; // 2: paragraphs turned by 900; 3, 4, 6: by 2700
    BYTE wordWrap, horizontalAnchor, verticalAnchor;
    DWORD rulerId; // not stored
    WORD paragraphCount;

    bool operator==(const QDXTextBoxBlock&) const = default;
};

class CQDXTextBox : public CQDXBlockRecord<QDXTextBoxBlock, 90>
{
public:
    DWORD GetDataLength() override { return DWORD(m_block.paragraphCount) * 4 + 40; }
    bool IsEqual(CQDXIDObject* aOther) override;
    // Takes ownership of a QDXAlloc'd array of u32 ids.
    void SetParagraphIds(BYTE* aIds, DWORD aBytes) { m_ids.Take(aIds, aBytes); }
    const QDXRecordBuffer& GetParagraphIds() const { return m_ids; }
    // Once only: resolves the paragraphs in id order (a null entry for one not found).
    void SetOwnerShape(CQDXShape* aShape);
    CQDXShape* GetOwnerShape() const { return m_pOwner; }
    WORD GetParagraphCount() const { return m_block.paragraphCount; }
    class CQDXParagraph* GetParagraph(int aIndex) const;
    void CalcBounds();
    const QDXRect& GetBounds() const { return m_bounds; }
    void SetCanvas(void* aCanvas) { m_pCanvas = aCanvas; }
    void* GetCanvas() const { return m_pCanvas; }
    // Every paragraph under its effects' state, or where it stands (aContext: a pointer to the target DC).
    void Draw(void* aContext) override;

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_ids;
    CQDXArrayBase<class CQDXParagraph*, 16> m_paragraphs;
    CQDXShape* m_pOwner = nullptr;
    QDXRect m_bounds{};
    void* m_pCanvas = nullptr;
};

struct QDXRulerBlock
{
    QDXObjectHead head;
    WORD levelCount;
    WORD tabCount;
    WORD value;

    bool operator==(const QDXRulerBlock&) const = default;
};

struct QDXRulerLevel
{
    WORD firstMargin, leftMargin;
};

struct QDXRulerTab
{
    BYTE type;
    BYTE unused;
    WORD position;
};

class CQDXRuler : public CQDXBlockRecord<QDXRulerBlock, 91>
{
public:
    DWORD GetDataLength() override { return (DWORD(m_block.levelCount) + m_block.tabCount) * 4 + 20; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Takes ownership of both QDXAlloc'd arrays.
    void SetLevels(BYTE* aLevels, DWORD aLevelBytes, BYTE* aTabs, DWORD aTabBytes);
    const QDXRecordBuffer& GetLevels() const { return m_levels; }
    const QDXRecordBuffer& GetTabs() const { return m_tabs; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_levels;
    QDXRecordBuffer m_tabs;
};

struct QDXSpacing
{
    BYTE rule;
    WORD value;

    bool operator==(const QDXSpacing&) const = default;
};

struct QDXParagraphBlock
{
    QDXObjectHead head;
    int32_t left, top, width, height;
    BYTE indentLevel, language;
    BYTE alignment, baselineAlignment;
    QDXSpacing after, before, within;
    BYTE textDirection, wordWrap, farEastLineBreak, hangingPunctuation;
    BYTE bulletType; // 0: no visible bullet
    BYTE numberedStyle;
    WORD bulletCharacter, startValue;
    BYTE number;
    DWORD word;
    BYTE relativeSize;
    BYTE bulletColor[3];
    DWORD bulletTextId; // 0 none
    DWORD unstored;
    DWORD characterCount;
    WORD runCount;

    bool operator==(const QDXParagraphBlock&) const = default;
};

struct QDXParagraphRun
{
    DWORD start, length;
    BYTE color[3];
    BYTE zero;
    DWORD textId;
    DWORD effectsId; // 0 none
};

class CQDXParagraph : public CQDXBlockRecord<QDXParagraphBlock, 92>
{
public:
    CQDXParagraph() = default;
    ~CQDXParagraph() override;
    DWORD GetDataLength() override { return 20 * DWORD(m_block.runCount) + 2 * m_block.characterCount + 84; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Takes ownership of both QDXAlloc'd arrays (20-byte runs, u16 characters).
    void SetText(BYTE* aRuns, DWORD aRunBytes, BYTE* aCharacters, DWORD aCharacterBytes);
    const QDXRecordBuffer& GetRuns() const { return m_runs; }
    const QDXRecordBuffer& GetCharacters() const { return m_characters; }
    // Once only: resolves the texts and the bounds.
    void SetTextBox(CQDXTextBox* aBox);
    CQDXTextBox* GetTextBox() const { return m_pTextBox; }
    void InitializeText();
    void GetBounds(QDXRect* aOut);
    void GetFirstRunColor(BYTE aOut[3]);
    int GetRunTextCount() const { return m_runTexts.GetCount(); }
    CQDXText* GetRunText(int aIndex) const { return m_runTexts.GetAt(aIndex); }
    CQDXText* GetBulletText() const { return m_pBullet; }
    void SetAnimated(BYTE aFlag) { m_bAnimated = aFlag; }
    // For an effect by letter (the text unit is not kept): InitializeLetters. The letters and the destructor that
    // deletes them are in animation/QDXLetter.cpp.
    void PrepareLetters(BYTE aTextUnit);
    // Counts the run texts' characters other than blanks; the first time, one letter for each of them, the first
    // letter holding the bullet text.
    void InitializeLetters();
    int GetLetterCount() const { return m_letters.GetCount(); }
    CQDXLetter* GetLetter(int aIndex) const { return static_cast<CQDXLetter*>(m_letters.GetAt(aIndex)); }
    DWORD GetNonBlankCount() const { return m_nonBlank; }
    const QDXDrawState& GetDrawState() const { return m_drawState; }
    // The text box's per-paragraph placement and animation state.
    void SetDrawState(const QDXDrawState& aState) { m_drawState = aState; }
    BYTE IsAnimated() const { return m_bAnimated; }
    // The bullet and the runs, tinted by a dim effect, through their text bitmaps or directly.
    void Draw(void* aContext) override;
    void DrawDirectly(HDC* aTarget, CQDXText* aText);

protected:
    void WriteBody(CQDXArchive& aArchive) override;
    bool ReadBody(CQDXArchive& aArchive) override;

private:
    const QDXParagraphRun* Runs() const { return reinterpret_cast<const QDXParagraphRun*>(m_runs.m_pData); }
    CQDXPage* ReferencePage();

    QDXRecordBuffer m_runs;
    QDXRecordBuffer m_characters;
    CQDXTextBox* m_pTextBox = nullptr;
    CQDXText* m_pBullet = nullptr;
    CQDXArrayBase<CQDXText*, 16> m_runTexts;
    QDXRect m_bounds{};
    QDXDrawState m_drawState{};
    BYTE m_bAnimated = 0;
    BYTE m_bTinted = 0;
    CQDXArrayBase<void*, 16> m_letters; // CQDXLetter, owned
    DWORD m_nonBlank = 0;
};
