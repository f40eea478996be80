/*
 * Encodes and decodes the option response: the base class writes the type, then the option byte
 * precedes the four-byte result.
 */
#include "QuenConfOptRspn.h"

#include "AppPduCodec.h"

int CQuenConfOptRspn::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byOptType).Put(m_nOptResult);
    return writer.Result();
}

int CQuenConfOptRspn::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byOptType).Get(m_nOptResult);
    return reader.Result();
}
