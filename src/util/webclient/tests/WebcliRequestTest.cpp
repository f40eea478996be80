// Requests as the client makes them, its texts, its result codes without traffic, and handles across threads.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "RequestItem.h"
#include "WebcliTestKit.h"

// Checks what the client settles before or without any traffic: how a request item rewrites its
// method, object name and body, how handles are numbered, the encoding and error texts, and the
// codes for calls made in the wrong mode or state. The item tests build CRequestItem directly,
// without a site. The later ones go through the client, with a server that in one case serves only
// to prove that nothing was sent. Handles come from one counter for the whole process, so a test
// that expects handle 1 needs a fresh process.
TEST(CRequestItemTest, MethodObjectAndBodyAreMadeAsTheServerExpects)
{
    // Eight bytes with a NUL in the middle, so a body cut at its first NUL would show.
    const char given[] = "raw\0body";
    struct Case
    {
        const char* method;
        const char* object;
        const char* body;
        DWORD bodyLength;
        const char* wantMethod;
        const char* wantObject;
        std::string wantBody;
        bool formHeader;
    } cases[] = {
        {"post", "a.aspx?x=1&y=2", nullptr, 0, "POST", "a.aspx", std::string("x=1&y=2\0", 8), true},
        {" post ", "a.aspx?x=1&y=2", nullptr, 0, "POST", "a.aspx", std::string("x=1&y=2\0", 8), true},
        {"GET", "a.aspx?x=1&y=2", nullptr, 0, "GET", "a.aspx?x=1&y=2", "", false},
        {"POST", "a.aspx", nullptr, 0, "POST", "a.aspx", "", false},
        {"POST", "a.aspx?x=1", given, 8, "POST", "a.aspx?x=1", std::string(given, 8), false},
        {"post", "p?", nullptr, 0, "POST", "p", std::string("\0", 1), true},
        {"\tget", "/", nullptr, 0, "\tGET", "/", "", false},
    };
    for (const Case& c : cases) {
        // Only a POST with no body given and a ? in its object is rewritten: the query becomes the
        // body, with its closing NUL counted (7 + 1 = 8 bytes for x=1&y=2), and the form header is
        // added. So "p?" gives a body of one NUL. A given body leaves object and header untouched.
        // Spaces around the method are trimmed, a tab is not.
        CRequestItem item(c.object, nullptr, c.method, "X: 1\r\n", c.body, c.bodyLength);
        EXPECT_EQ(c.wantMethod, item.m_strMethod) << c.method << " " << c.object;
        EXPECT_EQ(c.wantObject, item.m_strObjectName) << c.method << " " << c.object;
        // A request without a body has a null pointer, which std::string must not be given.
        EXPECT_EQ(c.wantBody, std::string(item.m_pBody ? item.m_pBody : "", item.m_dwBodyLength))
            << c.method << " " << c.object;
        // The form header goes after the caller's own, and its three spaces are part of the
        // expected text.
        EXPECT_EQ(c.formHeader ? "X: 1\r\nContent-Type:   application/x-www-form-urlencoded\r\n" : "X: 1\r\n",
                  item.m_strHeader)
            << c.method << " " << c.object;
    }
}

TEST(CRequestItemTest, HandlesStartAtOneAndRise)
{
    CRequestItem first("/", nullptr, "GET", "", nullptr, 0);
    CRequestItem second("/", nullptr, "GET", "", nullptr, 0);
    EXPECT_EQ(1u, first.requ);
    EXPECT_EQ(2u, second.requ);
    EXPECT_EQ("Detail: key=1,objectName=[/], receiveMsg=, status=0", first.GetDetail());
}

// Synchronous sites may run on other threads: two requests made at once never share a handle.
TEST(CRequestItemTest, RequestHandlesStayUniqueAcrossThreads)
{
    constexpr int kThreads = 8, kEach = 20000;
    // Sized before the threads start, so each thread appends to its own list and no lock is
    // needed.
    std::vector<std::vector<DWORD>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run; the rest is by
        // reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                CRequestItem item("/", nullptr, "GET", "", nullptr, 0);
                handles[t].push_back(item.requ);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<DWORD> unique;
    for (const auto& list : handles)
        unique.insert(list.begin(), list.end());
    // A set drops duplicates, so one shared handle among the 160,000 would make it smaller.
    EXPECT_EQ((size_t)kThreads * kEach, unique.size());
}

TEST_F(CWebcliTest, UrlEncodeAndErrorTexts)
{
    IHttpClient* pClient = IHttpClient::Instance();
    struct Case
    {
        std::string text, encoded;
    } encodings[] = {
        {"a b&c", "a+b%26c"}, {"\xE4", "%E4"}, {"Az09", "Az09"}, {"a\tb\nc", "a+b+c"}, {"@;/", "%40%3B%2F"}, {"", ""},
    };
    // Letters and digits stay, white space of each kind shown becomes +, and other bytes become %
    // with two upper-case hex digits. The byte E4 guards against sign extension, which would give
    // more digits.
    for (const Case& c : encodings)
        EXPECT_EQ(c.encoded, pClient->UrlEncode(c.text)) << c.text;
    struct Text
    {
        int code;
        const char* text;
    } texts[] = {{4001, "invalid url"},        {4002, "invalid proxy"},     {4003, "connect url failed"},
                 {10007, "out of memory"},     {10008, "invalid argument"}, {10015, "wrong status"},
                 {12345, "unexpected error!"}, {0, "unexpected error!"}};
    // Codes without a text of their own, 0 included, share the general one.
    for (const Text& t : texts)
        EXPECT_EQ(t.text, pClient->GetErrorText(t.code)) << t.code;
}

TEST_F(CWebcliTest, CallsInTheWrongModeOrStateFailWithoutTraffic)
{
    unsigned short wPort = StartServer("{}");
    ASSERT_NE(0, wPort);
    IHttpClient* pClient = IHttpClient::Instance();
    ISiteClient* pAsync = Site(m_Server.Url("/base?x=1"), true);
    ISiteClient* pSync = Site(m_Server.Url("/base"));
    ASSERT_TRUE(pAsync && pSync);
    CKwString response, object = "/o";
    // A value no call should leave behind: the refused Request has to set it to 0, as checked
    // after the table.
    DWORD dwRequest = 99;
    int one = 1;
    // The calls run while the table is built, not in the loop, and a braced list is evaluated in
    // order. That makes the first CloseSite succeed and the second find the site gone.
    struct Case
    {
        const char* what;
        int result;
        int expected;
    } cases[] = {
        {"RequestSync on an asynchronous site", pAsync->RequestSync(response, object, "GET", "", nullptr, 0), 10015},
        {"Request on a synchronous site", pSync->Request(dwRequest, object, "GET", "", nullptr, 0), 10015},
        {"an unknown option", pSync->SetOption(2, &one), 10004},
        {"Cancel of a handle not pending", pAsync->Cancel(12345), 10011},
        {"the first CloseSite", pClient->CloseSite(pSync), 0},
        {"the second CloseSite", pClient->CloseSite(pSync), 10011},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.what;
    EXPECT_EQ(0u, dwRequest);
    EXPECT_EQ(0u, m_Server.Count());
    // Closing a site does not give up the caller's reference, which still has to be released.
    pSync->ReleaseReference();
    pAsync->ReleaseReference();
}

TEST_F(CWebcliTest, AThreadWithoutEventQueueCannotBindTheClient)
{
    int nResult = -1;
    // A non-null marker that is never followed; it shows that a failed InitSite sets the pointer
    // to null.
    ISiteClient* pSite = reinterpret_cast<ISiteClient*>(1);
    std::thread([&] { nResult = IHttpClient::Instance()->InitSite("http://127.0.0.1/", pSite); }).join();
    EXPECT_EQ(10015, nResult);
    EXPECT_EQ(nullptr, pSite);
    // The framework's thread (this one) binds it afterwards.
    ASSERT_EQ(KW_OK, IHttpClient::Instance()->InitSite("http://127.0.0.1/", pSite));
    pSite->ReleaseReference();
}
