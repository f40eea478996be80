#include "QuenAVCPduSubScribe.h"

#include "AppPduCodec.h"

int CQuenAVCPduSubScribe::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).Put(m_nSubscribe);
    return writer.Result();
}

int CQuenAVCPduSubScribe::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).Get(m_nSubscribe);
    return reader.Result();
}
