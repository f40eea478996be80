/*
 * Writes the type through the base, then the 16-bit attendee total; Decode expects the type to be
 * consumed already.
 */
#include "QuenconfRostNum.h"

#include "AppPduCodec.h"

int CQuenconfRostNum::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_wTotalNum);
    return writer.Result();
}

int CQuenconfRostNum::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_wTotalNum);
    return reader.Result();
}
