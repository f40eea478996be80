/*
 * Encodes and decodes the conference message; a text of 5 bytes gives 1 + 2 + 5 + 4 + 1 = 13
 * bytes, type included.
 */
#include "QuenConfMsg.h"

#include "AppPduCodec.h"

int CQuenConfMsg::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutString(m_strMsg).Put(m_dwVal).Put(m_byMsgType);
    return writer.Result();
}

int CQuenConfMsg::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetText(m_strMsg).Get(m_dwVal).Get(m_byMsgType);
    return reader.Result();
}
