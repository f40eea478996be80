// InternetCrackUrlA: an exact parser of http and https addresses.
#include <cstring>
#include <string_view>

#include "KwInet.h"
#include "KwPlatformErrors.h"

namespace {

bool Fail(long aError)
{
    SetLastError((DWORD)aError);
    return false;
}

bool SameNoCase(std::string_view aText, const char* aWord)
{
    size_t n = std::strlen(aWord);
    if (aText.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = aText[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != aWord[i])
            return false;
    }
    return true;
}

// One part into the caller's wish: a copy into its buffer, or a pointer into the address.
bool Give(std::string_view aPart, LPSTR& aBuffer, DWORD& aLength)
{
    if (aLength == 0 && aBuffer == nullptr)
        return true;
    if (aBuffer == nullptr) {
        aBuffer = const_cast<LPSTR>(aPart.data());
        aLength = (DWORD)aPart.size();
        return true;
    }
    if (aPart.size() + 1 > aLength) {
        aLength = (DWORD)aPart.size() + 1;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (!aPart.empty())
        std::memcpy(aBuffer, aPart.data(), aPart.size());
    aBuffer[aPart.size()] = '\0';
    aLength = (DWORD)aPart.size();
    return true;
}

} // namespace

BOOL InternetCrackUrlA(LPCSTR aUrl, DWORD aLength, DWORD aFlags, URL_COMPONENTSA* aParts)
{
    (void)aFlags;
    if (aUrl == nullptr || aParts == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string_view url(aUrl, aLength ? aLength : std::strlen(aUrl));
    for (char c : url) {
        if ((unsigned char)c < 0x20 || c == 0x7f)
            return Fail(ERROR_INTERNET_INVALID_URL);
    }
    size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    std::string_view scheme = url.substr(0, colon);
    INTERNET_SCHEME nScheme = SameNoCase(scheme, "http")    ? INTERNET_SCHEME_HTTP
                              : SameNoCase(scheme, "https") ? INTERNET_SCHEME_HTTPS
                                                            : INTERNET_SCHEME_UNKNOWN;
    if (nScheme == INTERNET_SCHEME_UNKNOWN)
        return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    std::string_view rest = url.substr(colon + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    std::string_view user, password;
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view login = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t sep = login.find(':');
        user = login.substr(0, sep);
        if (sep != std::string_view::npos)
            password = login.substr(sep + 1);
    }
    std::string_view host = authority, port;
    const bool bBracketed = !authority.empty() && authority[0] == '[';
    if (bBracketed) {
        size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return Fail(ERROR_INTERNET_INVALID_URL);
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return Fail(ERROR_INTERNET_INVALID_URL);
        if (!after.empty())
            port = after.substr(1);
    } else {
        size_t sep = authority.rfind(':');
        if (sep != std::string_view::npos) {
            host = authority.substr(0, sep);
            port = authority.substr(sep + 1);
        }
    }
    if (host.empty() || host.find_first_of(bBracketed ? " []@" : " :[]@") != std::string_view::npos)
        return Fail(ERROR_INTERNET_INVALID_URL);
    DWORD dwPort = nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (!port.empty()) {
        if (port.size() > 5)
            return Fail(ERROR_INTERNET_INVALID_URL);
        dwPort = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return Fail(ERROR_INTERNET_INVALID_URL);
            dwPort = dwPort * 10 + (DWORD)(c - '0');
        }
        if (dwPort > 65535)
            return Fail(ERROR_INTERNET_INVALID_URL);
    }
    size_t extraStart = tail.find_first_of("?#");
    std::string_view path = tail.substr(0, extraStart);
    std::string_view extra = extraStart == std::string_view::npos ? std::string_view() : tail.substr(extraStart);
    aParts->nScheme = nScheme;
    aParts->nPort = (INTERNET_PORT)dwPort;
    return Give(scheme, aParts->lpszScheme, aParts->dwSchemeLength) &&
           Give(host, aParts->lpszHostName, aParts->dwHostNameLength) &&
           Give(user, aParts->lpszUserName, aParts->dwUserNameLength) &&
           Give(password, aParts->lpszPassword, aParts->dwPasswordLength) &&
           Give(path, aParts->lpszUrlPath, aParts->dwUrlPathLength) &&
           Give(extra, aParts->lpszExtraInfo, aParts->dwExtraInfoLength);
}
