/*
 * Finds which browser opens http links, reads that browser's proxy settings into the members of
 * one setting object, and later serves the manual proxies from the text those settings produced.
 * Init drives the reading: GetDefaultBrowser sets m_BrowserType, which selects the registry or the
 * preferences file, and the environment fills in when that yields nothing. For a preferences file,
 * CNetscapePrefGet is the sink of a file channel and writes straight into the setting object that
 * created it. The manual getter works on its own copies, so StartUp and SetByPass must run before
 * GetProxyInfo can give useful answers. Its m_nStep remembers between calls which kind of proxy
 * comes next.
 */
#include "proxy/KwHttpProxySetting.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "KwByteStream.h"
#include "http/KwChannelFile.h"
#include "KwDebug.h"
#include "proxy/KwHttpMozillaProfile.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformRegistry.h"
#include "KwUtils.h"

namespace {

// One preference to look for. m_bText tells how its value ends: a text stands between quotes, a
// number runs up to the closing parenthesis.
struct KwPrefName
{
    const char* m_name;
    bool m_bText;
};

// The order is fixed: ParsePrefs picks values by index (0 the configuration address, 3 the bypass
// list, 4 the mode, 7 the SOCKS version, and host and port pairs 2/1, 6/5 and 9/8). An entry that
// is inserted or moved needs those numbers changed too.
const KwPrefName kKwPrefs[] = {
    {"network.proxy.autoconfig_url", true},
    {"network.proxy.http_port", false},
    {"network.proxy.http", true},
    {"network.proxy.no_proxies_on", true},
    {"network.proxy.type", false},
    {"network.proxy.ssl_port", false},
    {"network.proxy.ssl", true},
    {"network.proxy.socks_version", false},
    {"network.proxy.socks_port", false},
    {"network.proxy.socks", true},
};
constexpr size_t kKwPrefCount = sizeof(kKwPrefs) / sizeof(kKwPrefs[0]);

// The value of a registry text (at most 1024 bytes); false when it cannot be read.
bool KwQueryText(HKEY aKey, const char* aName, CKwString& aValue, DWORD aSize = 1024)
{
    // One byte more than the registry may fill, zeroed beforehand, so the text ends in a zero even
    // when the stored value has none.
    std::vector<char> buffer(aSize + 1, 0);
    DWORD dwSize = aSize;
    DWORD dwType = 0;
    if (RegQueryValueExA(aKey, aName, NULL, &dwType, reinterpret_cast<LPBYTE>(buffer.data()), &dwSize) != ERROR_SUCCESS)
        return false;
    aValue = buffer.data();
    return true;
}

// The "WPAD convention" address: plain HTTP to the reserved host name.
const char kKwWpadAddress[] = "http://wpad/wpad.dat";

} // namespace

// ---- CKwHttpProxySettingWin32

CKwHttpProxySettingWin32::CKwHttpProxySettingWin32() : m_BrowserType(4), m_pPrefGet(NULL) {}

CKwHttpProxySettingWin32::~CKwHttpProxySettingWin32()
{
    if (m_pPrefGet)
        m_pPrefGet->ReleaseReference();
}

// The members are copied out whatever Init returns; after a failure the caller gets empty texts
// and browser type 4.
int CKwHttpProxySettingWin32::GetProxySetting(CKwString& aWpad, CKwString& aAutoConfigURL, CKwString& aManual,
                                              CKwString& aByPass, int& aBrowserType)
{
    int nResult = Init();
    aWpad = m_strWpad;
    aAutoConfigURL = m_strAutoConfigURL;
    aManual = m_strManual;
    aByPass = m_strByPass;
    aBrowserType = m_BrowserType;
    return nResult;
}

int CKwHttpProxySettingWin32::Init()
{
    // The result is not looked at, because m_BrowserType carries the answer. If the registry
    // lookup fails, the type keeps its earlier value, which is 4 in a new object, so neither
    // browser branch runs and the environment is asked.
    GetDefaultBrowser();
    int bRet = 0;
    if (m_BrowserType == 0) {
        bRet = GetIESetting();
        // Its result is ignored: a missing or unreadable connection value must not discard what
        // GetIESetting has just read.
        GetIEWpadSetting();
    } else if (m_BrowserType >= 1 && m_BrowserType <= 3) {
        bRet = GetNetscapeSetting(m_BrowserType);
    }
    // Linux has no browser settings to speak of: the system's proxy settings are the environment's.
    if ((!bRet || (m_strWpad.empty() && m_strAutoConfigURL.empty() && m_strManual.empty())) && GetEnvironmentSetting())
        bRet = 1;
    KW_INFO_TRACE_THIS("CKwHttpProxySettingWin32::Init, m_BrowserType="
                       << m_BrowserType << " m_strWpad=" << m_strWpad << " m_strAutoConfigURL=" << m_strAutoConfigURL
                       << " m_strManual=" << m_strManual << " m_strByPass=" << m_strByPass << " bRet=" << bRet);
    // Leaves no half-read texts behind, for instance a bypass list without a proxy, and puts the
    // type back to its starting value.
    if (!bRet) {
        m_strWpad.clear();
        m_strAutoConfigURL.clear();
        m_strManual.clear();
        m_strByPass.clear();
        m_BrowserType = 4;
    }
    return bRet;
}

int CKwHttpProxySettingWin32::GetDefaultBrowser()
{
    HKEY hKey = NULL;
    LSTATUS lResult = RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_QUERY_VALUE, &hKey);
    if (lResult != ERROR_SUCCESS) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetDefaultBrowser, RegOpenKeyEx");
        return lResult;
    }
    char szCommand[260] = {0};
    // Keeps the last zero of szCommand out of the registry's reach, so the searches below stop
    // inside the array. A command longer than 259 bytes makes the query fail instead of being cut.
    DWORD dwSize = sizeof(szCommand) - 1;
    lResult = RegQueryValueExA(hKey, NULL, NULL, NULL, reinterpret_cast<LPBYTE>(szCommand), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetDefaultBrowser, RegQueryValueEx1");
        return lResult;
    }
    // The first name found in the command decides. A command that names none of them counts as
    // type 0, so Internet Explorer's registry values are read for an unknown browser as well.
    if (kw_strcaserstr(szCommand, "iexplore.exe"))
        m_BrowserType = 0;
    else if (kw_strcaserstr(szCommand, "NETSCAPE.EXE"))
        m_BrowserType = 1;
    else if (kw_strcaserstr(szCommand, "NETSCP.EXE") || kw_strcaserstr(szCommand, "NETSCP6.EXE"))
        m_BrowserType = 2;
    else if (kw_strcaserstr(szCommand, "FIREFOX.EXE"))
        m_BrowserType = 3;
    else {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetDefaultBrowser, str=" << szCommand);
        m_BrowserType = 0;
    }
    return 1;
}

// Returns 1 as soon as the key opens, even if no value was found in it; Init then sees the empty
// texts and turns to the environment. The server and the bypass list are read only while
// ProxyEnable is nonzero, the configuration address in either case.
int CKwHttpProxySettingWin32::GetIESetting()
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetIESetting, RegOpenKeyEx");
        return 0;
    }
    DWORD dwEnable = 0;
    DWORD dwSize = sizeof(dwEnable);
    if (RegQueryValueExA(hKey, "ProxyEnable", NULL, NULL, reinterpret_cast<LPBYTE>(&dwEnable), &dwSize) ==
            ERROR_SUCCESS &&
        dwEnable) {
        CKwString strServer;
        if (KwQueryText(hKey, "ProxyServer", strServer)) {
            // A server text without a scheme, such as "proxy:8080", becomes "http=proxy:8080",
            // because GetProxyInfo finds entries by their prefix only. A text such as
            // "http=a:80;https=b:443" already has prefixes and is taken as it stands.
            m_strManual.clear();
            if (!std::strstr(strServer.c_str(), "ftp=") && !std::strstr(strServer.c_str(), "gopher=") &&
                !std::strstr(strServer.c_str(), "http=") && !std::strstr(strServer.c_str(), "https=") &&
                !std::strstr(strServer.c_str(), "socks="))
                m_strManual = "http=";
            m_strManual += strServer;
        }
        KwQueryText(hKey, "ProxyOverride", m_strByPass);
    }
    KwQueryText(hKey, "AutoConfigURL", m_strAutoConfigURL);
    RegCloseKey(hKey);
    return 1;
}

// Walks the value field by field: three words, three counted texts, one more word, then the
// counted address. A value that ends too early turns the stream bad, and the checks after each
// length and after the last read turn that into 0, with aWpad left empty.
int CKwHttpProxySettingWin32::ParseConnectionSettings(const char* aData, DWORD aLength, CKwString& aWpad)
{
    aWpad.clear();
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CKwByteStream stream(block);
    DWORD dwVersion = 0, dwCounter = 0, dwFlags = 0, dwUnnamed = 0;
    stream >> dwVersion >> dwCounter >> dwFlags;
    // Three texts passed over, a word, then the WPAD script address; every length is checked by the read.
    for (int i = 0; i < 3 && stream.IsGood(); ++i) {
        DWORD dwLength = 0;
        stream >> dwLength;
        // The length is compared with the block before a string of that size is made, so a wrong
        // length cannot ask for a huge allocation.
        if (!stream.IsGood() || dwLength > block.GetTopLevelLength())
            return 0;
        CKwString strSkip(dwLength, '\0');
        stream.Read(&strSkip[0], dwLength);
    }
    stream >> dwUnnamed;
    DWORD dwLength = 0;
    stream >> dwLength;
    if (!stream.IsGood() || dwLength > block.GetTopLevelLength())
        return 0;
    CKwString strWpad(dwLength, '\0');
    stream.Read(&strWpad[0], dwLength);
    if (!stream.IsGood())
        return 0;
    // The address is reported only when bit 0x8 of the flags is set; otherwise the call still
    // succeeds, with aWpad empty. The text is cut at its first zero byte, since the counted length
    // may cover more than the address.
    if (dwFlags & 0x8)
        aWpad = strWpad.substr(0, strWpad.find('\0'));
    return 1;
}

int CKwHttpProxySettingWin32::GetIEWpadSetting()
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections",
                      0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetIEWpadSetting, RegOpenKeyEx");
        return 0;
    }
    char buffer[1024];
    // A value larger than the buffer makes the query fail with an error code, so it is refused
    // whole and never parsed in part.
    DWORD dwSize = sizeof(buffer);
    LSTATUS lResult =
        RegQueryValueExA(hKey, "DefaultConnectionSettings", NULL, NULL, reinterpret_cast<LPBYTE>(buffer), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetIEWpadSetting, RegQueryValueEx1");
        return 0;
    }
    CKwString strWpad;
    if (!ParseConnectionSettings(buffer, dwSize, strWpad)) {
        KW_ERROR_TRACE_THIS("CKwHttpProxySettingWin32::GetIEWpadSetting, wrong setting.");
        return 0;
    }
    // An empty address means that detection is off, which is no reason to replace m_strWpad.
    if (!strWpad.empty())
        m_strWpad = strWpad;
    return 1;
}

// Works in one go: the preferences are already in this object's members when Start returns, so the
// reader can be released right after it. The result tells whether the file could be opened and
// read, not whether it names a proxy.
int CKwHttpProxySettingWin32::GetNetscapeSetting(int aBrowserType)
{
    CKwString strRegistryPath;
    CKwHttpMozillaProfile profile(aBrowserType);
    int bRet = profile.GetPrefsPath(strRegistryPath);
    if (bRet) {
        if (m_pPrefGet)
            m_pPrefGet->ReleaseReference();
        m_pPrefGet = new (std::nothrow) CNetscapePrefGet(this);
        // From here on the result stands for the reading, so a failed allocation returns 0
        // although the path was found.
        bRet = 0;
        if (m_pPrefGet) {
            m_pPrefGet->AddReference();
            bRet = m_pPrefGet->Start(strRegistryPath) == 0 ? 1 : 0;
            m_pPrefGet->ReleaseReference();
            m_pPrefGet = NULL;
        }
    }
    KW_INFO_TRACE_THIS("CKwHttpProxySettingWin32::GetNetscapeSetting, bRet=" << bRet
                                                                             << " strRegistryPath=" << strRegistryPath);
    return bRet;
}

int CKwHttpProxySettingWin32::GetEnvironmentSetting()
{
    if (!m_Environment.Read())
        return 0;
    // The environment gives manual proxies only, so addresses left by a browser are dropped.
    // Setting the browser type matters as much as the texts: it opens TakeProxyCredentials and
    // switches IsByPass to the no_proxy rules.
    m_strWpad.clear();
    m_strAutoConfigURL.clear();
    m_strManual = m_Environment.GetManual();
    m_strByPass = m_Environment.GetByPass();
    m_BrowserType = KW_PROXY_SETTING_ENVIRONMENT;
    return 1;
}

int CKwHttpProxySettingWin32::TakeProxyCredentials(const CKwString& aHost, WORD aPort, CKwString& aUserName,
                                                   CKwString& aPassword)
{
    // The environment reader may hold credentials even though another source was used in the end;
    // they are handed out only when its proxies are the ones in force.
    if (m_BrowserType != KW_PROXY_SETTING_ENVIRONMENT)
        return 0;
    return m_Environment.TakeCredentials(aHost, aPort, aUserName, aPassword);
}

// ---- CNetscapePrefGet

CNetscapePrefGet::CNetscapePrefGet(CKwHttpProxySettingWin32* aSetting) : m_pSetting(aSetting), m_pChannel(NULL) {}

CNetscapePrefGet::~CNetscapePrefGet()
{
    if (m_pChannel) {
        m_pChannel->Disconnect(0);
        m_pChannel->ReleaseReference();
    }
}

// The error returns leave m_pChannel set; the destructor disconnects and releases it.
int CNetscapePrefGet::Start(const CKwString& aPathName)
{
    KW_ASSERTE_RETURN(!aPathName.empty(), 10008);
    m_pChannel = new (std::nothrow) CKwChannelFile();
    if (!m_pChannel)
        return 10007;
    m_pChannel->AddReference();
    if (!m_pChannel->Init(aPathName))
        return 10001;
    // Must be set before AsyncOpen, so that the data arrives through OnReceive while this call is
    // still running. GetNetscapeSetting releases the reader straight afterwards and depends on it.
    int nSync = 1;
    m_pChannel->SetOption(KW_OPT_CHANNEL_FILE_SYNC, &nSync);
    return m_pChannel->AsyncOpen(this);
}

// Collects the known preferences line by line first and looks at the mode only at the end, so
// their order in the file does not matter. If a name occurs twice, the later line wins. Just the
// texts belonging to the mode are written; with mode 0 or an unknown one the caller's strings stay
// as they were.
int CNetscapePrefGet::ParsePrefs(const CKwString& aText, CKwString& aWpad, CKwString& aAutoConfigURL,
                                 CKwString& aManual, CKwString& aByPass)
{
    CKwString values[kKwPrefCount];
    bool found[kKwPrefCount] = {false};
    size_t nAt = 0;
    while (nAt < aText.size()) {
        size_t nEnd = aText.find('\n', nAt);
        if (nEnd == CKwString::npos)
            nEnd = aText.size();
        CKwString strLine = aText.substr(nAt, nEnd - nAt);
        nAt = nEnd + 1;
        static const char s_Start[] = "user_pref(\"";
        if (strLine.compare(0, sizeof(s_Start) - 1, s_Start) != 0)
            continue;
        for (size_t i = 0; i < kKwPrefCount; ++i) {
            size_t nName = std::strlen(kKwPrefs[i].m_name);
            size_t nPos = sizeof(s_Start) - 1;
            // The quote after the name keeps "network.proxy.http" from matching a line for
            // "network.proxy.http_port", where the next character is "_". The size is tested
            // before that character is read.
            if (strLine.compare(nPos, nName, kKwPrefs[i].m_name) != 0 || strLine.size() <= nPos + nName ||
                strLine[nPos + nName] != '"')
                continue;
            // For user_pref("network.proxy.http_port", 8080); the name starts at 11 and is 23
            // long, so nPos becomes 36, the blank moves it to 37, and the text up to the
            // parenthesis is "8080".
            nPos += nName + 2; // the closing quote and the comma
            while (nPos < strLine.size() && (strLine[nPos] == ' ' || strLine[nPos] == '\t'))
                ++nPos;
            if (nPos >= strLine.size())
                break;
            size_t nClose;
            if (kKwPrefs[i].m_bText) {
                if (strLine[nPos] != '"')
                    break;
                ++nPos;
                nClose = strLine.find('"', nPos);
            } else {
                nClose = strLine.find(')', nPos);
            }
            if (nClose == CKwString::npos)
                break;
            values[i] = strLine.substr(nPos, nClose - nPos);
            found[i] = true;
            break;
        }
    }
    // Without a mode line nothing is set up, and without a version line SOCKS counts as version 5.
    int nProxyType = found[4] ? std::atoi(values[4].c_str()) : 0;
    int nSocksVersion = found[7] ? std::atoi(values[7].c_str()) : 5;
    if (nProxyType == 1) {
        aManual.clear();
        struct
        {
            int m_nHost, m_nPort;
            const char* m_pszPrefix;
        } entries[] = {{2, 1, "http="}, {6, 5, "https="}, {9, 8, nSocksVersion == 5 ? "socks5=" : "socks="}};
        // Kinds without a host are left out, and a missing port leaves out the colon. Host "a"
        // with port 8080 for http and host "s" with port 1080 for SOCKS 5 give
        // "http=a:8080;socks5=s:1080;", the form GetProxyInfo searches.
        for (const auto& entry : entries) {
            if (values[entry.m_nHost].empty())
                continue;
            aManual += entry.m_pszPrefix + values[entry.m_nHost];
            if (!values[entry.m_nPort].empty())
                aManual += ":" + values[entry.m_nPort];
            aManual += ";";
        }
        aByPass = values[3];
    } else if (nProxyType == 2) {
        aAutoConfigURL = values[0];
    } else if (nProxyType == 4) {
        aWpad = kKwWpadAddress;
    }
    return nProxyType;
}

// Parses the delivered data as the whole file and writes into the setting object's members. An
// empty delivery is treated as a disconnect, which lets go of the channel.
void CNetscapePrefGet::OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*)
{
    DWORD dwLength = aData.GetChainedLength();
    KW_INFO_TRACE_THIS("CNetscapePrefGet::OnReceive, len=" << dwLength);
    if (dwLength == 0) {
        OnDisconnect(10001, m_pChannel);
        return;
    }
    int nProxyType = ParsePrefs(aData.FlattenChained(), m_pSetting->m_strWpad, m_pSetting->m_strAutoConfigURL,
                                m_pSetting->m_strManual, m_pSetting->m_strByPass);
    KW_INFO_TRACE_THIS("CNetscapePrefGet::OnReceive, nProxytype=" << nProxyType);
}

void CNetscapePrefGet::OnSend(IKwTransport*, CKwTransportParameter*) {}

void CNetscapePrefGet::OnDisconnect(int, IKwTransport*)
{
    if (m_pChannel) {
        m_pChannel->Disconnect(0);
        m_pChannel->ReleaseReference();
        // Cleared so that the destructor, or a second disconnect, does not release the channel
        // again.
        m_pChannel = NULL;
    }
}

void CNetscapePrefGet::OnConnect(int, IKwChannel*) {}

// ---- CKwHttpProxyInfoGetterManual

CKwHttpProxyInfoGetterManual::CKwHttpProxyInfoGetterManual(CKwHttpProxyManager* aManager)
    : m_lReference(0), m_pManager(aManager), m_nStep(0), m_nBrowserType(4)
{}

DWORD CKwHttpProxyInfoGetterManual::AddReference()
{
    return static_cast<DWORD>(++m_lReference);
}

// The count starts at 0, so an owner must call AddReference before the first release. The
// remaining count is held in a local because the object may be gone by the return.
DWORD CKwHttpProxyInfoGetterManual::ReleaseReference()
{
    LONG lLeft = --m_lReference;
    if (lLeft == 0)
        delete this;
    return static_cast<DWORD>(lLeft);
}

int CKwHttpProxyInfoGetterManual::StartUp(const CKwString& aData)
{
    if (aData.empty())
        return 10008;
    m_strManual = aData;
    return 0;
}

// Starts the offers again from https; host and port play no part, since the manual list is the
// same for each target.
int CKwHttpProxyInfoGetterManual::Reset(const CKwString&, WORD)
{
    m_nStep = 0;
    return 1;
}

// Keeps the list in two forms, whole for the environment's rules and cut up for the browsers'
// rules. Separators in a row give no empty entries: "a, b;c" becomes "a", "b" and "c".
void CKwHttpProxyInfoGetterManual::SetByPass(const CKwString& aByPass, int aBrowserType)
{
    m_nBrowserType = aBrowserType;
    m_strByPass = aByPass;
    m_ByPass.clear();
    size_t nAt = 0;
    while (nAt < aByPass.size()) {
        size_t nEnd = aByPass.find_first_of(",; \t\r\n", nAt);
        if (nEnd == CKwString::npos)
            nEnd = aByPass.size();
        if (nEnd > nAt) {
            CByPass entry;
            entry.m_strName = aByPass.substr(nAt, nEnd - nAt);
            size_t nColon = entry.m_strName.rfind(':');
            entry.m_wPort =
                nColon == CKwString::npos ? 0 : static_cast<WORD>(std::atoi(entry.m_strName.c_str() + nColon + 1));
            m_ByPass.push_back(entry);
        }
        nAt = nEnd + 1;
    }
}

namespace {

// "*" any run, a trailing "*" at least one character; everything else equal, case counts; whole text used up.
bool KwStarMatch(const char* aText, const char* aPattern)
{
    if (!*aPattern)
        return !*aText;
    if (*aPattern == '*') {
        if (!aPattern[1])
            return *aText != 0;
        // Tries the rest of the pattern at each position of the text; the call after the loop
        // covers the case where the star takes all of it.
        for (const char* p = aText; *p; ++p)
            if (KwStarMatch(p, aPattern + 1))
                return true;
        return KwStarMatch("", aPattern + 1);
    }
    return *aText == *aPattern && KwStarMatch(aText + 1, aPattern + 1);
}

} // namespace

// Three sets of rules, chosen by browser type: no_proxy's for the environment, star patterns for
// type 0, and names or domain endings compared without regard to case for the others.
bool CKwHttpProxyInfoGetterManual::IsByPass(const CKwString& aHost, WORD aPort) const
{
    if (m_nBrowserType == KW_PROXY_SETTING_ENVIRONMENT)
        return CKwHttpProxyEnvironment::IsNoProxy(m_strByPass, aHost, aPort);
    for (const CByPass& entry : m_ByPass) {
        if (m_nBrowserType == 0) {
            if (KwStarMatch(aHost.c_str(), entry.m_strName.c_str()))
                return true;
            continue;
        }
        if (entry.m_wPort != 0 && entry.m_wPort != aPort)
            continue;
        const CKwString& strName = entry.m_strName;
        // A host shorter than the entry cannot match, and the pointer arithmetic below would start
        // before the host's first character.
        if (aHost.size() < strName.size())
            continue;
        if (!strName.empty() && strName[0] == '.') {
            if (::strcasecmp(aHost.c_str() + aHost.size() - strName.size(), strName.c_str()) == 0)
                return true;
        } else if (::strcasecmp(aHost.c_str(), strName.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Returns 0 with aPi NULL for a direct connection, 0 with aPi set for a proxy, and 1 when no proxy
// is left. Repeated calls move on through the kinds: "http=a:80;https=b:443" offers b:443, then
// a:80, then 1. A bypassed host uses up no step.
int CKwHttpProxyInfoGetterManual::GetProxyInfo(const CKwString& aHost, WORD aPort, CKwHttpProxyInfo*& aPi)
{
    aPi = NULL;
    if (IsByPass(aHost, aPort))
        return 0;
    while (m_nStep < 3) {
        // Advanced before the attempt, so a kind that is missing, or whose description cannot be
        // made, is passed over and not tried again until Reset.
        int nStep = m_nStep++;
        const char* pszPrefix = nStep == 0 ? "https=" : nStep == 1 ? "http=" : "socks=";
        CKwHttpProxyInfo::PROXY_TYPE type = nStep == 0   ? CKwHttpProxyInfo::HTTPS_PROXY
                                            : nStep == 1 ? CKwHttpProxyInfo::HTTP_PROXY
                                                         : CKwHttpProxyInfo::SOCKS_PROXY;
        size_t nAt = m_strManual.find(pszPrefix);
        if (nAt == CKwString::npos && nStep == 2) {
            pszPrefix = "socks5=";
            type = CKwHttpProxyInfo::SOCKS5_PROXY;
            nAt = m_strManual.find(pszPrefix);
        }
        if (nAt == CKwString::npos)
            continue;
        nAt += std::strlen(pszPrefix);
        size_t nEnd = m_strManual.find(';', nAt);
        CKwString strEntry = m_strManual.substr(nAt, nEnd == CKwString::npos ? CKwString::npos : nEnd - nAt);
        if (m_pManager->CreateProxyInfo(strEntry, type, aPi))
            return 0;
    }
    return 1;
}
