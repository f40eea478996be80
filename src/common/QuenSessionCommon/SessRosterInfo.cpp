/*
 * Writes and reads one session participant in the order user, word, text.
 */
#include "SessRosterInfo.h"

#include "KwByteStream.h"
#include "KwError.h"

CSessRosterInfo::CSessRosterInfo() : m_dwSessWord(0) {}

CSessRosterInfo::CSessRosterInfo(const CQuenSID& aUserId, DWORD aSessWord, const CKwString& aSessText)
    : m_UserId(aUserId), m_dwSessWord(aSessWord), m_strSessText(aSessText)
{}

int CSessRosterInfo::Encode(CKwMessageBlock& aBlock) const
{
    if (m_UserId.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    // Opened after the identifier has been written straight to the block, so the stream continues
    // behind it.
    CKwByteStream stream(aBlock);
    stream << m_dwSessWord;
    stream.WriteString(m_strSessText);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CSessRosterInfo::Decode(CKwMessageBlock& aBlock)
{
    if (m_UserId.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    // A failure here can leave the entry partly overwritten, since the user has already been
    // replaced.
    stream >> m_dwSessWord >> m_strSessText;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
