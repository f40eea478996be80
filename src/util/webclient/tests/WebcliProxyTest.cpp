// Sites through real proxies: squid for the HTTP (http addresses only) and HTTPS (CONNECT) types, its 407 answered
// with the stored credentials before any prompt, and dante for SOCKS 4.
#include <gtest/gtest.h>

#include <string>

#include "KwInetSettings.h"
#include "KwTestCerts.h"
#include "KwTestDaemons.h"
#include "KwTestTool.h"
#include "WebcliTestKit.h"

namespace {

// Fetches /ok through real proxy daemons and proves the route from outside the client: by squid's
// access log, by the failure once a proxy is stopped, and by how often the credentials prompt was
// asked. The fixture first starts a plain and a TLS web server and registers its own CA; each test
// then starts the proxy it needs. The prompt counter is never set back, so the expected counts
// rely on each case running in its own process.
int g_nPrompts = 0;
// Returning false declines the retry, so a challenge that gets this far becomes the request's
// answer.
bool CountingPrompt(void*, bool, const char*, WORD, std::string&, std::string&)
{
    ++g_nPrompts;
    return false;
}

class CWebcliProxyTest : public CWebcliTest
{
protected:
    void SetUp() override
    {
        // Must come first: it points the registry at the test's own file, into which the CA path
        // is written below.
        CWebcliTest::SetUp();
        for (const char* tool : {"nginx", "squid", "openssl", "htpasswd"}) {
            // A skip here leaves the test body out, but TearDown still runs and has to cope with
            // daemons that were never started.
            if (!KwTestUseTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        m_strPeers = m_Home.Dir() + "/peers";
        // The empty first entry makes the parent folder, because mkdir creates one level only.
        for (const char* sub : {"", "/plain", "/tls", "/dante"})
            ::mkdir((m_strPeers + sub).c_str(), 0755);
        ASSERT_TRUE(kwtestdaemon::StartNginx(m_Plain, m_strPeers + "/plain")) << m_Plain.Output();
        ASSERT_TRUE(m_Ca.Make(m_strPeers + "/tls", "kwtestca"));
        // The certificate names the IP address because Tls() addresses the server by it, and the
        // host is checked against the certificate.
        ASSERT_TRUE(m_Ca.Issue("server", "IP:127.0.0.1"));
        ASSERT_TRUE(kwtestdaemon::StartNginx(m_Tls, m_strPeers + "/tls", true, " ssl",
                                             "    ssl_certificate " + m_Ca.Path("server.pem") +
                                                 ";\n    ssl_certificate_key " + m_Ca.Path("server.key") + ";\n"))
            << m_Tls.Output();
        HKEY hKey = NULL;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Platform\\Inet", 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &hKey, NULL));
        std::string ca = m_Ca.CaFile();
        // The size of a REG_SZ value includes its terminating NUL, hence the + 1.
        RegSetValueExA(hKey, "CAFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(ca.c_str()), (DWORD)ca.size() + 1);
        RegCloseKey(hKey);
        KwInetSetCredentialsPrompt(&CountingPrompt, nullptr);
    }
    void TearDown() override
    {
        m_Squid.Stop();
        // Empty when the test was skipped or used no squid. The daemon is stopped first, so
        // nothing writes into the folder while it is removed.
        if (!m_strSquid.empty())
            KwTestRemoveTree(m_strSquid);
        CWebcliTest::TearDown();
    }
    // A folder of its own: as root squid runs as another user, which must own it.
    void StartSquid()
    {
        m_strSquid = KwTestMakeTempDir("kwsquid-");
        ASSERT_TRUE(kwtestdaemon::StartSquid(m_Squid, m_strSquid, "basic")) << m_Squid.Output();
    }
    std::string SquidLog() { return KwTestReadFile(m_strSquid + "/access.log"); }

    // GET /ok of aSite through the proxy of aType on aPort with the stored credentials; the answer.
    std::string Get(const std::string& aSite, int aType, WORD aPort, int& aResult)
    {
        ISiteClient* pSite = Site(aSite);
        pSite->SetProxy("alice", "secret", "127.0.0.1", aPort, aType);
        int one = 1;
        pSite->SetOption(1, &one);
        CKwString response, object = "/ok";
        aResult = pSite->RequestSync(response, object, "GET", "", nullptr, 0);
        pSite->ReleaseReference();
        return response;
    }
    std::string Plain() const { return "http://127.0.0.1:" + std::to_string(m_Plain.Port()); }
    std::string Tls() const { return "https://127.0.0.1:" + std::to_string(m_Tls.Port()); }

    std::string m_strPeers, m_strSquid;
    kwtestdaemon::CKwHttpDaemon m_Plain, m_Tls, m_Squid, m_Dante;
    CKwTestCa m_Ca;
};

} // namespace

TEST_F(CWebcliProxyTest, TheHttpTypeCarriesHttpAddressesOnlyAndAnswers407WithTheStoredCredentials)
{
    StartSquid();
    int nResult = -1;
    EXPECT_EQ("hello", Get(Plain(), 1, m_Squid.Port(), nResult));
    EXPECT_EQ(KW_OK, nResult);
    std::string log = SquidLog();
    // A client sends a proxy the full address in the request line, so finding it in the log proves
    // that the request passed through squid.
    EXPECT_NE(std::string::npos, log.find("GET " + Plain() + "/ok")) << log;
    // An https address goes direct with the HTTP type.
    EXPECT_EQ("hello", Get(Tls(), 1, m_Squid.Port(), nResult));
    EXPECT_EQ(KW_OK, nResult);
    // The log still holds the first request, so the check looks for the TLS server's port, which a
    // CONNECT line would show.
    EXPECT_EQ(std::string::npos, SquidLog().find(":" + std::to_string(m_Tls.Port()))) << SquidLog();
    EXPECT_EQ(0, g_nPrompts) << "the stored credentials answer the proxy's challenge first";
}

TEST_F(CWebcliProxyTest, TheHttpsTypeTunnelsWithConnect)
{
    StartSquid();
    int nResult = -1;
    EXPECT_EQ("hello", Get(Tls(), 2, m_Squid.Port(), nResult));
    EXPECT_EQ(KW_OK, nResult);
    // The log names only host and port: the path travels inside the TLS tunnel, where squid cannot
    // read it.
    EXPECT_NE(std::string::npos, SquidLog().find("CONNECT 127.0.0.1:" + std::to_string(m_Tls.Port()))) << SquidLog();
    EXPECT_EQ(0, g_nPrompts);
}

TEST_F(CWebcliProxyTest, WrongStoredCredentialsFallToThePrompt)
{
    StartSquid();
    ISiteClient* pSite = Site(Plain());
    pSite->SetProxy("alice", "wrong", "127.0.0.1", m_Squid.Port(), 1);
    int one = 1;
    pSite->SetOption(1, &one);
    CKwString response, object = "/ok";
    // KW_OK despite the failed login: once the prompt declines, the 407 page is an ordinary
    // answer, and only the status tells.
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    EXPECT_EQ(407u, pSite->GetLastStatus());
    // The wrong stored credentials used up the first challenge without asking; the second
    // challenge went to the prompt.
    EXPECT_EQ(1, g_nPrompts);
    pSite->ReleaseReference();
}

TEST_F(CWebcliProxyTest, TheSocksTypeGoesThroughASocks4Server)
{
    // Checked here and not in SetUp, so that a missing danted skips this test alone.
    if (!KwTestUseTool("danted"))
        GTEST_SKIP() << "danted is not installed";
    ASSERT_TRUE(kwtestdaemon::StartDanted(m_Dante, m_strPeers + "/dante")) << m_Dante.Output();
    int nResult = -1;
    EXPECT_EQ("hello", Get(Plain(), 3, m_Dante.Port(), nResult));
    EXPECT_EQ(KW_OK, nResult);
    // Not direct: without the server the request fails.
    m_Dante.Stop();
    Get(Plain(), 4, m_Dante.Port(), nResult);
    EXPECT_EQ(10006, nResult);
}
