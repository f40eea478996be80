/*
 * Moves the channel, the id and the kind byte in that fixed order; the first failing part ends the
 * call, so a failed Decode leaves the kind unchanged.
 */
#include "UpdateChannel.h"

#include "KwError.h"
#include "UpdateTypeCodec.h"

int CUpdateChannel::Encode(CKwMessageBlock& aBlock) const
{
    if (m_Channel.Encode(aBlock) != KW_OK || m_Id.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscEncodeUpdateType(aBlock, m_UpdateType);
}

int CUpdateChannel::Decode(CKwMessageBlock& aBlock)
{
    if (m_Channel.Decode(aBlock) != KW_OK || m_Id.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscDecodeUpdateType(aBlock, m_UpdateType);
}
