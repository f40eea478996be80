#pragma once
// The "drives" a cache may choose from: on this system they are the configured cache roots, never the file-system
// root. GetDriveTypeA answers DRIVE_FIXED for every root listed here and GetDiskFreeSpaceExA measures them.
//
// Roots: env KW_CACHE_DRIVES, absolute Linux paths separated by ':'; when it is unset or empty, the one per-user
// cache folder (CSIDL_INTERNET_CACHE of KwPlatformFiles.h: KW_CACHE_DIR, else $XDG_CACHE_HOME, else
// $HOME/.cache), created with mode 0700 when missing. "/" and relative paths are never listed.
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

extern "C" {
// "root1\<NUL>root2\<NUL><NUL>" in Windows form, every root ending with '\'. Returns the characters written without
// the last NUL; when aBuffer is NULL or aBufferLength too small, nothing is written and the size needed (with the
// last NUL) is returned. 0 when no root is configured or can be had.
KW_PLATFORM_EXPORT DWORD GetLogicalDriveStringsA(DWORD aBufferLength, LPSTR aBuffer);
}

// The roots as native paths without a trailing '/', in list order.
KW_PLATFORM_EXPORT std::vector<std::string> KwPlatformCacheDriveRoots();
