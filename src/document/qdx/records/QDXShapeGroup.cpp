#include "records/QDXShapeGroup.h"

#include <algorithm>

#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

CQDXShapeGroup::CQDXShapeGroup()
{
    m_head.kind = 80;
    m_header.head.kind = 80;
    std::fill(std::begin(m_header.tail), std::end(m_header.tail), 0xFFFFFFFFu);
}

CQDXShapeGroup::~CQDXShapeGroup()
{
    QDXTrace("CQDXShapeGroup::~CQDXShapeGroup(). ID:%d", int(m_head.id));
    DeleteAllShapeItems();
    ReleaseCache();
}

void CQDXShapeGroup::SetGroupHeader(const QDXShapeGroupHeader& aHeader)
{
    m_header = aHeader;
    m_header.head.kind = 80;
    m_head = m_header.head;
}

bool CQDXShapeGroup::AddShape(QDXShapeItem* aItem)
{
    if (aItem == nullptr)
        return false;
    if (m_items.Find(aItem) >= 0)
        return true;
    // A shape stands in one group at a time, so that its going away can reach every item that names it.
    if (CQDXShape* shape = aItem->shape) {
        if (shape->GetShapeGroup() != nullptr && shape->GetShapeGroup() != this)
            shape->GetShapeGroup()->ForgetShape(shape);
        shape->SetShapeGroup(this);
    }
    return m_items.Add(aItem, 0) != 0;
}

void CQDXShapeGroup::FreeItem(int aIndex)
{
    QDXShapeItem* item = m_items.GetAt(aIndex);
    m_items.RemoveAt(aIndex);
    CQDXShape* shape = item != nullptr ? item->shape : nullptr;
    QDXFree(item);
    if (shape == nullptr || shape->GetShapeGroup() != this)
        return;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (m_items.GetAt(i)->shape == shape)
            return;
    }
    shape->SetShapeGroup(nullptr);
}

void CQDXShapeGroup::RemoveShapeItem(int aIndex)
{
    if (aIndex < 0 || aIndex >= m_items.GetCount())
        return;
    FreeItem(aIndex);
}

bool CQDXShapeGroup::DeleteAllShapeItems()
{
    QDXTrace("CQDXShapeGroup::DeleteAllShapeItems(). Start");
    while (m_items.GetCount() > 0)
        FreeItem(0);
    QDXTrace("CQDXShapeGroup::DeleteAllShapeItems(). Finished");
    return true;
}

void CQDXShapeGroup::ForgetShape(CQDXShape* aShape)
{
    for (int i = m_items.GetCount() - 1; i >= 0; --i) {
        QDXShapeItem* item = m_items.GetAt(i);
        if (item != nullptr && item->shape == aShape) {
            m_items.RemoveAt(i);
            QDXFree(item);
        }
    }
    if (aShape != nullptr && aShape->GetShapeGroup() == this)
        aShape->SetShapeGroup(nullptr);
}

// The items go to memory first and out in one write; the copy of the head keeps the length held before the
// patch, which readers skip.
bool CQDXShapeGroup::SerializeToArchive(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    m_header.head = m_head;
    int count = std::min(m_items.GetCount(), 255);
    m_header.count = BYTE(count);
    aArchive.WriteObjectHead(&m_head);
    aArchive.WriteObjectHead(&m_head);
    aArchive.WriteByte(m_header.flags).WriteByte(m_header.count);
    for (DWORD word : m_header.words)
        aArchive.WriteDWord(word);
    aArchive.WriteWord(m_header.word).WriteWord(m_header.drawOrder);
    for (DWORD word : m_header.tail)
        aArchive.WriteDWord(word);
    if (m_header.flags & kQDXGroupHasBounds) {
        const QDXRect& b = m_header.bounds;
        aArchive.WriteInt(b.left).WriteInt(b.top).WriteInt(b.right).WriteInt(b.bottom);
    }
    CQDXMemArchive items;
    for (int i = 0; i < count; ++i) {
        QDXShapeItem* item = m_items.GetAt(i);
        DWORD id = item->shape != nullptr ? item->shape->GetObjectId() : 0;
        items.WriteInt(item->x).WriteInt(item->y).WriteDWord(id);
    }
    if (items.GetLength() != 0)
        aArchive.Write(items.GetBuffer(), items.GetLength());
    DWORD end = aArchive.GetPosition();
    m_head.length = end - start;
    m_header.head = m_head;
    aArchive.Seek(0, LONG(start));
    aArchive.WriteObjectHead(&m_head);
    aArchive.Seek(0, LONG(end));
    return true;
}

bool CQDXShapeGroup::SerializeFromArchive(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    aArchive.ReadObjectHead(&m_head);
    QDXObjectHead copy{};
    aArchive.ReadObjectHead(&copy);
    aArchive.ReadByte(m_header.flags).ReadByte(m_header.count);
    for (DWORD& word : m_header.words)
        aArchive.ReadDWord(word);
    aArchive.ReadWord(m_header.word).ReadWord(m_header.drawOrder);
    for (DWORD& word : m_header.tail)
        aArchive.ReadDWord(word);
    if (m_header.flags & kQDXGroupHasBounds) {
        QDXRect& b = m_header.bounds;
        aArchive.ReadInt(b.left).ReadInt(b.top).ReadInt(b.right).ReadInt(b.bottom);
    }
    m_header.head = m_head;
    DeleteAllShapeItems();
    CQDXPage* page = m_pDocument != nullptr ? m_pDocument->GetReadingPage() : nullptr;
    int count = m_header.count;
    DWORD end = start + m_head.length;
    for (int i = 0; i < count; ++i) {
        // Items stop at the record's end: a count past it is damage, not the next record's bytes.
        if (aArchive.GetPosition() + 12 > end || !aArchive.CanRead(1, 12)) {
            QDXTrace("CQDXShapeGroup::SerializeFromArchive. %d items run past the record", count - i);
            m_header.count = BYTE(m_header.count - (count - i));
            break;
        }
        int32_t x = 0, y = 0;
        DWORD id = 0;
        aArchive.ReadInt(x).ReadInt(y).ReadDWord(id);
        CQDXIDObject* found = page != nullptr ? page->GetObjectByID(id) : nullptr;
        auto* shape = found != nullptr && found->GetType() == 81 ? dynamic_cast<CQDXShape*>(found) : nullptr;
        // A shape named twice, or already placed by another group, is not placed again.
        auto* item = shape != nullptr && shape->GetShapeGroup() == nullptr
                         ? static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)))
                         : nullptr;
        if (item == nullptr) {
            m_header.count = BYTE(m_header.count - 1);
            continue;
        }
        *item = {x, y, shape};
        AddShape(item);
    }
    return true;
}

void CQDXShapeGroup::CalcBoundRect()
{
    bool any = false;
    QDXRect r{};
    for (int i = 0; i < m_items.GetCount(); ++i) {
        QDXShapeItem* item = m_items.GetAt(i);
        if (item == nullptr || item->shape == nullptr)
            continue;
        CQDXShape* shape = item->shape;
        if (shape->GetPosition().x != item->x || shape->GetPosition().y != item->y) {
            shape->SetPosition(item->x, item->y);
            shape->ResetBounds();
        }
        QDXRect d = shape->GetDisplayBoundRect();
        if (!any) {
            r = d;
            any = true;
            continue;
        }
        r = {std::min(r.left, d.left), std::min(r.top, d.top), std::max(r.right, d.right),
             std::max(r.bottom, d.bottom)};
    }
    m_bounds = r;
}

void CQDXShapeGroup::GetBoundRect(QDXRect* aOut)
{
    CalcBoundRect();
    if (aOut != nullptr)
        *aOut = m_bounds;
}

int CQDXShapeGroup::GetTextLayout()
{
    QDXShapeItem* first = m_items.GetAt(0);
    if (first == nullptr || first->shape == nullptr || !first->shape->HasTextBox())
        return 1;
    if (m_items.GetCount() == 1 && !first->shape->IsFilledOrLined())
        return 2;
    return 3;
}

void CQDXShapeGroup::GetFirstLineColor(BYTE aOut[3])
{
    QDXShapeItem* first = m_items.GetAt(0);
    if (first == nullptr || first->shape == nullptr) {
        aOut[0] = aOut[1] = aOut[2] = 0;
        return;
    }
    first->shape->GetLineColor(aOut);
}

void CQDXShapeGroup::GetFirstFillColor(BYTE aOut[3])
{
    QDXShapeItem* first = m_items.GetAt(0);
    if (first == nullptr || first->shape == nullptr) {
        aOut[0] = aOut[1] = aOut[2] = 255;
        return;
    }
    first->shape->GetFillColor(aOut);
}
