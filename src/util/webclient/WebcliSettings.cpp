#include "WebcliSettings.h"

#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"

namespace {

constexpr const char* kKey = "Software\\Kw\\WebClient";

} // namespace

DWORD CWebcliSettings::Number(const char* aName, DWORD aDefault)
{
    DWORD dwValue = aDefault;
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS) {
        DWORD dwRead = 0, dwSize = sizeof(dwRead);
        if (RegQueryValueExA(hKey, aName, NULL, NULL, reinterpret_cast<LPBYTE>(&dwRead), &dwSize) == ERROR_SUCCESS &&
            dwSize == sizeof(dwRead))
            dwValue = dwRead;
        RegCloseKey(hKey);
    }
    return dwValue;
}

CKwString CWebcliSettings::Text(const char* aName)
{
    char szText[MAX_PATH] = {0};
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS) {
        DWORD dwSize = sizeof(szText) - 1;
        if (RegQueryValueExA(hKey, aName, NULL, NULL, reinterpret_cast<LPBYTE>(szText), &dwSize) != ERROR_SUCCESS)
            szText[0] = '\0';
        RegCloseKey(hKey);
    }
    return CKwString(szText);
}
