#pragma once
// Wrapper of one conference connection from the connection provider: four priority send queues (0 served
// first) with flow control. Immediate units (data flags 4 to 8 and 48 to 67) are sent at once or dropped; every
// other unit is copied into its queue and drained in order. After a refused send nothing leaves until the
// connection reports that it can send again.
//
// Thread: the conference thread (the provider calls the sink there). The count is interlocked because events may
// carry references across threads.
#include <deque>

#include "ConfSessExport.h"
#include "IConnProvider.h"
#include "KwNetworkInterface.h"
#include "KwReferenceControl.h"

class CConference;

class KW_CONFSESS_EXPORT CConfConnection : public IConnectionSink, public CKwReferenceControlT<CKwMutexThread>
{
public:
    static constexpr int QUEUE_COUNT = 4;

    // Takes references to both and becomes the connection's sink.
    CConfConnection(CConference* aConference, IConnection* aConn, int aIsReliable);
    ~CConfConnection() override;

    void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override;
    void OnDisconnect(int aReason, IConnection* aConn) override;
    void OnSend(IConnection* aConn) override;

    // Drops the connection (without asking it to disconnect), every queued unit and the conference.
    virtual void Destory();
    [[nodiscard]] virtual int SendImmediate(CKwMessageBlock& aData);
    [[nodiscard]] virtual int SendFromQueue(CKwMessageBlock& aData);

    // 0 when sent or queued; 10015 for an immediate unit that could not leave.
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aPriority, DWORD aFlag);
    void SendData_i();

    static bool IsImmediateFlag(DWORD aFlag) { return (aFlag >= 4 && aFlag <= 8) || (aFlag >= 48 && aFlag <= 67); }
    BOOL CanSend() const { return m_bCanSend; }
    size_t QueuedCount(int aPriority) const { return m_Queues[aPriority].size(); }
    // The connection's own option; 10015 once it is gone.
    int GetConnectionOption(DWORD aType, void* aValue)
    {
        return m_work_connection.Get() ? m_work_connection->GetOption(aType, aValue) : KW_ERROR_NOT_CONNECTED;
    }

protected:
    void FreeQueues();

    CKwAutoPtr<CConference> m_conference;
    CKwAutoPtr<IConnection> m_work_connection;
    std::deque<CKwMessageBlock*> m_Queues[QUEUE_COUNT];
    BOOL m_bCanSend;
    int m_bDatagram;
    int m_isReliable;
};

// Wrapper of the data connection: its transport is taken over on the network thread, where it sends and
// receives; received units go to the conference there, the loss is posted to the conference thread. Set up and
// torn down by events the conference thread sends to the network thread and waits for.
class KW_CONFSESS_EXPORT CConfAssistantConnection : public CConfConnection, public IKwTransportSink
{
public:
    CConfAssistantConnection(CConference* aConference, IConnection* aConn);
    ~CConfAssistantConnection() override;
    // Takes the transport over on the network thread; returns when it is done.
    int Start();

    void Destory() override;
    [[nodiscard]] int SendImmediate(CKwMessageBlock& aData) override;
    [[nodiscard]] int SendFromQueue(CKwMessageBlock& aData) override;
    // From any thread: off the network thread the bytes are copied and posted there first.
    [[nodiscard]] int SendDataAny(CKwMessageBlock& aData, int aPriority, DWORD aFlag);

    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    using CConfConnection::OnDisconnect;
    using CConfConnection::OnSend;

    // On the network thread.
    [[nodiscard]] int Open_net();
    void Destory_net();
    void Disconnected_net(int aReason);

private:
    CKwAutoPtr<IKwTransport> m_low_connection;
};
