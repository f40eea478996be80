/*
 * Writes the type byte and then the codec byte; Decode reads the codec alone, so the block must
 * already stand past the type.
 */
#include "QuenAVAudioCodecChangRqst.h"

#include "AppPduCodec.h"

int CQuenAVAudioCodecChangRqst::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byNewCodec);
    return writer.Result();
}

int CQuenAVAudioCodecChangRqst::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byNewCodec);
    return reader.Result();
}
