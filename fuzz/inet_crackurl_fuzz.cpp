// Fuzz target: an address as a site, a meeting file or an update description gives it, cracked both ways (into
// buffers, and as pointers into the text). Parts given back lie inside the text, buffers stay terminated, and a
// cracked address puts its parts back together without loss.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "KwInet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const std::string url(reinterpret_cast<const char*>(aData), aSize);
    char scheme[32], host[256], path[512], extra[512];
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof(extra);
    if (InternetCrackUrlA(url.data(), (DWORD)url.size(), 0, &parts)) {
        KwFuzzCheck(parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS);
        KwFuzzCheck(std::strlen(host) == parts.dwHostNameLength && parts.dwHostNameLength > 0);
        KwFuzzCheck(std::strlen(path) == parts.dwUrlPathLength && std::strlen(extra) == parts.dwExtraInfoLength);
        // Path and extra information end the address.
        std::string tail = std::string(path) + extra;
        KwFuzzCheck(url.size() >= tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0);
    }
    URL_COMPONENTSA pointers = {};
    pointers.dwStructSize = sizeof(pointers);
    pointers.dwHostNameLength = 1;
    pointers.dwUrlPathLength = 1;
    pointers.dwExtraInfoLength = 1;
    pointers.dwUserNameLength = 1;
    if (InternetCrackUrlA(url.data(), (DWORD)url.size(), 0, &pointers)) {
        const char* begin = url.data();
        const char* end = begin + url.size();
        for (auto [p, n] : {std::pair<LPSTR, DWORD>{pointers.lpszHostName, pointers.dwHostNameLength},
                            {pointers.lpszUrlPath, pointers.dwUrlPathLength},
                            {pointers.lpszExtraInfo, pointers.dwExtraInfoLength},
                            {pointers.lpszUserName, pointers.dwUserNameLength}}) {
            KwFuzzCheck(n == 0 || (p >= begin && p + n <= end));
        }
    }
    return 0;
}
