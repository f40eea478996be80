#pragma once
// Internal: the kind byte that closes every update entry (CUpdateResource, CUpdateRoster, CUpdateSessRoster,
// CUpdateSubConference, CUpdateChannel). The entry writes or reads its own records first, then this byte.
// Kinds beyond the named ones pass through unchanged.
#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "UpdateType.h"

// Writes aKind as one byte. 0 or 10001.
inline int QscEncodeUpdateType(CKwMessageBlock& aBlock, CUpdateType aKind)
{
    CKwByteStream stream(aBlock);
    stream << static_cast<BYTE>(aKind);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

// Reads one byte into aKind; aKind is untouched on failure. 0 or 10001.
inline int QscDecodeUpdateType(CKwMessageBlock& aBlock, CUpdateType& aKind)
{
    CKwByteStream stream(aBlock);
    BYTE kind = 0;
    stream >> kind;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    aKind = static_cast<CUpdateType>(kind);
    return KW_OK;
}
