/*
 * Writes the type and the 32-bit publish flag; Decode reads the flag alone, since the factory has
 * consumed the type.
 */
#include "QuenQAPduOption.h"

#include "AppPduCodec.h"

int CQuenQAPduOption::Encode(CKwMessageBlock& aBlock) const
{
    CAppPduWriter writer(aBlock);
    writer.Put(m_wType).Put(m_nIsPublish);
    return writer.Result();
}

int CQuenQAPduOption::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_nIsPublish);
    return reader.Result();
}
