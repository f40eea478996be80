#include "QuenAVCPduSetGetParam.h"

#include "AppPduCodec.h"

int CQuenAVCPduSetGetParam::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).PutRecord(m_DestId).Put(m_nSet).Put(m_nGet).Put(m_dwParamType).Put(m_dwValue);
    return writer.Result();
}

int CQuenAVCPduSetGetParam::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetRecord(m_DestId).Get(m_nSet).Get(m_nGet).Get(m_dwParamType).Get(m_dwValue);
    return reader.Result();
}
