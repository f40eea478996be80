/*
 * Encodes and decodes the tips unit; a text of 10 bytes takes 1 + 2 + 10 + 1 = 14 bytes in all.
 */
#include "QuenConfTipsInfo.h"

#include "AppPduCodec.h"

int CQuenConfTipsInfo::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutString(m_strTips).Put(m_byTipsType);
    return writer.Result();
}

int CQuenConfTipsInfo::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetText(m_strTips).Get(m_byTipsType);
    return reader.Result();
}
