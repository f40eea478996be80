/*
 * Moves a list of roster changes between an in-memory array and a message block. The writer and
 * the reader each live for one call and work on the caller's block, while the array member holds
 * the entries between calls.
 */
#include "QuenSvrUpdateRosterPdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateRosterPdu::CQuenSvrUpdateRosterPdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_ROSTER, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateRosterPdu::CQuenSvrUpdateRosterPdu(const CQuenSID& aSrc, const CQuenSID& aDst, WORD aRostersCount,
                                                 CUpdateRoster* aRosters)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_ROSTER, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_Rosters(aRostersCount, aRosters)
{}

CQuenSvrUpdateRosterPdu::~CQuenSvrUpdateRosterPdu() {}

int CQuenSvrUpdateRosterPdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    // The count and the entries are both written by the array member, so nothing here writes a
    // count of its own.
    m_Rosters.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdateRosterPdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeHead(reader);
    // Smallest entry on the wire: 43 bytes.
    m_Rosters.Decode(reader, 43, "m_pRosters", "CQuenSvrUpdateRosterPdu::Decode", this);
    // The steps above are not tested one by one; the caller learns the outcome from this single
    // value.
    return reader.Result();
}

DWORD CQuenSvrUpdateRosterPdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_Rosters.GetLength();
}
