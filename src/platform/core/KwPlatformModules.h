#pragma once
// Loadable modules over dlopen, an in-process table of fake modules for tests, and the OS-version profile.
//
// Names: "X.dll" (any case of ".dll"), "X" and "libX.so" all mean the library libX.so; a name with a folder in it
// ("plugins\X.dll", "/opt/a/libX.so") is a path (Windows form allowed) whose last component is mapped the same way.
// A bare name is looked for, in order: in the fake-module table (by file name, ignoring case and ".dll"), in the
// program's folder, in the folders of the libraries already loaded in the process, in the folders of env
// KW_MODULE_PATH (':'-separated), and last by the system loader's own search. Each folder is tried with the exact
// file name first, then with a file whose name matches ignoring case.
//
// Module handles are small ids (never addresses); loading a loaded library again gives the same handle and counts
// one more reference; FreeLibrary drops one and unloads at the last. The program itself is GetModuleHandleA(NULL).
//
// Entry and exit code: a library that needs DllMain-style start-up and clean-up runs it from an ELF constructor and
// destructor (__attribute__((constructor)) / ((destructor))), which run inside LoadLibraryA / the last FreeLibrary
// (or at process start and exit for linked libraries). Nothing of this module calls into a library on load.
// All calls may come from any thread.
#include <map>
#include <string>

#include "KwPlatformTypes.h"

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u // the 95/98/Me family
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize; // set by the caller to sizeof(OSVERSIONINFOA) or sizeof(OSVERSIONINFOEXA)
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

struct OSVERSIONINFOEXA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOEXA* LPOSVERSIONINFOEXA;
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;

extern "C" {
// NULL with ERROR_MOD_NOT_FOUND when no file is found, or the file cannot be loaded (the loader's text is logged).
KW_PLATFORM_EXPORT HMODULE LoadLibraryA(LPCSTR aFileName);
KW_PLATFORM_EXPORT BOOL FreeLibrary(HMODULE aModule);
// By name, or by ordinal when aProcName is MAKEINTRESOURCE-style (value below 0x10000). Ordinals of a real library
// come from its exported table KwPlatformOrdinalTable (see KwPlatformOrdinal). NULL with ERROR_PROC_NOT_FOUND.
KW_PLATFORM_EXPORT FARPROC GetProcAddress(HMODULE aModule, LPCSTR aProcName);
// NULL -> the program. A name -> the handle of that module when it is already in the process (loaded, linked or
// registered fake), without counting a reference; NULL with ERROR_MOD_NOT_FOUND otherwise.
KW_PLATFORM_EXPORT HMODULE GetModuleHandleA(LPCSTR aModuleName);

// Fills the record from the version profile. FALSE with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is
// neither record's size.
KW_PLATFORM_EXPORT BOOL GetVersionExA(LPOSVERSIONINFOA aVersionInfo);
// Low byte major, next byte minor, high word the build; bit 31 set outside the NT family.
KW_PLATFORM_EXPORT DWORD GetVersion();
}

inline HMODULE LoadLibrary(LPCSTR aFileName)
{
    return LoadLibraryA(aFileName);
}
inline HMODULE GetModuleHandle(LPCSTR aModuleName)
{
    return GetModuleHandleA(aModuleName);
}
inline BOOL GetVersionEx(LPOSVERSIONINFOA aVersionInfo)
{
    return GetVersionExA(aVersionInfo);
}

// The reasons a module's entry point (DllMain) is called with.
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// A real library that others bind to by ordinal exports, with C linkage, a table ending in {0, nullptr}:
//   extern "C" KW_X_EXPORT const KwPlatformOrdinal KwPlatformOrdinalTable[] = {{1, "FirstFunction"}, {0, nullptr}};
// GetProcAddress(h, MAKEINTRESOURCEA(1)) then resolves "FirstFunction".
struct KwPlatformOrdinal
{
    WORD m_ordinal;
    const char* m_name;
};

// Entry code whose start-up fails (a DllMain refusing the process attach) says so from its ELF constructor with its
// file name: the LoadLibraryA loading it, directly or as a library another one needs, then unloads what it loaded
// and fails with ERROR_DLL_INIT_FAILED. Outside any load (a library the program links) the failure is only logged.
KW_PLATFORM_EXPORT void KwPlatformModuleAttachFailed(const char* aModuleName);

// Test hooks: a fake module is an in-process name -> function table that LoadLibraryA finds before any file.
// aName is the file name a caller loads ("security.dll"); ordinals map to entries of aExports by name.
// Registering a name again replaces its table (handles stay valid). Returns the module's handle.
KW_PLATFORM_EXPORT HMODULE KwPlatformRegisterFakeModule(const char* aName,
                                                        const std::map<std::string, FARPROC>& aExports,
                                                        const std::map<WORD, std::string>& aOrdinals = {});
KW_PLATFORM_EXPORT void KwPlatformUnregisterFakeModule(const char* aName);
// Makes LoadLibraryA of this name (fake or real) fail with ERROR_MOD_NOT_FOUND until cleared with false.
KW_PLATFORM_EXPORT void KwPlatformSetModuleLoadFails(const char* aName, bool aFails);
// The library file name LoadLibraryA looks for: "X.dll" -> "libX.so" (path components kept, Windows form mapped).
KW_PLATFORM_EXPORT std::string KwPlatformModuleFileName(const char* aName);
// The Linux path of a module handle ("" when unknown; a fake module gives its registered name).
KW_PLATFORM_EXPORT std::string KwPlatformModulePath(HMODULE aModule);
// The module whose code or data holds aAddress (a library's own handle, e.g. from a function of it), counting no
// reference; NULL when none.
KW_PLATFORM_EXPORT HMODULE KwPlatformModuleFromAddress(const void* aAddress);
// LoadLibraryA of aName from the folder of the file aOwnPath (a library's own path, '\\' or '/' between folders), as
// a library loads the resources that ship beside it; without a folder in aOwnPath, aName alone.
KW_PLATFORM_EXPORT HMODULE KwPlatformLoadLibraryBeside(const char* aOwnPath, const char* aName);

// Version profile: default Windows NT 6.1 build 7601 "Service Pack 1". Env KW_OS_VERSION, read once, sets it as
// "nt:6.1.7601" or "9x:4.10.1998" (family, major.minor[.build]). Tests may set it at run time.
KW_PLATFORM_EXPORT void KwPlatformSetVersionProfile(DWORD aPlatformId, DWORD aMajor, DWORD aMinor, DWORD aBuild,
                                                    const char* aCSDVersion);
// Makes GetVersionExA fail (ERROR_NOT_SUPPORTED) for one record kind: aExtended true for OSVERSIONINFOEXA.
KW_PLATFORM_EXPORT void KwPlatformSetVersionFails(bool aExtended, bool aFails);
