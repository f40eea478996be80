/*
 * Moves the resource first and the kind byte only if that succeeded, so a failed Decode can leave
 * a new resource beside the earlier kind.
 */
#include "UpdateResource.h"

#include "KwError.h"
#include "UpdateTypeCodec.h"

int CUpdateResource::Encode(CKwMessageBlock& aBlock) const
{
    if (m_Resource.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscEncodeUpdateType(aBlock, m_UpdateType);
}

int CUpdateResource::Decode(CKwMessageBlock& aBlock)
{
    if (m_Resource.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscDecodeUpdateType(aBlock, m_UpdateType);
}
