#pragma once
// The registry: keys and values of the Win32 calls, kept in one per-user text file.
//
// File: env KW_REGISTRY_FILE (a Linux path), else "registry.txt" in the application-data folder
// (SHGetSpecialFolderPathA(CSIDL_APPDATA), created with mode 0700). It is read at the first call and written
// again (to a temporary file, then renamed) after every change, so tests fill it either through the calls or by
// writing the file, and inspect either way (KwPlatformRegistryReload reads it anew). The format:
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default value"
//   "Text"="a \"quoted\" \\ text"
//   "Number"=dword:00000001
//   "Blob"=hex:01,02,ff
// Key paths and value names ignore ASCII case (as Windows); values keep their bytes. Lines that cannot be read
// are skipped with a note on standard error. Text values are always handed out NUL-terminated.
//
// Results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA
// for a small buffer, ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED for a change through a key opened for reading).
// All calls may come from any thread (one lock).
#include <string>

#include "KwPlatformTypes.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

extern "C" {
// aSubKey NULL or "" opens aKey itself again. The handle must be closed with RegCloseKey.
KW_PLATFORM_EXPORT LSTATUS RegOpenKeyExA(HKEY aKey, LPCSTR aSubKey, DWORD aOptions, REGSAM aAccess, PHKEY aResult);
KW_PLATFORM_EXPORT LSTATUS RegCreateKeyExA(HKEY aKey, LPCSTR aSubKey, DWORD aReserved, LPSTR aClass, DWORD aOptions,
                                           REGSAM aAccess, LPSECURITY_ATTRIBUTES aSecurity, PHKEY aResult,
                                           LPDWORD aDisposition);
KW_PLATFORM_EXPORT LSTATUS RegCloseKey(HKEY aKey);
// aValueName NULL or "" is the key's default value. aData NULL asks the size only. *aSize in: the buffer size;
// out: the size of the value (with the NUL for text). A buffer too small gives ERROR_MORE_DATA and no bytes.
KW_PLATFORM_EXPORT LSTATUS RegQueryValueExA(HKEY aKey, LPCSTR aValueName, LPDWORD aReserved, LPDWORD aType,
                                            LPBYTE aData, LPDWORD aSize);
// Text values (REG_SZ, REG_EXPAND_SZ) are stored up to their first NUL.
KW_PLATFORM_EXPORT LSTATUS RegSetValueExA(HKEY aKey, LPCSTR aValueName, DWORD aReserved, DWORD aType, const BYTE* aData,
                                          DWORD aSize);
KW_PLATFORM_EXPORT LSTATUS RegDeleteValueA(HKEY aKey, LPCSTR aValueName);
// Deletes a key without subkeys; ERROR_ACCESS_DENIED when it has some.
KW_PLATFORM_EXPORT LSTATUS RegDeleteKeyA(HKEY aKey, LPCSTR aSubKey);
}

inline LSTATUS RegOpenKeyEx(HKEY aKey, LPCSTR aSubKey, DWORD aOptions, REGSAM aAccess, PHKEY aResult)
{
    return RegOpenKeyExA(aKey, aSubKey, aOptions, aAccess, aResult);
}
inline LSTATUS RegQueryValueEx(HKEY aKey, LPCSTR aValueName, LPDWORD aReserved, LPDWORD aType, LPBYTE aData,
                               LPDWORD aSize)
{
    return RegQueryValueExA(aKey, aValueName, aReserved, aType, aData, aSize);
}
inline LSTATUS RegSetValueEx(HKEY aKey, LPCSTR aValueName, DWORD aReserved, DWORD aType, const BYTE* aData, DWORD aSize)
{
    return RegSetValueExA(aKey, aValueName, aReserved, aType, aData, aSize);
}

// Test hooks. The file in use (Linux path).
KW_PLATFORM_EXPORT std::string KwPlatformRegistryFile();
// Uses another file from now on (a Linux path; "" goes back to the default) and reads it.
KW_PLATFORM_EXPORT void KwPlatformRegistryUseFile(const std::string& aFile);
// Reads the file again, dropping what is in memory (open handles stay valid and see the new tree).
KW_PLATFORM_EXPORT void KwPlatformRegistryReload();
// Empties the tree and the file.
KW_PLATFORM_EXPORT void KwPlatformRegistryClear();
