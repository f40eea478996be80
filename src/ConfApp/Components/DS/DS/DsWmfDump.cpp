/*
 * Reads a debug switch from the registry and writes a page's bytes to one fixed file below the log
 * folder. The two functions share no state: the dump does not look at the switch itself, so its
 * caller has to ask first.
 */
#include "DsWmfDump.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"

bool DsWmfDumpWanted()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vantorel\\Debug\\NeedDebug", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE value[512] = {};
    // The last byte stays zero, because a text value is compared below as a zero-terminated
    // string.
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    bool on = false;
    if (RegQueryValueExA(key, "NeedWmfPage", nullptr, &type, value, &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD && size >= 4) {
            DWORD number = 0;
            std::memcpy(&number, value, 4);
            on = number != 0;
        } else if (type == REG_SZ) {
            const char* text = reinterpret_cast<const char*>(value);
            on = strcasecmp(text, "1") == 0 || strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0;
        }
    }
    RegCloseKey(key);
    return on;
}

std::string DsDumpWmfPage(const std::vector<uint8_t>& aBytes)
{
    const char* logs = CKwLog::Instance()->GetLogDir();
    if (logs == nullptr || logs[0] == '\0' || aBytes.empty())
        return "";
    std::string folder = std::string(logs) + "\\DS";
    // The log folder is taken before the folder inside it, and a refusal of either ends the dump
    // before a file is opened.
    if (!KwPlatformTakePrivateFolder(logs) || !KwPlatformTakePrivateFolder(folder.c_str()))
        return "";
    std::string path = folder + "\\WmfPage.emf";
    FILE* file = KwPlatformFopenPrivate(path.c_str());
    if (file == nullptr)
        return "";
    std::fwrite(aBytes.data(), 1, aBytes.size(), file);
    std::fclose(file);
    return path;
}
