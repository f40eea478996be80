#include "KwInetSettings.h"

#include <cstdlib>
#include <mutex>

#include "KwPlatformErrors.h"
#include "KwPlatformRegistry.h"
#include "internal/KwInetHandle.h"

namespace {

std::mutex& PromptMutex()
{
    static std::mutex* s_pMutex = new std::mutex;
    return *s_pMutex;
}
KwInetCredentialsPrompt g_pPrompt = nullptr;
void* g_pPromptContext = nullptr;

} // namespace

KwInetSettings KwInetReadSettings()
{
    KwInetSettings settings;
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Platform\\Inet", 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return settings;
    char szCa[1024] = {0};
    DWORD dwSize = sizeof(szCa) - 1;
    if (RegQueryValueExA(hKey, "CAFile", NULL, NULL, reinterpret_cast<LPBYTE>(szCa), &dwSize) == ERROR_SUCCESS)
        settings.strCaFile = szCa;
    DWORD dwTimeout = 0;
    dwSize = sizeof(dwTimeout);
    if (RegQueryValueExA(hKey, "ReceiveTimeout", NULL, NULL, reinterpret_cast<LPBYTE>(&dwTimeout), &dwSize) ==
            ERROR_SUCCESS &&
        dwTimeout)
        settings.dwReceiveTimeoutMs = dwTimeout;
    RegCloseKey(hKey);
    return settings;
}

void KwInetSetCredentialsPrompt(KwInetCredentialsPrompt aPrompt, void* aContext)
{
    std::lock_guard<std::mutex> lock(PromptMutex());
    g_pPrompt = aPrompt;
    g_pPromptContext = aContext;
}

bool KwInetAskCredentials(bool aProxy, const char* aHost, WORD aPort, std::string& aUser, std::string& aPassword)
{
    KwInetCredentialsPrompt pPrompt = nullptr;
    void* pContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(PromptMutex());
        pPrompt = g_pPrompt;
        pContext = g_pPromptContext;
    }
    return pPrompt && pPrompt(pContext, aProxy, aHost, aPort, aUser, aPassword);
}
