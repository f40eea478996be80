/*
 * Keeps shared objects of one type by id and writes them as a single record. Objects added through
 * AddObject belong to this class, which deletes them on replacement, reload and destruction.
 * Reading works differently: each object is offered to the document rather than put in this map,
 * so the map is empty after a load. The writer puts out the record head, while the reader starts
 * behind it, so its caller must have read the head already.
 */
#include "engine/QDXShareObject.h"

#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "records/QDXIDObject.h"
#include "util/QDXTrace.h"

CQDXShareObject::CQDXShareObject(CQDXDocument* aDocument) : CQDXRecord(aDocument)
{
    m_head.kind = kQDXRecordShare;
}

CQDXShareObject::~CQDXShareObject()
{
    for (auto& entry : m_objects)
        delete entry.second;
}

// On true the object belongs to this record; on false it stays with the caller. The first object
// fixes the type, and later ones must match it.
bool CQDXShareObject::AddObject(CQDXIDObject* aObject)
{
    if (aObject == nullptr)
        return false;
    if (!m_objects.empty() && aObject->GetType() != m_wTableIndex)
        return false;
    if (m_objects.empty())
        m_wTableIndex = aObject->GetType();
    auto it = m_objects.find(aObject->GetObjectId());
    // Adding the same pointer again must not delete it, so only a different object under that id
    // is freed.
    if (it != m_objects.end() && it->second != aObject)
        delete it->second;
    m_objects[aObject->GetObjectId()] = aObject;
    return true;
}

CQDXIDObject* CQDXShareObject::GetIDObject(DWORD aId)
{
    auto it = m_objects.find(aId);
    if (it == m_objects.end()) {
        QDXTrace("CQDXShareObject::GetIDObject(). Error!");
        return nullptr;
    }
    return it->second;
}

bool CQDXShareObject::SerializeToArchive(CQDXArchive& aArchive)
{
    // Built in memory because the length in the head is known only after the last object; the head
    // is then written a second time over the first. The length includes the head.
    CQDXMemArchive record;
    m_head.kind = kQDXRecordShare;
    m_head.id = 0;
    record.WriteObjectHead(&m_head);
    record.WriteWord(m_wTableIndex).WriteDWord(DWORD(m_objects.size()));
    for (auto& entry : m_objects) {
        QDXTrace("CQDXShareObject::SerializeToArchive(). CQDXIDObject Start Pos:0x%x", unsigned(record.GetPosition()));
        entry.second->SerializeToArchive(record);
        QDXTrace("CQDXShareObject::SerializeToArchive(). ObjectID:0x%x, ObjectSize:0x%x", unsigned(entry.first),
                 unsigned(entry.second->GetLength()));
    }
    m_head.length = record.GetLength();
    record.Seek(0, 0);
    record.WriteObjectHead(&m_head);
    return aArchive.Write(record.GetBuffer(), record.GetLength()) == record.GetLength();
}

bool CQDXShareObject::SerializeFromArchive(CQDXArchive& aArchive)
{
    for (auto& entry : m_objects)
        delete entry.second;
    m_objects.clear();
    DWORD count = 0;
    aArchive.ReadWord(m_wTableIndex).ReadDWord(count);
    QDXTrace("CQDXShareOjbect::SerializeFromArchive(). Start Pos = 0x%x", unsigned(aArchive.GetPosition()));
    for (DWORD i = 0; i < count; ++i) {
        DWORD start = aArchive.GetPosition();
        QDXTrace("CQDXShareObject::SerializeFromArchive(). IDObject Start Pos:0x%x", unsigned(start));
        DWORD length = 0;
        CQDXIDObject* object = static_cast<CQDXIDObject*>(aArchive.ReadObject(&length));
        // An object without a class (or a head past the end) ends this record's objects.
        if (object == nullptr) {
            QDXTrace("CQDXShareOjbect::SerializeFromArchive(). data error");
            // Objects read before this point have already been offered to the document and are not
            // taken back.
            return false;
        }
        object->SetDocument(m_pDocument);
        object->SerializeFromArchive(aArchive);
        QDXTrace("CQDXShareOjbect::SerializeFromArchive(). ObjectID:0x%x, Type:0x%x, Object Size:0x%x",
                 unsigned(object->GetObjectId()), unsigned(m_wTableIndex), unsigned(length));
        // If the document does not take the object, nobody else holds it, so it is deleted here.
        if (m_pDocument == nullptr || !m_pDocument->AddSharedObject(object))
            delete object;
        // The stated length decides where the next object starts, however much this one read:
        // start 64 and length 32 lead to 96.
        if (aArchive.GetPosition() != start + length)
            aArchive.Seek(0, LONG(start + length));
    }
    QDXTrace("CQDXShareOjbect::SerializeFromArchive(). End Pos = 0x%x", unsigned(aArchive.GetPosition()));
    return true;
}
