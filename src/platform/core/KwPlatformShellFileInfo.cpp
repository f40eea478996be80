// SHGetFileInfoW's type names from the registry stand-in.
#include <algorithm>
#include <cstring>
#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformRegistry.h"
#include "KwPlatformShell.h"

namespace {

// The default value of HKEY_CLASSES_ROOT\aKey, "" when there is none.
std::string ClassesDefault(const std::string& aKey)
{
    HKEY key = nullptr;
    if (aKey.empty() || RegOpenKeyExA(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    char value[256] = {};
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    const LSTATUS error = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

} // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR aPath, DWORD, SHFILEINFOW* aInfo, UINT aInfoSize, UINT aFlags)
{
    if (aPath == nullptr || aInfo == nullptr || aInfoSize < sizeof(SHFILEINFOW) ||
        (aFlags & ~(SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES)) != 0 || (aFlags & SHGFI_TYPENAME) == 0)
        return 0;
    const std::u16string path(aPath);
    const size_t slash = path.find_last_of(u"\\/");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    std::u16string type = u"File";
    if (dot != std::u16string::npos && dot + 1 < name.size()) {
        const std::u16string extension = name.substr(dot + 1);
        const std::string friendly =
            ClassesDefault(ClassesDefault(KwUtf16ToUtf8(name.data() + dot, name.size() - dot)));
        if (!friendly.empty()) {
            type = KwUtf8ToUtf16(friendly);
        } else {
            std::u16string upper = extension;
            for (char16_t& c : upper)
                c = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
            type = upper + u" File";
        }
    }
    std::memset(aInfo, 0, sizeof(SHFILEINFOW));
    const size_t length = std::min(type.size(), std::size(aInfo->szTypeName) - 1);
    std::memcpy(aInfo->szTypeName, type.data(), length * sizeof(WCHAR));
    return 1;
}
