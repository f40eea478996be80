#pragma once
// Helpers of the proxy tests: browser settings given as they would be read, and a proxy manager made of them that
// the library's users (connectors, channels) find as the process's manager while it lives.
#include <cstring>

#include "proxy/KwHttpProxyManager.h"
#include "proxy/KwHttpProxySetting.h"
#include "KwPlatformRegistry.h"
#include "KwString.h"

namespace kwhttptest {

// Settings as a browser reader would report them.
class CKwFixedSetting : public CKwHttpProxySettingWin32
{
public:
    CKwFixedSetting(const CKwString& aWpad, const CKwString& aAuto, const CKwString& aManual, const CKwString& aByPass,
                    int aType)
    {
        m_strWpad = aWpad;
        m_strAutoConfigURL = aAuto;
        m_strManual = aManual;
        m_strByPass = aByPass;
        m_BrowserType = aType;
    }
    int GetProxySetting(CKwString& aWpad, CKwString& aAuto, CKwString& aManual, CKwString& aByPass, int& aType) override
    {
        aWpad = m_strWpad;
        aAuto = m_strAutoConfigURL;
        aManual = m_strManual;
        aByPass = m_strByPass;
        aType = m_BrowserType;
        return 1;
    }
};

// Internet Explorer as the default browser of the registry in use, with its "ProxyEnable" and "ProxyServer" (and
// "AutoConfigURL" when given).
inline void WriteIeSettings(DWORD aEnable, const char* aProxyServer, const char* aAutoConfigUrl = NULL)
{
    HKEY key = NULL;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL);
    const char command[] = "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome";
    RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof(command));
    RegCloseKey(key);
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, NULL, 0,
                    KEY_ALL_ACCESS, NULL, &key, NULL);
    RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aEnable), 4);
    RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(aProxyServer),
                   (DWORD)strlen(aProxyServer) + 1);
    if (aAutoConfigUrl)
        RegSetValueExA(key, "AutoConfigURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(aAutoConfigUrl),
                       (DWORD)strlen(aAutoConfigUrl) + 1);
    RegCloseKey(key);
}

// A manager over fixed settings (browser type 0, Internet Explorer's bypass rules), installed as the process's.
class CInstalledProxyManager
{
public:
    explicit CInstalledProxyManager(const CKwString& aManual, const CKwString& aAuto = CKwString(),
                                    const CKwString& aByPass = CKwString())
        : m_Manager(new CKwFixedSetting("", aAuto, aManual, aByPass, 0))
    {
        CKwHttpProxyManager::UseInstance(&m_Manager);
    }
    ~CInstalledProxyManager() { CKwHttpProxyManager::UseInstance(NULL); }
    CKwHttpProxyManager& Get() { return m_Manager; }
    // "host:port" of the proxy the manager would hand out now, "DIRECT", "none" (exhausted) or "pending".
    CKwString Current(const CKwString& aHost = "127.0.0.1", WORD aPort = 80)
    {
        CKwHttpProxyInfo* pPi = NULL;
        int rv = m_Manager.GetProxyInfo(aHost, aPort, pPi);
        if (rv == 2)
            return "pending";
        if (rv != 0)
            return "none";
        if (!pPi)
            return "DIRECT";
        CKwString strOut = pPi->GetHostName() + ":" + std::to_string(pPi->GetPort());
        pPi->ReleaseReference();
        return strOut;
    }

private:
    CKwHttpProxyManager m_Manager;
};

} // namespace kwhttptest
