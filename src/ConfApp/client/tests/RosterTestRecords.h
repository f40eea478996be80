#pragma once
// Roster records as the attendee list's tests feed them: site 1, user id 7 at the node, the name in the UTF-16
// bytes the server sends.
#include "QuenRosterInfo.h"

namespace rostertest {

// An ASCII name widened to UTF-16 bytes.
inline CKwString Utf16Name(const char* aText)
{
    CKwString bytes;
    for (const char* p = aText; *p; ++p) {
        bytes.push_back(*p);
        bytes.push_back('\0');
    }
    return bytes;
}

inline CQuenRosterInfo Rec(DWORD aNode, const char* aName, DWORD aRole = ROLE_ATTENDEE, DWORD aStatus = 0,
                           DWORD aPri = 0)
{
    CQuenRosterInfo info(CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0), CCmUserID(7, aNode), Utf16Name(aName), aRole,
                         aPri, "");
    info.SetStatus(aStatus);
    return info;
}

} // namespace rostertest
