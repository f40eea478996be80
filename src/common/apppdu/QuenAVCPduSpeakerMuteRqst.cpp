#include "QuenAVCPduSpeakerMuteRqst.h"

#include "AppPduCodec.h"

int CQuenAVCPduSpeakerMuteRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.PutRecord(m_SrcId).PutRecord(m_MutedSpeakerId).Put(m_nMuted);
    return writer.Result();
}

int CQuenAVCPduSpeakerMuteRqst::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetRecord(m_MutedSpeakerId).Get(m_nMuted);
    return reader.Result();
}
