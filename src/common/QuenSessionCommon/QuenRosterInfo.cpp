#include "QuenRosterInfo.h"

#include "KwByteStream.h"
#include "KwError.h"

CQuenRosterInfo::CQuenRosterInfo() : m_dwRole(0), m_dwPriviledge(0), m_dwStatus(0), m_dwLast(0) {}

CQuenRosterInfo::CQuenRosterInfo(const CQuenSID& aUserId, const CCmUserID& aImUserId, const CKwString& aName,
                                 DWORD aRole, DWORD aPriviledge, const CKwString& aExtension)
    : m_UserId(aUserId), m_strImUserName(aName), m_dwRole(aRole), m_ImUserId(aImUserId), m_dwPriviledge(aPriviledge),
      m_strExtension(aExtension), m_dwStatus(0), m_dwLast(0)
{}

DWORD CQuenRosterInfo::GetLength() const
{
    return 42 + static_cast<DWORD>(m_strImUserName.length() + m_strArea.length() + m_strExtension.length());
}

int CQuenRosterInfo::Encode(CKwMessageBlock& aBlock) const
{
    if (m_UserId.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << m_ImUserId.m_dwSiteId << m_ImUserId.m_dwUserId << m_dwRole << m_dwPriviledge;
    stream.WriteString(m_strImUserName);
    stream.WriteString(m_strArea);
    stream.WriteString(m_strExtension);
    stream << m_dwStatus << m_dwLast;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenRosterInfo::Decode(CKwMessageBlock& aBlock)
{
    if (m_UserId.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream >> m_ImUserId.m_dwSiteId >> m_ImUserId.m_dwUserId >> m_dwRole >> m_dwPriviledge;
    stream >> m_strImUserName >> m_strArea >> m_strExtension;
    stream >> m_dwStatus >> m_dwLast;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
