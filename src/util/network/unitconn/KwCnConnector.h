#pragma once
// The layered connector and acceptor: they put a layer's connection object on top of the plain connector or
// acceptor of the word's lower type.
//
// CConnConnector makes the layer's client connection for each attempt and starts the lower connector with that
// object as its sink; the connection receives the raw transport, runs its handshake and reports itself (or the
// failure) as the attempt's one outcome through IndicateConnect. The outcome follows the rule of every
// connector (CKwConnectIndicationHelper): exactly once, never inside AsycConnect, none after CancelConnect or
// the connector's last release.
//
// CConnAcceptor is what the user holds on the listening side; its CConnAcceptorSink receives every raw
// transport the lower acceptor accepts and makes one server connection for it. Until a server connection has
// been handed to the user (or has ended) the sink holds it; StopListen lets the sink go, and every server
// connection it still holds, or that the server list still holds, gets OnDisconnect with 20003.
//
// References: the acceptor holds the sink object; the sink object holds the acceptor from the first successful
// StartListen on; StopListen breaks the cycle.
//
// Thread: network thread only.
#include <set>

#include "unitconn/KwCnLayerBase.h"
#include "transport/KwConnectIndicationHelper.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwPlatformGuid.h"
#include "KwReferenceControl.h"

class CRlbConnTCPServer;

// The reliable TCP server connections of one listening side by channel: 65535 slots, slot c - 1 for channel c.
// The channel is all a client shows to resume its connection, so it is drawn from the operating system's random
// generator over the whole 16-bit field (never 0, never one in use), not counted up. Holds a reference on every
// server in it. A server type gives AddReference, ReleaseReference, SetChannel, SetServerList, GetLowerTransport
// and the transport sink's OnDisconnect.
template <class ServerType>
class ServerListT
{
public:
    enum
    {
        MAX_CHANNEL = 65535
    };

    ServerListT() : m_nCount(0)
    {
        for (unsigned i = 0; i < MAX_CHANNEL; ++i)
            m_apServers[i] = NULL;
    }
    ServerListT(const ServerListT&) = delete;
    ServerListT& operator=(const ServerListT&) = delete;
    ~ServerListT();

    // Gives the server a free channel at random and keeps it; channel 0 when all are taken (or the generator
    // failed): that connection cannot be resumed.
    void AddServer(ServerType* aServer);
    // The server of a channel with a reference for the caller, or NULL.
    ServerType* GetServer(WORD aChannel);
    // Empties the slot of a channel, whichever server is in it.
    void RemoveServer(WORD aChannel);
    size_t GetCount() const { return m_nCount; }

private:
    // A free channel, or 0.
    WORD PickChannel_i();

    ServerType* m_apServers[MAX_CHANNEL];
    size_t m_nCount;
};

// ---- ServerListT --------------------------------------------------------------------------------------------

template <class ServerType>
ServerListT<ServerType>::~ServerListT()
{
    // Listening stopped: every connection still listed loses its transport and may not use the list again.
    for (unsigned i = 0; i < MAX_CHANNEL; ++i) {
        ServerType* pServer = m_apServers[i];
        if (!pServer)
            continue;
        m_apServers[i] = NULL;
        pServer->SetServerList(NULL);
        pServer->OnDisconnect(KW_ERROR_NETWORK_TRANSPORT_CLOSED, pServer->GetLowerTransport());
        pServer->ReleaseReference();
    }
}

template <class ServerType>
WORD ServerListT<ServerType>::PickChannel_i()
{
    if (m_nCount >= MAX_CHANNEL) {
        KW_ERROR_TRACE("ServerListT::AddServer, server list is full!"
                       << " this=" << (const void*)this);
        return 0;
    }
    // Far from full a draw or two finds a free channel; nearly full, the first free one after a random start.
    WORD awDrawn[16];
    for (int nRound = 0; nRound < 4; ++nRound) {
        if (!KwPlatformRandomBytes(awDrawn, sizeof(awDrawn))) {
            KW_ERROR_TRACE("ServerListT::AddServer, no random channel, the connection cannot be resumed."
                           << " this=" << (const void*)this);
            return 0;
        }
        for (WORD w : awDrawn) {
            if (w != 0 && !m_apServers[w - 1])
                return w;
        }
    }
    WORD wChannel = awDrawn[0] != 0 ? awDrawn[0] : 1;
    while (m_apServers[wChannel - 1])
        wChannel = wChannel == MAX_CHANNEL ? 1 : (WORD)(wChannel + 1);
    return wChannel;
}

template <class ServerType>
void ServerListT<ServerType>::AddServer(ServerType* aServer)
{
    const WORD wChannel = PickChannel_i();
    if (wChannel == 0) {
        aServer->SetChannel(0);
        return;
    }
    KW_INFO_TRACE("ServerListT::AddServer, m_wChannel=" << wChannel << " server=" << (const void*)aServer
                                                        << " this=" << (const void*)this);
    aServer->AddReference();
    m_apServers[wChannel - 1] = aServer;
    ++m_nCount;
    aServer->SetChannel(wChannel);
}

template <class ServerType>
ServerType* ServerListT<ServerType>::GetServer(WORD aChannel)
{
    ServerType* pServer = aChannel ? m_apServers[aChannel - 1] : NULL;
    KW_INFO_TRACE("ServerListT::GetServer, find the server, wChannel=" << aChannel << " server=" << (const void*)pServer
                                                                       << " this=" << (const void*)this);
    if (pServer)
        pServer->AddReference();
    return pServer;
}

template <class ServerType>
void ServerListT<ServerType>::RemoveServer(WORD aChannel)
{
    if (aChannel == 0 || !m_apServers[aChannel - 1])
        return;
    ServerType* pServer = m_apServers[aChannel - 1];
    KW_INFO_TRACE("ServerListT::RemoveServer, wChannel=" << aChannel << " server=" << (const void*)pServer
                                                         << " this=" << (const void*)this);
    m_apServers[aChannel - 1] = NULL;
    --m_nCount;
    pServer->ReleaseReference();
}

class KW_NETWORK_EXPORT CKwCnServerList : public ServerListT<CRlbConnTCPServer>
{};

class KW_NETWORK_EXPORT CConnConnector : public IKwConnector, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // aLower: the connector of the lower type (a reference is taken). aKeepAlive: the switch given to each
    // connection object.
    CConnConnector(IKwConnector* aLower, int aKeepAlive);

    // IKwReferenceControl: single-thread; the last release gives the attempt up and deletes the connector.
    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }
    BOOL IsConnector() override { return TRUE; }
    // Makes a new connection object and starts the lower connector with it: the lower connector's result
    // (no outcome follows a failure returned here).
    [[nodiscard]] int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                  CKwTimeValue* aTimeout = NULL, CKwInetAddr* aAddrLocal = NULL) override;
    int CancelConnect() override;

    // From the connection object: the attempt's outcome (0 and the connection, or a code). The user's sink may
    // release this connector inside the call. 0 when delivered, 10011 when nothing was owed.
    int IndicateConnect(int aReason, IKwTransport* aTrpt);
    IKwConnector* GetLowerConnector() const { return m_pLower; }
    const CKwInetAddr& GetPeerAddr() const { return m_addrPeer; }
    IKwAcceptorConnectorSink* GetSink() const { return m_Indication.GetSink(); }
    CKwCnLayerBase* GetConnection() const { return m_pConn; }

protected:
    virtual ~CConnConnector();
    virtual CKwCnLayerBase* NewConnection_i() = 0;

private:
    void DropConnection_i(BOOL aCancel);

    CKwConnectIndicationHelper m_Indication;
    CKwCnLayerBase* m_pConn;
    IKwConnector* m_pLower;
    CKwInetAddr m_addrPeer;
    int m_nKeepAlive;
};

// The connector of one layer.
template <class ConnType>
class CConnConnectorT : public CConnConnector
{
public:
    CConnConnectorT(IKwConnector* aLower, int aKeepAlive) : CConnConnector(aLower, aKeepAlive) {}

protected:
    CKwCnLayerBase* NewConnection_i() override { return new ConnType(); }
};

class CConnAcceptorSink;

class CConnAcceptor : public IKwAcceptor, public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Takes a reference on both.
    CConnAcceptor(IKwAcceptor* aLower, CConnAcceptorSink* aSinkObj);

    DWORD AddReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() override { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }
    BOOL IsConnector() override { return FALSE; }
    [[nodiscard]] int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen) override;
    int StopListen(int aReason) override;

    IKwAcceptorConnectorSink* GetSink() const { return m_pSink; }
    // From a server connection whose handshake is done: it goes to the user (nothing when listening stopped)
    // and the sink object holds it no longer.
    void IndicateAccept(CKwCnLayerBase* aServer);
    // A server connection made for this side by another one (a package server handing over to reliable TCP).
    void AddPendingServer(CKwCnLayerBase* aServer);
    // A server connection that ended, or handed its transport on, before it reached the user.
    void RemovePendingServer(CKwCnLayerBase* aServer);

protected:
    virtual ~CConnAcceptor();

private:
    IKwAcceptorConnectorSink* m_pSink;
    CConnAcceptorSink* m_pSinkObj;
    IKwAcceptor* m_pLower;
};

class KW_NETWORK_EXPORT CConnAcceptorSink : public IKwAcceptorConnectorSink,
                                            public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    explicit CConnAcceptorSink(int aKeepAlive);

    DWORD AddReference() { return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference(); }
    DWORD ReleaseReference() { return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference(); }

    // One server connection per accepted transport.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

    void SetAcceptor(CConnAcceptor* aAcceptor);
    CConnAcceptor* GetAcceptor() const { return m_pAcceptor; }
    CKwCnServerList* GetServerList() { return m_pServerList; }
    void AddPending(CKwCnLayerBase* aServer);
    void RemovePending(CKwCnLayerBase* aServer);
    size_t GetPendingCount() const { return m_Pending.size(); }

protected:
    ~CConnAcceptorSink() override;
    virtual CKwCnLayerBase* NewServer_i() = 0;
    // Whether the layer's servers take the server list.
    virtual BOOL UsesServerList_i() const { return TRUE; }

private:
    CKwCnServerList* m_pServerList;
    CConnAcceptor* m_pAcceptor;
    int m_nKeepAlive;
    std::set<CKwCnLayerBase*> m_Pending; // a reference each
};

template <class ServerType>
class CConnAcceptorSinkT : public CConnAcceptorSink
{
public:
    explicit CConnAcceptorSinkT(int aKeepAlive) : CConnAcceptorSink(aKeepAlive) {}

protected:
    CKwCnLayerBase* NewServer_i() override { return new ServerType(); }
};
