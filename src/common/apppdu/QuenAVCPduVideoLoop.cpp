#include "QuenAVCPduVideoLoop.h"

#include "AppPduCodec.h"

int CQuenAVCPduVideoLoop::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_nLoop).Put(m_wElapsedTime).Put(m_wLoopNum);
    return writer.Result();
}

int CQuenAVCPduVideoLoop::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_nLoop).Get(m_wElapsedTime).Get(m_wLoopNum);
    return reader.Result();
}
