#include "KwPlatformFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "internal/KwPlatformFilesInternal.h"

extern "C" {

DWORD GetModuleFileNameA(HMODULE aModule, LPSTR aFileName, DWORD aSize)
{
    std::string native = aModule == nullptr ? KwPlatformProgramPath() : KwPlatformModulePath(aModule);
    if (native.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string windows = native[0] == '/' ? KwPlatformFromNativePath(native.c_str()) : native;
    if (aFileName == nullptr || aSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (windows.size() >= aSize) {
        memcpy(aFileName, windows.data(), aSize - 1);
        aFileName[aSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return aSize;
    }
    memcpy(aFileName, windows.c_str(), windows.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(windows.size());
}

BOOL GetComputerNameA(LPSTR aBuffer, LPDWORD aSize)
{
    if (aSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    const char* configured = getenv("KW_COMPUTER_NAME");
    if (configured != nullptr && *configured != '\0') {
        name = configured;
    } else {
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) != 0) {
            strcpy(host, "LOCALHOST");
        }
        name = host;
        size_t dot = name.find('.');
        if (dot != std::string::npos) {
            name.resize(dot);
        }
        for (char& c : name) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
    }
    if (name.size() > MAX_COMPUTERNAME_LENGTH) {
        name.resize(MAX_COMPUTERNAME_LENGTH);
    }
    if (aBuffer == nullptr || *aSize < name.size() + 1) {
        *aSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(aBuffer, name.c_str(), name.size() + 1);
    *aSize = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserNameA(LPSTR aBuffer, LPDWORD aSize)
{
    if (aSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = KwFilesEnvOr("KW_USER_NAME", std::string());
    if (name.empty()) {
        struct passwd pw
        {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
            pw.pw_name != nullptr) {
            name = pw.pw_name;
        } else {
            name = KwFilesEnvOr("USER", "user");
        }
    }
    if (aBuffer == nullptr || *aSize < name.size() + 1) {
        *aSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(aBuffer, name.c_str(), name.size() + 1);
    *aSize = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

} // extern "C"

std::string KwPlatformProgramPath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return std::string();
    }
    buffer[n] = '\0';
    return buffer;
}
