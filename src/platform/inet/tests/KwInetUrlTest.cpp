#include <gtest/gtest.h>

#include <string>

#include "KwInet.h"
#include "KwPlatformErrors.h"

namespace {

struct Cracked
{
    BOOL ok = FALSE;
    DWORD error = 0;
    std::string scheme, host, user, password, path, extra;
    INTERNET_SCHEME nScheme = INTERNET_SCHEME_DEFAULT;
    INTERNET_PORT port = 0;
};

Cracked Crack(const char* aUrl)
{
    char scheme[16], host[64], user[32], password[32], path[128], extra[128];
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof(user);
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof(password);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof(extra);
    Cracked out;
    SetLastError(0);
    out.ok = InternetCrackUrlA(aUrl, 0, 0, &parts);
    out.error = GetLastError();
    if (out.ok) {
        out.scheme = scheme;
        out.host = host;
        out.user = user;
        out.password = password;
        out.path = path;
        out.extra = extra;
        out.nScheme = parts.nScheme;
        out.port = parts.nPort;
    }
    return out;
}

} // namespace

TEST(KwInetUrlTest, CracksHttpAndHttpsAddressesIntoTheirParts)
{
    struct Case
    {
        const char* url;
        INTERNET_SCHEME scheme;
        const char* host;
        INTERNET_PORT port;
        const char* path;
        const char* extra;
    } cases[] = {
        {"http://h/a/b.aspx?x=1#f", INTERNET_SCHEME_HTTP, "h", 80, "/a/b.aspx", "?x=1#f"},
        {"HTTPS://Site.example", INTERNET_SCHEME_HTTPS, "Site.example", 443, "", ""},
        {"https://h:8443/", INTERNET_SCHEME_HTTPS, "h", 8443, "/", ""},
        {"http://h:8080?q", INTERNET_SCHEME_HTTP, "h", 8080, "", "?q"},
        {"http://[::1]:81/p", INTERNET_SCHEME_HTTP, "::1", 81, "/p", ""},
        {"http://h#top", INTERNET_SCHEME_HTTP, "h", 80, "", "#top"},
    };
    for (const Case& c : cases) {
        Cracked got = Crack(c.url);
        ASSERT_TRUE(got.ok) << c.url << " error " << got.error;
        EXPECT_EQ(c.scheme, got.nScheme) << c.url;
        EXPECT_EQ(c.host, got.host) << c.url;
        EXPECT_EQ(c.port, got.port) << c.url;
        EXPECT_EQ(c.path, got.path) << c.url;
        EXPECT_EQ(c.extra, got.extra) << c.url;
    }
    Cracked login = Crack("http://u:p%40@h/");
    EXPECT_EQ("u", login.user);
    EXPECT_EQ("p%40", login.password);
}

TEST(KwInetUrlTest, RefusesOtherSchemesAndMalformedAddresses)
{
    struct Case
    {
        const char* url;
        long error;
    } cases[] = {
        {"ftp://h/f", ERROR_INTERNET_UNRECOGNIZED_SCHEME}, {"127.0.0.1", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"://h", ERROR_INTERNET_UNRECOGNIZED_SCHEME},      {"http://", ERROR_INTERNET_INVALID_URL},
        {"http://:80/", ERROR_INTERNET_INVALID_URL},       {"http://h:99999/", ERROR_INTERNET_INVALID_URL},
        {"http://h:8x/", ERROR_INTERNET_INVALID_URL},      {"http://h/a\nb", ERROR_INTERNET_INVALID_URL},
        {"http://[::1/", ERROR_INTERNET_INVALID_URL},
    };
    for (const Case& c : cases) {
        Cracked got = Crack(c.url);
        EXPECT_FALSE(got.ok) << c.url;
        EXPECT_EQ((DWORD)c.error, got.error) << c.url;
    }
}

TEST(KwInetUrlTest, PointsIntoTheAddressOrSaysTheSizeABufferNeeds)
{
    const char* url = "http://host.example/path?q";
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &parts));
    EXPECT_EQ(url + 7, parts.lpszHostName);
    EXPECT_EQ(12u, parts.dwHostNameLength);
    EXPECT_EQ(5u, parts.dwUrlPathLength);
    EXPECT_EQ(nullptr, parts.lpszExtraInfo);

    char host[4];
    URL_COMPONENTSA small = {};
    small.lpszHostName = host;
    small.dwHostNameLength = sizeof(host);
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &small));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(13u, small.dwHostNameLength);
}
