/*
 * Stores a sub-conference as three consecutive parts of one block: identifier, four 32-bit words,
 * conference description. Encode and Decode walk them in the same order and stop at the first
 * failure, leaving the earlier parts written or read.
 */
#include "QuenSubConference.h"

#include "KwByteStream.h"
#include "KwError.h"

CQuenSubConference::CQuenSubConference() : m_dwWord1(0), m_dwWord2(0) {}

// m_SubConfId starts null, which its Encode accepts, so a unit without an identifier can still be
// sent.
CQuenSubConference::CQuenSubConference(const CCmUserID& aImUserId, const CConfDetailInfo& aConfInfo)
    : m_ImUserId(aImUserId), m_dwWord1(0), m_dwWord2(0), m_ConfInfo(aConfInfo)
{}

int CQuenSubConference::Encode(CKwMessageBlock& aBlock) const
{
    if (m_SubConfId.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << m_ImUserId.m_dwSiteId << m_ImUserId.m_dwUserId << m_dwWord1 << m_dwWord2;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    return m_ConfInfo.Encode(aBlock) == KW_OK ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenSubConference::Decode(CKwMessageBlock& aBlock)
{
    if (m_SubConfId.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream >> m_ImUserId.m_dwSiteId >> m_ImUserId.m_dwUserId >> m_dwWord1 >> m_dwWord2;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    return m_ConfInfo.Decode(aBlock) == KW_OK ? KW_OK : KW_ERROR_FAILURE;
}
