/*
 * Moves a list of sub-conference changes between an in-memory array and a message block, for two
 * type codes with one body. The public constructors fix the update code, while the protected ones
 * take the code from a derived class. Encode, Decode and GetLength do not look at the code, so a
 * change to the body affects both directions.
 */
#include "QuenSvrUpdateSubConferencePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdateSubConferencePdu::CQuenSvrUpdateSubConferencePdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_SUB_CONFERENCE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdateSubConferencePdu::CQuenSvrUpdateSubConferencePdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                               WORD aSubConferencesCount,
                                                               CUpdateSubConference* aSubConferences)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_SUB_CONFERENCE, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_SubConferences(aSubConferencesCount, aSubConferences)
{}

// Used by the indication class to start an empty unit under its own type code; the array is left
// default-constructed until Decode fills it.
CQuenSvrUpdateSubConferencePdu::CQuenSvrUpdateSubConferencePdu(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

// Filled counterpart for derived classes: it differs from the public filled constructor only in
// where the type code comes from.
CQuenSvrUpdateSubConferencePdu::CQuenSvrUpdateSubConferencePdu(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                               WORD aSubConferencesCount,
                                                               CUpdateSubConference* aSubConferences)
    : CQuenSvrPduBase(aType, aSrc, aDst, 1, DATA_PRIORITY_HIGH), m_SubConferences(aSubConferencesCount, aSubConferences)
{}

CQuenSvrUpdateSubConferencePdu::~CQuenSvrUpdateSubConferencePdu() {}

int CQuenSvrUpdateSubConferencePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    m_SubConferences.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdateSubConferencePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    // Reads the head through the same reader as the array, so the array starts exactly where the
    // head stopped.
    DecodeHead(reader);
    // Smallest entry on the wire: 71 bytes.
    m_SubConferences.Decode(reader, 71, "m_pSubConferences", "CQuenSvrUpdateSubConferencePdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrUpdateSubConferencePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_SubConferences.GetLength();
}
