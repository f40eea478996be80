#pragma once
// The description of one conference. Wire form: conference id, cluster, name, password (strings); flags (4);
// attendee limit (2); start, duration, type (4 each); opaque text, area, extension, main conference id
// (strings); last word (4); resource count N (4); N resource records. 42 bytes when empty.
// Value type (the resource list is owned and copied with it); one thread at a time.
#include <vector>

#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenResource.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CConfDetailInfo
{
public:
    // Smallest wire form of a resource record (a non-text type with an empty name).
    static constexpr DWORD MIN_RESOURCE_LENGTH = 15;
    // More resources than this in one description are refused.
    static constexpr DWORD MAX_RESOURCE_COUNT = 0x10000;

    CConfDetailInfo();
    CConfDetailInfo(const CConfDetailInfo& aOther) = default;
    CConfDetailInfo& operator=(const CConfDetailInfo& aOther) = default;
    ~CConfDetailInfo() = default;

    // Zeroes the numbers and empties the resource list (strings are left as they are).
    void InitMember();

    bool IsSubConference() const { return !m_mainConfID.empty(); }

    // 0 or 10001. A resource count that the rest of the message cannot hold is refused before anything is
    // allocated (one log line).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const;

    DWORD GetResourceCount() const { return static_cast<DWORD>(m_Resources.size()); }
    std::vector<CQuenResource>& GetResources() { return m_Resources; }
    const std::vector<CQuenResource>& GetResources() const { return m_Resources; }

    CKwString m_confID;
    CKwString m_strClusterID;
    CKwString m_strConfName;
    CKwString m_strPassword;
    DWORD m_dwFlags;
    WORD m_wMaxAttendee;
    DWORD m_dwStartTime;
    DWORD m_dwDuration;
    DWORD m_dwConfType;
    CKwString m_strOpaque;
    CKwString m_strArea;
    CKwString m_strExtension;
    std::vector<CQuenResource> m_Resources;
    CKwString m_mainConfID;
    DWORD m_dwLast;
};
