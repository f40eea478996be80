#pragma once
// The connection provider: the one way the conference client reaches its servers. Connect starts one attempt
// over a list of server addresses and reports its outcome exactly once, after the call returned, through
// IConnProviderSink::OnConnectionReady on the thread that called it. The provider can also listen: an incoming
// connection names its kind in its first data (the selector FF FE FD k) and goes to the sink set for k.
//
// Threads: the provider and everything it hands out live on the thread that first called Instance (the
// conference thread); call them there only. An IConnection's references may be taken and dropped anywhere.
//
// The order of the virtual operations is part of the contract; do not reorder.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwTimeValue.h"
#include "LinkMgrExport.h"
#include "TransportAddress.h"

class CKwInetAddr;
class IConnection;

// Event types: which handler of the far side a connection is for, and its TCP layer.
constexpr int EVENT_TYPE_COMMAND = 0; // reliable TCP, no selector
constexpr int EVENT_TYPE_RUDP = 4; // ConnectRudp only

// Provider options (SetOption): the sinks of incoming connections by selector.
constexpr DWORD CONN_PROVIDER_OPT_SINK_1 = 1;
constexpr DWORD CONN_PROVIDER_OPT_SINK_2 = 2;
constexpr DWORD CONN_PROVIDER_OPT_SINK_3 = 3;

// Connection options of IConnection::GetOption beyond the transport's own: the process-wide send and receive
// bandwidth, in bits per second (DWORD).
constexpr DWORD CONN_OPT_SEND_BANDWIDTH = 0x1004;
constexpr DWORD CONN_OPT_RECV_BANDWIDTH = 0x1005;

class KW_LINKMGR_EXPORT IConnProviderSink
{
public:
    // aResult 0: aConn is the new connection, lent for this call (AddReference and SetSink to keep it). Otherwise
    // aConn is null and aResult the failure of the last candidate. aPeer: the address reached (empty on failure),
    // or null for incoming connections.
    virtual void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) = 0;
    virtual ~IConnProviderSink();

protected:
    IConnProviderSink();
    IConnProviderSink(const IConnProviderSink&);
    IConnProviderSink& operator=(const IConnProviderSink&);
};

class KW_LINKMGR_EXPORT IConnectionSink
{
public:
    virtual void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) = 0;
    // The connection is gone; the sink stays set, nothing more arrives.
    virtual void OnDisconnect(int aReason, IConnection* aConn) = 0;
    // Data can be sent again after a refused SendData.
    virtual void OnSend(IConnection* aConn) = 0;
    virtual ~IConnectionSink();

protected:
    IConnectionSink();
    IConnectionSink(const IConnectionSink&);
    IConnectionSink& operator=(const IConnectionSink&);
};

class KW_LINKMGR_EXPORT IConnection
{
public:
    // Interlocked: any thread.
    virtual DWORD AddReference() = 0;
    virtual DWORD ReleaseReference() = 0;
    virtual ~IConnection();
    // Null is allowed; not reference counted.
    virtual int SetSink(IConnectionSink* aSink) = 0;
    // 10015 once disconnected (or until OnSend after a refusal); else the transport's result.
    virtual int SendData(CKwMessageBlock& aData, DWORD aReliability, DWORD aFlag, DWORD aValue) = 0;
    virtual int Disconnect(int aReason) = 0;
    // 104 and 105: a TransportAddress; CONN_OPT_*_BANDWIDTH: a DWORD; any other: the transport's option.
    virtual int GetOption(DWORD aType, void* aValue) = 0;
    virtual int SetOption(DWORD aType, DWORD aValue) = 0;

protected:
    IConnection();
    IConnection(const IConnection&);
    IConnection& operator=(const IConnection&);
};

class KW_LINKMGR_EXPORT IConnProvider
{
public:
    // The process-wide provider, made on the first call (its check timer runs on that thread); null when it
    // cannot be made.
    static IConnProvider* Instance();

    // Runs the 5-second check of incoming connections that sent no selector yet. 0.
    virtual int StartCheckTimer() = 0;
    // Drops every attempt, pending connection and listener; the provider stays usable. 0.
    virtual int Destroy() = 0;
    // The main listeners: at the address, or with an empty IP text at the learnt local IP (443, 80, then
    // 1024-1499). 10015 with an empty IP text before the local IP is known.
    virtual int Listen(TransportAddress& aAddr) = 0;
    // The data listener for the address's transport type.
    virtual int ListenData(TransportAddress& aAddr) = 0;
    // Options 1-3: aValue is the IConnProviderSink* for that selector (not reference counted; pointer-sized, so
    // a pointer fits on 64-bit builds); 10004 else.
    virtual int SetOption(DWORD aType, DWORD_PTR aValue) = 0;
    // The main (TCP) or data listen address.
    virtual int GetOption(BOOL aMain, TransportAddress& aAddr) = 0;
    // One attempt over aCount addresses, candidates all at once or one per second. 0, then exactly one
    // OnConnectionReady; any other result and no call follows (10008 for no usable address).
    virtual int Connect(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType,
                        CKwTimeValue* aTimeout, BOOL aAllAtOnce) = 0;
    virtual int Connect(IConnProviderSink* aSink, CKwInetAddr& aAddr, int aEventType, CKwTimeValue* aTimeout) = 0;
    virtual int Connect(IConnProviderSink* aSink, TransportAddress& aAddr, int aEventType, CKwTimeValue* aTimeout) = 0;
    // Reliable UDP to every address (their transport type becomes 32), 2-second time-out.
    virtual int ConnectRudp(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, void* aUnused) = 0;
    // The package layer for TCP, a time-out of aCount + 5 seconds.
    virtual int ConnectData(IConnProviderSink* aSink, DWORD aCount, TransportAddress* aAddrs, int aEventType) = 0;
    // Stops the first attempt of aSink whose last address is aAddr (by IP text alone with aByIPText); nothing
    // more is reported for it. 10011 when none matches.
    virtual int CancelConnect(CKwInetAddr& aAddr, IConnProviderSink* aSink, BOOL aByIPText) = 0;
    // Stops every attempt of aSink. 0.
    virtual int CancelAllConnect(IConnProviderSink* aSink) = 0;
    virtual ~IConnProvider();

protected:
    IConnProvider();
    IConnProvider(const IConnProvider&);
    IConnProvider& operator=(const IConnProvider&);
};
