// Status events on the client's thread: what each status does to a pending request.
#include <gtest/gtest.h>

#include "InternetCallbackEvent.h"
#include "KwTestLogProbe.h"
#include "RequestItem.h"
#include "WebcliTestKit.h"

// Runs status events against an asynchronous site by calling the event's own handler on the test
// thread, with no pump between. A request left pending at a silent server must survive them all:
// neither a normal nor an unexpected status may hand the sink an answer. The second test takes an
// address that cannot be parsed and shows where that error surfaces.
TEST_F(CWebcliTest, StatusEventsChangeOnlyTheLastStatusUntilTheRequestCompletes)
{
    ASSERT_NE(0, StartServer(R"({"default": {"mode": "silent"}})"));
    ISiteClient* pSite = Site(m_Server.Url("/"), true);
    CWebcliSink sink;
    pSite->OpenWith(&sink);
    DWORD dwRequest = 0;
    CKwString object = "/pending";
    ASSERT_EQ(KW_OK, pSite->Request(dwRequest, object, "GET", "", nullptr, 0));
    CKwTestLogProbe log;
    struct Case
    {
        DWORD request;
        DWORD status;
        int result;
        const char* warning; // nullptr: none
    } cases[] = {
        {dwRequest, 10, KW_OK, nullptr},
        {dwRequest, 21, KW_OK, nullptr},
        {dwRequest, 43, KW_OK, nullptr},
        {dwRequest, 70, KW_OK, nullptr},
        {dwRequest, 110, KW_OK, nullptr},
        {dwRequest, 200, KW_OK, nullptr},
        {dwRequest, 2, KW_OK, "CInternetCallbackEvent::OnEventFire, unexpected internet status. status=2"},
        {dwRequest + 1000, 100, KW_ERROR_INVALID_ARG, "CInternetCallbackEvent::OnEventFire, cann't get request."},
    };
    for (const Case& c : cases) {
        // The event finds its request by handle alone. A status it does not expect is logged and
        // still gives KW_OK; a handle that matches no request is an error.
        CInternetCallbackEvent event(c.request, c.status, KW_OK);
        EXPECT_EQ(c.result, event.OnEventFire()) << c.status;
        if (c.warning) {
            EXPECT_EQ(1u, log.CountContaining(c.warning)) << c.status;
        }
    }
    EXPECT_TRUE(sink.answers.empty());
    // KW_OK shows that the request was still pending, since Cancel refuses a handle that is not.
    EXPECT_EQ(KW_OK, pSite->Cancel(dwRequest));
    pSite->ReleaseReference();
}

TEST_F(CWebcliTest, AnAddressThatCannotBeCrackedStillMakesASiteWhoseRequestsFail)
{
    ISiteClient* pSite = Site("not an address");
    ASSERT_NE(nullptr, pSite);
    CKwString response, object = "/x";
    // Making the site succeeded, so a caller learns of the bad address here, at its first request.
    EXPECT_EQ(KW_ERROR_UNEXPECTED, pSite->RequestSync(response, object, "GET", "", nullptr, 0));
    pSite->ReleaseReference();
}
