#include "engine/QDXAnnotationPage.h"

#include <algorithm>

#include "engine/QDXMemArchive.h"
#include "records/QDXIDObject.h"
#include "util/QDXUtil.h"

CQDXAnnotationPage::CQDXAnnotationPage(CQDXDocument* aDocument) : CQDXRecord(aDocument)
{
    m_head.kind = kQDXRecordAnnotation;
}

CQDXAnnotationPage::~CQDXAnnotationPage()
{
    for (CQDXIDObject* object : m_objects)
        delete object;
}

DWORD CQDXAnnotationPage::AddObject(CQDXIDObject* aObject, bool aShared)
{
    if (aObject == nullptr)
        return 0;
    if (aObject->GetObjectId() == 0) {
        DWORD id = aObject->GenerateObjectId(WORD(m_head.id), aShared);
        for (DWORD tries = 0; tries < kQDXSerialMask; ++tries) {
            bool used = std::any_of(m_objects.begin(), m_objects.end(),
                                    [id](CQDXIDObject* aOther) { return aOther->GetObjectId() == id; });
            if (!used)
                break;
            id = aObject->GenerateObjectId(WORD(m_head.id), aShared);
        }
    }
    aObject->SetDocument(m_pDocument);
    m_objects.push_back(aObject);
    return aObject->GetObjectId();
}

bool CQDXAnnotationPage::DeleteObject(DWORD aId)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if ((*it)->GetObjectId() == aId) {
            m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), *it), m_selection.end());
            delete *it;
            m_objects.erase(it);
            return true;
        }
    }
    return false;
}

bool CQDXAnnotationPage::SelectAt(float aX, float aY, float aFromX, float aFromY, float aOriginX, float aOriginY,
                                  float aToX, float aToY, QDXRect* aChanged)
{
    const int px = QDXFloatToInt((aX - aOriginX) / aFromX * aToX);
    const int py = QDXFloatToInt((aY - aOriginY) / aFromY * aToY);
    m_selection.clear();
    QDXRect area{1000000, 1000000, 0, 0};
    for (CQDXIDObject* object : m_objects) {
        const BYTE was = object->IsSelected();
        const bool hit = object->HitTest(px, py, 0);
        if (hit)
            m_selection.push_back(object);
        object->SetSelected(hit ? 1 : 0);
        if (was != object->IsSelected()) {
            QDXRect r{};
            object->GetRect(&r);
            area.left = std::min(area.left, r.left), area.top = std::min(area.top, r.top);
            area.right = std::max(area.right, r.right), area.bottom = std::max(area.bottom, r.bottom);
        }
    }
    if (aChanged != nullptr) {
        aChanged->left = QDXFloatToInt(area.left / aToX * aFromX + aOriginX);
        aChanged->top = QDXFloatToInt(area.top / aToY * aFromY + aOriginY);
        aChanged->right = QDXFloatToInt(area.right / aToX * aFromX + aOriginX);
        aChanged->bottom = QDXFloatToInt(area.bottom / aToY * aFromY + aOriginY);
    }
    return true;
}

bool CQDXAnnotationPage::GetSelection(std::vector<CQDXIDObject*>* aOut) const
{
    if (aOut != nullptr)
        *aOut = m_selection;
    return !m_selection.empty();
}

bool CQDXAnnotationPage::SerializeToArchive(CQDXArchive& aArchive)
{
    CQDXMemArchive record;
    m_head.kind = kQDXRecordAnnotation;
    record.WriteObjectHead(&m_head);
    record.WriteDWord(DWORD(m_objects.size()));
    for (CQDXIDObject* object : m_objects)
        object->SerializeToArchive(record);
    m_head.length = record.GetLength();
    record.Seek(0, 0);
    record.WriteObjectHead(&m_head);
    record.WriteDWord(DWORD(m_objects.size()));
    return aArchive.Write(record.GetBuffer(), record.GetLength()) == record.GetLength();
}

bool CQDXAnnotationPage::SerializeFromArchive(CQDXArchive& aArchive)
{
    DWORD recordStart = aArchive.GetPosition();
    aArchive.ReadObjectHead(&m_head);
    DWORD count = 0;
    aArchive.ReadDWord(count);
    DWORD recordEnd = recordStart + m_head.length;
    for (DWORD i = 0; i < count && aArchive.GetPosition() < recordEnd; ++i) {
        DWORD start = aArchive.GetPosition();
        DWORD length = 0;
        CQDXIDObject* object = static_cast<CQDXIDObject*>(aArchive.ReadObject(&length));
        if (object == nullptr)
            break;
        BYTE type = object->GetType();
        if (type < 64 || type > 73) {
            delete object;
            break;
        }
        object->SetDocument(m_pDocument);
        object->SerializeFromArchive(aArchive);
        m_objects.push_back(object);
        if (aArchive.GetPosition() != start + length)
            aArchive.Seek(0, LONG(start + length));
    }
    return true;
}
