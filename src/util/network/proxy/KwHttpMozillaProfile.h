#pragma once
// The path of the current "prefs.js" of Firefox (from "profiles.ini"), Mozilla and Netscape 6 (from the Mozilla
// registry file "registry.dat") or Netscape 4 (from the Windows registry and "nsreg.dat").
//
// The registry file is outside input: every offset and length is checked against the file, a name is at most
// 512 bytes, a value at most the 2048-byte buffer (a longer one fails), and a walk along the links stops after
// 4096 steps (a file whose links run in a circle fails instead of looping).
//
// Thread: any; one object per look-up.
#include <cstdio>

#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_NETWORK_EXPORT CKwHttpMozillaProfile
{
public:
    explicit CKwHttpMozillaProfile(int aBrowserType);
    ~CKwHttpMozillaProfile();

    // 1 with the full path of "prefs.js"; 0 when it cannot be found.
    int GetPrefsPath(CKwString& aPath);
    // 1 with the Mozilla folder, or the path of "registry.dat" with aRegistryFile.
    int GetNativeRegName(CKwString& aName, int aRegistryFile);
    int Get4xNativeRegName(CKwString& aName);
    // Nonzero when the file is open and its standard keys were found.
    int OpenRegFile(const CKwString& aFileName);
    int GetCurrentProfileDirectory(CKwString& aDirectory);
    void CloseRegFile();

    // The relative profile folder of a "profiles.ini" text: 1 with it, 0 without "Path=" and a line feed.
    static int ParseProfilesIni(const CKwString& aText, CKwString& aPath);

private:
    struct CDesc
    {
        DWORD m_location;
        DWORD m_name;
        WORD m_nameLen;
        WORD m_type;
        DWORD m_left;
        DWORD m_down; // key: first subkey; value: buffer length
        DWORD m_value; // key: first value; value: data offset
        DWORD m_valueLen;
        DWORD m_parent;
    };

    bool ReadAt(DWORD aOffset, void* aBuffer, DWORD aLength);
    bool ReadDesc(DWORD aOffset, CDesc& aDesc);
    bool ReadName(const CDesc& aDesc, CKwString& aName);
    // The descriptor named aName on the level that starts at aFirst; 0 when none.
    DWORD FindOnLevel(DWORD aFirst, const CKwString& aName, bool aValues);
    DWORD KeyOffset(DWORD aKey);
    DWORD FindKey(DWORD aKey, const CKwString& aName);
    bool GetTextValue(DWORD aKey, const CKwString& aName, CKwString& aValue);

    int m_BrowserType;
    FILE* m_fh;
    DWORD m_dwFileLength;
    DWORD m_dwRoot;
    DWORD m_dwUsers;
    DWORD m_dwCommon;
    DWORD m_dwVersions;
    DWORD m_dwPrivate;
};
