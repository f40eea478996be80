#include "proxy/KwHttpMozillaProfile.h"

#include <cstring>
#include <vector>

#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"

namespace {

constexpr DWORD kKwMagic = 0x76644441u; // "ADdv"
constexpr WORD kKwTypeEntry = 0x10;
constexpr WORD kKwTypeDeleted = 0x80;
constexpr WORD kKwTypeText = 0x11;
constexpr DWORD kKwMaxName = 512;
constexpr DWORD kKwMaxValue = 2048;
constexpr int kKwMaxSteps = 4096;
constexpr DWORD kKwIniLimit = 16384;

DWORD KwLe32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

WORD KwLe16(const unsigned char* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

} // namespace

CKwHttpMozillaProfile::CKwHttpMozillaProfile(int aBrowserType)
    : m_BrowserType(aBrowserType), m_fh(NULL), m_dwFileLength(0), m_dwRoot(0), m_dwUsers(0), m_dwCommon(0),
      m_dwVersions(0), m_dwPrivate(0)
{}

CKwHttpMozillaProfile::~CKwHttpMozillaProfile()
{
    CloseRegFile();
}

void CKwHttpMozillaProfile::CloseRegFile()
{
    if (m_fh)
        std::fclose(m_fh);
    m_fh = NULL;
}

int CKwHttpMozillaProfile::ParseProfilesIni(const CKwString& aText, CKwString& aPath)
{
    size_t nAt = aText.find("Path=");
    if (nAt == CKwString::npos)
        return 0;
    nAt += 5;
    size_t nEnd = aText.find('\n', nAt);
    if (nEnd == CKwString::npos)
        return 0;
    // A file written on Windows ends its lines with CR LF: the CR is no part of the folder's name.
    if (nEnd > nAt && aText[nEnd - 1] == '\r')
        --nEnd;
    aPath = aText.substr(nAt, nEnd - nAt);
    return 1;
}

int CKwHttpMozillaProfile::GetPrefsPath(CKwString& aPath)
{
    CKwString strProfile;
    if (m_BrowserType == 3) {
        CKwString strFolder;
        if (!GetNativeRegName(strFolder, 0))
            return 0;
        FILE* fp = KwPlatformFopen((strFolder + "/firefox/profiles.ini").c_str(), "rb");
        if (!fp)
            return 0;
        std::vector<char> buffer(kKwIniLimit);
        size_t nRead = std::fread(buffer.data(), 1, buffer.size(), fp);
        std::fclose(fp);
        CKwString strRelative;
        if (!ParseProfilesIni(CKwString(buffer.data(), nRead), strRelative))
            return 0;
        strProfile = strFolder + "/firefox/" + strRelative;
    } else {
        CKwString strRegistry;
        int bRet = m_BrowserType == 1 ? Get4xNativeRegName(strRegistry) : GetNativeRegName(strRegistry, 1);
        if (!bRet || !OpenRegFile(strRegistry))
            return 0;
        bRet = GetCurrentProfileDirectory(strProfile);
        CloseRegFile();
        if (!bRet)
            return 0;
    }
    aPath = strProfile + "\\" + "prefs.js";
    return 1;
}

int CKwHttpMozillaProfile::GetNativeRegName(CKwString& aName, int aRegistryFile)
{
    if (m_BrowserType == 1)
        return Get4xNativeRegName(aName);
    char szFolder[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathA(NULL, szFolder, CSIDL_APPDATA, FALSE) &&
        GetWindowsDirectoryA(szFolder, sizeof(szFolder)) == 0) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::GetNativeRegName");
        return 0;
    }
    aName = CKwString(szFolder) + "\\Mozilla";
    if (aRegistryFile)
        aName += "\\registry.dat";
    return 1;
}

int CKwHttpMozillaProfile::Get4xNativeRegName(CKwString& aName)
{
    char szFolder[MAX_PATH] = {0};
    UINT nLength = GetWindowsDirectoryA(szFolder, sizeof(szFolder));
    if (nLength == 0 || nLength >= MAX_PATH) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::Get4xNativeRegName");
        return 0;
    }
    aName = CKwString(szFolder) + "\\nsreg.dat";
    return 1;
}

bool CKwHttpMozillaProfile::ReadAt(DWORD aOffset, void* aBuffer, DWORD aLength)
{
    if (!m_fh || static_cast<ULONGLONG>(aOffset) + aLength > m_dwFileLength)
        return false;
    if (std::fseek(m_fh, static_cast<long>(aOffset), SEEK_SET) != 0)
        return false;
    return std::fread(aBuffer, 1, aLength, m_fh) == aLength;
}

bool CKwHttpMozillaProfile::ReadDesc(DWORD aOffset, CDesc& aDesc)
{
    unsigned char bytes[32];
    if (aOffset == 0 || !ReadAt(aOffset, bytes, sizeof(bytes)))
        return false;
    aDesc.m_location = KwLe32(bytes);
    aDesc.m_name = KwLe32(bytes + 4);
    aDesc.m_nameLen = KwLe16(bytes + 8);
    aDesc.m_type = KwLe16(bytes + 10);
    aDesc.m_left = KwLe32(bytes + 12);
    aDesc.m_down = KwLe32(bytes + 16);
    aDesc.m_value = KwLe32(bytes + 20);
    aDesc.m_valueLen = KwLe32(bytes + 24);
    aDesc.m_parent = KwLe32(bytes + 28);
    if (aDesc.m_type & kKwTypeEntry)
        aDesc.m_down = 0; // a value has no subkeys: the field is its buffer length
    return aDesc.m_location == aOffset && !(aDesc.m_type & kKwTypeDeleted);
}

bool CKwHttpMozillaProfile::ReadName(const CDesc& aDesc, CKwString& aName)
{
    if (aDesc.m_nameLen == 0 || aDesc.m_nameLen > kKwMaxName)
        return false;
    std::vector<char> buffer(aDesc.m_nameLen);
    if (!ReadAt(aDesc.m_name, buffer.data(), aDesc.m_nameLen))
        return false;
    aName.assign(buffer.data(), aDesc.m_nameLen - 1); // the length counts the terminator
    return true;
}

DWORD CKwHttpMozillaProfile::FindOnLevel(DWORD aFirst, const CKwString& aName, bool aValues)
{
    DWORD dwOffset = aFirst;
    for (int nStep = 0; dwOffset && nStep < kKwMaxSteps; ++nStep) {
        CDesc desc;
        if (!ReadDesc(dwOffset, desc))
            return 0;
        CKwString strName;
        if (!ReadName(desc, strName))
            return 0;
        if (strName == aName && ((desc.m_type & kKwTypeEntry) != 0) == aValues)
            return dwOffset;
        dwOffset = desc.m_left;
    }
    return 0;
}

DWORD CKwHttpMozillaProfile::KeyOffset(DWORD aKey)
{
    switch (aKey) {
    case 1:
        return m_dwUsers;
    case 2:
        return m_dwCommon;
    case 4:
        return m_dwPrivate;
    case 32:
        return m_dwRoot;
    case 33:
        return m_dwVersions;
    default:
        return aKey >= 128 ? aKey : 0;
    }
}

DWORD CKwHttpMozillaProfile::FindKey(DWORD aKey, const CKwString& aName)
{
    CDesc desc;
    DWORD dwOffset = KeyOffset(aKey);
    if (!ReadDesc(dwOffset, desc))
        return 0;
    return FindOnLevel(desc.m_down, aName, false);
}

bool CKwHttpMozillaProfile::GetTextValue(DWORD aKey, const CKwString& aName, CKwString& aValue)
{
    CDesc key;
    if (!ReadDesc(KeyOffset(aKey), key))
        return false;
    DWORD dwEntry = FindOnLevel(key.m_value, aName, true);
    CDesc entry;
    if (!dwEntry || !ReadDesc(dwEntry, entry) || entry.m_type != kKwTypeText)
        return false;
    if (entry.m_valueLen == 0 || entry.m_valueLen > kKwMaxValue)
        return false;
    std::vector<char> buffer(entry.m_valueLen);
    if (!ReadAt(entry.m_value, buffer.data(), entry.m_valueLen))
        return false;
    aValue.assign(buffer.data(), entry.m_valueLen - 1);
    aValue = aValue.substr(0, aValue.find('\0'));
    return true;
}

int CKwHttpMozillaProfile::OpenRegFile(const CKwString& aFileName)
{
    KW_ASSERTE_RETURN(!aFileName.empty() && !m_fh, 0);
    KW_INFO_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, aFileName=" << aFileName
                                                                        << " m_BrowserType=" << m_BrowserType);
    m_fh = KwPlatformFopen(aFileName.c_str(), "rb");
    if (!m_fh) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, aFileName=" << aFileName);
        return 0;
    }
    long lLen = -1;
    if (std::fseek(m_fh, 0, SEEK_END) == 0)
        lLen = std::ftell(m_fh);
    if (lLen < 16 || lLen > 0x7FFFFFFFL) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, lLen=" << lLen);
        CloseRegFile();
        return 0;
    }
    m_dwFileLength = static_cast<DWORD>(lLen);
    unsigned char header[16];
    if (!ReadAt(0, header, sizeof(header))) {
        CloseRegFile();
        return 0;
    }
    DWORD dwMagic = KwLe32(header);
    WORD wMajor = KwLe16(header + 4);
    if (dwMagic != kKwMagic) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, magic=" << dwMagic);
        CloseRegFile();
        return 0;
    }
    if (wMajor >= 2) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, verMajor=" << wMajor);
        CloseRegFile();
        return 0;
    }
    // The stored end of data gives way to the real length.
    m_dwRoot = KwLe32(header + 12);
    m_dwUsers = FindKey(32, "Users");
    m_dwCommon = m_dwUsers ? FindKey(32, "Common") : 0;
    m_dwVersions = m_dwCommon ? FindKey(32, "Version Registry") : 0;
    m_dwPrivate = m_dwVersions ? FindKey(32, "Private Arenas") : 0;
    if (!m_dwPrivate) {
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::OpenRegFile, nr_InitStdRkeys");
        CloseRegFile();
        return 0;
    }
    return 1;
}

int CKwHttpMozillaProfile::GetCurrentProfileDirectory(CKwString& aDirectory)
{
    KW_ASSERTE_RETURN(m_fh, 0);
    int bRet = 0;
    if (m_BrowserType == 2) {
        DWORD dwProfiles = FindKey(2, "Profiles");
        CKwString strCurrent;
        if (dwProfiles && GetTextValue(dwProfiles, "CurrentProfile", strCurrent)) {
            DWORD dwProfile = FindKey(dwProfiles, strCurrent);
            bRet = dwProfile && GetTextValue(dwProfile, "directory", aDirectory) ? 1 : 0;
        }
    } else {
        HKEY hKey = NULL;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\biff", 0, KEY_QUERY_VALUE,
                          &hKey) == ERROR_SUCCESS) {
            char szUser[1025] = {0};
            DWORD dwSize = 1024;
            LSTATUS lResult =
                RegQueryValueExA(hKey, "CurrentUser", NULL, NULL, reinterpret_cast<LPBYTE>(szUser), &dwSize);
            RegCloseKey(hKey);
            DWORD dwUser = lResult == ERROR_SUCCESS ? FindKey(1, szUser) : 0;
            bRet = dwUser && GetTextValue(dwUser, "ProfileLocation", aDirectory) ? 1 : 0;
        }
    }
    if (!bRet)
        KW_ERROR_TRACE_THIS("CKwHttpMozillaProfile::GetCurrentProfileDirectory");
    return bRet;
}
