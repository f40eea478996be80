#pragma once
// The shell's ShellExecute, for opening a document or a web address with the user's default program.
//
// The file (a path or an address) is handed to "xdg-open" as its one argument, started directly (no shell reads
// it) and not waited for. Only the "open" verb (or none) is known; program arguments (aParameters) are not run,
// since xdg-open opens one thing; a file that is empty, begins with '-' (an option to xdg-open) or holds control
// characters is refused. Which files may be opened at all is the caller's decision.
//
// In tests the calls are recorded instead (KwPlatformShellRecord): nothing is started, every call is kept, and the
// result is what the real call would give for its arguments.
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

// Results of ShellExecute up to 32 are errors, as on Win32.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

extern "C" {
// Above 32 when the program was started (or the call recorded). SE_ERR_NOASSOC for another verb, program
// arguments or a missing xdg-open; SE_ERR_ACCESSDENIED for a refused file; SE_ERR_FNF for an empty one.
KW_PLATFORM_EXPORT HINSTANCE ShellExecuteA(HWND aWindow, LPCSTR aOperation, LPCSTR aFile, LPCSTR aParameters,
                                           LPCSTR aDirectory, INT aShowCommand);
}

// SHGetFileInfoW's type name of a file, from the registry as Windows keeps it: HKEY_CLASSES_ROOT\.ext names a
// class (its default value), whose key's default value is the friendly name ("Text Document"). An extension the
// registry does not know gives "EXT File" (upper case), a name without one "File". Only SHGFI_TYPENAME is served,
// with or without SHGFI_USEFILEATTRIBUTES (the file need not exist: the name alone counts). The extension is what
// follows the last full stop of the last part of the path.
#define SHGFI_USEFILEATTRIBUTES 0x000000010u
#define SHGFI_TYPENAME 0x000000400u

struct SHFILEINFOW
{
    HANDLE hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[260];
    WCHAR szTypeName[80];
};

extern "C" {
// Non-zero when the type name was written; 0 for a null path or record, or flags other than the two above.
KW_PLATFORM_EXPORT DWORD_PTR SHGetFileInfoW(LPCWSTR aPath, DWORD aAttributes, SHFILEINFOW* aInfo, UINT aInfoSize,
                                            UINT aFlags);
}

inline HINSTANCE ShellExecute(HWND aWindow, LPCSTR aOperation, LPCSTR aFile, LPCSTR aParameters, LPCSTR aDirectory,
                              INT aShowCommand)
{
    return ShellExecuteA(aWindow, aOperation, aFile, aParameters, aDirectory, aShowCommand);
}

// One recorded call; null arguments are recorded as "".
struct CKwShellCall
{
    std::string m_Operation;
    std::string m_File;
    std::string m_Parameters;
    std::string m_Directory;
    INT m_ShowCommand = 0;
    intptr_t m_Result = 0;
};

// Recording on (the list is emptied) or off. Off by default.
KW_PLATFORM_EXPORT void KwPlatformShellRecord(bool aOn);
KW_PLATFORM_EXPORT std::vector<CKwShellCall> KwPlatformShellCalls();
