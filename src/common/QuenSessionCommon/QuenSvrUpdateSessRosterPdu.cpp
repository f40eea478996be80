/*
 * Moves one session's roster changes between memory and a message block. Unlike a plain list unit,
 * it has a fixed field, the session key, between the common head and the array. Encode, Decode and
 * GetLength all have to account for that field.
 */
#include "QuenSvrUpdateSessRosterPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateSessRosterPdu::CQuenSvrUpdateSessRosterPdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_SESS_ROSTER, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateSessRosterPdu::CQuenSvrUpdateSessRosterPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                         const CSessionKey& aSessionKey, WORD aRostersCount,
                                                         CUpdateSessRoster* aRosters)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_SESS_ROSTER, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SessionKey(aSessionKey),
      m_Rosters(aRostersCount, aRosters)
{}

CQuenSvrUpdateSessRosterPdu::~CQuenSvrUpdateSessRosterPdu() {}

int CQuenSvrUpdateSessRosterPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    writer.PutSessionKey(m_SessionKey);
    m_Rosters.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdateSessRosterPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    // Has to come before the array: the key sits directly in front of the count, and skipping it
    // would make the key's bytes be taken for the count.
    reader.GetSessionKey(m_SessionKey);
    // Smallest entry on the wire: 19 bytes.
    m_Rosters.Decode(reader, 19, "m_pRosters", "CQuenSvrUpdateSessRosterPdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrUpdateSessRosterPdu::GetLength() const
{
    // The 4 is the session key; the count and the entries are included in the array's own length.
    return CQuenSvrPduBase::GetLength() + 4 + m_Rosters.GetLength();
}
