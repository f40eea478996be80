#pragma once
// GUIDs: the 16-byte identifier record and CoCreateGuid over the operating system's random generator, which is
// offered for anything else a peer must not guess as well.
#include <cstring>

#include "KwPlatformTypes.h"

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes in memory and on disk");
typedef GUID* LPGUID;
typedef const GUID& REFGUID;

inline bool IsEqualGUID(const GUID& aLeft, const GUID& aRight)
{
    return std::memcmp(&aLeft, &aRight, sizeof(GUID)) == 0;
}
inline bool operator==(const GUID& aLeft, const GUID& aRight)
{
    return IsEqualGUID(aLeft, aRight);
}
inline bool operator!=(const GUID& aLeft, const GUID& aRight)
{
    return !IsEqualGUID(aLeft, aRight);
}

extern "C" {
// aLength bytes from the operating system's random generator (getrandom, waiting for it to be seeded): true, or
// false when it gave nothing (the buffer may then be partly written).
KW_PLATFORM_EXPORT bool KwPlatformRandomBytes(void* aBuffer, size_t aLength);
// A random (version 4) GUID from getrandom: S_OK; E_POINTER for NULL; E_FAIL when the generator gave nothing, with
// the record left as it was.
KW_PLATFORM_EXPORT HRESULT CoCreateGuid(GUID* aGuid);
}
