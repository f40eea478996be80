// Internet addresses: numeric text, "host:port" text, byte orders, comparisons, and names through the resolver's
// cache (answered from the platform's fake host table).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "KwDnsManager.h"
#include "KwError.h"
#include "KwInetAddr.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"
#include "KwTestHome.h"
#include "KwThreadManager.h"
#include "KwTestLogProbe.h"

namespace {

ULONG Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return htonl((a << 24) | (b << 16) | (c << 8) | d);
}

bool Contains(const std::string& aText, const std::string& aWhat)
{
    return aText.find(aWhat) != std::string::npos;
}

class CKwInetAddrNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Home.RestartLog();
        ASSERT_NE(nullptr, CKwThreadManager::Instance());
        KwPlatformFakeHostClear();
        KwPlatformFakeHostOnly(TRUE);
        KwPlatformHostLookupCountReset();
    }
    void TearDown() override { KwPlatformFakeHostClear(); }

    CKwTestHome m_Home;
};

} // namespace

TEST(CKwInetAddrTest, CombinedTextGivesHostAndPort)
{
    CKwTestHome home;
    home.RestartLog();
    struct Case
    {
        const char* text;
        ULONG addr;
        WORD port;
        const char* display;
        bool warns; // no colon
    } cases[] = {
        {"10.1.2.3:80", Ip(10, 1, 2, 3), 80, "10.1.2.3", false},
        {"10.1.2.3", Ip(10, 1, 2, 3), 0, "10.1.2.3", true},
        {"127.0.0.1:abc", Ip(127, 0, 0, 1), 0, "127.0.0.1", false}, // unreadable port
        {"127.0.0.1:70000", Ip(127, 0, 0, 1), 4464, "127.0.0.1", false}, // cut to 16 bits
        {":8080", 0, 8080, "0.0.0.0", false}, // empty host part
        {"0x7f.1:5", Ip(127, 0, 0, 1), 5, "127.0.0.1", false}, // the parser's short hex form
        {"1.2.3.4:22:33", Ip(1, 2, 3, 4), 22, "1.2.3.4", false}, // split at the first colon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CKwInetAddr addr;
        EXPECT_EQ(KW_OK, addr.Set(c.text));
        EXPECT_EQ(c.addr, addr.GetIpAddrIn4Bytes());
        EXPECT_EQ(c.port, addr.GetPort());
        EXPECT_TRUE(addr.IsResolved());
        EXPECT_EQ("", addr.GetHostName());
        EXPECT_EQ(c.display, addr.GetIpDisplayName());
        EXPECT_EQ((DWORD)AF_INET, addr.GetType());
        EXPECT_EQ(16u, addr.GetSize());
        // The constructor from combined text does the same.
        CKwInetAddr constructed(c.text);
        EXPECT_TRUE(constructed == addr);
    }
    std::string log = g_KwTestProcessLog.Text();
    EXPECT_TRUE(Contains(log, "CKwInetAddr::Set, unknow aIpAddrAndPort=10.1.2.3\r\n")) << log;
}

TEST(CKwInetAddrTest, BadCombinedTextIsRefusedAndLeavesTheAddress)
{
    CKwTestHome home;
    home.RestartLog();
    CKwInetAddr addr("192.168.0.9", 1234);

    EXPECT_EQ(KW_ERROR_INVALID_ARG, addr.Set((const char*)NULL));

    std::string longHost(256, 'h');
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, addr.Set((longHost + ":80").c_str()));
    EXPECT_EQ(KW_ERROR_NOT_AVAILABLE, addr.Set(longHost.c_str())); // no colon: the whole text is the host
    EXPECT_EQ(Ip(192, 168, 0, 9), addr.GetIpAddrIn4Bytes());
    EXPECT_EQ(1234, addr.GetPort());
    EXPECT_TRUE(addr.IsResolved());

    std::string log = g_KwTestProcessLog.Text();
    EXPECT_TRUE(Contains(log, "Assert failed: aIpAddrAndPort")) << log;
    EXPECT_TRUE(Contains(log, "Assert failed: (size_t)nAddrLen < sizeof(szBuf)")) << log;
}

TEST(CKwInetAddrTest, NumericTextAndTheBroadcastAddress)
{
    struct Case
    {
        const char* text;
        int converts; // IpAddrStringTo4Bytes
        ULONG value; // its out value
    } cases[] = {
        {"255.255.255.255", 1, INADDR_BROADCAST}, // the parser's value equals its failure value
        {"127.0.0.1", 1, Ip(127, 0, 0, 1)},
        {"0.0.0.0", 1, 0},
        {"", 1, 0},
        {NULL, 1, 0},
        {"1.2.3.256", 0, INADDR_NONE},
        {"not-a-number", 0, INADDR_NONE},
        {"255.255.255.255 ", 0, INADDR_NONE}, // only the exact text is the broadcast address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        DWORD dw = 12345;
        EXPECT_EQ(c.converts, CKwInetAddr::IpAddrStringTo4Bytes(c.text, dw));
        if (c.converts) {
            EXPECT_EQ(c.value, dw);
        }

        CKwInetAddr addr("10.0.0.1", 7);
        int rv = addr.SetIpAddrByString(c.text);
        if (c.converts) {
            EXPECT_EQ(KW_OK, rv);
            EXPECT_EQ(c.value, addr.GetIpAddrIn4Bytes());
        } else {
            EXPECT_EQ(KW_ERROR_FAILURE, rv);
            EXPECT_EQ(Ip(10, 0, 0, 1), addr.GetIpAddrIn4Bytes()) << "other text changes nothing";
        }
        EXPECT_EQ(7, addr.GetPort());
    }
    EXPECT_EQ("255.255.255.255", CKwInetAddr::IpAddr4BytesToString(INADDR_BROADCAST));
    EXPECT_EQ("1.2.3.4", CKwInetAddr::IpAddr4BytesToString(Ip(1, 2, 3, 4)));
    EXPECT_EQ("0.0.0.0", CKwInetAddr::s_kwInetAddrNull.GetIpDisplayName());
    EXPECT_EQ(0, CKwInetAddr::s_kwInetAddrNull.GetPort());
}

TEST(CKwInetAddrTest, PortAndAddressAreStoredInNetworkOrder)
{
    CKwInetAddr addr;
    EXPECT_EQ(KW_OK, addr.SetPortA(443));
    EXPECT_EQ(443, addr.GetPort());
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(addr.GetPtr());
    EXPECT_EQ(0x01, pBytes[2]);
    EXPECT_EQ(0xBB, pBytes[3]);

    EXPECT_EQ(KW_OK, addr.SetIpAddrBy4Bytes(0x0A000102u, FALSE)); // host order: 10.0.1.2
    EXPECT_EQ("10.0.1.2", addr.GetIpDisplayName());
    EXPECT_EQ(10, pBytes[4]);
    EXPECT_EQ(2, pBytes[7]);
    EXPECT_EQ(KW_OK, addr.SetIpAddrBy4Bytes(Ip(10, 0, 1, 3), TRUE));
    EXPECT_EQ("10.0.1.3", addr.GetIpDisplayName());

    // The socket address comes first and is a whole WinSock sockaddr_in with zeroed padding.
    EXPECT_EQ(static_cast<const void*>(&addr), static_cast<const void*>(addr.GetPtr()));
    EXPECT_EQ(AF_INET, addr.GetPtr()->sin_family);
    for (char c : addr.GetPtr()->sin_zero)
        EXPECT_EQ(0, c);
}

TEST(CKwInetAddrTest, ComparisonsIgnoreTheNameAndUseStoredOrder)
{
    CKwInetAddr a("10.0.0.1", 80);
    CKwInetAddr b(a);
    b.SetIpAddrBy4Bytes(Ip(10, 0, 0, 1)); // same values
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    CKwInetAddr other("10.0.0.1", 81);
    EXPECT_FALSE(a == other);

    // Order by the stored (network-order) numbers, not by their host-order meaning.
    CKwInetAddr low("2.0.0.1", 1); // stored 0x01000002
    CKwInetAddr high("1.0.0.2", 1); // stored 0x02000001
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    CKwInetAddr port256("1.1.1.1", 256); // stored port 0x0001
    CKwInetAddr port1("1.1.1.1", 1); // stored port 0x0100
    EXPECT_TRUE(port256 < port1);
    EXPECT_FALSE(port1 < port256);
    EXPECT_FALSE(port1 < port1);

    std::set<CKwInetAddr> unique = {a, b, other, port1, port256};
    EXPECT_EQ(4u, unique.size());

    CKwInetAddr assigned;
    assigned = other;
    EXPECT_TRUE(assigned == other);
    EXPECT_EQ(81, assigned.GetPort());
}

TEST_F(CKwInetAddrNameTest, NameIsTakenFromTheResolverCache)
{
    ULONG addrs[] = {Ip(10, 9, 8, 7), Ip(10, 9, 8, 6)};
    KwPlatformFakeHostSet("kw-addr-host", addrs, 2, 0, 0);

    CKwInetAddr addr;
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, addr.Set("kw-addr-host", 8080));
    EXPECT_FALSE(addr.IsResolved());
    EXPECT_EQ("kw-addr-host", addr.GetHostName());
    EXPECT_EQ("kw-addr-host", addr.GetIpDisplayName());
    EXPECT_EQ(0u, addr.GetIpAddrIn4Bytes());
    EXPECT_EQ(8080, addr.GetPort());

    // Asking again while the look-up runs joins it; once answered the cache gives the first address.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return addr.TryResolve() == KW_OK; }, 10000));
    EXPECT_TRUE(addr.IsResolved());
    EXPECT_EQ("", addr.GetHostName());
    EXPECT_EQ(Ip(10, 9, 8, 7), addr.GetIpAddrIn4Bytes());
    EXPECT_EQ("10.9.8.7", addr.GetIpDisplayName());
    EXPECT_EQ(8080, addr.GetPort());

    // A second address for the same name is taken at once, without another look-up.
    CKwInetAddr second("kw-addr-host:21");
    EXPECT_TRUE(second.IsResolved());
    EXPECT_EQ(Ip(10, 9, 8, 7), second.GetIpAddrIn4Bytes());
    EXPECT_EQ(21, second.GetPort());
    EXPECT_EQ(1, KwPlatformHostLookupCount());

    // Equal to a numeric address of the same value although one was given a name.
    EXPECT_TRUE(second == CKwInetAddr("10.9.8.7", 21));
}

TEST_F(CKwInetAddrNameTest, FailedNameStaysUnresolved)
{
    KwPlatformFakeHostSet("kw-addr-bad", NULL, 0, WSAHOST_NOT_FOUND, 0);
    CKwInetAddr addr;
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, addr.Set("kw-addr-bad", 80));
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return KwPlatformHostLookupCount() >= 1; }, 10000));
    // A failed answer is not an address: asking again joins or starts a look-up, and the name stays.
    EXPECT_EQ(KW_ERROR_WOULD_BLOCK, addr.TryResolve());
    EXPECT_FALSE(addr.IsResolved());
    EXPECT_EQ(0u, addr.GetIpAddrIn4Bytes());
    EXPECT_EQ("kw-addr-bad", addr.GetIpDisplayName());
}

TEST_F(CKwInetAddrNameTest, TryResolveOnResolvedAddressDoesNotAskTheResolver)
{
    CKwInetAddr addr("127.0.0.1", 1);
    EXPECT_EQ(KW_OK, addr.TryResolve());
    EXPECT_EQ(0, KwPlatformHostLookupCount());
    EXPECT_TRUE(Contains(g_KwTestProcessLog.Text(), "Assert failed: !IsResolved()"));
}
