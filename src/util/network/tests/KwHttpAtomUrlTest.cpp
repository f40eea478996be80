// Atoms, URLs and proxy descriptions: resolution and interning, URL parse and print, refusal of unsafe URL text,
// and the proxy description's parse and comparison.
#include <gtest/gtest.h>

#include "http/KwChannelManager.h"
#include "http/KwHttpAtomList.h"
#include "proxy/KwHttpProxyInfo.h"
#include "http/KwHttpUrl.h"

// ResolveAtom strips spaces, ignores case and looks the name up in a table of known headers and
// methods. A known name gives the table's own text. An unknown one gives the null atom unless
// creation is asked for.
TEST(CKwHttpAtomListTest, ResolvesNamesToCanonicalAtoms)
{
    CKwHttpAtomList* pList = CKwHttpAtomList::Instance();
    ASSERT_NE(nullptr, pList);
    struct CCase
    {
        const char* m_szName;
        // Second argument of ResolveAtom: 0 only looks up, 1 also makes an atom for a name the
        // table lacks. For a known name such as "get" the result is the table's atom either way.
        int m_nCreate;
        const CKwHttpAtom* m_pExpected; // null: the null atom
    } cases[] = {
        {" content-length ", 0, &CKwHttpAtomList::Content_Length},
        {"CONTENT-LENGTH", 0, &CKwHttpAtomList::Content_Length},
        {"etag", 0, &CKwHttpAtomList::ETag},
        {"m-post", 0, &CKwHttpAtomList::M_Post},
        {"get", 1, &CKwHttpAtomList::Get},
        {"www-authenticate", 0, &CKwHttpAtomList::WWW_Authenticate},
        {"X-Custom", 0, nullptr},
        {"\tHost", 0, nullptr}, // only spaces are stripped
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwHttpAtom atom = pList->ResolveAtom(c.m_szName, c.m_nCreate);
        if (c.m_pExpected) {
            EXPECT_EQ(c.m_pExpected->get(), atom.get()); // the same canonical text, not just an equal one
        } else {
            EXPECT_EQ(nullptr, atom.get());
        }
    }
    // A zero byte never lets a longer name pass for a table name.
    EXPECT_EQ(nullptr, pList->ResolveAtom(CKwString("Host\0junk", 9), 0).get());
    // EXPECT_STREQ compares characters, while EXPECT_EQ on two char pointers in the loop above
    // compares addresses. These lines fix the spelling itself, which for ETag is "Etag".
    EXPECT_STREQ("Etag", CKwHttpAtomList::ETag.get());
    EXPECT_STREQ("GET", CKwHttpAtomList::Get.get());
    EXPECT_STREQ("M-POST", CKwHttpAtomList::M_Post.get());
    EXPECT_STREQ("Accept-Charset", CKwHttpAtomList::Accept_Charset.get());
}

// Atoms made outside the table share no text, so equality has to fall back on comparing names
// without regard to case. A comparison by pointer alone would make the first check fail.
TEST(CKwHttpAtomListTest, UnknownNamesCompareEqualWithoutGrowingTheTable)
{
    CKwHttpAtomList* pList = CKwHttpAtomList::Instance();
    CKwHttpAtom first = pList->ResolveAtom("X-Custom", 1);
    CKwHttpAtom second = pList->ResolveAtom("x-custom", 1);
    ASSERT_NE(nullptr, first.get());
    // A created atom keeps the spelling it was given, since there is no canonical form to replace
    // it with.
    EXPECT_STREQ("X-Custom", first.get());
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == pList->ResolveAtom("X-Other", 1));
    EXPECT_FALSE(first == CKwHttpAtomList::Host);
    // Created names are never interned: a fresh look-up without creation still finds nothing.
    EXPECT_EQ(nullptr, pList->ResolveAtom("X-Custom", 0).get());
    // A copy outlives the atom it came from.
    CKwHttpAtom copy;
    {
        CKwHttpAtom temp = pList->ResolveAtom("X-Temp", 1);
        copy = temp;
    }
    // The atom named temp is already destroyed here, so a copy that merely borrowed its pointer
    // would read freed text.
    EXPECT_STREQ("X-Temp", copy.get());
}

// Spaces are stripped before the name is tested for emptiness, so three spaces and "" end the same
// way, and asking for creation does not change that.
TEST(CKwHttpAtomListTest, EmptyNameIsTheNullAtom)
{
    EXPECT_EQ(nullptr, CKwHttpAtomList::Instance()->ResolveAtom("   ", 1).get());
    EXPECT_EQ(nullptr, CKwHttpAtomList::Instance()->ResolveAtom("", 1).get());
}

// Init returns 1 on success and splits the text into parts, from which the printed forms are
// built. The output can therefore differ from the input: the scheme is lowered, an empty path
// becomes "/" and a default port disappears.
TEST(CKwHttpUrlTest, ParsesAndPrints)
{
    struct CCase
    {
        const char* m_szText;
        const char* m_szScheme;
        const char* m_szHost;
        // A port that is absent, 0 or not a number falls back to the scheme's default, 80 for http
        // and 443 for https. A file URL has port 0.
        WORD m_wPort;
        const char* m_szPath;
        const char* m_szSpec;
        // With argument 0 the port is written only when it differs from the scheme's default: 8080
        // shows for http, 443 does not for https.
        const char* m_szNameAndPort;
        // With argument 1 the port is written regardless, so a file URL, with its empty host and
        // port 0, gives ":0".
        const char* m_szNameAndPortForced;
    } cases[] = {
        {"  HTTP://Server:8080/a/b?c#d", "http", "Server", 8080, "/a/b?c#d", "http://Server:8080/a/b?c#d",
         "Server:8080", "Server:8080"},
        {"http://server", "http", "server", 80, "/", "http://server/", "server", "server:80"},
        {"https://server:0/x", "https", "server", 443, "/x", "https://server/x", "server", "server:443"},
        {"https://server:443/x", "https", "server", 443, "/x", "https://server/x", "server", "server:443"},
        {"http://h:notanumber/", "http", "h", 80, "/", "http://h/", "h", "h:80"},
        {"file:///C:/dir/f.txt", "file", "", 0, "C:\\dir\\f.txt", "file:///C:\\dir\\f.txt", "", ":0"},
        {"file://C:/dir/f.txt", "file", "", 0, "C:\\dir\\f.txt", "file:///C:\\dir\\f.txt", "", ":0"},
        {"file://share/f", "file", "", 0, "share\\f", "file:///share\\f", "", ":0"},
        {"file://name", "file", "", 0, "name", "file:///name", "", ":0"},
        {"file:///C:/Program Files/p.js", "file", "", 0, "C:\\Program Files\\p.js", "file:///C:\\Program Files\\p.js",
         "", ":0"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szText);
        CKwHttpUrl url;
        ASSERT_EQ(1, url.Init(c.m_szText));
        EXPECT_EQ(c.m_szScheme, url.GetScheme());
        EXPECT_EQ(c.m_szHost, url.GetHostName());
        EXPECT_EQ(c.m_wPort, url.GetPort());
        EXPECT_EQ(c.m_szPath, url.GetPath());
        EXPECT_EQ(c.m_szSpec, url.GetAsciiSpec());
        EXPECT_EQ(c.m_szNameAndPort, url.GetNameAndPort(0));
        EXPECT_EQ(c.m_szNameAndPortForced, url.GetNameAndPort(1));
    }
}

// Leading spaces are tolerated, but white space and control characters inside an http URL are not:
// a line break in the path would end the request line and turn the rest into a header of its own.
// A path segment that is exactly ".." is refused too, for file URLs as well.
TEST(CKwHttpUrlTest, RefusesOtherSchemesEmptyHostsAndUnsafeText)
{
    const char* refused[] = {
        "",
        "   ",
        "ftp://server/x",
        "http:",
        "http://:80/x",
        "http:///x",
        "http://server/a\r\nX-Injected: 1",
        "http://server/a b",
        "http://ser ver/",
        "http://server\t/",
        "http://server/a/../b",
        "http://server/..",
        "file:///C:/dir/../secret",
        "file:///C:/dir/\x01name",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        CKwHttpUrl url;
        EXPECT_EQ(0, url.Init(text));
    }
    // Dots that are not a whole segment, and dots in the query, are ordinary.
    const char* accepted[] = {"http://server/a..b/", "http://server/x?p=../y", "file:///C:/a..b"};
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        CKwHttpUrl url;
        EXPECT_EQ(1, url.Init(text));
    }
}

TEST(CKwHttpUrlTest, SettersAndCopies)
{
    CKwHttpUrl url;
    ASSERT_EQ(1, url.Init("https://server/x"));
    // Reading the text once before the setters run fills the cache, so a setter that forgot to
    // drop it would be caught further down.
    EXPECT_EQ("https://server/x", url.GetAsciiSpec());
    url.SetPath("");
    EXPECT_EQ("/", url.GetPath());
    url.SetPortA(8443);
    EXPECT_EQ("https://server:8443/", url.GetAsciiSpec()); // the cached text follows the setters
    // Port 0 means the default of the scheme, here 443 for https, and not a literal zero.
    url.SetPortA(0);
    EXPECT_EQ(443, url.GetPort());
    EXPECT_EQ(0, url.SetNameAndPort(""));
    // Host and port are replaced together, while the scheme and the path set earlier stay.
    EXPECT_EQ(1, url.SetNameAndPort("other:81"));
    EXPECT_EQ("https://other:81/", url.GetAsciiSpec());

    // The count is raised to 1 first, because a copied count could not be told from a fresh one if
    // both were 0.
    url.AddReference();
    CKwHttpUrl copy(url);
    EXPECT_EQ(0u, copy.GetReference()); // the count is not copied
    EXPECT_EQ(url.GetAsciiSpec(), copy.GetAsciiSpec());
    CKwHttpUrl assigned;
    assigned = url;
    EXPECT_EQ("other", assigned.GetHostName());
    EXPECT_EQ(1u, url.GetReference());
}

// On failure the out pointer is null. On success the URL arrives with one reference that belongs
// to the caller, who has to release it.
TEST(CKwChannelManagerTest, CreateUrlRefusesWhatInitRefuses)
{
    CKwHttpUrl* pUrl = nullptr;
    EXPECT_EQ(KW_ERROR_FAILURE, CKwChannelManager::Instance()->CreateUrl(pUrl, "ftp://x"));
    EXPECT_EQ(nullptr, pUrl);
    ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, "http://x:81/p"));
    ASSERT_NE(nullptr, pUrl);
    EXPECT_EQ(1u, pUrl->GetReference());
    EXPECT_EQ("x:81", pUrl->GetNameAndPort(0));
    pUrl->ReleaseReference();
}

TEST(CKwHttpProxyInfoTest, InitSplitsHostAndPort)
{
    struct CCase
    {
        const char* m_szText;
        CKwHttpProxyInfo::PROXY_TYPE m_Type;
        int m_nResult;
        const char* m_szHost;
        // Without a port, or with port 0, the type decides: 80 for the HTTP and HTTPS kinds, 1080
        // for both SOCKS kinds.
        WORD m_wPort;
    } cases[] = {
        {"proxy:8080", CKwHttpProxyInfo::HTTP_PROXY, KW_OK, "proxy", 8080},
        {"proxy", CKwHttpProxyInfo::HTTP_PROXY, KW_OK, "proxy", 80},
        {"proxy", CKwHttpProxyInfo::SOCKS_PROXY, KW_OK, "proxy", 1080},
        {"proxy", CKwHttpProxyInfo::SOCKS5_PROXY, KW_OK, "proxy", 1080},
        {"proxy:0", CKwHttpProxyInfo::HTTPS_PROXY, KW_OK, "proxy", 80},
        {" proxy : 81", CKwHttpProxyInfo::HTTP_PROXY, KW_OK, "proxy", 81},
        {":8080", CKwHttpProxyInfo::HTTP_PROXY, KW_ERROR_INVALID_ARG, "", 0},
        {"   ", CKwHttpProxyInfo::HTTP_PROXY, KW_ERROR_INVALID_ARG, "", 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szText);
        CKwHttpProxyInfo info;
        // User name and scheme are set before Init to show what it resets: the user name stays in
        // every case, the scheme is cleared by a successful Init and kept by a failed one.
        info.SetUserName("u");
        info.SetAuthScheme("Basic");
        EXPECT_EQ(c.m_nResult, info.Init(c.m_szText, c.m_Type));
        EXPECT_EQ(c.m_szHost, info.GetHostName());
        EXPECT_EQ(c.m_wPort, info.GetPort());
        EXPECT_EQ("u", info.GetUserNameA()); // credentials survive a new Init
        EXPECT_EQ(c.m_nResult == KW_OK ? "" : "Basic", info.GetAuthScheme());
    }
}

// The proxy type and the user name play no part in Equal, so lower and socks match although both
// differ. Case in the host does count: "Proxy" and "proxy" are different.
TEST(CKwHttpProxyInfoTest, EqualComparesHostBytesAndPortOnly)
{
    CKwHttpProxyInfo upper, lower, socks, other;
    upper.Init("Proxy", 8080, CKwHttpProxyInfo::HTTP_PROXY);
    lower.Init("proxy", 8080, CKwHttpProxyInfo::HTTP_PROXY);
    socks.Init("proxy", 8080, CKwHttpProxyInfo::SOCKS_PROXY);
    other.Init("proxy", 8081, CKwHttpProxyInfo::HTTP_PROXY);
    socks.SetUserName("someone");
    EXPECT_EQ(0, upper.Equal(lower));
    EXPECT_EQ(1, lower.Equal(socks));
    EXPECT_EQ(0, lower.Equal(other));
    EXPECT_EQ(1, upper.Equal(upper));

    // The copy takes the user name but starts its own count at 0, so the first AddReference
    // returns 1. It has to live on the heap because the last release deletes it.
    CKwHttpProxyInfo* pShared = new CKwHttpProxyInfo(socks);
    EXPECT_EQ("someone", pShared->GetUserNameA());
    EXPECT_EQ(1u, pShared->AddReference());
    EXPECT_EQ(2u, pShared->AddReference());
    EXPECT_EQ(1u, pShared->ReleaseReference());
    EXPECT_EQ(0u, pShared->ReleaseReference()); // deleted here; the sanitizer build sees a leak or a double free
}
