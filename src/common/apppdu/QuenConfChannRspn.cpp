/*
 * Encodes and decodes the channel response, which differs from the request in having no priority
 * byte before the counted records.
 */
#include "QuenConfChannRspn.h"

#include "AppPduCodec.h"
#include "KwError.h"

int CQuenConfChannRspn::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byChanType);
    m_Records.Encode(writer);
    return writer.Result();
}

int CQuenConfChannRspn::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byChanType);
    // The list continues on this same reader, so a failure while reading the channel type still
    // reaches Result below.
    const int rv = m_Records.Decode(reader, "CQuenConfChannRspn::Decode", this);
    return rv != KW_OK ? rv : reader.Result();
}

int CQuenConfChannRspn::GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const
{
    return m_Records.GetChannInfo(aIndex, aInfo);
}
