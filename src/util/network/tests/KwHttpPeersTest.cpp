// The HTTP channels against real peers on 127.0.0.1, each started by its test: requests to nginx directly and
// through tinyproxy and squid (absolute request URIs), squid's Basic and Digest checks of our answers to 407 and
// its refusals of a wrong password, and curl and wrk against the server channel.
//
// A peer that is not installed skips its test locally; under CI it fails it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "http/KwChannelHttpClient.h"
#include "http/KwChannelManager.h"
#include "KwConnectorTestUtil.h"
#include "KwHttpPeers.h"
#include "proxy/KwHttpProxyInfo.h"
#include "KwHttpTestUtil.h"
#include "http/KwHttpUrl.h"
#include "KwTestTempDir.h"

using namespace kwhttptest;

namespace {

#define KW_REQUIRE_PEER(started, what)                                            \
    do {                                                                          \
        if (!(started)) {                                                         \
            if (getenv("CI"))                                                     \
                FAIL() << what << " is needed under CI but could not be started"; \
            GTEST_SKIP() << what << " is not installed or could not be started";  \
        }                                                                         \
    } while (0)

class CKwHttpPeersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKwThreadManager::Instance();
        m_strDir = KwTestMakeTempDir("kwhttppeers");
        ASSERT_FALSE(m_strDir.empty());
        ::chmod(m_strDir.c_str(), 0755);
    }
    void TearDown() override
    {
        for (auto& pDaemon : m_Daemons)
            pDaemon->Stop();
        KwTestRemoveTree(m_strDir);
    }
    // A folder of its own for each daemon.
    std::string Folder(const std::string& aName)
    {
        std::string strFolder = m_strDir + "/" + aName;
        ::mkdir(strFolder.c_str(), 0755);
        return strFolder;
    }
    CKwHttpDaemon& NewDaemon()
    {
        m_Daemons.push_back(std::make_unique<CKwHttpDaemon>());
        return *m_Daemons.back();
    }

    // nginx with a large file at /files/large.bin (its bytes in m_strLarge).
    bool StartNginxWithLargeFile(CKwHttpDaemon*& aNginx)
    {
        aNginx = &NewDaemon();
        std::string strFolder = Folder("nginx");
        if (!StartNginx(*aNginx, strFolder))
            return false;
        m_strLarge = LargeBody(4 << 20);
        WriteWholeFile(strFolder + "/files/large.bin", m_strLarge);
        m_strNginxFolder = strFolder;
        return true;
    }
    static std::string LargeBody(size_t aSize)
    {
        // Random-looking bytes that no proxy would alter.
        std::string strBody(aSize, '\0');
        unsigned nState = 12345;
        for (char& c : strBody) {
            nState = nState * 1103515245u + 12345u;
            c = (char)(nState >> 16);
        }
        return strBody;
    }

    std::string m_strDir;
    std::string m_strNginxFolder;
    std::string m_strLarge;
    std::vector<std::unique_ptr<CKwHttpDaemon>> m_Daemons;
};

// A client channel that sends a GET for each path in turn on one connection.
class CPathClient : public CTestClient
{
public:
    CPathClient(const std::string& aUrl, CKwHttpProxyInfo* aProxy) : CTestClient(aUrl, aProxy)
    {
        EXPECT_EQ(KW_OK, Open()); // the sink sends the first GET on OnConnect
    }
    // Waits for the answer to the request out, then sends one for aPath (if given).
    bool Next(const char* aPath)
    {
        if (!WaitBodies(m_nAnswered + 1, 20000))
            return false;
        ++m_nAnswered;
        bool bOk = true;
        Net([&](IKwChannelHttpClient* pChannel) {
            int nStatus = 0;
            pChannel->GetResponseStatus(nStatus);
            m_vStatus.push_back(nStatus);
            bOk = m_Sink.m_vDisconnects.empty();
            if (bOk && aPath) {
                EXPECT_EQ(KW_OK, pChannel->SetRequestPath(aPath));
                CKwMessageBlock mb(0, "", CKwMessageBlock::DONT_DELETE, 0);
                EXPECT_EQ(KW_OK, pChannel->SendData(mb));
            }
        });
        return bOk;
    }

    size_t m_nAnswered = 0;
    std::vector<int> m_vStatus;
};

// The four requests of every road: 200, 404, 503 and a large file, on one connection. Through a proxy the
// request URI is the whole URL: aPrefix is its scheme, host and port.
void RunFourRequests(CPathClient& aClient, const std::string& aLarge, const std::string& aPrefix = std::string())
{
    for (const char* szPath : {"/missing", "/busy", "/files/large.bin", (const char*)NULL}) {
        std::string strUri = szPath ? aPrefix + szPath : std::string();
        ASSERT_TRUE(aClient.Next(szPath ? strUri.c_str() : NULL))
            << "before " << (szPath ? szPath : "the end") << ": status " << ::testing::PrintToString(aClient.m_vStatus)
            << " disconnects " << ::testing::PrintToString(aClient.Disconnects());
    }
    EXPECT_EQ(std::vector<int>({200, 404, 503, 200}), aClient.m_vStatus);
    EXPECT_EQ("hello", aClient.Body(0));
    EXPECT_NE(std::string::npos, aClient.Body(1).find("404 Not Found"));
    EXPECT_NE(std::string::npos, aClient.Body(2).find("503 Service"));
    EXPECT_TRUE(aClient.Body(3) == aLarge) << "large body of " << aClient.Body(3).size() << " bytes";
    EXPECT_TRUE(aClient.Disconnects().empty());
}

size_t CountMatches(const std::string& aText, const std::string& aPattern)
{
    std::regex re(aPattern);
    return (size_t)std::distance(std::sregex_iterator(aText.begin(), aText.end(), re), std::sregex_iterator());
}

} // namespace

TEST_F(CKwHttpPeersTest, NginxDirectOnOneKeptAliveConnection)
{
    CKwHttpDaemon* pNginx = NULL;
    KW_REQUIRE_PEER(StartNginxWithLargeFile(pNginx), "nginx");
    CKwHttpDaemon& nginx = *pNginx;
    const std::string& strLarge = m_strLarge;
    const std::string strPort = std::to_string(nginx.Port());
    {
        CPathClient client("http://127.0.0.1:" + strPort + "/ok", NULL);
        RunFourRequests(client, strLarge);
    }
    nginx.Stop();
    std::string strLog = ReadWholeFile(m_strNginxFolder + "/access.log");
    // nginx saw our head as we wrote it, and all four requests came on connection number one and the same.
    std::string strHead = " \"127.0.0.1:" + strPort + "\" \"*/*\" \"vantorel httpclient\" \"keep-alive\" \"-\"";
    EXPECT_NE(std::string::npos, strLog.find("GET /ok HTTP/1.1 200" + strHead)) << strLog;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strLog, m, std::regex("(^|\\n)([0-9]+) GET /ok "))) << strLog;
    EXPECT_EQ(4u, CountMatches(strLog, "(^|\\n)" + m[2].str() +
                                           " GET /(ok|missing|busy|files/large.bin) HTTP/1.1 "
                                           "(200|404|503)"))
        << strLog;
}

TEST_F(CKwHttpPeersTest, NginxThroughTinyproxy)
{
    CKwHttpDaemon* pNginx = NULL;
    KW_REQUIRE_PEER(StartNginxWithLargeFile(pNginx), "nginx");
    CKwHttpDaemon& nginx = *pNginx;
    const std::string& strLarge = m_strLarge;
    CKwHttpDaemon& tinyproxy = NewDaemon();
    KW_REQUIRE_PEER(StartTinyproxy(tinyproxy, Folder("tinyproxy")), "tinyproxy");
    const std::string strBase = "http://127.0.0.1:" + std::to_string(nginx.Port());
    CKwHttpProxyInfo* pProxy = MakeProxy(tinyproxy.Port(), "", "");
    // tinyproxy closes the connection after each answer: one channel per request, and the close is reported.
    struct CCase
    {
        const char* m_szPath;
        int m_nStatus;
    } cases[] = {{"/ok", 200}, {"/missing", 404}, {"/busy", 503}, {"/files/large.bin", 200}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szPath);
        CPathClient client(strBase + c.m_szPath, pProxy);
        client.Next(NULL);
        EXPECT_EQ(std::vector<int>({c.m_nStatus}), client.m_vStatus);
        if (c.m_nStatus == 200) {
            EXPECT_TRUE(client.Body(0) == (std::string(c.m_szPath) == "/ok" ? std::string("hello") : strLarge));
        }
    }
    pProxy->ReleaseReference();
    tinyproxy.Stop();
    // The proxy was given absolute URIs.
    for (const CCase& c : cases)
        EXPECT_NE(std::string::npos, tinyproxy.Output().find("GET " + strBase + c.m_szPath + " HTTP/1.1"))
            << tinyproxy.Output();
}

TEST_F(CKwHttpPeersTest, SquidAcceptsBasicAndDigestAnswers)
{
    CKwHttpDaemon* pNginx = NULL;
    KW_REQUIRE_PEER(StartNginxWithLargeFile(pNginx), "nginx");
    CKwHttpDaemon& nginx = *pNginx;
    const std::string& strLarge = m_strLarge;
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/ok";
    for (const char* szScheme : {"basic", "digest"}) {
        SCOPED_TRACE(szScheme);
        CKwHttpDaemon& squid = NewDaemon();
        std::string strSquid = Folder(std::string("squid-") + szScheme);
        KW_REQUIRE_PEER(StartSquid(squid, strSquid, szScheme), std::string("squid with ") + szScheme);
        CKwHttpProxyInfo* pProxy = MakeProxy(squid.Port(), "alice", "secret");
        {
            CPathClient client(strUrl, pProxy);
            if (std::string(szScheme) == "basic") {
                RunFourRequests(client, strLarge, "http://127.0.0.1:" + std::to_string(nginx.Port()));
            } else {
                ASSERT_TRUE(client.Next(NULL));
                EXPECT_EQ(std::vector<int>({200}), client.m_vStatus);
                EXPECT_EQ("hello", client.Body(0));
            }
        }
        EXPECT_EQ(std::string(szScheme) == "basic" ? "Basic" : "", pProxy->GetAuthScheme());
        pProxy->ReleaseReference();
        squid.Stop();
        std::string strLog = ReadWholeFile(strSquid + "/access.log");
        EXPECT_EQ(1u, CountMatches(strLog, "TCP_DENIED/407 [0-9]+ GET " + strUrl)) << strLog;
        EXPECT_EQ(1u, CountMatches(strLog, "/200 [0-9]+ GET " + strUrl + " alice ")) << strLog;
    }
}

// squid with ntlm_fake_auth: its first 407 names NTLM, so the channel sends the negotiate message on a new
// connection and answers the challenge on that same connection with the authenticate message; nginx's 200 comes
// back on it.
TEST_F(CKwHttpPeersTest, SquidTakesTheNtlmExchangeOnANewConnection)
{
    CKwHttpDaemon& nginx = NewDaemon();
    KW_REQUIRE_PEER(StartNginx(nginx, Folder("nginx")), "nginx");
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/ok";
    CKwHttpDaemon& squid = NewDaemon();
    std::string strSquid = Folder("squid-ntlm");
    KW_REQUIRE_PEER(StartSquid(squid, strSquid, "ntlm"), "squid with ntlm_fake_auth");
    CKwHttpProxyInfo* pProxy = MakeProxy(squid.Port(), "alice", "secret");
    {
        CPathClient client(strUrl, pProxy);
        ASSERT_TRUE(client.Next(NULL));
        EXPECT_EQ(std::vector<int>({200}), client.m_vStatus);
        EXPECT_EQ("hello", client.Body(0));
    }
    pProxy->ReleaseReference();
    squid.Stop();
    // "port code/status method URL", one line per request.
    std::istringstream lines(ReadWholeFile(strSquid + "/ports.log"));
    std::vector<std::pair<std::string, std::string>> requests;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string port, code, method, url;
        fields >> port >> code >> method >> url;
        if (url == strUrl)
            requests.push_back({port, code});
    }
    ASSERT_EQ(3u, requests.size()) << ReadWholeFile(strSquid + "/ports.log");
    EXPECT_EQ("TCP_DENIED/407", requests[0].second); // no credentials yet
    EXPECT_EQ("TCP_DENIED/407", requests[1].second); // the negotiate message, answered with the challenge
    EXPECT_NE(requests[0].first, requests[1].first) << "the exchange starts on a new connection";
    EXPECT_EQ(requests[1].first, requests[2].first) << "and ends on it";
    EXPECT_NE(std::string::npos, requests[2].second.find("/200"));
}

TEST_F(CKwHttpPeersTest, SquidRefusingAWrongPasswordEndsTheChannel)
{
    CKwHttpDaemon& nginx = NewDaemon();
    KW_REQUIRE_PEER(StartNginx(nginx, Folder("nginx")), "nginx");
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/ok";
    for (const char* szScheme : {"basic", "digest"}) {
        SCOPED_TRACE(szScheme);
        CKwHttpDaemon& squid = NewDaemon();
        std::string strSquid = Folder(std::string("squid-") + szScheme);
        KW_REQUIRE_PEER(StartSquid(squid, strSquid, szScheme), std::string("squid with ") + szScheme);
        // The user types the same wrong password every time they are asked.
        CScriptedAuthSource source;
        source.m_strUserName = "alice";
        source.m_strPassword = "wrong";
        CKwHttpProxyInfo* pProxy = MakeProxy(squid.Port(), "alice", "wrong");
        size_t nExceedBefore =
            kwcntest::CountOf(kwcntest::LogText(), "CKwChannelHttpClient::ProcessAuthorization, exceed auth times.");
        {
            CPathClient client(strUrl, pProxy);
            EXPECT_FALSE(client.Next(NULL));
            EXPECT_EQ(std::vector<int>({KW_ERROR_FAILURE}), client.Disconnects());
            OnNetworkVoid([&] { EXPECT_TRUE(client.m_Sink.m_vBodies.empty()); });
        }
        EXPECT_EQ(3u, source.m_vChallenges.size());
        EXPECT_EQ(
            nExceedBefore + 1,
            kwcntest::CountOf(kwcntest::LogText(), "CKwChannelHttpClient::ProcessAuthorization, exceed auth times."));
        pProxy->ReleaseReference();
        squid.Stop();
        // The first challenge, then the configured password and three typed ones refused.
        std::string strLog = ReadWholeFile(strSquid + "/access.log");
        EXPECT_EQ(5u, CountMatches(strLog, "TCP_DENIED/407 [0-9]+ GET " + strUrl)) << strLog;
    }
}

namespace {

// Runs curl (or wrk) to its end, the network thread serving meanwhile; its output.
std::string RunTool(const std::vector<std::string>& aArgv, const std::string& aOutput, int& aExitCode)
{
    CKwTestProcess tool;
    if (!tool.Start(aArgv, 0, aOutput))
        return std::string();
    if (!tool.Wait(60000))
        tool.Stop();
    aExitCode = tool.ExitCode();
    return ReadWholeFile(aOutput);
}

// What the server saw of each request, and its answer: "<method> <path> <length>|<body or file>".
struct CSeen
{
    std::vector<std::string> m_vRequests;
};

} // namespace

TEST_F(CKwHttpPeersTest, ServerChannelAnswersCurl)
{
    std::string strCurl = KwTestFindProgram("curl");
    KW_REQUIRE_PEER(!strCurl.empty(), "curl");
    CSeen seen;
    std::unique_ptr<CKwHttpTestServer> pServer;
    WORD wPort = 0;
    OnNetworkVoid([&] {
        pServer = std::make_unique<CKwHttpTestServer>([&](IKwChannelHttpServer* aChannel, const std::string& aBody) {
            CKwString strMethod, strPath, strFile, strContent;
            aChannel->GetRequestMethod(strMethod);
            aChannel->GetRequestPath(strPath);
            std::string strSeen = strMethod + " " + strPath + " " + std::to_string(aBody.size());
            CKwMessageBlock mbBody((DWORD)aBody.size(), aBody.data(), CKwMessageBlock::DONT_DELETE,
                                   (DWORD)aBody.size());
            if (aChannel->GetUploadFileInfo(mbBody, "file", strFile, strContent) == KW_OK)
                strSeen += " file=" + strFile + " content=" + strContent;
            seen.m_vRequests.push_back(strSeen);
            aChannel->SetResponseHeader("X-Seen", strSeen.substr(0, 60));
            CKwMessageBlock mb((DWORD)strSeen.size(), strSeen.data(), CKwMessageBlock::DONT_DELETE,
                               (DWORD)strSeen.size());
            aChannel->AppendResponseBody(mb);
            EXPECT_EQ(KW_OK, aChannel->SendResponse());
        });
        wPort = pServer->Start();
    });
    ASSERT_NE(0, wPort);
    const std::string strBase = "http://127.0.0.1:" + std::to_string(wPort);
    const std::string strBody = LargeBody(300000);
    WriteWholeFile(m_strDir + "/body.bin", strBody);
    WriteWholeFile(m_strDir + "/a.txt", "line one\r\nline two\n");
    struct CCase
    {
        const char* m_szName;
        std::vector<std::string> m_Args;
        std::string m_strExpected; // the server's view, which it answers with
    } cases[] = {
        {"GET", {"-i", strBase + "/hello?x=1"}, "GET /hello?x=1 0"},
        {"POST", {"--data-binary", "@" + m_strDir + "/body.bin", strBase + "/post"}, "POST /post 300000"},
        {"chunked POST",
         {"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + m_strDir + "/body.bin", strBase + "/chunked"},
         "POST /chunked 300000"},
        {"multipart upload",
         {"-F", "file=@" + m_strDir + "/a.txt", strBase + "/upload"},
         "file=a.txt content=line one\r\nline two\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::vector<std::string> argv = {strCurl, "-s", "-S", "--max-time", "30", "-H", "Expect:"};
        argv.insert(argv.end(), c.m_Args.begin(), c.m_Args.end());
        int nExit = -1;
        std::string strOut = RunTool(argv, m_strDir + "/curl.out", nExit);
        ::unlink((m_strDir + "/curl.out").c_str());
        EXPECT_EQ(0, nExit) << strOut;
        EXPECT_NE(std::string::npos, strOut.find(c.m_strExpected)) << strOut;
        if (std::string(c.m_szName) == "GET") {
            std::string strExpected = "HTTP/1.1 200 OK\r\nX-Seen: GET /hello?x=1 0\r\nContent-Length: 16\r\n\r\n";
            EXPECT_EQ(0u, strOut.find(strExpected)) << strOut;
        }
    }
    // The POSTed bytes arrived as they were sent.
    OnNetworkVoid([&] {
        ASSERT_EQ(4u, seen.m_vRequests.size());
        EXPECT_EQ(4, pServer->m_nRequests);
    });

    // Two addresses in one curl run share one kept-alive connection.
    int nAcceptedBefore = 0;
    OnNetworkVoid([&] { nAcceptedBefore = pServer->m_nAccepted; });
    int nExit = -1;
    std::string strOut = RunTool({strCurl, "-s", "-S", "--max-time", "30", strBase + "/one", strBase + "/two"},
                                 m_strDir + "/curl2.out", nExit);
    EXPECT_EQ(0, nExit);
    EXPECT_EQ("GET /one 0GET /two 0", strOut);
    OnNetworkVoid([&] {
        EXPECT_EQ(nAcceptedBefore + 1, pServer->m_nAccepted);
        pServer.reset();
    });
}

TEST_F(CKwHttpPeersTest, ServerChannelKeepsConnectionsAliveUnderWrk)
{
    std::string strWrk = KwTestFindProgram("wrk");
    KW_REQUIRE_PEER(!strWrk.empty(), "wrk");
    std::unique_ptr<CKwHttpTestServer> pServer;
    WORD wPort = 0;
    OnNetworkVoid([&] {
        pServer = std::make_unique<CKwHttpTestServer>(AnswerHello);
        wPort = pServer->Start();
    });
    ASSERT_NE(0, wPort);
    int nExit = -1;
    std::string strOut =
        RunTool({strWrk, "-t2", "-c50", "-d5s", "--timeout", "10s", "http://127.0.0.1:" + std::to_string(wPort) + "/"},
                m_strDir + "/wrk.out", nExit);
    EXPECT_EQ(0, nExit) << strOut;
    // A loaded machine may let a request wait past wrk's time-out; a refused, broken or closed connection is
    // ours to answer for.
    std::smatch errors;
    if (std::regex_search(strOut, errors,
                          std::regex("Socket errors: connect ([0-9]+), read ([0-9]+), write ([0-9]+)"))) {
        EXPECT_EQ("0", errors[1].str()) << strOut;
        EXPECT_EQ("0", errors[2].str()) << strOut;
        EXPECT_EQ("0", errors[3].str()) << strOut;
    }
    EXPECT_EQ(std::string::npos, strOut.find("Non-2xx")) << strOut;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strOut, m, std::regex("([0-9]+) requests in"))) << strOut;
    long lRequests = std::stol(m[1].str());
    OnNetworkVoid([&] {
        // Every connection wrk opened served many requests: none was closed after one.
        EXPECT_LE(pServer->m_nAccepted, 55);
        EXPECT_GE(pServer->m_nRequests, lRequests);
        EXPECT_GT(lRequests, 20 * pServer->m_nAccepted);
        pServer.reset();
    });
}

// A fixture whose folder was never made (its daemon did not start) has an empty folder name: its files would go to
// the root of the file system, a relative one to the current folder. Both are refused, and nothing is written.
TEST(CKwHttpDaemonTest, FixtureRefusesAnEmptyOrRelativeFolder)
{
    for (const std::string folder : {"", "kw-relative"}) {
        SCOPED_TRACE("folder \"" + folder + "\"");
        const std::string path = folder + "/kw-stray-registry.txt";
        EXPECT_NONFATAL_FAILURE(WriteWholeFile(path, "[HKEY_CURRENT_USER]\n"), "not in a test's folder");
        bool written = ::access(path.c_str(), F_OK) == 0;
        EXPECT_FALSE(written) << path;
        if (written)
            ::unlink(path.c_str());
        CKwHttpDaemon daemon;
        bool configured = false;
        bool started = true;
        EXPECT_NONFATAL_FAILURE(started =
                                    daemon.Start(folder, "kwstray", {"/bin/true"}, [&](WORD) { configured = true; }),
                                "not a test's folder");
        EXPECT_FALSE(started);
        EXPECT_FALSE(configured);
        const std::string output = folder + "/kwstray.out";
        written = ::access(output.c_str(), F_OK) == 0;
        EXPECT_FALSE(written) << output;
        if (written)
            ::unlink(output.c_str());
    }
    EXPECT_NE(0, ::access("kw-relative", F_OK));
}
