/*
 * Writes and reads a Q&A operation whose data chain is linked or taken over behind the type,
 * service type and action.
 */
#include "QuenQAPduEx.h"

#include "AppPduCodec.h"

int CQuenQAPduEx::Encode(CKwMessageBlock& aBlock) const
{
    CAppPduWriter writer(aBlock);
    writer.Put(m_wType).Put(m_wServiceType).PutString(m_strAction);
    if (writer.IsGood()) {
        writer.Fail(m_Data.LinkBehind(aBlock));
    }
    return writer.Result();
}

int CQuenQAPduEx::Decode(CKwMessageBlock& aBlock)
{
    // Dropped first, so a reused unit that receives no data does not keep the former chain.
    m_Data.Release();
    CAppPduReader reader(aBlock);
    reader.Get(m_wServiceType).GetText(m_strAction);
    if (reader.IsGood() && aBlock.GetChainedLength() != 0) {
        m_Data.Attach(aBlock.Disjoint(0));
    }
    return reader.Result();
}
