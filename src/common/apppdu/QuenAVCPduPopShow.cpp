#include "QuenAVCPduPopShow.h"

#include "AppPduCodec.h"

int CQuenAVCPduPopShow::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_nPopView).Put(m_nScreen);
    return writer.Result();
}

int CQuenAVCPduPopShow::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_nPopView).Get(m_nScreen);
    return reader.Result();
}
