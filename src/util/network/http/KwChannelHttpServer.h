#pragma once
// The server side of HTTP: an acceptor that turns every accepted connection into a server channel, and the
// server channel, which parses each request (length-delimited or chunked body, at most the request head's
// maximum), delivers its body to the sink in one OnReceive, and sends responses (status line, headers, body).
// Any number of requests follow one another on a connection; bytes that arrive behind a complete request go to
// the sink as they are.
//
// Thread: the thread of the acceptor below: the network thread, or the caller's when that acceptor is a thread
// proxy. No locks. The channel's last release deletes it from a zero-delay timer; the acceptor's at once.
#include "http/KwChannelHttpBase.h"
#include "http/KwChannelHttpInterface.h"
#include "http/KwHttpHeadParser.h"
#include "KwNetworkExport.h"
#include "KwUtilTemplates.h"

class IKwConnectionFactory;

class CKwChannelHttpServer : public IKwChannelHttpServer,
                             public CKwChannelHttpBase,
                             public CKwReferenceControlSingleThread
{
public:
    // Takes a reference on the accepted connection.
    explicit CKwChannelHttpServer(IKwTransport* aTransport);

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // IKwTransport. The first Open starts the connection below; later ones only replace the sink.
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    // A response with a head (status line, headers, Content-Length unless option 311), or, with option 313
    // after the first one, the bare bytes.
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;
    // IKwChannelHttpServer
    int SetResponseHeader(const CKwString& aHeader, const CKwString& aValue) override;
    int SetResponseStatus(int aCode, const CKwString& aReason) override;
    int GetRequestMethod(CKwString& aMethod) override;
    int GetRequestHeader(const CKwString& aHeader, CKwString& aValue) override;
    int GetRequestPath(CKwString& aPath) override;
    // Every failure is logged and gives 10001; an uploaded name that is empty, "." or "..", or holds control
    // bytes once its folders are removed, is refused too.
    int GetUploadFileInfo(CKwMessageBlock& aData, const CKwString& aFieldName, CKwString& aFileName,
                          CKwString& aFileContent) override;
    IKwTransport* GetTransport() override { return m_pTransport; }
    int AppendResponseBody(CKwMessageBlock& aData) override;
    [[nodiscard]] int SendResponse() override;

protected:
    ~CKwChannelHttpServer() override;
    [[nodiscard]] int ParserHttpProtocol_t(CKwMessageBlock& aData) override;

private:
    CKwHttpParserT<CKwHttpRequestHead> m_Parser;
    CKwMessageBlock* m_pResponseBody;
    BOOL m_bOpened;
};

class KW_NETWORK_EXPORT CKwChannelHttpServerAcceptor : public IKwChannelServerAcceptor,
                                                       public IKwAcceptorConnectorSink,
                                                       public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // aFactory builds the acceptor below and outlives this one.
    CKwChannelHttpServerAcceptor(DWORD aFlags, IKwConnectionFactory& aFactory);

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // Listens through an acceptor of the connection manager (type 1, or 0x100001 with flags bit 0). 0; 10008 for
    // a null sink; any failure of the acceptor below, after stopping.
    [[nodiscard]] int StartListen(IKwChannelServerAcceptorSink* aSink, const CKwInetAddr& aAddrListen) override;
    int StopListen(int aReason) override;

    // IKwAcceptorConnectorSink: each accepted connection becomes a server channel for the sink.
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override;

protected:
    ~CKwChannelHttpServerAcceptor() override;

private:
    IKwChannelServerAcceptorSink* m_pSink;
    IKwConnectionFactory* m_pFactory;
    IKwAcceptor* m_pAcceptor;
    DWORD m_dwFlags;
};
