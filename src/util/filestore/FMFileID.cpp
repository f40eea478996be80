#include "FMFileID.h"

#include <cstdio>

void CoCreateFMFileID(FMFileID& aId)
{
    CoCreateGuid(&aId);
}

CKwString FMFileIDToString(const FMFileID& aId)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", aId.Data1, aId.Data2,
                  aId.Data3, aId.Data4[0], aId.Data4[1], aId.Data4[2], aId.Data4[3], aId.Data4[4], aId.Data4[5],
                  aId.Data4[6], aId.Data4[7]);
    return CKwString(buf);
}

bool operator<(const GUID& aLeft, const GUID& aRight)
{
    if (aLeft.Data1 != aRight.Data1) {
        return aLeft.Data1 < aRight.Data1;
    }
    if (aLeft.Data2 != aRight.Data2) {
        return aLeft.Data2 < aRight.Data2;
    }
    if (aLeft.Data3 != aRight.Data3) {
        return aLeft.Data3 < aRight.Data3;
    }
    for (int i = 0; i < 8; ++i) {
        if (aLeft.Data4[i] != aRight.Data4[i]) {
            return aLeft.Data4[i] < aRight.Data4[i];
        }
    }
    return false;
}
