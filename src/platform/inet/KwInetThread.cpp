#include "internal/KwInetThread.h"

#include <algorithm>
#include <future>

#include "internal/KwInetRequest.h"

CKwInetThread& CKwInetThread::Instance()
{
    static CKwInetThread* s_pThread = new CKwInetThread;
    return *s_pThread;
}

CKwInetThread::CKwInetThread()
{
    m_pMulti = curl_multi_init();
    std::promise<void> started;
    std::thread thread([this, &started] {
        m_Id = std::this_thread::get_id();
        started.set_value();
        Loop();
    });
    started.get_future().wait();
    thread.detach();
}

void CKwInetThread::Post(std::function<void()> aCommand)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Commands.push_back(std::move(aCommand));
    }
    curl_multi_wakeup(m_pMulti);
}

void CKwInetThread::Run(const std::function<void()>& aCommand)
{
    if (OnThread()) {
        aCommand();
        return;
    }
    std::promise<void> done;
    Post([&] {
        aCommand();
        done.set_value();
    });
    done.get_future().wait();
}

void CKwInetThread::Watch(const std::shared_ptr<CKwInetRequest>& aRequest)
{
    if (std::find(m_Watched.begin(), m_Watched.end(), aRequest) == m_Watched.end())
        m_Watched.push_back(aRequest);
}

void CKwInetThread::Unwatch(const CKwInetRequest* aRequest)
{
    m_Watched.erase(std::remove_if(m_Watched.begin(), m_Watched.end(),
                                   [&](const std::shared_ptr<CKwInetRequest>& r) { return r.get() == aRequest; }),
                    m_Watched.end());
}

void CKwInetThread::Loop()
{
    for (;;) {
        std::vector<std::function<void()>> commands;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            commands.swap(m_Commands);
        }
        for (std::function<void()>& command : commands)
            command();
        int nRunning = 0;
        curl_multi_perform(m_pMulti, &nRunning);
        int nLeft = 0;
        while (CURLMsg* pMsg = curl_multi_info_read(m_pMulti, &nLeft)) {
            if (pMsg->msg != CURLMSG_DONE)
                continue;
            CKwInetRequest* pRequest = nullptr;
            curl_easy_getinfo(pMsg->easy_handle, CURLINFO_PRIVATE, &pRequest);
            if (pRequest)
                pRequest->OnDone(pMsg->data.result);
        }
        // A callback may close a request (and so change the list): a copy is walked.
        std::vector<std::shared_ptr<CKwInetRequest>> watched = m_Watched;
        for (const std::shared_ptr<CKwInetRequest>& request : watched)
            request->Deliver();
        bool bMore = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            bMore = !m_Commands.empty();
        }
        if (!bMore)
            curl_multi_poll(m_pMulti, NULL, 0, 1000, NULL);
    }
}
