#include "QuenSvrInviteH323UserData.h"

#include "KwByteStream.h"
#include "KwError.h"
#include "KwMessageBlock.h"

int CQuenSvrInviteH323UserData::Encode(CKwString& aData) const
{
    // A name the stream refuses gets no room: the stream logs and fails before writing it.
    const size_t nameLen = m_strH323UserName.length();
    const DWORD size =
        CQuenSID::WIRE_LENGTH + 2 + (nameLen > KW_BYTESTREAM_MAX_STRING ? 0 : static_cast<DWORD>(nameLen));
    CKwMessageBlock mb(size);
    int rv = m_InviterID.Encode(mb);
    CKwByteStream bs(mb);
    bs.WriteString(m_strH323UserName);
    if (rv != KW_OK || !bs.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    aData = mb.FlattenChained();
    return KW_OK;
}

int CQuenSvrInviteH323UserData::Decode(const CKwString& aData)
{
    // Lends the string's bytes to a block; nothing is copied but the fields.
    CKwMessageBlock mb(static_cast<DWORD>(aData.length()), aData.data(), CKwMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(aData.length()));
    if (m_InviterID.Decode(mb) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream bs(mb);
    bs >> m_strH323UserName;
    return bs.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
