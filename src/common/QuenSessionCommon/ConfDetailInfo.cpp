/*
 * Converts a conference description to and from its wire form and computes the size of that form.
 * Encode and Decode pass the fixed part through a byte stream, then let each resource record
 * continue on the same block. The field order in both must therefore stay identical, and GetLength
 * must change with them.
 */
#include "ConfDetailInfo.h"

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"

CConfDetailInfo::CConfDetailInfo()
{
    InitMember();
}

void CConfDetailInfo::InitMember()
{
    m_dwFlags = 0;
    m_wMaxAttendee = 0;
    m_dwStartTime = 0;
    m_dwDuration = 0;
    m_dwConfType = 0;
    m_Resources.clear();
    m_dwLast = 0;
}

DWORD CConfDetailInfo::GetLength() const
{
    // Fixed part: eight string lengths of 2 bytes (16), flags 4, attendee limit 2, start, duration
    // and type 12, last word 4, resource count 4, together 42.
    ULONGLONG len = 42;
    for (const CKwString* s : {&m_confID, &m_strClusterID, &m_strConfName, &m_strPassword, &m_strOpaque, &m_strArea,
                               &m_strExtension, &m_mainConfID}) {
        len += s->length();
    }
    for (const CQuenResource& res : m_Resources) {
        len += res.GetLength();
    }
    // The sum is kept in 64 bits so that an oversized description saturates here instead of
    // wrapping to a small length.
    return len > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(len);
}

int CConfDetailInfo::Encode(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream.WriteString(m_confID);
    stream.WriteString(m_strClusterID);
    stream.WriteString(m_strConfName);
    stream.WriteString(m_strPassword);
    stream << m_dwFlags << m_wMaxAttendee << m_dwStartTime << m_dwDuration << m_dwConfType;
    stream.WriteString(m_strOpaque);
    stream.WriteString(m_strArea);
    stream.WriteString(m_strExtension);
    stream.WriteString(m_mainConfID);
    stream << m_dwLast << static_cast<DWORD>(m_Resources.size());
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    for (const CQuenResource& res : m_Resources) {
        if (res.Encode(aBlock) != KW_OK) {
            return KW_ERROR_FAILURE;
        }
    }
    return KW_OK;
}

int CConfDetailInfo::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    DWORD count = 0;
    stream >> m_confID >> m_strClusterID >> m_strConfName >> m_strPassword;
    stream >> m_dwFlags >> m_wMaxAttendee >> m_dwStartTime >> m_dwDuration >> m_dwConfType;
    stream >> m_strOpaque >> m_strArea >> m_strExtension >> m_mainConfID;
    stream >> m_dwLast >> count;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    // The count comes from the peer: it may not promise more records than the remaining bytes can hold.
    const ULONGLONG remaining = aBlock.GetChainedLength();
    // With 40 bytes remaining, a count of 3 is refused because 3 * 15 = 45, while 2 passes.
    if (count > MAX_RESOURCE_COUNT || static_cast<ULONGLONG>(count) * MIN_RESOURCE_LENGTH > remaining) {
        KW_ERROR_TRACE_THIS("CConfDetailInfo::Decode, bad resource count="
                            << count << " remain=" << static_cast<unsigned long long>(remaining));
        return KW_ERROR_FAILURE;
    }
    std::vector<CQuenResource> resources(count);
    for (CQuenResource& res : resources) {
        if (res.Decode(aBlock) != KW_OK) {
            return KW_ERROR_FAILURE;
        }
    }
    // Swapped in only once every record has decoded; on failure the old list stays, though the
    // strings and numbers above may already be overwritten.
    m_Resources.swap(resources);
    return KW_OK;
}
