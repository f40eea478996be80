#include "QuenSvrShareData.h"

#include "KwError.h"

CQuenSvrShareData::CQuenSvrShareData()
    : CQuenSvrPduBase(QUEN_PDU_SHARE_DATA, CQuenSID(), CQuenSID(), 2, DATA_PRIORITY_HIGH)
{}

CQuenSvrShareData::CQuenSvrShareData(const CQuenSID& aDst, const CKwMessageBlock& aData)
    : CQuenSvrPduBase(QUEN_PDU_SHARE_DATA, CQuenSID(), aDst, 2, DATA_PRIORITY_HIGH), m_Data(aData)
{}

CQuenSvrShareData::~CQuenSvrShareData() {}

int CQuenSvrShareData::Encode(CKwMessageBlock& aBlock) const
{
    return EncodeHeadAndPayload(aBlock, m_Data);
}

int CQuenSvrShareData::Decode(CKwMessageBlock& aBlock)
{
    return DecodeHeadAndPayload(aBlock, m_Data);
}

DWORD CQuenSvrShareData::GetLength() const
{
    return CQuenSvrPduBase::GetLength();
}
