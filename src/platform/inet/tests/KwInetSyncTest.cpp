// Synchronous requests against the recording server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KwInetTestKit.h"
#include "KwTestTool.h"

namespace {

const char kForm[] = "Content-Type:   application/x-www-form-urlencoded\r\n";

} // namespace

TEST_F(CKwInetTest, TheServerSeesTheExactBytesOfAFormPost)
{
    WORD wPort = StartServer(R"({"routes": {"/a.aspx": {"body": "done"}}})");
    ASSERT_NE(0, wPort);
    Handles h;
    ASSERT_TRUE(Open(h, "127.0.0.1", wPort, "POST", "a.aspx")) << GetLastError();
    const char body[] = "x=1&y=2"; // with its NUL: 8 bytes
    ASSERT_TRUE(HttpSendRequestA(h.hRequest, kForm, (DWORD)strlen(kForm), (LPVOID)body, sizeof(body)))
        << GetLastError();
    EXPECT_EQ(200u, Status(h.hRequest));
    std::string answer;
    ASSERT_TRUE(ReadAll(h.hRequest, answer));
    EXPECT_EQ("done", answer);

    auto requests = m_Server.Requests();
    ASSERT_EQ(1u, requests.size());
    const auto& r = requests[0];
    EXPECT_EQ("POST /a.aspx HTTP/1.1", r.method + " " + r.target + " " + r.version);
    EXPECT_EQ(std::string("x=1&y=2\0", 8), r.body);
    EXPECT_EQ("8", r.Header("Content-Length"));
    EXPECT_EQ("vantorelAgent", r.Header("User-Agent"));
    EXPECT_EQ("*", r.Header("Accept"));
    EXPECT_NE(std::string::npos, r.raw.find("\r\nContent-Type:   application/x-www-form-urlencoded\r\n"));
    EXPECT_EQ("", r.Header("Expect"));
    EXPECT_EQ("", r.Header("Cookie"));
    EXPECT_EQ("", r.Header("Proxy-Connection")) << "a direct request, whatever the environment says";
}

TEST_F(CKwInetTest, StatusAndLengthOfAnswersAreWhatTheServerSent)
{
    WORD wPort = StartServer(R"({"routes": {
        "/ok": {"body": "hello"},
        "/gone": {"status": 404, "body": "no such page"},
        "/broken": {"status": 500, "body": "oops"},
        "/empty": {"status": 200, "body": ""},
        "/chunked": {"mode": "chunked", "chunk": 7, "body": "0123456789abcdef"}}})");
    ASSERT_NE(0, wPort);
    struct Case
    {
        const char* object;
        DWORD status;
        long long length; // -1: no length (the query fails)
        const char* body;
    } cases[] = {
        {"/ok", 200, 5, "hello"}, {"/gone", 404, 12, "no such page"},        {"/broken", 500, 4, "oops"},
        {"/empty", 200, 0, ""},   {"/chunked", 200, -1, "0123456789abcdef"},
    };
    for (const Case& c : cases) {
        Handles h;
        ASSERT_TRUE(Open(h, "127.0.0.1", wPort, "GET", c.object));
        ASSERT_TRUE(HttpSendRequestA(h.hRequest, "", 0, nullptr, 0)) << c.object << " " << GetLastError();
        EXPECT_EQ(c.status, Status(h.hRequest)) << c.object;
        DWORD dwLength = 0, dwSize = sizeof(dwLength);
        BOOL bLength =
            HttpQueryInfoA(h.hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwLength, &dwSize, nullptr);
        if (c.length < 0) {
            EXPECT_FALSE(bLength) << c.object;
            EXPECT_EQ((DWORD)ERROR_HTTP_HEADER_NOT_FOUND, GetLastError()) << c.object;
        } else {
            EXPECT_TRUE(bLength) << c.object;
            EXPECT_EQ((DWORD)c.length, dwLength) << c.object;
        }
        std::string body;
        EXPECT_TRUE(ReadAll(h.hRequest, body)) << c.object;
        EXPECT_EQ(c.body, body) << c.object;
    }
}

TEST_F(CKwInetTest, AChunkedAnswerReadInKilobytesEqualsWhatCurlFetches)
{
    KW_TEST_REQUIRE_TOOL("curl");
    std::string payload;
    for (int i = 0; payload.size() < 50000; ++i)
        payload += "line " + std::to_string(i) + " of the chunked answer\n";
    WriteFile(m_strDir + "/payload.bin", payload);
    WORD wPort = StartServer(R"({"routes": {"/c": {"mode": "chunked", "chunk": 1500, "body_file": ")" + m_strDir +
                             R"(/payload.bin"}}})");
    ASSERT_NE(0, wPort);
    Handles h;
    ASSERT_TRUE(Open(h, "127.0.0.1", wPort, "GET", "/c"));
    ASSERT_TRUE(HttpSendRequestA(h.hRequest, "", 0, nullptr, 0));
    std::string body;
    int nReads = 0;
    ASSERT_TRUE(ReadAll(h.hRequest, body, 1024, &nReads));
    EXPECT_GE(nReads, (int)(payload.size() / 1024));
    WriteFile(m_strDir + "/got.bin", body);
    KwTestCommandResult fetch =
        KwTestRunCommand({"curl", "-s", "--noproxy", "*", "-o", m_strDir + "/ref.bin", m_Server.Url("/c")});
    ASSERT_EQ(0, fetch.status);
    EXPECT_EQ(0, KwTestRunCommand({"cmp", m_strDir + "/ref.bin", m_strDir + "/got.bin"}).status);
}

TEST_F(CKwInetTest, ConnectAndReceiveFailuresHaveWinInetErrors)
{
    WORD wPort = StartServer(R"({"routes": {"/silent": {"mode": "silent"}, "/close": {"mode": "close"}}})");
    ASSERT_NE(0, wPort);
    {
        // A port nothing listens on: the server's own, once it has stopped.
        CKwTestRecordingServer other;
        ::mkdir((m_strDir + "/other").c_str(), 0700);
        WORD wClosed = other.Start(m_strDir + "/other");
        other.Stop();
        Handles h;
        ASSERT_TRUE(Open(h, "127.0.0.1", wClosed, "GET", "/"));
        EXPECT_FALSE(HttpSendRequestA(h.hRequest, "", 0, nullptr, 0));
        EXPECT_EQ((DWORD)ERROR_INTERNET_CANNOT_CONNECT, GetLastError());
    }
    {
        Handles h;
        ASSERT_TRUE(Open(h, "127.0.0.1", wPort, "GET", "/close"));
        EXPECT_FALSE(HttpSendRequestA(h.hRequest, "", 0, nullptr, 0));
        EXPECT_EQ((DWORD)ERROR_INTERNET_CONNECTION_ABORTED, GetLastError());
    }
    {
        // A server that never answers ends at the receive time-out, not never.
        Handles h;
        ASSERT_TRUE(Open(h, "127.0.0.1", wPort, "GET", "/silent"));
        DWORD dwTimeout = 1000;
        ASSERT_TRUE(InternetSetOptionA(h.hRequest, INTERNET_OPTION_RECEIVE_TIMEOUT, &dwTimeout, sizeof(dwTimeout)));
        EXPECT_FALSE(HttpSendRequestA(h.hRequest, "", 0, nullptr, 0));
        EXPECT_EQ((DWORD)ERROR_INTERNET_TIMEOUT, GetLastError());
    }
}

TEST_F(CKwInetTest, RefusesControlCharactersInTheObjectAndHeaders)
{
    HINTERNET hOpen = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET hConnect = InternetConnectA(hOpen, "127.0.0.1", 9, "", "", INTERNET_SERVICE_HTTP, 0, 1);
    ASSERT_NE(nullptr, hConnect);
    EXPECT_EQ(nullptr, HttpOpenRequestA(hConnect, "POST", "/report?x=1&\n1&", "HTTP/1.1", "", nullptr, 0, 1));
    EXPECT_EQ((DWORD)ERROR_INTERNET_INVALID_URL, GetLastError());
    HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/", "HTTP/1.1", "", nullptr, 0, 1);
    ASSERT_NE(nullptr, hRequest);
    const char injected[] = "X-A: 1\rX-B: 2\r\n";
    EXPECT_FALSE(HttpSendRequestA(hRequest, injected, (DWORD)strlen(injected), nullptr, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_TRUE(InternetCloseHandle(hRequest));
    EXPECT_FALSE(InternetCloseHandle(hRequest));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    InternetCloseHandle(hConnect);
    InternetCloseHandle(hOpen);
}

TEST_F(CKwInetTest, PreconfiguredProxyComesFromTheInternetSettingsOnly)
{
    // The recording server stands in for a proxy: it sees the absolute address a proxy is asked for.
    WORD wPort = StartServer(R"({"default": {"body": "via proxy"}})");
    ASSERT_NE(0, wPort);
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    SetRegistryNumber(key, "ProxyEnable", 1);
    SetRegistryText(key, "ProxyServer", "http=127.0.0.1:" + std::to_string(wPort));
    SetRegistryText(key, "ProxyOverride", "<local>;*.skip.example");
    struct Case
    {
        const char* host;
        bool viaProxy;
    } cases[] = {{"site.example", true}, {"intranet", false}, {"a.skip.example", false}};
    for (const Case& c : cases) {
        size_t before = m_Server.Count();
        Handles h;
        ASSERT_TRUE(Open(h, c.host, 80, "GET", "/p?q=1"));
        BOOL bSent = HttpSendRequestA(h.hRequest, "", 0, nullptr, 0);
        if (c.viaProxy) {
            ASSERT_TRUE(bSent) << c.host << " " << GetLastError();
            auto requests = m_Server.Requests();
            ASSERT_EQ(before + 1, requests.size()) << c.host;
            EXPECT_EQ(std::string("http://") + c.host + "/p?q=1", requests.back().target);
        } else {
            // Direct, so the name does not resolve; the proxy saw nothing.
            EXPECT_FALSE(bSent) << c.host;
            EXPECT_EQ((DWORD)ERROR_INTERNET_NAME_NOT_RESOLVED, GetLastError()) << c.host;
            EXPECT_EQ(before, m_Server.Count()) << c.host;
        }
    }
}
