/*
 * Runs each page fetch on the network thread and leaves its outcome in a record shared with the
 * window's thread. KwWebFetchStart posts a closure that builds a fetcher, lists it under its
 * record's address and starts it; the channel's callbacks then drive it to Finish, where answer,
 * failure, close and cancel all end. The record's fields are written under its lock, while the
 * list and the fetchers are touched on the network thread alone and have none. KwWebFetchCancel
 * sets a flag at once on the caller's thread and posts the teardown to follow.
 */
#include "internal/KwWebFetch.h"

#include <map>
#include <new>

#include "http/KwChannelManager.h"
#include "http/KwHttpUrl.h"
#include "KwError.h"
#include "KwEventQueue.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformMsgQueue.h"
#include "KwThreadManager.h"

namespace {

template <class Fn>
class CKwWebNetEvent : public IKwEvent
{
public:
    explicit CKwWebNetEvent(Fn aFn) : m_fn(std::move(aFn)) {}
    int OnEventFire() override
    {
        m_fn();
        return KW_OK;
    }

private:
    Fn m_fn;
};

// True means only that the queue took the event. On false aFn does not run, so a caller that needs
// its effect must handle that itself.
template <class Fn>
bool OnNetwork(Fn aFn)
{
    IKwEventQueue* queue = CKwThreadManager::Instance()->GetThreadEventQueue(CKwThreadManager::TT_NETWORK);
    if (queue == nullptr)
        return false;
    auto* event = new (std::nothrow) CKwWebNetEvent<Fn>(std::move(aFn));
    return event != nullptr && queue->PostEvent(event) == KW_OK;
}

class CKwWebFetcher;
// The fetchers under way, by their records (network thread only).
std::map<CKwWebFetchResult*, CKwWebFetcher*>& Fetchers()
{
    // The raw key stays valid because the listed fetcher holds a shared_ptr to the same record
    // until after Finish has erased the entry.
    static std::map<CKwWebFetchResult*, CKwWebFetcher*> fetchers;
    return fetchers;
}

// Lives on the network thread from Start to its own end (answer, close or cancel).
class CKwWebFetcher : public IKwChannelSink
{
public:
    CKwWebFetcher(std::shared_ptr<CKwWebFetchResult> aResult, HWND aNotify, UINT aMessage, WPARAM aId)
        : m_result(std::move(aResult)), m_notify(aNotify), m_message(aMessage), m_id(aId)
    {}

    void Start(const std::string& aUrl)
    {
        CKwHttpUrl* url = nullptr;
        if (CKwChannelManager::Instance()->CreateUrl(url, aUrl) != KW_OK || url == nullptr) {
            KW_WARNING_TRACE("CKwWebFetcher::Start, refused address " << aUrl);
            Finish(0);
            return;
        }
        // Flag 2: the browser's proxies.
        const int rv = CKwChannelManager::Instance()->CreateChannelHttpClient(m_channel, url, 2);
        // Released on success and failure alike, hence ahead of the test below.
        url->ReleaseReference();
        if (rv != KW_OK || m_channel == nullptr || m_channel->AsyncOpen(this) != KW_OK) {
            KW_WARNING_TRACE("CKwWebFetcher::Start, no channel for " << aUrl << " rv=" << rv);
            Finish(0);
        }
    }

    void Cancel() { Finish(-1); }

    void OnConnect(int aReason, IKwChannel* aChannel) override
    {
        if (aReason != KW_OK) {
            Finish(0);
            return;
        }
        CKwMessageBlock empty(0, "", CKwMessageBlock::DONT_DELETE, 0);
        if (aChannel->SendData(empty) != KW_OK)
            Finish(0);
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTransport, CKwTransportParameter* aPara) override
    {
        (void)aTransport;
        (void)aPara;
        std::string body = aData.FlattenChained();
        if (body.size() > kKwWebMaxBody)
            body.resize(kKwWebMaxBody);
        // Read before Finish, which releases the channel; without a channel the status stays 0.
        int status = 0;
        CKwString type;
        CKwString location;
        if (m_channel != nullptr) {
            m_channel->GetResponseStatus(status);
            m_channel->GetResponseHeader("Content-Type", type);
            m_channel->GetResponseHeader("Location", location);
        }
        {
            // This scope must close before Finish, which takes the same non-recursive mutex and
            // would deadlock.
            std::lock_guard<std::mutex> lock(m_result->m_lock);
            m_result->m_body = std::move(body);
            m_result->m_contentType = type;
            m_result->m_location = location;
        }
        Finish(status);
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override {}
    void OnDisconnect(int aReason, IKwTransport*) override
    {
        (void)aReason;
        Finish(0);
    }

private:
    // Once: records the outcome, drops the channel, tells the window (unless cancelled) and deletes the fetcher
    // (from an event of its own: the channel may still be calling it).
    void Finish(int aStatus)
    {
        if (m_finished)
            return;
        // Set before Disconnect below, so that a callback which comes back into Finish returns at
        // once.
        m_finished = true;
        Fetchers().erase(m_result.get());
        bool tell = false;
        {
            std::lock_guard<std::mutex> lock(m_result->m_lock);
            if (aStatus >= 0)
                m_result->m_status = aStatus;
            m_result->m_done = true;
            // A cancel that is flagged but not yet carried out here already silences the message.
            // A 404 gives m_status 404 and a message; a cancel's -1 leaves m_status as it was and
            // posts none.
            tell = !m_result->m_cancelled && aStatus >= 0;
        }
        if (m_channel != nullptr) {
            m_channel->Disconnect(0);
            m_channel->ReleaseReference();
            m_channel = nullptr;
        }
        if (tell)
            PostMessageA(m_notify, m_message, m_id, 0);
        CKwWebFetcher* self = this;
        if (!OnNetwork([self] { delete self; }))
            KW_ERROR_TRACE("CKwWebFetcher::Finish, the fetcher could not be freed");
    }

    std::shared_ptr<CKwWebFetchResult> m_result;
    HWND m_notify;
    UINT m_message;
    WPARAM m_id;
    IKwChannelHttpClient* m_channel = nullptr;
    bool m_finished = false;
};

} // namespace

std::shared_ptr<CKwWebFetchResult> KwWebFetchStart(const std::string& aUrl, HWND aNotify, UINT aMessage, WPARAM aId)
{
    auto result = std::make_shared<CKwWebFetchResult>();
    const bool posted = OnNetwork([result, aUrl, aNotify, aMessage, aId] {
        {
            std::lock_guard<std::mutex> lock(result->m_lock);
            if (result->m_cancelled)
                return;
        }
        auto* fetcher = new (std::nothrow) CKwWebFetcher(result, aNotify, aMessage, aId);
        if (fetcher == nullptr)
            return;
        // Listed before Start, which can fail at once and call Finish; the other order would leave
        // an entry for a fetcher about to be deleted.
        Fetchers()[result.get()] = fetcher;
        fetcher->Start(aUrl);
    });
    return posted ? result : nullptr;
}

void KwWebFetchCancel(const std::shared_ptr<CKwWebFetchResult>& aFetch)
{
    if (!aFetch)
        return;
    {
        std::lock_guard<std::mutex> lock(aFetch->m_lock);
        if (aFetch->m_cancelled || aFetch->m_done)
            return;
        aFetch->m_cancelled = true;
    }
    // The captured shared_ptr keeps the record's address from being reused before the lookup.
    OnNetwork([aFetch] {
        const auto found = Fetchers().find(aFetch.get());
        if (found == Fetchers().end())
            return;
        // Still listed: not finished yet.
        found->second->Cancel();
    });
}
