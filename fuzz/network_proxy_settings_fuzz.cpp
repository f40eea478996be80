// Fuzz target: the browser settings a user's machine holds, as bytes: the first byte picks the reader (the
// connection-settings value, a prefs.js text, a profiles.ini text, a proxy variable of the environment and a
// no_proxy list). Nothing may crash, read outside the input or hand back more than the input held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "proxy/KwHttpMozillaProfile.h"
#include "proxy/KwHttpProxyEnvironment.h"
#include "proxy/KwHttpProxySetting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x40000)
        return 0;
    const std::string input(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    switch (aData[0] % 4) {
    case 0: {
        CKwString wpad;
        int rv = CKwHttpProxySettingWin32::ParseConnectionSettings(input.data(), (DWORD)input.size(), wpad);
        KwFuzzCheck(rv == 0 || rv == 1);
        KwFuzzCheck(wpad.size() <= input.size());
        KwFuzzCheck(rv == 1 || wpad.empty());
        break;
    }
    case 1: {
        CKwString wpad, autoConfig, manual, bypass;
        CNetscapePrefGet::ParsePrefs(input, wpad, autoConfig, manual, bypass);
        KwFuzzCheck(wpad.size() <= input.size() && autoConfig.size() <= input.size() && bypass.size() <= input.size());
        break;
    }
    case 3: {
        CKwHttpProxyEnvironment::CProxy proxy;
        const char* pWhy = NULL;
        int rv = CKwHttpProxyEnvironment::ParseProxyUrl(input, proxy, pWhy);
        KwFuzzCheck(rv == 0 || (rv == 10008 && proxy.m_strHost.empty() && pWhy && *pWhy));
        KwFuzzCheck(proxy.m_strHost.size() + proxy.m_strUserName.size() + proxy.m_strPassword.size() <= input.size());
        KwFuzzCheck(rv != 0 || proxy.m_wPort != 0);
        CKwString masked = CKwHttpProxyEnvironment::Masked(input);
        KwFuzzCheck(masked.size() <= input.size() + 3);
        size_t nSplit = input.find('\0');
        CKwHttpProxyEnvironment::IsNoProxy(input.substr(0, nSplit),
                                           nSplit == std::string::npos ? "" : input.substr(nSplit + 1), 80);
        break;
    }
    default: {
        CKwString path;
        int rv = CKwHttpMozillaProfile::ParseProfilesIni(input, path);
        KwFuzzCheck(rv == 0 || rv == 1);
        KwFuzzCheck(path.size() <= input.size());
        break;
    }
    }
    return 0;
}
