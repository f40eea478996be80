/*
 * Reads one registry value and returns the digits at its end as a number; each failure on the way
 * gives -1.
 */
#include "DsPresentationVersion.h"

#include <cctype>
#include <string>

#include "KwPlatformRegistry.h"

int DsPresentationVersion()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "PowerPoint.Application\\CurVer", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return -1;
    }
    char value[64] = {};
    // One byte is held back so that the zeroed buffer still ends in a zero when the stored text
    // has none.
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return -1;
    }
    std::string text(value);
    size_t start = text.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) {
        --start;
    }
    std::string digits = text.substr(start);
    // At most six digits are taken, which keeps std::stoi within the range of int.
    if (digits.empty() || digits.size() > 6) {
        return -1;
    }
    return std::stoi(digits);
}
