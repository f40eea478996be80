#include "QuenAVCPduPassOrBackMicro.h"

#include "AppPduCodec.h"

int CQuenAVCPduPassOrBackMicro::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_RqstId).PutRecord(m_DstId).Put(m_nPass);
    return writer.Result();
}

int CQuenAVCPduPassOrBackMicro::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_RqstId).GetRecord(m_DstId).Get(m_nPass);
    return reader.Result();
}
