/*
 * Encodes and decodes the option request, whose Decode reads one byte because the type byte has
 * already been consumed.
 */
#include "QuenConfOptRqst.h"

#include "AppPduCodec.h"

int CQuenConfOptRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byOptType);
    return writer.Result();
}

int CQuenConfOptRqst::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byOptType);
    return reader.Result();
}
