/*
 * Stands in for the network in provider tests: a scripted transport answers option queries and
 * keeps what is sent, while two sinks turn callbacks into vectors that a test reads afterwards.
 * The ready sink attaches its own connection sink to each connection it keeps, so that
 * connection's later data, send and disconnect callbacks land in the same object. Payloads are
 * copied into strings during the call, so a record does not depend on the message block
 * afterwards.
 */
#pragma once
// Helpers of the provider tests: a transport double of the calling thread, and recording sinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IConnProvider.h"
#include "KwInetAddr.h"
#include "KwNetworkInterface.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestFakeTransport.h"
#include "KwThreadManager.h"

namespace kwlmtest {

inline std::string Text(const CKwMessageBlock& aData)
{
    return std::string(aData.FlattenChained());
}

// A transport of the test thread: answers the address and type options, keeps what is sent, and reports data,
// send readiness and loss upwards on request.
class CFakeTransport : public CKwTestFakeTransport
{
public:
    // One record for both SendData overloads. In a parameterised send, value holds the resend
    // budget and flag the channel; in a plain send the four numbers are zero fillers.
    struct CSend
    {
        std::string bytes;
        bool parameterised;
        int reliability, value, priority, flag;
    };

    CFakeTransport(DWORD aType = 0x74000001, const char* aLocal = "127.0.0.1:4000",
                   const char* aPeer = "127.0.0.2:5000")
        : m_dwType(aType), m_Local(aLocal), m_Peer(aPeer)
    {}

    DWORD AddReference() override { return ++m_nRef; }
    DWORD ReleaseReference() override
    {
        // The test owns the object; the count only shows who holds it.
        return --m_nRef;
    }
    int Open(IKwTransportSink* aSink) override
    {
        m_pSink = aSink;
        ++m_nOpen;
        return KW_OK;
    }
    int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority, int aChannel) override
    {
        // A preset failure returns before anything is recorded or consumed, so the caller's block
        // still holds its bytes and m_Sent lists accepted sends only.
        if (m_nSendResult != KW_OK)
            return m_nSendResult;
        m_Sent.push_back({Text(aData), true, aReliability, aResendBudget, aPriority, aChannel});
        // Marks the whole chain as consumed, as a full send would. The text has to be taken first,
        // because nothing is left to flatten after the advance.
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override
    {
        (void)aPara;
        // This overload does not consult m_nSendResult: a preset failure reaches the five-argument
        // overload only.
        m_Sent.push_back({Text(aData), false, 0, 0, 0, 0});
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int SetOption(DWORD aCommand, LPVOID aArg) override
    {
        // The argument is read as a DWORD whatever the command, so aArg must point to one and must
        // not be null.
        m_Options.push_back({aCommand, *static_cast<DWORD*>(aArg)});
        return KW_OK;
    }
    // A test can make the type and local address queries fail by presetting their result members;
    // aArg is then left unwritten. The peer address and the buffer length are answered
    // unconditionally.
    int GetOption(DWORD aCommand, LPVOID aArg) override
    {
        switch (aCommand) {
        case KW_OPT_TRANSPORT_TYPE:
            if (m_nTypeResult != KW_OK)
                return m_nTypeResult;
            *static_cast<DWORD*>(aArg) = m_dwType;
            return KW_OK;
        case KW_OPT_TRANSPORT_LOCAL_ADDR:
            if (m_nLocalResult != KW_OK)
                return m_nLocalResult;
            *static_cast<CKwInetAddr*>(aArg) = m_Local;
            return KW_OK;
        case KW_OPT_TRANSPORT_PEER_ADDR:
            *static_cast<CKwInetAddr*>(aArg) = m_Peer;
            return KW_OK;
        case KW_OPT_TRANSPORT_RCV_BUF_LEN:
            *static_cast<DWORD*>(aArg) = 65536;
            return KW_OK;
        default:
            return KW_ERROR_INVALID_ARG;
        }
    }
    int Disconnect(int aReason) override
    {
        m_Disconnects.push_back(aReason);
        // Forgets the sink that Open stored; another Open is needed to attach one again.
        m_pSink = NULL;
        return KW_OK;
    }

    int m_nRef = 0;
    int m_nOpen = 0;
    DWORD m_dwType;
    CKwInetAddr m_Local;
    CKwInetAddr m_Peer;
    int m_nSendResult = KW_OK;
    int m_nTypeResult = KW_OK;
    int m_nLocalResult = KW_OK;
    std::vector<CSend> m_Sent;
    std::vector<std::pair<DWORD, DWORD>> m_Options;
    std::vector<int> m_Disconnects;
};

// Records the connection sink's callbacks.
class CConnSink : public IConnectionSink
{
public:
    void OnReceiveData(CKwMessageBlock& aData, IConnection* aConn) override
    {
        m_Received.push_back(Text(aData));
        m_pLast = aConn;
    }
    void OnDisconnect(int aReason, IConnection* aConn) override
    {
        m_Disconnects.push_back(aReason);
        m_pLast = aConn;
    }
    void OnSend(IConnection* aConn) override
    {
        ++m_nOnSend;
        m_pLast = aConn;
    }

    std::vector<std::string> m_Received;
    std::vector<int> m_Disconnects;
    int m_nOnSend = 0;
    IConnection* m_pLast = NULL;
};

// Records every OnConnectionReady with its thread and, when asked, keeps the connection with a reference.
class CReadySink : public IConnProviderSink
{
public:
    struct CReady
    {
        int result;
        IConnection* conn;
        bool hadPeer;
        CKwInetAddr peer;
        DWORD thread;
    };

    explicit CReadySink(bool aKeep = true) : m_bKeep(aKeep) {}
    // Runs while m_ConnSink still exists, since members are destroyed after this body, so a
    // callback raised by the disconnect still finds its sink.
    ~CReadySink() override { ReleaseAll(); }

    void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) override
    {
        // The record outlives this callback, so a kept connection needs its own reference;
        // ReleaseAll gives it back.
        if (aConn && m_bKeep) {
            aConn->AddReference();
            aConn->SetSink(&m_ConnSink);
        }
        // With keeping off, conn is recorded as NULL even on success, so result is the field to
        // judge by. The peer is copied by value, and hadPeer tells a null peer from a
        // default-constructed address.
        m_Ready.push_back({aResult, m_bKeep ? aConn : NULL, aPeer != NULL, aPeer ? *aPeer : CKwInetAddr(),
                           CKwThreadManager::GetThreadSelfId()});
    }
    void ReleaseAll()
    {
        // Disconnects before giving up the reference, as the object may not survive the release.
        // Clearing conn lets a test call this early and the destructor call it again without
        // releasing twice.
        for (CReady& r : m_Ready) {
            if (r.conn) {
                r.conn->Disconnect(0);
                r.conn->ReleaseReference();
                r.conn = NULL;
            }
        }
    }

    bool m_bKeep;
    std::vector<CReady> m_Ready;
    CConnSink m_ConnSink;
};

} // namespace kwlmtest
