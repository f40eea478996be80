#include "QuenAVCPduVideoH323Indication.h"

#include "AppPduCodec.h"

int CQuenAVCPduVideoH323Indication::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).PutRecord(m_DestId).PutRecord(m_VideoChannelId).Put(m_nSubed);
    return writer.Result();
}

int CQuenAVCPduVideoH323Indication::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetRecord(m_DestId).GetRecord(m_VideoChannelId).Get(m_nSubed);
    return reader.Result();
}
