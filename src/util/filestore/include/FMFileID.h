#pragma once
// The identifier of one shared file: a GUID. FMFileID_None (all zero) never names a file.
// The free functions are exported by the block store; the type alone may be used without linking it.
#include "FileStoreExport.h"
#include "KwPlatformGuid.h"
#include "KwString.h"

typedef GUID FMFileID;

inline constexpr FMFileID FMFileID_None = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// A new random identifier; when the platform's generator fails the id is left as it was (not reported).
FILESTORE_EXPORT void CoCreateFMFileID(FMFileID& aId);
// "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}": Data1, Data2, Data3 (lower-case digits), the eight
// bytes of Data4; 38 characters. Log lines and cache file names use it.
FILESTORE_EXPORT CKwString FMFileIDToString(const FMFileID& aId);
// Data1, then Data2, then Data3, then the bytes of Data4, all compared unsigned; every table keyed by id uses it.
FILESTORE_EXPORT bool operator<(const GUID& aLeft, const GUID& aRight);
