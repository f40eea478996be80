// Asynchronous sessions: completions through the status callback on the library's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwInetTestKit.h"

namespace {

struct Event
{
    DWORD_PTR context;
    DWORD status;
    DWORD_PTR result;
    DWORD error;
    bool afterClose;
};

// What the callback saw, in order; the test waits for an event of a context.
struct CEvents
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    std::vector<DWORD_PTR> closed;

    static CEvents& Get()
    {
        static CEvents s_events;
        return s_events;
    }
    static void Callback(HINTERNET, DWORD_PTR aContext, DWORD aStatus, LPVOID aInfo, DWORD aLength)
    {
        CEvents& e = Get();
        std::lock_guard<std::mutex> lock(e.mutex);
        Event event = {aContext, aStatus, 0, 0, false};
        if (aStatus == INTERNET_STATUS_REQUEST_COMPLETE && aInfo && aLength == sizeof(INTERNET_ASYNC_RESULT)) {
            event.result = static_cast<INTERNET_ASYNC_RESULT*>(aInfo)->dwResult;
            event.error = static_cast<INTERNET_ASYNC_RESULT*>(aInfo)->dwError;
        }
        for (DWORD_PTR c : e.closed)
            event.afterClose = event.afterClose || c == aContext;
        e.events.push_back(event);
        e.changed.notify_all();
    }
    // The next completion of aContext after the aSeen-th one; false after a long while without it.
    bool WaitComplete(DWORD_PTR aContext, size_t aSeen, Event& aEvent)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] {
            size_t n = 0;
            for (const Event& event : events) {
                if (event.context == aContext && event.status == INTERNET_STATUS_REQUEST_COMPLETE && n++ == aSeen) {
                    aEvent = event;
                    return true;
                }
            }
            return false;
        });
    }
    size_t Completions(DWORD_PTR aContext)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (const Event& event : events)
            n += event.context == aContext && event.status == INTERNET_STATUS_REQUEST_COMPLETE;
        return n;
    }
    void MarkClosed(DWORD_PTR aContext)
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed.push_back(aContext);
    }
};

class CKwInetAsyncTest : public CKwInetTest
{
protected:
    HINTERNET OpenAsync()
    {
        HINTERNET hOpen =
            InternetOpenA("vantorelAgent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
        EXPECT_NE(nullptr, hOpen);
        InternetSetStatusCallback(hOpen, &CEvents::Callback);
        return hOpen;
    }
    HINTERNET Request(HINTERNET hOpen, WORD aPort, const char* aObject, DWORD_PTR aContext, HINTERNET& hConnect)
    {
        hConnect = InternetConnectA(hOpen, "127.0.0.1", aPort, "", "", INTERNET_SERVICE_HTTP, 0x84480000u, aContext);
        LPCSTR accept[] = {"*", nullptr};
        return HttpOpenRequestA(hConnect, "GET", aObject, "HTTP/1.1", "", accept, 0x84480000u, aContext);
    }
    // Sends and reads the whole answer the way the site transport does (2,047-byte descriptor reads).
    bool Fetch(HINTERNET hRequest, DWORD_PTR aContext, std::string& aBody, DWORD& aStatus)
    {
        CEvents& events = CEvents::Get();
        size_t seen = events.Completions(aContext);
        EXPECT_FALSE(HttpSendRequestA(hRequest, "", 0, nullptr, 0));
        EXPECT_EQ((DWORD)ERROR_IO_PENDING, GetLastError());
        Event event;
        if (!events.WaitComplete(aContext, seen++, event) || !event.result)
            return false;
        aStatus = Status(hRequest);
        char buf[2048];
        for (;;) {
            INTERNET_BUFFERSA desc = {};
            desc.dwStructSize = 40;
            desc.lpvBuffer = buf;
            desc.dwBufferLength = 2047;
            if (!InternetReadFileExA(hRequest, &desc, IRF_ASYNC | IRF_USE_CONTEXT, aContext)) {
                if (GetLastError() != ERROR_IO_PENDING)
                    return false;
                if (!events.WaitComplete(aContext, seen++, event) || !event.result)
                    return false;
            }
            if (desc.dwBufferLength == 0)
                return true;
            aBody.append(buf, desc.dwBufferLength);
        }
    }
};

} // namespace

TEST_F(CKwInetAsyncTest, SendAndReadsCompleteThroughTheCallback)
{
    std::string big;
    for (int i = 0; big.size() < 3u << 20; ++i)
        big += std::to_string(i) + ",";
    WriteFile(m_strDir + "/big.bin", big);
    WORD wPort = StartServer(R"({"routes": {"/small": {"body": "hello"},
        "/gone": {"status": 404, "body": "missing"},
        "/big": {"mode": "chunked", "chunk": 65536, "body_file": ")" +
                             m_strDir + R"(/big.bin"}}})");
    ASSERT_NE(0, wPort);
    HINTERNET hOpen = OpenAsync();
    struct Case
    {
        const char* object;
        DWORD status;
        std::string body;
    } cases[] = {{"/small", 200, "hello"}, {"/gone", 404, "missing"}, {"/big", 200, big}};
    DWORD_PTR context = 10;
    for (const Case& c : cases) {
        HINTERNET hConnect = nullptr;
        HINTERNET hRequest = Request(hOpen, wPort, c.object, ++context, hConnect);
        std::string body;
        DWORD dwStatus = 0;
        EXPECT_TRUE(Fetch(hRequest, context, body, dwStatus)) << c.object << " " << GetLastError();
        EXPECT_EQ(c.status, dwStatus) << c.object;
        EXPECT_TRUE(body == c.body) << c.object << ": " << body.size() << " bytes of " << c.body.size();
        InternetCloseHandle(hRequest);
        InternetCloseHandle(hConnect);
    }
    InternetCloseHandle(hOpen);
}

TEST_F(CKwInetAsyncTest, AFailedSendCompletesWithTheError)
{
    CKwTestRecordingServer gone;
    ::mkdir((m_strDir + "/gone").c_str(), 0700);
    WORD wClosed = gone.Start(m_strDir + "/gone");
    gone.Stop();
    HINTERNET hOpen = OpenAsync();
    HINTERNET hConnect = nullptr;
    HINTERNET hRequest = Request(hOpen, wClosed, "/", 5, hConnect);
    EXPECT_FALSE(HttpSendRequestA(hRequest, "", 0, nullptr, 0));
    EXPECT_EQ((DWORD)ERROR_IO_PENDING, GetLastError());
    Event event;
    ASSERT_TRUE(CEvents::Get().WaitComplete(5, 0, event));
    EXPECT_EQ(0u, event.result);
    EXPECT_EQ((DWORD)ERROR_INTERNET_CANNOT_CONNECT, event.error);
    DWORD dwStatus = 0, dwSize = sizeof(dwStatus);
    EXPECT_FALSE(
        HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwSize, nullptr));
    InternetCloseHandle(hRequest);
    InternetCloseHandle(hConnect);
    InternetCloseHandle(hOpen);
}

TEST_F(CKwInetAsyncTest, NothingRunsForARequestClosedWhileAReadIsPending)
{
    // One byte every 20 ms: a read is pending most of the time.
    WORD wPort = StartServer(R"({"routes": {"/slow": {"mode": "slow", "piece": 1, "delay_ms": 20,
        "body": "0123456789012345678901234567890123456789"}, "/next": {"body": "next"}}})");
    ASSERT_NE(0, wPort);
    HINTERNET hOpen = OpenAsync();
    CEvents& events = CEvents::Get();
    HINTERNET hConnect = nullptr;
    HINTERNET hRequest = Request(hOpen, wPort, "/slow", 7, hConnect);
    EXPECT_FALSE(HttpSendRequestA(hRequest, "", 0, nullptr, 0));
    Event event;
    ASSERT_TRUE(events.WaitComplete(7, 0, event));
    ASSERT_TRUE(event.result);
    // Read until a read is left pending, then close the request under it.
    std::vector<char> buf(2048, 'S');
    INTERNET_BUFFERSA desc = {};
    for (;;) {
        std::fill(buf.begin(), buf.end(), 'S');
        desc = {};
        desc.dwStructSize = 40;
        desc.lpvBuffer = buf.data();
        desc.dwBufferLength = 2047;
        if (!InternetReadFileExA(hRequest, &desc, IRF_ASYNC | IRF_USE_CONTEXT, 7))
            break;
        ASSERT_NE(0u, desc.dwBufferLength) << "the answer ended before a read was left pending";
    }
    ASSERT_EQ((DWORD)ERROR_IO_PENDING, GetLastError());
    size_t completions = events.Completions(7);
    ASSERT_TRUE(InternetCloseHandle(hRequest));
    events.MarkClosed(7);
    bool bCompletedBeforeClose = events.Completions(7) > completions;
    // The library's thread has gone round many times once another request has run to its end meanwhile.
    HINTERNET hConnect2 = nullptr;
    HINTERNET hRequest2 = Request(hOpen, wPort, "/next", 8, hConnect2);
    std::string body;
    DWORD dwStatus = 0;
    EXPECT_TRUE(Fetch(hRequest2, 8, body, dwStatus));
    EXPECT_EQ("next", body);
    ASSERT_TRUE(m_Server.WaitForRequests(2));
    {
        std::lock_guard<std::mutex> lock(events.mutex);
        for (const Event& e : events.events)
            EXPECT_FALSE(e.afterClose) << "status " << e.status << " after the close";
    }
    if (!bCompletedBeforeClose) {
        EXPECT_EQ(std::string(2048, 'S'), std::string(buf.begin(), buf.end()))
            << "the buffer was written after the close";
    }
    InternetCloseHandle(hRequest2);
    InternetCloseHandle(hConnect2);
    InternetCloseHandle(hConnect);
    InternetCloseHandle(hOpen);
}
