#pragma once
// Identity of a user at the service: the site id, then the user id (4 bytes each, in that order, wherever a
// record carries it). Plain value.
#include "KwPlatformTypes.h"

struct CCmUserID
{
    DWORD m_dwSiteId = 0;
    DWORD m_dwUserId = 0;

    CCmUserID() = default;
    CCmUserID(DWORD aSiteId, DWORD aUserId) : m_dwSiteId(aSiteId), m_dwUserId(aUserId) {}

    bool operator==(const CCmUserID& aOther) const = default;
};
