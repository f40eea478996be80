#include "UpdateChannel.h"

#include "KwByteStream.h"
#include "KwError.h"

int CUpdateChannel::Encode(CKwMessageBlock& aBlock) const
{
    if (m_Channel.Encode(aBlock) != KW_OK || m_Id.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << static_cast<BYTE>(m_UpdateType);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CUpdateChannel::Decode(CKwMessageBlock& aBlock)
{
    if (m_Channel.Decode(aBlock) != KW_OK || m_Id.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    BYTE kind = 0;
    stream >> kind;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    m_UpdateType = static_cast<CUpdateType>(kind);
    return KW_OK;
}
