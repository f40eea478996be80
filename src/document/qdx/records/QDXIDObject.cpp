/*
 * Builds and takes apart record ids, hands out their serials from two process-wide counters, and
 * frames a record's body with its head when it is written.
 */
#include "records/QDXIDObject.h"

namespace {
DWORD g_pageSerial = 0;
DWORD g_sharedSerial = 0;
} // namespace

DWORD QDXNextObjectSerial(bool aShared)
{
    // Serials stay within their 18 bits so that they never spill into the page bits; the tables skip ids in use.
    DWORD& counter = aShared ? g_sharedSerial : g_pageSerial;
    // Zero is never the result: after 0x3FFFF the counter goes back to 1.
    counter = counter >= kQDXSerialMask ? 1 : counter + 1;
    return counter;
}

void QDXResetObjectSerialsForTesting(DWORD aPageSerial, DWORD aSharedSerial)
{
    g_pageSerial = aPageSerial;
    g_sharedSerial = aSharedSerial;
}

bool QDXIsSharedObjectId(DWORD aId)
{
    return (aId & kQDXSharedIdBit) != 0;
}

DWORD QDXObjectIdTable(DWORD aId)
{
    // The mask keeps 13 bits and so drops the shared bit, which lands just above them after the
    // shift.
    return (aId >> 18) & 0x1FFFu;
}

DWORD QDXObjectIdSerial(DWORD aId)
{
    return aId & kQDXSerialMask;
}

DWORD QDXMakeObjectId(WORD aTableIndex, bool aShared, DWORD aSerial)
{
    // Table 3 with serial 5 gives 0xC0005, or 0x800C0005 when shared.
    DWORD id = (aSerial & kQDXSerialMask) | ((DWORD(aTableIndex) & 0x1FFFu) << 18);
    return aShared ? (id | kQDXSharedIdBit) : id;
}

bool QDXIsAttributeObject(CQDXIDObject* aRecord)
{
    if (aRecord == nullptr)
        return false;
    BYTE type = aRecord->GetType();
    return (type >= 32 && type <= 39) || type == 48;
}

DWORD CQDXIDObject::GenerateObjectId(WORD aTableIndex, bool aShared)
{
    m_head.id = QDXMakeObjectId(aTableIndex, aShared, QDXNextObjectSerial(aShared));
    return m_head.id;
}

bool CQDXIDObject::WriteFramed(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    aArchive.WriteObjectHead(&m_head);
    WriteBody(aArchive);
    DWORD end = aArchive.GetPosition();
    // The length is known only once the body is out, and it includes the head.
    m_head.length = end - start;
    aArchive.Seek(0, LONG(start));
    aArchive.WriteObjectHead(&m_head);
    // Returns to the end so that the next record does not overwrite this body.
    aArchive.Seek(0, LONG(end));
    return true;
}
