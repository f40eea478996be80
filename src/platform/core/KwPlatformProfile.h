#pragma once
// Profile (INI) files with the Win32 private-profile rules.
//
// Reading:
//   - a line "[name]" starts a section (the name between '[' and the last ']', blanks around it dropped); a line
//     "key=value" is a key of the section above it (blanks around the key and the value dropped); a line whose
//     first non-blank character is ';' is a comment; other lines (no '=') are neither keys nor listed;
//   - section and key names are compared without regard to ASCII case; the first section and, in it, the first
//     key of a name count (a later duplicate is never seen); the asked names are trimmed of blanks too;
//   - a value quoted with ' or " at both ends is handed out without the two quotes;
//   - a key that is not there (or an empty or null key name, or a missing file) gives the default, trailing
//     spaces cut (NULL default: the empty text); a key with an empty value gives the empty text, not the default;
//   - texts are bytes as they stand in the file (no code page is applied); a UTF-8 byte-order mark at the start is
//     skipped; lines end with "\r\n" or "\n";
//   - a file over 16 MB reads as a missing one.
// Buffer results as on Win32: a value is cut to aSize - 1 characters and the result is the length copied (aSize - 1
// when cut); a list (section names with a null section, key names with a null key, a whole section) is a run of
// NUL-terminated texts followed by one more NUL, and when it does not fit it is cut so that two NULs end it within
// the buffer, the result then being aSize - 2. aSize 0 writes nothing and gives 0.
//
// Writing rewrites the whole file (a temporary file renamed over it, the old permission bits kept; a new file gets
// 0666 less the umask): lines the call does not touch stay as they were; a changed key is written "key=value" under
// its old spelling; a new key goes after the last line of its section that is not blank; a new section goes at the
// end of the file; lines end with "\r\n".
//
// A file name without a folder is in the Windows folder (GetWindowsDirectoryA), as on Win32; other names are
// Windows-form paths (KwPlatformFiles.h). A kept parse is checked against its file on every read. All calls may come
// from any thread (one lock for the read-change-write of a write).
//
// A held file (KwPlatformHoldProfile) is read once and its parse, or its absence, answers every read until the last
// hold on it is let go: a batch of reads then costs one read of the file. A write through these calls is seen at
// once; a change another process makes meanwhile is not.
#include <string>

#include "KwPlatformTypes.h"

extern "C" {
// aSection NULL: the section names. aKey NULL: the key names of the section (the default when it has none or is
// missing). Otherwise the value, or the default.
KW_PLATFORM_EXPORT DWORD GetPrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aDefault, LPSTR aBuffer,
                                                  DWORD aSize, LPCSTR aFileName);
// The value's leading decimal number with an optional sign, reduced modulo 2^32 ("-1" gives 0xFFFFFFFF, "42abc"
// gives 42, "abc" gives 0); the default when the key is missing, its value is empty, or a name is null.
KW_PLATFORM_EXPORT UINT GetPrivateProfileIntA(LPCSTR aSection, LPCSTR aKey, INT aDefault, LPCSTR aFileName);
// The section's lines "key=value" (blanks around key and value dropped, quotes kept) as a list; 0 and an empty list
// when it is missing.
KW_PLATFORM_EXPORT DWORD GetPrivateProfileSectionA(LPCSTR aSection, LPSTR aBuffer, DWORD aSize, LPCSTR aFileName);
KW_PLATFORM_EXPORT DWORD GetPrivateProfileSectionNamesA(LPSTR aBuffer, DWORD aSize, LPCSTR aFileName);
// aValue NULL removes the key; aKey NULL removes the section with its lines; all three NULL asks a cache flush,
// which has nothing to do here and gives FALSE, as on Win32. A null section with a key, an empty (or blank)
// section or key name, and a line break in any text give FALSE (ERROR_INVALID_PARAMETER). Removing from a missing file creates nothing and gives TRUE. FALSE with the last error
// when the file cannot be written.
KW_PLATFORM_EXPORT BOOL WritePrivateProfileStringA(LPCSTR aSection, LPCSTR aKey, LPCSTR aValue, LPCSTR aFileName);
// Holds nest: each hold is let go by one release of the same name.
KW_PLATFORM_EXPORT void KwPlatformHoldProfile(LPCSTR aFileName);
KW_PLATFORM_EXPORT void KwPlatformReleaseProfile(LPCSTR aFileName);
}

// Holds a profile file for the scope.
class CKwProfileHold
{
public:
    explicit CKwProfileHold(LPCSTR aFileName) : m_strFile(aFileName != nullptr ? aFileName : "")
    {
        KwPlatformHoldProfile(m_strFile.c_str());
    }
    ~CKwProfileHold() { KwPlatformReleaseProfile(m_strFile.c_str()); }
    CKwProfileHold(const CKwProfileHold&) = delete;
    CKwProfileHold& operator=(const CKwProfileHold&) = delete;

private:
    std::string m_strFile;
};

inline DWORD GetPrivateProfileString(LPCSTR aSection, LPCSTR aKey, LPCSTR aDefault, LPSTR aBuffer, DWORD aSize,
                                     LPCSTR aFileName)
{
    return GetPrivateProfileStringA(aSection, aKey, aDefault, aBuffer, aSize, aFileName);
}
inline UINT GetPrivateProfileInt(LPCSTR aSection, LPCSTR aKey, INT aDefault, LPCSTR aFileName)
{
    return GetPrivateProfileIntA(aSection, aKey, aDefault, aFileName);
}
inline BOOL WritePrivateProfileString(LPCSTR aSection, LPCSTR aKey, LPCSTR aValue, LPCSTR aFileName)
{
    return WritePrivateProfileStringA(aSection, aKey, aValue, aFileName);
}
