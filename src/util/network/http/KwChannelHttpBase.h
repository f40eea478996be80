#pragma once
// The common half of the HTTP client and server channels: the two heads, the connection below, send buffering,
// and the sink side towards the connection below.
//
// Sending: data the connection does not take waits in one pending chain, up to the pending limit (option 132);
// beyond it SendData_i gives 10013 and exactly one OnSend follows once the chain has drained below the limit.
// Receiving: each chain goes to ParserHttpProtocol_t; bytes left after a complete message go to the sink as
// they are; a parse failure drops the connection and reports the parser's code through OnDisconnect.
//
// Thread: the network thread. No locks.
#include "http/KwChannelHttpInterface.h"
#include "http/KwHttpHead.h"
#include "http/KwHttpHeadParser.h"
#include "KwNetworkExport.h"

class KW_NETWORK_EXPORT CKwChannelHttpBase : public IKwTransportSink, public IKwHttpParserOwner
{
public:
    // IKwTransportSink, for the connection below.
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara = NULL) override;
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override;
    ~CKwChannelHttpBase() override;

    // IKwHttpParserOwner: the next received data first resets the heads and the parser.
    void OnParseComplete() override;

protected:
    explicit CKwChannelHttpBase(IKwTransport* aOwner);

    // Parses received data and delivers what is complete: 0 (bytes left in aData go to the sink raw), 10013
    // (more data needed), anything else drops the connection.
    [[nodiscard]] virtual int ParserHttpProtocol_t(CKwMessageBlock& aData) = 0;
    // Drops the connection below and the sink; the connection's result (0 without one).
    virtual int Disconnect_i(int aReason);

    // Sends or keeps aData (its readable bytes). 0 when taken or kept; 10013 over the pending limit; 10002
    // without a connection; a connection failure as it came.
    [[nodiscard]] int SendData_i(CKwMessageBlock& aData);
    // The sending of both channels: with no head due, aData alone (an empty chain is 10008); with one due, aHead
    // (a flattened head, without its blank line) and aData as one message, after which, with option 313, no head
    // is due any more. aData's bytes count as taken. aWho names the caller in the log line of a failure.
    [[nodiscard]] int SendBody_i(CKwMessageBlock& aData);
    [[nodiscard]] int SendHeadAndBody_i(const CKwString& aHead, CKwMessageBlock& aData, const char* aWho);
    int SetOption_i(DWORD aCommand, LPVOID aArg);
    int GetOption_i(DWORD aCommand, LPVOID aArg);

    CKwHttpRequestHead m_RequestHead;
    CKwHttpResponseHead m_ResponseHead;
    IKwTransport* m_pOwner;
    IKwTransportSink* m_pSink;
    IKwTransport* m_pTransport;
    int m_bSendHead;
    CKwMessageBlock* m_pPendingSend;
    DWORD m_dwPendingLimit;
    int m_bNoAutoLength;
    int m_bHeadOnce;
    int m_bResetParser;
    int m_bSendBlocked;

private:
    void FreePending();
};
