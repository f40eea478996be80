#pragma once
// The connection model of the network library. Every connection, whatever the stack below it, is one
// IKwTransport reporting through one IKwTransportSink; connections are made by an IKwConnector (active side)
// or an IKwAcceptor (passive side), both reporting through IKwAcceptorConnectorSink.
//
// Threads: an object built on the network thread is used on that thread only (operations and callbacks).
// An object built for another thread is a thread proxy: called on the user's thread, calling back there.
//
// References: the creator of an acceptor or connector receives it holding one reference. A transport handed to
// OnConnectIndication carries no reference for the sink: a sink that keeps it calls AddReference.
//
// The order of the virtual operations below is part of the contract; do not reorder.
#include "KwNetworkError.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"

class CKwInetAddr;
class CKwMessageBlock;
class CKwTimeValue;
class IKwTransport;
class IKwTransportSink;
class IKwAcceptorConnectorSink;

// Transport option codes (SetOption / GetOption; aArg points to the type named). Layers answer their own codes
// and pass every other code to the transport below; the lowest layer answers an unknown code with 10008.
constexpr DWORD KW_OPT_TRANSPORT_FIO_NREAD = 101; // DWORD: bytes waiting in the receive buffer (get)
constexpr DWORD KW_OPT_TRANSPORT_FD = 103; // KW_HANDLE: the socket (get); TCP set: only KW_INVALID_HANDLE (detach)
constexpr DWORD KW_OPT_TRANSPORT_LOCAL_ADDR = 104; // CKwInetAddr (get)
constexpr DWORD KW_OPT_TRANSPORT_PEER_ADDR = 105; // CKwInetAddr (get; TCP set stores it)
constexpr DWORD KW_OPT_TRANSPORT_ALIVE = 106; // BOOL (get)
constexpr DWORD KW_OPT_TRANSPORT_TYPE = 107; // DWORD: the connection-type word of the stack (get)
constexpr DWORD KW_OPT_TRANSPORT_KEEPALIVE = 108; // DWORD: nonzero SO_KEEPALIVE on (TCP set)
constexpr DWORD KW_OPT_TRANSPORT_RCV_BUF_LEN = 109; // DWORD: SO_RCVBUF (get, set)
constexpr DWORD KW_OPT_TRANSPORT_SND_BUF_LEN = 110; // DWORD: SO_SNDBUF (get, set)
constexpr DWORD KW_OPT_TRANSPORT_LOWER = 112; // IKwTransport*: below a thread proxy, no reference (get)
constexpr DWORD KW_OPT_TRANSPORT_TOS = 113; // DWORD: IP type of service (set)
constexpr DWORD KW_OPT_TRANSPORT_MTU = 114; // reliable UDP
constexpr DWORD KW_OPT_TRANSPORT_MAX_BUFF_LEN = 132; // bytes kept unsent or unacknowledged (upper layers)
constexpr DWORD CS_OPT_KEEPALIVE_INTERVAL = 134; // package layer: keep-alive interval in seconds
constexpr DWORD KW_OPT_TRANSPORT_RECV_RATE = 140; // DWORD: received bytes per second since the last query (get)
constexpr DWORD KW_OPT_TRANSPORT_SEND_RATE = 141; // DWORD: sent bytes per second since the last query (get)
constexpr DWORD KW_OPT_CHANNEL_HTTP_NO_AUTO_LENGTH = 311;
constexpr DWORD KW_OPT_CHANNEL_HTTP_NO_BODY = 312;
constexpr DWORD KW_OPT_CHANNEL_HTTP_HEAD_ONCE = 313;

// The send record passed by pointer to SendData, OnReceive and OnSend.
class CKwTransportParameter
{
public:
    explicit CKwTransportParameter(DWORD aHaveSent = 0, DWORD aPriority = 2)
        : m_dwHaveSent(aHaveSent), m_dwPriority(aPriority)
    {}

    // In: the most bytes to send (0 = all readable bytes). Out: the bytes the transport took.
    DWORD m_dwHaveSent;
    // Copied along unchanged by proxies and forwarding; 2 where they create the record. No transport reads it.
    DWORD m_dwPriority;
};

// Common base of acceptors and connectors.
class IKwAcceptorConnectorId : public IKwReferenceControl
{
public:
    // FALSE for every acceptor, TRUE for every connector.
    virtual BOOL IsConnector() = 0;

protected:
    virtual ~IKwAcceptorConnectorId() {}
};

class IKwAcceptor : public IKwAcceptorConnectorId
{
public:
    // Listens on aAddrListen and reports every accepted connection to aSink (reason 0 only; a failed accept is
    // logged and dropped). A null sink is 10008.
    [[nodiscard]] virtual int StartListen(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrListen) = 0;
    // Stopping an acceptor that does not listen succeeds.
    virtual int StopListen(int aReason) = 0;

protected:
    virtual ~IKwAcceptor() {}
};

class IKwConnector : public IKwAcceptorConnectorId
{
public:
    // The outcome arrives exactly once through aSink->OnConnectIndication, always after this call returned.
    // aTimeout null: no time-out; aAddrLocal null: the system chooses.
    [[nodiscard]] virtual int AsycConnect(IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aAddrPeer,
                                          CKwTimeValue* aTimeout = NULL, CKwInetAddr* aAddrLocal = NULL) = 0;
    // Gives the attempt up; no indication follows.
    virtual int CancelConnect() = 0;

protected:
    virtual ~IKwConnector() {}
};

// Not reference counted.
class IKwAcceptorConnectorSink
{
public:
    // aReason 0: aTrpt is the new connection (no reference for the sink). Otherwise aTrpt is null and aReason a
    // result code. aRequestId is the acceptor or connector the user holds (the proxy, behind a thread proxy).
    virtual void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) = 0;
    virtual ~IKwAcceptorConnectorSink() {}
};

class IKwTransport : public IKwReferenceControl
{
public:
    // First call sets the sink and starts the transport; a further call only replaces the sink. Null: 10008.
    [[nodiscard]] virtual int Open(IKwTransportSink* aSink) = 0;
    // Null before Open and after Disconnect.
    virtual IKwTransportSink* GetSink() = 0;
    // Send with the reliable-UDP parameters; every other transport performs SendData(aData, NULL).
    [[nodiscard]] virtual int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                                       int aChannel) = 0;
    // Sends the readable bytes of aData. 10013: not everything could be taken now and OnSend follows (TCP: the
    // rest is still readable in aData; UDP: nothing was sent and no OnSend follows). Other failures leave aData.
    [[nodiscard]] virtual int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) = 0;
    virtual int SetOption(DWORD aCommand, LPVOID aArg) = 0;
    virtual int GetOption(DWORD aCommand, LPVOID aArg) = 0;
    // Closes and drops the sink; no OnDisconnect follows. Reason 0 closes gracefully, any other at once.
    virtual int Disconnect(int aReason) = 0;

protected:
    virtual ~IKwTransport() {}
};

// Not reference counted. After OnDisconnect (or the user's Disconnect) the transport calls its sink no more.
class IKwTransportSink
{
public:
    // aData is valid only during the call (it may lend a shared receive buffer): duplicate what you keep.
    virtual void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) = 0;
    // The transport can take data again after a SendData that returned 10013.
    virtual void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) = 0;
    // The connection is gone for a reason the user did not ask for; the sink was already dropped.
    virtual void OnDisconnect(int aReason, IKwTransport* aTrptId) = 0;
    virtual ~IKwTransportSink() {}
};
