/*
 * Encodes and decodes one channel record, which has no type byte because it only travels inside a
 * list.
 */
#include "QuenChannInfo.h"

#include "AppPduCodec.h"

int CQuenChannInfo::Encode(CKwMessageBlock& aBlock) const
{
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_Sid).Put(m_byType);
    return writer.Result();
}

int CQuenChannInfo::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_Sid).Get(m_byType);
    return reader.Result();
}
