/*
 * Gives conference and session application data one implementation, differing only in the type
 * value. The public constructors delegate to protected ones that take the type, which the session
 * unit calls with its own. Encode and Decode leave the work to the base class, with m_Data as the
 * payload.
 */
#include "QuenSvrConfApplicationData.h"

#include "KwError.h"

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData() : CQuenSvrConfApplicationData(QUEN_PDU_CONF_APPLICATION_DATA)
{}

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                         DATA_Priority aPriority, DWORD aDataFlag,
                                                         const CKwMessageBlock& aData)
    : CQuenSvrConfApplicationData(QUEN_PDU_CONF_APPLICATION_DATA, aSrc, aDst, aPriority, aDataFlag, aData)
{}

CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(WORD aType)
    : CQuenSvrPduBase(aType, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

// The priority comes before the flag here, but the base constructor takes the flag first, so the
// two change places.
CQuenSvrConfApplicationData::CQuenSvrConfApplicationData(WORD aType, const CQuenSID& aSrc, const CQuenSID& aDst,
                                                         DATA_Priority aPriority, DWORD aDataFlag,
                                                         const CKwMessageBlock& aData)
    : CQuenSvrPduBase(aType, aSrc, aDst, aDataFlag, aPriority), m_Data(aData)
{}

CQuenSvrConfApplicationData::~CQuenSvrConfApplicationData() {}

int CQuenSvrConfApplicationData::Encode(CKwMessageBlock& aBlock) const
{
    return EncodeHeadAndPayload(aBlock, m_Data);
}

int CQuenSvrConfApplicationData::Decode(CKwMessageBlock& aBlock)
{
    return DecodeHeadAndPayload(aBlock, m_Data);
}

// A 500-byte payload adds nothing, because Encode links it behind the caller's block.
DWORD CQuenSvrConfApplicationData::GetLength() const
{
    return CQuenSvrPduBase::GetLength();
}
