/*
 * Carries conference units over a connection, with m_bCanSend as the gate between sending and
 * waiting. SendData passes immediate units on or queues a copy, SendData_i drains the queues until
 * a send is refused, and OnSend opens the gate and drains again. CConfAssistantConnection reuses
 * these queues but sends through the transport beneath its connection. Its open, teardown and
 * off-thread sends travel as CAssistantEvent objects to the network thread, and a lost transport
 * travels the other way, to the conference. Start has to follow construction before that transport
 * is available.
 */
#include "ConfConnection.h"

#include <new>

#include "ConfProvider.h"
#include "Conference.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwLog.h"
#include "KwNetworkInterface.h"

CConfConnection::CConfConnection(CConference* aConference, IConnection* aConn, int aIsReliable)
    : m_conference(aConference), m_work_connection(aConn), m_bCanSend(TRUE), m_bDatagram(0), m_isReliable(aIsReliable)
{
    KW_INFO_TRACE_THIS("CConfConnection::CConfConnection pConn=" << static_cast<const void*>(aConn)
                                                                 << ",isReliable=" << aIsReliable);
    KW_ASSERTE(m_conference.Get() && m_work_connection.Get());
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(this);
        // A failed query counts as type 0: bit 0 is clear, so m_bDatagram becomes 1. A type of 1
        // gives 0.
        DWORD type = 0;
        if (m_work_connection->GetOption(KW_OPT_TRANSPORT_TYPE, &type) != KW_OK) {
            type = 0;
        }
        // Bit 0 marks TCP; anything else is a datagram transport.
        m_bDatagram = (type & 1) ? 0 : 1;
    }
}

CConfConnection::~CConfConnection()
{
    FreeQueues();
}

// The queues own their blocks, which are the duplicates made in SendData. Each queue is emptied
// after its blocks are destroyed, so the destructor can run this again after Destory without
// freeing anything twice.
void CConfConnection::FreeQueues()
{
    for (std::deque<CKwMessageBlock*>& queue : m_Queues) {
        for (CKwMessageBlock* pBlock : queue) {
            pBlock->DestroyChained();
        }
        queue.clear();
    }
}

void CConfConnection::OnReceiveData(CKwMessageBlock& aData, IConnection* /*aConn*/)
{
    KW_ASSERTE_RETURN_VOID(m_conference.Get());
    // Handling the unit may lead to Destory, which clears m_conference; the local reference keeps
    // the conference alive until the call returns.
    CKwAutoPtr<CConference> hold(m_conference);
    hold->OnReceiveData(aData);
}

void CConfConnection::OnDisconnect(int aReason, IConnection* /*aConn*/)
{
    KW_INFO_TRACE_THIS("CConfConnection::OnDisconnect, reason=" << aReason);
    if (m_work_connection.Get()) {
        // Detached before the reference is dropped, since the connection may live on elsewhere and
        // must not call back into this wrapper.
        m_work_connection->SetSink(NULL);
    }
    m_work_connection = NULL;
    KW_ASSERTE_RETURN_VOID(m_conference.Get());
    CKwAutoPtr<CConference> hold(m_conference);
    // The conference may let go of this wrapper while it handles the loss, so the wrapper holds
    // itself until the call is over.
    CKwAutoPtr<CConfConnection> self(this);
    hold->OnDisconnect(m_isReliable);
}

void CConfConnection::OnSend(IConnection* aConn)
{
    KW_INFO_TRACE_THIS("CConfConnection::OnSend, pConn=" << static_cast<const void*>(aConn)
                                                         << ", m_isReliable=" << m_isReliable);
    // While m_bCanSend is set, SendData has already drained what it queued, so there is a backlog
    // to resume only after a refusal.
    if (!m_bCanSend) {
        m_bCanSend = TRUE;
        SendData_i();
    }
}

void CConfConnection::Destory()
{
    KW_INFO_TRACE_THIS("CConfConnection::Destory,");
    m_bCanSend = FALSE;
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(NULL);
    }
    m_work_connection = NULL;
    FreeQueues();
    m_conference = NULL;
}

int CConfConnection::SendImmediate(CKwMessageBlock& aData)
{
    if (!m_work_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_work_connection->SendData(aData, 4, m_bDatagram, m_bDatagram ? 3000 : static_cast<DWORD>(-1));
}

int CConfConnection::SendFromQueue(CKwMessageBlock& aData)
{
    if (!m_work_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // Unlike SendImmediate, this does not depend on m_bDatagram: a queued unit gets the same
    // arguments on either kind of transport.
    return m_work_connection->SendData(aData, 4, 0, static_cast<DWORD>(-1));
}

int CConfConnection::SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
{
    // An immediate unit overtakes everything queued, but not a closed gate. Flag 50 takes this
    // branch; flag 3 goes to the queues.
    if (IsImmediateFlag(aFlag)) {
        if (!m_bCanSend) {
            return KW_ERROR_NOT_CONNECTED;
        }
        int ret = SendImmediate(aData);
        if (ret == KW_OK) {
            return KW_OK;
        }
        // A failed immediate unit closes the gate for the queues too. The unit itself is lost,
        // while queued ones wait for OnSend.
        m_bCanSend = FALSE;
        KW_WARNING_TRACE_THIS("CConfConnection::SendData, SendData Failed. ret=" << ret << ",isReliable="
                                                                                 << m_isReliable << ",nFlag=" << aFlag);
        return KW_ERROR_NOT_CONNECTED;
    }
    // Senders use 0 to 3; anything above waits with the lowest.
    if (aPriority < 0) {
        // With four queues, a priority of -2 becomes 0 and a priority of 7 becomes 3.
        aPriority = 0;
    }
    if (aPriority >= QUEUE_COUNT) {
        aPriority = QUEUE_COUNT - 1;
    }
    // The caller keeps its own block and may destroy it as soon as this returns, so the queue
    // needs its own duplicate.
    CKwMessageBlock* pCopy = aData.DuplicateChained();
    if (!pCopy) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_Queues[aPriority].push_back(pCopy);
    SendData_i();
    return KW_OK;
}

// Each call starts again at queue 0. With A and B in queue 0 and C in queue 2, if A is accepted
// and B refused, B goes back to the front and both loops end; the next OnSend sends B and then C.
void CConfConnection::SendData_i()
{
    for (int i = 0; i < QUEUE_COUNT && m_bCanSend; ++i) {
        std::deque<CKwMessageBlock*>& queue = m_Queues[i];
        while (m_bCanSend && !queue.empty()) {
            CKwMessageBlock* pBlock = queue.front();
            // Taken off before the send, so a call back into this object meanwhile can neither
            // free this block nor send it a second time.
            queue.pop_front();
            int ret = SendFromQueue(*pBlock);
            if (ret == KW_OK) {
                pBlock->DestroyChained();
                continue;
            }
            // Back to the front, not the end, to keep the order within its priority.
            queue.push_front(pBlock);
            m_bCanSend = FALSE;
            KW_WARNING_TRACE_THIS("CConfConnection::SendData_i, ret=" << ret << ",isReliable=" << m_isReliable);
        }
    }
}

// ---- the data connection's wrapper

namespace {

// False as well when there is no provider or no network thread; SendDataAny then takes the event
// path.
bool OnNetThread()
{
    CConfProvider* pProvider = CConfProvider::Instance();
    CKwThread* pNet = pProvider ? pProvider->GetNetThread() : NULL;
    return pNet && CKwThreadManager::IsEqualCurrentThread(pNet->GetThreadId());
}

// Runs one step of the wrapper on the network thread.
class CAssistantEvent : public IKwEvent
{
public:
    enum EWhat
    {
        OPEN,
        DESTORY,
        DISCONNECTED,
        SEND
    };
    CAssistantEvent(CConfAssistantConnection* aConn, EWhat aWhat, int aValue = 0)
        : m_conn(aConn), m_what(aWhat), m_value(aValue), m_pData(NULL), m_priority(0), m_flag(0)
    {}
    ~CAssistantEvent() override
    {
        if (m_pData) {
            delete m_pData;
        }
    }
    // Flattens the chain into one block owned by the event, so the caller's data is not needed
    // once this returns. The event must not be sent as SEND if this fails, because OnEventFire
    // dereferences m_pData.
    bool Copy(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
    {
        const CKwString bytes = aData.FlattenChained();
        m_pData = new (std::nothrow) CKwMessageBlock(static_cast<DWORD>(bytes.size()));
        if (!m_pData) {
            return false;
        }
        m_pData->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        m_priority = aPriority;
        m_flag = aFlag;
        return true;
    }
    int OnEventFire() override
    {
        switch (m_what) {
        case OPEN:
            return m_conn->Open_net();
        case DESTORY:
            m_conn->Destory_net();
            return KW_OK;
        case DISCONNECTED:
            m_conn->Disconnected_net(m_value);
            return KW_OK;
        case SEND:
            return m_conn->SendData(*m_pData, m_priority, m_flag);
        }
        return KW_OK;
    }

private:
    // The reference keeps the wrapper alive until the event is destroyed, even if its other owners
    // have released it by then.
    CKwAutoPtr<CConfAssistantConnection> m_conn;
    EWhat m_what;
    int m_value;
    CKwMessageBlock* m_pData;
    int m_priority;
    DWORD m_flag;
};

// Takes over the event: without a provider it is destroyed here, so callers must not touch it
// afterwards. FALSE for aPost waits until the step has run, TRUE leaves it queued.
int SendToNet(IKwEvent* aEvent, BOOL aPost)
{
    CConfProvider* pProvider = CConfProvider::Instance();
    if (!pProvider) {
        aEvent->OnDestorySelf();
        return KW_ERROR_NULL_POINTER;
    }
    return pProvider->PostNetEvent(aEvent, aPost);
}

} // namespace

CConfAssistantConnection::CConfAssistantConnection(CConference* aConference, IConnection* aConn)
    : CConfConnection(aConference, aConn, 0)
{
    KW_INFO_TRACE_THIS("CConfAssistantConnection::CConfAssistantConnection,");
}

int CConfAssistantConnection::Start()
{
    // Not in the constructor: the event's reference would be the first and its release the last.
    CAssistantEvent* pEvent = new (std::nothrow) CAssistantEvent(this, CAssistantEvent::OPEN);
    if (!pEvent) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    return SendToNet(pEvent, FALSE);
}

CConfAssistantConnection::~CConfAssistantConnection()
{
    if (m_low_connection.Get()) {
        m_low_connection->Disconnect(0); // drops this sink too
        m_low_connection = NULL;
    }
}

int CConfAssistantConnection::Open_net()
{
    if (!m_work_connection.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_connection && m_sink");
        return KW_ERROR_INVALID_ARG;
    }
    IKwTransport* pLow = NULL;
    if (m_work_connection->GetOption(KW_OPT_TRANSPORT_LOWER, &pLow) != KW_OK || !pLow) {
        KwAssertFailed(__FILE__, __LINE__, "m_low_connection.Get()");
        return KW_ERROR_INVALID_ARG;
    }
    int rv = pLow->Open(this);
    if (KW_FAILED(rv)) {
        KW_ERROR_TRACE_THIS("CConfAssistantConnection::Open_net, can't open the lower connection. rv=" << rv);
        return rv;
    }
    // Stored only after Open succeeded. Until then SendFromQueue answers KW_ERROR_NOT_CONNECTED
    // and units stay queued.
    m_low_connection = pLow;
    return KW_OK;
}

void CConfAssistantConnection::Destory()
{
    KW_INFO_TRACE_THIS("CConfAssistantConnection::Destory,");
    CAssistantEvent* pEvent = new (std::nothrow) CAssistantEvent(this, CAssistantEvent::DESTORY);
    if (!pEvent) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return;
    }
    SendToNet(pEvent, FALSE);
    // The connection goes after its transport was detached on the network thread.
    if (m_work_connection.Get()) {
        m_work_connection->SetSink(NULL);
    }
    m_work_connection = NULL;
}

// Does on the network thread what the base class does in Destory, because sends and receipts there
// use the queues, the gate and m_conference.
void CConfAssistantConnection::Destory_net()
{
    KW_INFO_TRACE_THIS("CConfAssistantConnection::Destory_net,");
    m_bCanSend = FALSE;
    FreeQueues();
    m_conference = NULL;
    if (m_low_connection.Get()) {
        m_low_connection->Disconnect(0); // drops this sink too
        m_low_connection = NULL;
    }
}

// Units with an immediate flag must not go through this wrapper. Flag 4, for example, would fail
// here, and SendData would then close the gate for the queued units as well.
int CConfAssistantConnection::SendImmediate(CKwMessageBlock& /*aData*/)
{
    KwAssertFailed(__FILE__, __LINE__, "FALSE");
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CConfAssistantConnection::SendFromQueue(CKwMessageBlock& aData)
{
    if (!m_low_connection.Get()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (m_bDatagram) {
        return m_low_connection->SendData(aData, 2, 0, 2, 0);
    }
    return m_low_connection->SendData(aData);
}

// On the network thread the unit goes straight to SendData. From elsewhere the result tells about
// the copy and the posting, not about the later send.
int CConfAssistantConnection::SendDataAny(CKwMessageBlock& aData, int aPriority, DWORD aFlag)
{
    if (OnNetThread()) {
        return SendData(aData, aPriority, aFlag);
    }
    CAssistantEvent* pEvent = new (std::nothrow) CAssistantEvent(this, CAssistantEvent::SEND);
    if (!pEvent || !pEvent->Copy(aData, aPriority, aFlag)) {
        // Not yet handed to SendToNet, so the event is still owned here; deleting NULL does
        // nothing.
        delete pEvent;
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    return SendToNet(pEvent, TRUE);
}

void CConfAssistantConnection::OnReceive(CKwMessageBlock& aData, IKwTransport* /*aTrptId*/,
                                         CKwTransportParameter* /*aPara*/)
{
    // Both references are taken first, since handling the unit may lead to Destory_net, which
    // clears m_conference, or to the release of this wrapper.
    CKwAutoPtr<CConfAssistantConnection> self(this);
    CKwAutoPtr<CConference> conference(m_conference);
    KW_ASSERTE_RETURN_VOID(conference.Get());
    conference->OnReceiveData(aData);
}

void CConfAssistantConnection::OnSend(IKwTransport* /*aTrptId*/, CKwTransportParameter* /*aPara*/)
{
    if (!m_bCanSend) {
        m_bCanSend = TRUE;
        SendData_i();
    }
}

// The transport is dropped at once on the network thread, and the reason travels in the event to
// Disconnected_net. Units still queued stay there until Destory_net or the destructor frees them.
void CConfAssistantConnection::OnDisconnect(int aReason, IKwTransport* /*aTrptId*/)
{
    KW_INFO_TRACE_THIS("CConfAssistantConnection::OnDisconnect,");
    if (m_low_connection.Get()) {
        m_low_connection->Disconnect(0); // drops this sink too
        m_low_connection = NULL;
    }
    CConference* pConference = m_conference.Get();
    KW_ASSERTE_RETURN_VOID(pConference);
    CAssistantEvent* pEvent = new (std::nothrow) CAssistantEvent(this, CAssistantEvent::DISCONNECTED, aReason);
    if (!pEvent) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return;
    }
    // Refused (and destroyed) only while the conference's thread stops, which ends the conference anyway.
    int rv = pConference->PostSelfEvent(pEvent, TRUE);
    if (KW_FAILED(rv))
        KW_WARNING_TRACE_THIS("CConfAssistantConnection::OnDisconnect, the loss was not posted. rv=" << rv);
}

void CConfAssistantConnection::Disconnected_net(int aReason)
{
    // Runs on the conference thread: the wrapper reports as the command wrapper does.
    if (!m_conference.Get()) {
        return;
    }
    CConfConnection::OnDisconnect(aReason, NULL);
}
