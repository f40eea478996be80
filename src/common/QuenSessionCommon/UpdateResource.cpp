#include "UpdateResource.h"

#include "KwByteStream.h"
#include "KwError.h"

int CUpdateResource::Encode(CKwMessageBlock& aBlock) const
{
    if (m_Resource.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << static_cast<BYTE>(m_UpdateType);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CUpdateResource::Decode(CKwMessageBlock& aBlock)
{
    if (m_Resource.Decode(aBlock) != KW_OK) {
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
