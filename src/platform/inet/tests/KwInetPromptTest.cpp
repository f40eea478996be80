// The credentials prompt as the updater's downloader uses it: a 401 read and dropped, the prompt asked, the request
// sent again on its handle with what was typed.
#include <gtest/gtest.h>

#include <string>

#include "KwInetSettings.h"
#include "KwInetTestKit.h"

namespace {

struct CAnswers
{
    bool retry = false;
    int asked = 0;
    bool proxy = true;
    std::string host;
    WORD port = 0;
};

bool Answer(void* aContext, bool aProxy, const char* aHost, WORD aPort, std::string& aUser, std::string& aPassword)
{
    CAnswers* answers = static_cast<CAnswers*>(aContext);
    ++answers->asked;
    answers->proxy = aProxy;
    answers->host = aHost;
    answers->port = aPort;
    aUser = "bob";
    aPassword = "pw-test-1";
    return answers->retry;
}

} // namespace

TEST_F(CKwInetTest, ARetriedPromptSendsTheRequestAgainWithTheTypedCredentials)
{
    WORD wPort = StartServer(R"({"routes": {"/upd/file.bin": {"auth": {"user": "bob", "password": "pw-test-1"},
        "body": "payload"}}})");
    ASSERT_NE(0, wPort);
    CAnswers answers;
    KwInetSetCredentialsPrompt(&Answer, &answers);
    HINTERNET hOpen = InternetOpenA("VANTOREL_HTTP_AGENT", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET hConnect = InternetConnectA(hOpen, "127.0.0.1", wPort, "", "", INTERNET_SERVICE_HTTP, 0, 1);
    LPCSTR accept[] = {"*/*", nullptr};
    HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", "/upd/file.bin", "HTTP/1.1", nullptr, accept,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                              INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES,
                                          1);
    ASSERT_NE(nullptr, hRequest);
    const DWORD kFlags =
        FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;
    struct Step
    {
        bool retry;
        DWORD dialog;
    } steps[] = {{false, (DWORD)ERROR_CANCELLED}, {true, (DWORD)ERROR_INTERNET_FORCE_RETRY}};
    for (const Step& step : steps) {
        ASSERT_TRUE(HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0));
        ASSERT_EQ(401u, Status(hRequest));
        std::string dropped;
        ASSERT_TRUE(ReadAll(hRequest, dropped));
        answers.retry = step.retry;
        EXPECT_EQ(step.dialog, InternetErrorDlg(nullptr, hRequest, ERROR_INTERNET_INCORRECT_PASSWORD, kFlags, nullptr));
    }
    EXPECT_EQ(2, answers.asked);
    EXPECT_FALSE(answers.proxy);
    EXPECT_EQ("127.0.0.1", answers.host);
    EXPECT_EQ(wPort, answers.port);
    ASSERT_TRUE(HttpSendRequestA(hRequest, nullptr, 0, nullptr, 0));
    EXPECT_EQ(200u, Status(hRequest));
    std::string body;
    ASSERT_TRUE(ReadAll(hRequest, body));
    EXPECT_EQ("payload", body);
    auto requests = m_Server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("VANTOREL_HTTP_AGENT", requests.back().Header("User-Agent"));
    EXPECT_EQ("*/*", requests.back().Header("Accept"));
    EXPECT_NE("", requests.back().Header("Authorization"));
    // Without a prompt, or told not to show one, every challenge is cancelled.
    KwInetSetCredentialsPrompt(nullptr, nullptr);
    EXPECT_EQ((DWORD)ERROR_CANCELLED, InternetErrorDlg(nullptr, hRequest, 0, FLAGS_ERROR_UI_FLAGS_NO_UI, nullptr));
    InternetCloseHandle(hRequest);
    InternetCloseHandle(hConnect);
    InternetCloseHandle(hOpen);
}
