#include "records/QDXShapeGeneral.h"

#include <cstdio>

#include "util/QDXTrace.h"

namespace {
DWORD g_recordId = 0;
} // namespace

DWORD QDXNextShapeRecordId()
{
    return ++g_recordId;
}

CQDXShapeGeneral::CQDXShapeGeneral()
{
    m_kind = 0;
    QDXTrace("CQDXShapeGeneral::CQDXShapeGeneral(). ");
}

CQDXShapeGeneral::~CQDXShapeGeneral()
{
    QDXTrace("CQDXShapeGeneral::~CQDXShapeGeneral(). ID:%d", int(m_head.id));
    ClearAllDrawingObjectTables();
}

DWORD CQDXShapeGeneral::GetDataLength()
{
    DWORD length = 48 + 8;
    for (int i = 0; i < m_objects.GetCount(); ++i)
        length += m_objects.GetAt(i)->GetDataLength();
    return length;
}

DWORD CQDXShapeGeneral::AddRecord(CQDXIDObject* aRecord)
{
    if (aRecord == nullptr)
        return 0;
    if (aRecord->GetObjectId() == 0)
        aRecord->SetObjectId(QDXNextShapeRecordId());
    m_records.push_back(aRecord);
    return aRecord->GetObjectId();
}

bool CQDXShapeGeneral::ClearAllDrawingObjectTables()
{
    while (m_objects.GetCount() > 0) {
        delete m_objects.GetAt(0);
        m_objects.RemoveAt(0);
    }
    for (CQDXIDObject* record : m_records) {
        QDXTrace("CQDXShapeGeneral::ClearAllDrawingObjectTables(). ObjectID = %d", int(record->GetObjectId()));
        delete record;
    }
    m_records.clear();
    return true;
}

void CQDXShapeGeneral::SetPath(const char* aPath)
{
    std::snprintf(m_szPath, sizeof(m_szPath), "%s", aPath != nullptr ? aPath : "");
}

// The count goes out first as held, then again at its place once the records are counted.
void CQDXShapeGeneral::WriteKindBody(CQDXArchive& aArchive)
{
    DWORD countAt = aArchive.GetPosition();
    aArchive.WriteWord(m_nRecordCount).WriteDWord(m_dwPictureId);
    WORD count = 0;
    for (CQDXIDObject* record : m_records) {
        if (count == 0xFFFF)
            break;
        record->SerializeToArchive(aArchive);
        ++count;
    }
    aArchive.WriteByte(m_bPicture).WriteByte(m_bJpeg).WriteDWord(m_dwSavedWord);
    m_nRecordCount = count;
    DWORD end = aArchive.GetPosition();
    aArchive.Seek(0, LONG(countAt));
    aArchive.WriteWord(count);
    aArchive.Seek(0, LONG(end));
}

bool CQDXShapeGeneral::SerializeFromArchive(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    ReadBase(aArchive);
    DWORD end = start + m_head.length;
    aArchive.ReadWord(m_nRecordCount).ReadDWord(m_dwPictureId);
    ClearAllDrawingObjectTables();
    for (WORD i = 0; i < m_nRecordCount; ++i) {
        DWORD at = aArchive.GetPosition();
        DWORD length = 0;
        CQDXObject* object = aArchive.ReadObject(&length);
        // A record that cannot be made is passed over by its length; one that does not fit ends the list.
        if (length < 9 || at + length > end) {
            QDXTrace("CQDXShapeGeneral::SerializeFromArchive. record %d runs past the shape", int(i));
            delete object;
            aArchive.Seek(0, LONG(end));
            return false;
        }
        auto* record = static_cast<CQDXIDObject*>(object);
        // Only drawing and attribute records replay here; a shape inside a shape would nest without end.
        if (record != nullptr && record->GetType() >= 64) {
            QDXTrace("CQDXShapeGeneral::SerializeFromArchive. record of type %d passed over", int(record->GetType()));
            delete record;
            record = nullptr;
        }
        if (record != nullptr) {
            record->SetDocument(m_pDocument);
            record->SerializeFromArchive(aArchive);
            AddRecord(record);
        }
        aArchive.Seek(0, LONG(at + length));
    }
    aArchive.ReadByte(m_bPicture).ReadByte(m_bJpeg).ReadDWord(m_dwSavedWord);
    return true;
}
