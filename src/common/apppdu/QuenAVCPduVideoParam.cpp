#include "QuenAVCPduVideoParam.h"

#include "AppPduCodec.h"

int CQuenAVCPduVideoParam::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId)
        .PutRecord(m_DestId)
        .Put(m_nSet)
        .Put(m_nGet)
        .Put(m_wSizeType)
        .Put(m_dwBitType)
        .Put(m_wFps)
        .Put(m_nVBRFlag)
        .Put(m_wCodec);
    return writer.Result();
}

int CQuenAVCPduVideoParam::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId)
        .GetRecord(m_DestId)
        .Get(m_nSet)
        .Get(m_nGet)
        .Get(m_wSizeType)
        .Get(m_dwBitType)
        .Get(m_wFps)
        .Get(m_nVBRFlag)
        .Get(m_wCodec);
    return reader.Result();
}
