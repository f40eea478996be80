/*
 * Moves the roster record, then the kind byte; the byte has no position of its own, so it is found
 * only once the record has been read.
 */
#include "UpdateRoster.h"

#include "KwError.h"
#include "UpdateTypeCodec.h"

int CUpdateRoster::Encode(CKwMessageBlock& aBlock) const
{
    if (m_RosterInfo.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscEncodeUpdateType(aBlock, m_UpdateType);
}

int CUpdateRoster::Decode(CKwMessageBlock& aBlock)
{
    if (m_RosterInfo.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscDecodeUpdateType(aBlock, m_UpdateType);
}
