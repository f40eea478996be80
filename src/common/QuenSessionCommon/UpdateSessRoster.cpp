/*
 * Moves the session roster record and then the kind byte; if the record fails, the block is not
 * touched for the kind and m_UpdateType stays as it was.
 */
#include "UpdateSessRoster.h"

#include "KwError.h"
#include "UpdateTypeCodec.h"

int CUpdateSessRoster::Encode(CKwMessageBlock& aBlock) const
{
    if (m_SessRosterInfo.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscEncodeUpdateType(aBlock, m_UpdateType);
}

int CUpdateSessRoster::Decode(CKwMessageBlock& aBlock)
{
    if (m_SessRosterInfo.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    return QscDecodeUpdateType(aBlock, m_UpdateType);
}
