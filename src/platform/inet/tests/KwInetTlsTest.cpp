// HTTPS against nginx: the test's own authority trusted through the setting, every other refusal as WinINet's.
#include <gtest/gtest.h>

#include <string>

#include "KwInetTestKit.h"
#include "KwTestCerts.h"
#include "KwTestDaemons.h"
#include "KwTestTool.h"

namespace {

class CKwInetTlsTest : public CKwInetTest
{
protected:
    void SetUp() override
    {
        CKwInetTest::SetUp();
        if (!KwTestUseTool("nginx") || !KwTestUseTool("openssl"))
            GTEST_SKIP() << "nginx or openssl is not installed";
        ASSERT_TRUE(m_Ca.Make(m_strDir, "kwtestca"));
        // A certificate for the address only: reached as "localhost" its name does not match.
        ASSERT_TRUE(m_Ca.Issue("server", "IP:127.0.0.1"));
        ASSERT_TRUE(m_Other.Make(m_strDir, "otherca"));
        ASSERT_TRUE(kwtestdaemon::StartNginx(m_Nginx, m_strDir, true, " ssl",
                                             "    ssl_certificate " + m_Ca.Path("server.pem") +
                                                 ";\n    ssl_certificate_key " + m_Ca.Path("server.key") + ";\n"))
            << m_Nginx.Output();
    }

    // GET /ok over https with aCaFile trusted ("" the system's); the error of the send, or 0 with the body.
    DWORD Fetch(const std::string& aCaFile, const char* aHost, std::string& aBody)
    {
        if (!aCaFile.empty())
            SetRegistryText("Software\\Kw\\Platform\\Inet", "CAFile", aCaFile);
        Handles h;
        if (!Open(h, aHost, m_Nginx.Port(), "GET", "/ok", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, 0, true))
            return GetLastError();
        if (!HttpSendRequestA(h.hRequest, "", 0, nullptr, 0))
            return GetLastError();
        EXPECT_EQ(200u, Status(h.hRequest));
        EXPECT_TRUE(ReadAll(h.hRequest, aBody));
        return 0;
    }

    CKwTestCa m_Ca, m_Other;
    kwtestdaemon::CKwHttpDaemon m_Nginx;
};

} // namespace

TEST_F(CKwInetTlsTest, TheTestAuthorityIsTrustedThroughTheSetting)
{
    std::string body;
    EXPECT_EQ(0u, Fetch(m_Ca.CaFile(), "127.0.0.1", body));
    EXPECT_EQ("hello", body);
}

TEST_F(CKwInetTlsTest, AnUntrustedAuthorityOrAnotherNameIsRefused)
{
    struct Case
    {
        const char* what;
        std::string caFile;
        const char* host;
        long error;
    } cases[] = {
        {"the system's authorities", "", "127.0.0.1", ERROR_INTERNET_INVALID_CA},
        {"another authority", m_Other.CaFile(), "127.0.0.1", ERROR_INTERNET_INVALID_CA},
        {"a certificate for 127.0.0.1 reached as localhost", m_Ca.CaFile(), "localhost",
         ERROR_INTERNET_SEC_CERT_CN_INVALID},
    };
    for (const Case& c : cases) {
        std::string body;
        EXPECT_EQ((DWORD)c.error, Fetch(c.caFile, c.host, body)) << c.what;
        EXPECT_EQ("", body) << c.what;
    }
    // nginx logged no request: none of them got past the handshake.
    EXPECT_EQ(std::string::npos, KwTestReadFile(m_strDir + "/access.log").find("GET /ok"));
}
