#include "QuenAVCPduVideoCtrlIndication.h"

#include "AppPduCodec.h"

int CQuenAVCPduVideoCtrlIndication::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_DestId).Put(m_dwAction);
    return writer.Result();
}

int CQuenAVCPduVideoCtrlIndication::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_DestId).Get(m_dwAction);
    return reader.Result();
}
