/*
 * Moves the user id and then two rights words; a failed id leaves both words unread or unwritten.
 */
#include "UpdatePriviledge.h"

#include "KwByteStream.h"
#include "KwError.h"

int CUpdatePriviledge::Encode(CKwMessageBlock& aBlock) const
{
    if (m_UserId.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    // New goes before old, as in Decode; both are 4 bytes, so a swap on one side would raise no
    // error.
    stream << m_dwNewPriviledge << m_dwOldPriviledge;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CUpdatePriviledge::Decode(CKwMessageBlock& aBlock)
{
    if (m_UserId.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream >> m_dwNewPriviledge >> m_dwOldPriviledge;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
