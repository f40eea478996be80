#include "KwConfigInitFile.h"

#include <cstdio>
#include <cstring>
#include <cctype>
#include <mutex>

#include "KwPlatformFiles.h"

namespace {

const char kConfigFile[] = "conf\\vtorel.ini";
const int kHomeDirSize = 512;
const int kLineSize = 2048;
const int kValueSize = 256;

char g_szConfigName[512] = "VTOREL_KW_HOME";
char g_szHomeEnvName[513] = "VTOREL_KW_HOME";
char g_szHomeDir[kHomeDirSize];

bool KwIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trims blanks, tabs, CR and LF from both ends of [aBegin, aEnd).
void KwTrim(const char*& aBegin, const char*& aEnd)
{
    while (aBegin < aEnd && KwIsBlank(*aBegin))
        ++aBegin;
    while (aEnd > aBegin && KwIsBlank(aEnd[-1]))
        --aEnd;
}

bool KwEqualNoCase(const char* aBegin, const char* aEnd, const char* aName)
{
    for (; aBegin < aEnd; ++aBegin, ++aName) {
        if (*aName == '\0' || std::tolower((unsigned char)*aBegin) != std::tolower((unsigned char)*aName))
            return false;
    }
    return *aName == '\0';
}

bool KwIsTrue(const char* aValue)
{
    return KwEqualNoCase(aValue, aValue + ::strlen(aValue), "TRUE");
}

// The settings file's path in Windows form; false when the current folder cannot be read or the path would
// not fit in 512 characters (treated as a missing file).
bool KwConfigFilePath(char (&aPath)[kHomeDirSize])
{
    char szHome[kHomeDirSize];
    DWORD dwLen = ::GetCurrentDirectoryA(sizeof(szHome), szHome);
    if (dwLen == 0 || dwLen >= sizeof(szHome))
        return false;
    const char* pSep = (szHome[dwLen - 1] == '\\') ? "" : "\\";
    int n = ::snprintf(aPath, sizeof(aPath), "%s%s%s", szHome, pSep, kConfigFile);
    return n > 0 && n < (int)sizeof(aPath);
}

// Finds the value of aKey in aSection. Writes at most aSize - 1 characters; returns the length found
// (before any cut), or -1 when absent.
int KwLookup(const char* aSection, const char* aKey, char* aOut, int aSize)
{
    char szPath[kHomeDirSize];
    if (!aSection || !aKey || !KwConfigFilePath(szPath))
        return -1;
    FILE* pFile = ::KwPlatformFopen(szPath, "rt");
    if (!pFile)
        return -1;

    int nFound = -1;
    bool bInSection = false;
    char szLine[kLineSize];
    while (::fgets(szLine, sizeof(szLine), pFile)) {
        const char* pBegin = szLine;
        const char* pEnd = szLine + ::strlen(szLine);
        const char* p = pBegin;
        while (p < pEnd && KwIsBlank(*p))
            ++p;
        if (p < pEnd && *p == '#')
            continue;

        const char* pOpen = ::strchr(szLine, '[');
        const char* pClose = ::strchr(szLine, ']');
        if (pOpen && pClose) {
            if (bInSection)
                break;
            const char* pName = pOpen + 1;
            const char* pNameEnd = pClose > pOpen ? pClose : pName;
            KwTrim(pName, pNameEnd);
            bInSection = KwEqualNoCase(pName, pNameEnd, aSection);
            continue;
        }
        if (!bInSection)
            continue;

        const char* pEq = ::strchr(szLine, '=');
        if (!pEq)
            continue;
        const char* pKey = pBegin;
        const char* pKeyEnd = pEq;
        KwTrim(pKey, pKeyEnd);
        if (!KwEqualNoCase(pKey, pKeyEnd, aKey))
            continue;

        const char* pValue = pEq + 1;
        const char* pValueEnd = pEnd;
        KwTrim(pValue, pValueEnd);
        if (pValueEnd - pValue >= 2 && (*pValue == '\'' || *pValue == '"') && pValueEnd[-1] == *pValue) {
            ++pValue;
            --pValueEnd;
            KwTrim(pValue, pValueEnd);
        }
        nFound = (int)(pValueEnd - pValue);
        int nCopy = nFound < aSize - 1 ? nFound : aSize - 1;
        if (nCopy > 0)
            ::memcpy(aOut, pValue, (size_t)nCopy);
        aOut[nCopy > 0 ? nCopy : 0] = '\0';
        break;
    }
    ::fclose(pFile);
    return nFound;
}

// Value for the numeric and boolean lookups; false when absent or empty.
bool KwLookupShort(const char* aSection, const char* aKey, char (&aValue)[kValueSize])
{
    return get_string_param(aSection, aKey, aValue, sizeof(aValue)) != 0 && aValue[0] != '\0';
}

// The key's short value read by aFormat (one conversion into a Parsed); aDefault, untouched, when the key is
// missing or its value does not parse.
template <typename Parsed, typename Result>
Result KwScanShort(const char* aSection, const char* aKey, const char* aFormat, Result aDefault)
{
    char szValue[kValueSize];
    Parsed n = 0;
    if (KwLookupShort(aSection, aKey, szValue) && ::sscanf(szValue, aFormat, &n) == 1)
        return n;
    return aDefault;
}

} // namespace

unsigned char get_string_param(const char* aSection, const char* aKey, char* aOut, int aSize)
{
    if (!aOut || aSize <= 0)
        return 0;
    aOut[0] = '\0';
    int nFound = KwLookup(aSection, aKey, aOut, aSize);
    size_t nLen = ::strlen(aOut);
    if (nLen > 0 && aOut[nLen - 1] == ';')
        aOut[nLen - 1] = '\0';
    return nFound > 0 ? 1 : 0;
}

int get_int_param(const char* aSection, const char* aKey)
{
    char szValue[kValueSize];
    int n = 0;
    if (KwLookupShort(aSection, aKey, szValue))
        ::sscanf(szValue, "%d", &n);
    return n;
}

unsigned short get_uint16_param(const char* aSection, const char* aKey)
{
    return (unsigned short)(get_int_param(aSection, aKey) & 0xFFFF);
}

DWORD get_uint32_param(const char* aSection, const char* aKey)
{
    char szValue[kValueSize];
    unsigned int n = 0;
    if (KwLookupShort(aSection, aKey, szValue))
        ::sscanf(szValue, "%u", &n);
    return n;
}

unsigned char get_bool_param(const char* aSection, const char* aKey, unsigned char aDefault)
{
    char szValue[kValueSize];
    if (!KwLookupShort(aSection, aKey, szValue))
        return aDefault;
    return KwIsTrue(szValue) ? 1 : 0;
}

char* get_vtorel_home_dir()
{
    DWORD dwLen = ::GetCurrentDirectoryA(sizeof(g_szHomeDir), g_szHomeDir);
    if (dwLen == 0 || dwLen >= sizeof(g_szHomeDir))
        return NULL;
    return g_szHomeDir;
}

void init_config(const char* aName)
{
    if (aName && ::strlen(aName) <= 510)
        ::snprintf(g_szConfigName, sizeof(g_szConfigName), "%s", aName);
}

void set_vtorel_home_env(const char* aName)
{
    if (aName)
        ::snprintf(g_szHomeEnvName, sizeof(g_szHomeEnvName), "%.512s", aName);
}

namespace {

char g_szExecName[1025];
bool g_bExecNameFound = false;
std::once_flag g_ExecNameOnce;

void KwReadExecName()
{
    char szPath[1025];
    DWORD dwLen = ::GetModuleFileNameA(NULL, szPath, sizeof(szPath));
    if (dwLen == 0 || dwLen >= sizeof(szPath))
        return;
    std::string strNative = ::KwPlatformToNativePath(szPath);
    if (strNative.empty() || strNative.size() >= sizeof(g_szExecName))
        return;
    ::memcpy(g_szExecName, strNative.c_str(), strNative.size() + 1);
    g_bExecNameFound = true;
}

} // namespace

const char* get_exec_name()
{
    std::call_once(g_ExecNameOnce, KwReadExecName);
    return g_szExecName;
}

const char* get_process_name()
{
    const char* pPath = get_exec_name();
    if (!g_bExecNameFound)
        return "defproc";
    const char* pSlash = ::strrchr(pPath, '/');
    return pSlash ? pSlash + 1 : pPath;
}

// ---- CKwConfigInitFile

int CKwConfigInitFile::InitWithFileName(const CKwString&)
{
    return 0;
}

CKwString CKwConfigInitFile::GetStringParam(const CKwString& aSection, const CKwString& aKey, const CKwString& aDefault)
{
    char szValue[kValueSize];
    if (!KwLookupShort(aSection.c_str(), aKey.c_str(), szValue))
        return aDefault;
    return CKwString(szValue);
}

int CKwConfigInitFile::GetIntParam(const CKwString& aSection, const CKwString& aKey, int aDefault)
{
    return KwScanShort<int>(aSection.c_str(), aKey.c_str(), "%d", aDefault);
}

unsigned long CKwConfigInitFile::GetDwordParam(const CKwString& aSection, const CKwString& aKey, unsigned long aDefault)
{
    return KwScanShort<unsigned int>(aSection.c_str(), aKey.c_str(), "%u", aDefault);
}

unsigned short CKwConfigInitFile::GetWordParam(const CKwString& aSection, const CKwString& aKey,
                                               unsigned short aDefault)
{
    return KwScanShort<unsigned short>(aSection.c_str(), aKey.c_str(), "%hu", aDefault);
}

int CKwConfigInitFile::GetBoolParam(const CKwString& aSection, const CKwString& aKey, int aDefault)
{
    char szValue[kValueSize];
    if (!KwLookupShort(aSection.c_str(), aKey.c_str(), szValue))
        return aDefault;
    return KwIsTrue(szValue) ? 1 : 0;
}
