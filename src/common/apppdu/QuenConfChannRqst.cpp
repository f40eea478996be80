/*
 * Encodes and decodes the channel request, keeping its own two bytes here and handing the counted
 * records to CQuenConfChannList over the same writer or reader.
 */
#include "QuenConfChannRqst.h"

#include "AppPduCodec.h"
#include "KwError.h"

int CQuenConfChannRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenConfPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byChanType).Put(m_byPriType);
    m_Records.Encode(writer);
    return writer.Result();
}

int CQuenConfChannRqst::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byChanType).Get(m_byPriType);
    const int rv = m_Records.Decode(reader, "CQuenConfChannRqst::Decode", this);
    // An allocation failure comes back from the list, while short or bad data shows only in the
    // reader, so both are consulted.
    return rv != KW_OK ? rv : reader.Result();
}

int CQuenConfChannRqst::GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const
{
    return m_Records.GetChannInfo(aIndex, aInfo);
}
