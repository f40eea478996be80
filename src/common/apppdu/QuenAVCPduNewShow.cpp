#include "QuenAVCPduNewShow.h"

#include "AppPduCodec.h"

int CQuenAVCPduNewShow::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).PutRecord(m_ShowId).Put(m_nNewShow);
    return writer.Result();
}

int CQuenAVCPduNewShow::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetRecord(m_ShowId).Get(m_nNewShow);
    return reader.Result();
}
