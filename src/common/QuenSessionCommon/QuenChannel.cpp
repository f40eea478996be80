#include "QuenChannel.h"

#include "KwByteStream.h"
#include "KwError.h"

CQuenChannel::CQuenChannel() : m_byChannelType(0), m_dwChannelWord(0) {}

CQuenChannel::CQuenChannel(const CQuenSID& aChannelId, const CQuenSID& aOwnerId, BYTE aChannelType,
                           const CKwString& aName, DWORD aChannelWord)
    : m_OwnerId(aOwnerId), m_ChannelId(aChannelId), m_byChannelType(aChannelType), m_strName(aName),
      m_dwChannelWord(aChannelWord)
{}

int CQuenChannel::Encode(CKwMessageBlock& aBlock) const
{
    if (m_OwnerId.Encode(aBlock) != KW_OK || m_ChannelId.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << m_byChannelType << m_dwChannelWord;
    stream.WriteString(m_strName);
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenChannel::Decode(CKwMessageBlock& aBlock)
{
    if (m_OwnerId.Decode(aBlock) != KW_OK || m_ChannelId.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream >> m_byChannelType >> m_dwChannelWord >> m_strName;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
