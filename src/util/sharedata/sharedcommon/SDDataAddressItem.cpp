/*
 * Writes one address entry to a message block and reads it back; both directions must keep the
 * same field order, and GetLength must count exactly what Encode writes.
 */
#include "SDInterface.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

int SDDataAddressItem::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    writer.PutRecord(m_nodeID);
    writer.Put(m_authed);
    writer.Put(nPort);
    writer.PutString(strIP);
    writer.Put(static_cast<BYTE>(nTransportType));
    return writer.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int SDDataAddressItem::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    BYTE type = 0;
    reader.GetRecord(m_nodeID);
    reader.Get(m_authed);
    reader.Get(nPort);
    reader.GetString(strIP);
    reader.Get(type);
    if (!reader.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    nTransportType = type;
    return KW_OK;
}

DWORD SDDataAddressItem::GetLength() const
{
    // The second 2 is the length prefix of the IP text, so a 9-character IP gives 12 + 4 + 2 + 2 +
    // 9 + 1 = 30 bytes.
    return CQuenSID::WIRE_LENGTH + 4 + 2 + 2 + static_cast<DWORD>(strIP.length()) + 1;
}
