// Sites over WinINet against the recording server: bytes on the wire, asynchronous answers on the client's
// thread, the time-out scan on the held clock, challenges, the login rule and the answer limit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KwPlatformClock.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "WebcliTestKit.h"

namespace {

// Sends real requests to a recording server and compares both ends: what arrived there and what
// the caller or the sink got back. Synchronous sites return the answer from the call; asynchronous
// ones deliver it through this thread's event queue, so those tests must pump before they look at
// the sink. Time-outs are played on a held clock that the test moves itself. This script stands in
// for the user at the credentials prompt, giving one prepared decision per challenge.
struct CPromptScript
{
    std::vector<bool> retries; // answers in turn; Cancel once they run out
    std::string user, password;
    int asked = 0;
    // Static because the hook takes a plain function; the script itself comes back through the
    // context pointer.
    static bool Prompt(void* aContext, bool, const char*, WORD, std::string& aUser, std::string& aPassword)
    {
        CPromptScript* self = static_cast<CPromptScript*>(aContext);
        // The bound is tested before the element is read, so a challenge beyond the script counts
        // as Cancel.
        bool retry = self->asked < (int)self->retries.size() && self->retries[self->asked];
        ++self->asked;
        aUser = self->user;
        aPassword = self->password;
        return retry;
    }
};

} // namespace

TEST_F(CWebcliTest, ASynchronousFormPostReachesTheServerAsMade)
{
    ASSERT_NE(0, StartServer(R"({"routes": {"/a.aspx": {"body": "taken"}}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    ASSERT_TRUE(pSite);
    CKwString response, object = "a.aspx?x=1&y=2";
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "post", "", nullptr, 0));
    EXPECT_EQ("taken", response);
    EXPECT_EQ(200u, pSite->GetLastStatus());
    auto requests = m_Server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/a.aspx", requests[0].target);
    EXPECT_EQ(std::string("x=1&y=2\0", 8), requests[0].body);
    // Searched in the raw text because the spaces after the colon must arrive exactly as made.
    EXPECT_NE(std::string::npos, requests[0].raw.find("\r\nContent-Type:   application/x-www-form-urlencoded\r\n"));
    EXPECT_EQ("vantorelAgent", requests[0].Header("User-Agent"));
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, AnEmptyObjectNameSendsTheSitesOwnPathAndQuery)
{
    ASSERT_NE(0, StartServer(R"({"default": {"body": "x"}})"));
    ISiteClient* pSite = Site(m_Server.Url("/base/page.aspx?site=a&b=2"));
    CKwString response, object;
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    ASSERT_EQ(1u, m_Server.Count());
    EXPECT_EQ("/base/page.aspx?site=a&b=2", m_Server.Requests()[0].target);
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, EveryStatusButAChallengeIsAnAnswerAndItsStatusIsKept)
{
    ASSERT_NE(0, StartServer(R"({"routes": {"/ok": {"body": "fine"}, "/gone": {"status": 404, "body": "nope"},
        "/broken": {"status": 500, "body": "oops"}}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    struct Case
    {
        const char* object;
        DWORD status;
        const char* body;
    } cases[] = {{"/ok", 200, "fine"}, {"/gone", 404, "nope"}, {"/broken", 500, "oops"}};
    for (const Case& c : cases) {
        CKwString response, object = c.object;
        // The result code speaks for the exchange only: a 404 or 500 that was read completely is
        // KW_OK, and callers must look at the status.
        EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0)) << c.object;
        EXPECT_EQ(c.body, response) << c.object;
        EXPECT_EQ(c.status, pSite->GetLastStatus()) << c.object;
    }
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, AsynchronousAnswersReachTheSinkOnceOnTheClientsThread)
{
    ASSERT_NE(0, StartServer(R"({"routes": {"/a": {"body": "first"}, "/b": {"mode": "chunked", "chunk": 5,
        "body": "second answer in chunks"}, "/silent": {"mode": "silent"}}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"), true);
    CWebcliSink sink;
    pSite->OpenWith(&sink);
    DWORD dwA = 0, dwB = 0, dwC = 0;
    CKwString a = "/a", b = "/b", c = "/silent";
    ASSERT_EQ(KW_OK, pSite->Request(dwA, a, "GET", "", nullptr, 0));
    ASSERT_EQ(KW_OK, pSite->Request(dwB, b, "GET", "", nullptr, 0));
    ASSERT_EQ(KW_OK, pSite->Request(dwC, c, "GET", "", nullptr, 0));
    EXPECT_TRUE(dwA && dwB && dwC && dwA != dwB);
    // Answers are delivered only while this thread pumps. Waiting for the third request at the
    // server as well makes sure that the silent one is truly under way when it is cancelled below.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return sink.answers.size() >= 2 && m_Server.Count() >= 3; }, 30000));
    // Keyed by handle, because the two answers may arrive in either order.
    std::map<unsigned long, std::string> got;
    for (const auto& answer : sink.answers) {
        EXPECT_EQ(KW_OK, answer.result);
        got[answer.request] = answer.content;
    }
    EXPECT_EQ("first", got[dwA]);
    EXPECT_EQ("second answer in chunks", got[dwB]);
    // Cancelled while pending: the sink is never told.
    EXPECT_EQ(KW_OK, pSite->Cancel(dwC));
    // Gives a late answer to the cancelled request the chance to show up before the count is
    // checked.
    KwPlatformSettle({}, 10000);
    EXPECT_EQ(2u, sink.answers.size());
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, ThreeStalledRequestsAreReportedAtThreeTicksTwentySecondsApart)
{
    // Held before the requests are made, so that their progress times and the scan follow the same
    // clock.
    CKwTestClockHeld clock;
    ASSERT_NE(0, StartServer(R"({"default": {"mode": "silent"}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"), true);
    CWebcliSink sink;
    pSite->OpenWith(&sink);
    DWORD handles[3];
    for (DWORD& dwRequest : handles) {
        CKwString object = "/stall";
        ASSERT_EQ(KW_OK, pSite->Request(dwRequest, object, "GET", "", nullptr, 0));
    }
    // The clock may move only after all three requests are out and their events handled; otherwise
    // later progress would shift the expected ticks.
    ASSERT_TRUE(m_Server.WaitForRequests(3));
    KwPlatformSettle({}, 10000);
    // Ticks at 20, 40, ... s; a request is reported once its last progress lies more than 120 s back.
    std::vector<size_t> reportedAt;
    for (int tick = 1; tick <= 10; ++tick) {
        KwPlatformClockAdvance(20000);
        KwPlatformSettle({}, 10000);
        reportedAt.push_back(sink.answers.size());
    }
    // At the sixth tick exactly 120 s have passed, which is not yet more than 120. The seventh, at
    // 140 s, reports the first request. Each tick reports one at most, so the others follow at 160
    // and 180 s, and the tenth finds nothing left.
    EXPECT_EQ((std::vector<size_t>{0, 0, 0, 0, 0, 0, 1, 2, 3, 3}), reportedAt);
    ASSERT_EQ(3u, sink.answers.size());
    for (int i = 0; i < 3; ++i) {
        // The stalled requests are reported in the order they were made.
        EXPECT_EQ(handles[i], sink.answers[i].request);
        EXPECT_EQ(10006, sink.answers[i].result);
    }
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, ClosingASiteDropsItsPendingRequestsSilently)
{
    ASSERT_NE(0, StartServer(R"({"default": {"mode": "silent"}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"), true);
    CWebcliSink sink;
    pSite->OpenWith(&sink);
    DWORD dwRequest = 0;
    CKwString object = "/x";
    ASSERT_EQ(KW_OK, pSite->Request(dwRequest, object, "GET", "", nullptr, 0));
    ASSERT_TRUE(m_Server.WaitForRequests(1));
    CKwTestLogProbe log;
    EXPECT_EQ(KW_OK, IHttpClient::Instance()->CloseSite(pSite));
    pSite->ReleaseReference();
    // Events still queued for the closed site are handled here; none of them may reach the sink.
    KwPlatformSettle({}, 10000);
    EXPECT_TRUE(sink.answers.empty());
    // Its handles closed by its destructor, which names the last status WinINet reported (none: 0).
    EXPECT_EQ(1u, log.CountContaining("CWininetItem::~CWininetItem, requ=" + std::to_string(dwRequest) +
                                      ",internetstatus=0"));
}

TEST_F(CWebcliTest, AChallengeGoesToThePromptWhichRetriesOrCancels)
{
    ASSERT_NE(0, StartServer(
                     R"({"routes": {"/auth": {"auth": {"user": "alice", "password": "s3cret-test"}, "body": "in"}}})"));
    // The first challenge is cancelled and the second retried, one for each of the two requests
    // below.
    CPromptScript script{{false, true}, "alice", "s3cret-test"};
    KwInetSetCredentialsPrompt(&CPromptScript::Prompt, &script);
    ISiteClient* pSite = Site(m_Server.Url("/"));
    CKwString response, object = "/auth";
    // Cancel: the challenge itself is the answer.
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    EXPECT_EQ(401u, pSite->GetLastStatus());
    EXPECT_EQ("authentication needed", response);
    // Retry with the typed credentials.
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    EXPECT_EQ(200u, pSite->GetLastStatus());
    EXPECT_EQ("in", response);
    // One question per request: accepted credentials are not asked for again within the same
    // request.
    EXPECT_EQ(2, script.asked);
    EXPECT_NE("", m_Server.Requests().back().Header("Authorization"));
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, TheLoginGoesToPlainHttpOnlyWhenASettingAllowsIt)
{
    ASSERT_NE(0, StartServer(
                     R"({"routes": {"/auth": {"auth": {"user": "alice", "password": "s3cret-test"}, "body": "in"}}})"));
    size_t withheld = 0;
    // The order matters: the forbidden pass runs first, so its requests are the first ones in the
    // server's list.
    for (bool allowed : {false, true}) {
        if (allowed)
            withheld = m_Server.Count();
        SetSetting("AllowHttpLogin", allowed ? 1 : 0);
        ISiteClient* pSite = nullptr;
        // Called directly because Site() passes no login; the option that makes a site synchronous
        // is therefore set by hand below.
        ASSERT_EQ(KW_OK, IHttpClient::Instance()->InitSite(m_Server.Url("/"), "alice", "s3cret-test", pSite));
        int one = 1;
        pSite->SetOption(0, &one);
        CKwString response, object = "/auth";
        EXPECT_EQ(KW_OK, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
        EXPECT_EQ(allowed ? 200u : 401u, pSite->GetLastStatus()) << allowed;
        pSite->ReleaseReference();
    }
    auto requests = m_Server.Requests();
    // Without this, a first pass that sent nothing would leave the loop empty and prove nothing.
    ASSERT_GT(withheld, 0u);
    for (size_t i = 0; i < withheld; ++i)
        EXPECT_EQ("", requests[i].Header("Authorization")) << "request " << i;
}

TEST_F(CWebcliTest, AnAnswerPastTheLimitFails)
{
    SetSetting("MaxAnswerBytes", 4096);
    ASSERT_NE(0, StartServer(R"({"routes": {"/big": {"body": ")" + std::string(10000, 'b') +
                             R"("}, "/small": {"body": ")" + std::string(4096, 's') + R"("}}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"));
    CKwString response, big = "/big", small = "/small";
    // 10,000 bytes exceed the limit of 4,096, and the request fails instead of returning a
    // shortened answer as a success.
    EXPECT_EQ(10001, pSite->RequestSync(response, big, "GET", "", nullptr, 0));
    EXPECT_LE(response.size(), 4096u);
    // An answer of exactly 4,096 bytes still passes, so the limit is inclusive, and the same site
    // works on after the failure.
    EXPECT_EQ(KW_OK, pSite->RequestSync(response, small, "GET", "", nullptr, 0));
    EXPECT_EQ(4096u, response.size());
    pSite->ReleaseReference();
}
