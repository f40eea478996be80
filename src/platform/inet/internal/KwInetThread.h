#pragma once
// The one thread of the asynchronous sessions: a libcurl multi handle and a command queue. Transfers are added,
// removed and unpaused only here; the status callbacks of asynchronous requests are called only here.
#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CKwInetRequest;

class CKwInetThread
{
public:
    // Started on first use, never stopped (it owns nothing a process end must free).
    static CKwInetThread& Instance();

    // Runs aCommand on the thread, later.
    void Post(std::function<void()> aCommand);
    // Runs aCommand on the thread and waits for it; at once when called on the thread.
    void Run(const std::function<void()>& aCommand);
    bool OnThread() const { return std::this_thread::get_id() == m_Id; }

    // On the thread: the multi handle, and the requests whose completions it delivers.
    CURLM* Multi() const { return m_pMulti; }
    void Watch(const std::shared_ptr<CKwInetRequest>& aRequest);
    void Unwatch(const CKwInetRequest* aRequest);

private:
    CKwInetThread();
    void Loop();

    CURLM* m_pMulti = nullptr;
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_Commands;
    std::vector<std::shared_ptr<CKwInetRequest>> m_Watched;
    std::thread::id m_Id;
};
