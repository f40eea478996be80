/*
 * Carries the video synchronisation unit to and from a block. Encode writes the type byte through
 * the base class, and Decode expects it to be consumed already.
 */
#include "QuenAVCPduVideoSyncIndication.h"

#include "AppPduCodec.h"

int CQuenAVCPduVideoSyncIndication::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId)
        .PutRecord(m_VideoUserId)
        .PutRecord(m_FirstUserId)
        .Put(m_nSubed)
        .Put(m_nSync)
        .Put(m_nLoop)
        .Put(m_nFlat);
    return writer.Result();
}

int CQuenAVCPduVideoSyncIndication::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    // Subscribed is read before sync, matching Encode; swapping two of these equal-sized integers
    // would still decode without an error.
    reader.GetRecord(m_SrcId)
        .GetRecord(m_VideoUserId)
        .GetRecord(m_FirstUserId)
        .Get(m_nSubed)
        .Get(m_nSync)
        .Get(m_nLoop)
        .Get(m_nFlat);
    return reader.Result();
}
