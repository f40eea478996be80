#pragma once
// A group of shapes placed on a page (record type 80). The page's object table owns the shapes; the group owns
// only its items (a shape and where it stands), which refer to shapes stored before the group.
#include "engine/QDXArrayBase.h"
#include "records/QDXShape.h"

class CQDXDibSection;

struct QDXShapeGroupHeader
{
    QDXObjectHead head;
    BYTE flags; // bit 7: the bounding rectangle is stored
    BYTE count;
    DWORD words[4];
    WORD word;
    WORD drawOrder;
    DWORD tail[3];
    QDXRect bounds;
};

constexpr BYTE kQDXGroupHasBounds = 0x80;

class CQDXShapeGroup : public CQDXIDObject
{
public:
    CQDXShapeGroup();
    ~CQDXShapeGroup() override;

    DWORD GetDataLength() override { return 64 + 12 * DWORD(m_items.GetCount()); }
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    // Renders the shapes into the cache canvas when something changed, then blends the cache onto the target
    // (aContext: a pointer to the target DC) with the current state, then draws the shapes' text.
    void Draw(void* aContext) override;
    const CQDXDibSection* GetCacheCanvas() const { return m_pCache; }

    void SetGroupHeader(const QDXShapeGroupHeader& aHeader);
    const QDXShapeGroupHeader& GetGroupHeader() const { return m_header; }
    void SetOwnerPage(CQDXPage* aPage) { m_pOwnerPage = aPage; }
    CQDXPage* GetOwnerPage() const { return m_pOwnerPage; }
    BYTE GetCounter() const { return m_header.count; }
    void SetCounter(BYTE aCount) { m_header.count = aCount; }
    WORD GetShapeCount() const { return WORD(m_items.GetCount()); }
    WORD GetDrawOrder() const { return m_header.drawOrder; }
    QDXShapeItem* GetShape(int aIndex) const { return m_items.GetAt(aIndex); }
    // Takes a QDXAlloc'd item; false for null (and for an item already there, which stays).
    bool AddShape(QDXShapeItem* aItem);
    void RemoveShapeItem(int aIndex);
    bool DeleteAllShapeItems();
    // Drops the item of a shape that goes away.
    void ForgetShape(CQDXShape* aShape);

    void CalcBoundRect();
    void GetBoundRect(QDXRect* aOut);
    // 2: one text-only shape; 1: no item, or a first shape without text; 3 otherwise.
    int GetTextLayout();
    void GetFirstLineColor(BYTE aOut[3]);
    void GetFirstFillColor(BYTE aOut[3]);
    QDXDrawState& GetCurrentState() { return m_state; }
    BYTE GetAnimatedParagraphs() const { return m_bAnimatedParagraphs; }
    void SetAnimatedParagraphs(BYTE aValue) { m_bAnimatedParagraphs = aValue; }

private:
    void FreeItem(int aIndex);
    void ReleaseCache();

    CQDXDibSection* m_pCache = nullptr;
    QDXDrawState m_state{};
    QDXDrawState m_previousState{};
    CQDXPage* m_pOwnerPage = nullptr;
    CQDXArrayBase<QDXShapeItem*, 16> m_items;
    QDXShapeGroupHeader m_header{};
    QDXRect m_bounds{};
    BYTE m_bAnimatedParagraphs = 0;
    BYTE m_bLastOverride = 0;
};
