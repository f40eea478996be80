// Profile files of any content: every read stays inside its buffer with the Win32 results, a write keeps the rest
// of the file readable, and what was written reads back.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "KwPlatformProfile.h"

namespace {

std::string g_Path;

// A read into a buffer of aSize with guard bytes behind it: nothing past the buffer is touched, the text ends in a
// NUL within it and the result is its length (a list result counts to before the final NULs).
void CheckRead(const char* aSection, const char* aKey, DWORD aSize)
{
    char buffer[300];
    memset(buffer, 0x5A, sizeof(buffer));
    DWORD n = GetPrivateProfileStringA(aSection, aKey, "dflt", buffer, aSize, g_Path.c_str());
    for (size_t i = aSize; i < sizeof(buffer); ++i)
        KwFuzzCheck(buffer[i] == 0x5A);
    if (aSize == 0) {
        KwFuzzCheck(n == 0);
        return;
    }
    KwFuzzCheck(n < aSize);
    KwFuzzCheck(buffer[n] == '\0');
    if (aSection != nullptr && aKey != nullptr)
        KwFuzzCheck(strlen(buffer) == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (g_Path.empty()) {
        char folder[] = "/tmp/kwfuzzprofileXXXXXX";
        if (mkdtemp(folder) == nullptr)
            return 0;
        g_Path = std::string(folder) + "/p.ini";
    }
    FILE* file = fopen(g_Path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(aData, 1, aSize, file);
    fclose(file);

    // Names from the input's first line, so that matches happen.
    std::string first(reinterpret_cast<const char*>(aData), aSize);
    first = first.substr(0, first.find_first_of("\r\n=]")).c_str();
    if (!first.empty() && first[0] == '[')
        first.erase(0, 1);
    const char* names[] = {nullptr, "", "a", first.c_str()};
    for (const char* section : names)
        for (const char* key : names)
            for (DWORD size : {0u, 1u, 3u, 260u}) {
                CheckRead(section, key, size);
                if (section != nullptr && key != nullptr)
                    (void)GetPrivateProfileIntA(section, key, 5, g_Path.c_str());
            }

    // A write: the key reads back, and the file is still read without fault.
    if (!first.empty() && WritePrivateProfileStringA(first.c_str(), "kwkey", "kwvalue", g_Path.c_str())) {
        char value[16];
        GetPrivateProfileStringA(first.c_str(), "kwkey", "", value, sizeof(value), g_Path.c_str());
        KwFuzzCheck(strcmp(value, "kwvalue") == 0);
        CheckRead(nullptr, nullptr, 260);
        KwFuzzCheck(WritePrivateProfileStringA(first.c_str(), nullptr, nullptr, g_Path.c_str()) != FALSE);
    }
    return 0;
}
