/*
 * Moves the sub-conference record and then the kind byte through the shared codec; either step's
 * failure is the result, and a failed Decode does not change the kind.
 */
#include "UpdateSubConference.h"

#include "KwError.h"
#include "UpdateTypeCodec.h"

int CUpdateSubConference::Encode(CKwMessageBlock& aBlock) const
{
    if (m_SubConference.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscEncodeUpdateType(aBlock, m_UpdateType);
}

int CUpdateSubConference::Decode(CKwMessageBlock& aBlock)
{
    if (m_SubConference.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscDecodeUpdateType(aBlock, m_UpdateType);
}
