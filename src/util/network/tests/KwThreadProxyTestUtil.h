#pragma once
// Helpers of the thread-proxy tests: fakes of a transport, an acceptor and a connector that live on the network
// thread and record which thread called them, recording sinks for the user side, and ways to run work on the
// network thread or on a task thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwTestFakeTransport.h"
#include "KwTestSettle.h"
#include "KwTestThreads.h"
#include "KwThread.h"
#include "KwThreadManager.h"

namespace kwpxtest {

inline CKwThread* Thread(int aType)
{
    return CKwThreadManager::Instance()->GetThread(aType);
}

inline DWORD NetworkTid()
{
    return Thread(CKwThreadManager::TT_NETWORK)->GetThreadId();
}

// Pumps the main thread until aDone holds (aDone is read on the main thread).
inline bool PumpUntil(std::function<bool()> aDone, DWORD aTimeoutMs = 10000)
{
    return KwPlatformPumpUntil(std::move(aDone), aTimeoutMs);
}

inline std::string Text(const CKwMessageBlock& aData)
{
    return std::string(aData.FlattenChained().c_str(), aData.GetChainedLength());
}

// Counts references by interlocked operations and deletes itself at 0 (tests release their own last reference
// on the network thread).
class CFakeRefCount
{
public:
    DWORD AddRef_i() { return (DWORD)++m_nRef; }
    DWORD Release_i()
    {
        int n = --m_nRef;
        if (n == 0)
            DeleteSelf_i();
        return (DWORD)n;
    }
    int Refs() const { return m_nRef.load(); }

protected:
    virtual ~CFakeRefCount() {}
    virtual void DeleteSelf_i() { delete this; }
    std::atomic<int> m_nRef{0};
};

// A transport of the network thread. It takes at most m_nCapacity bytes in all before it answers 10013 (until
// the test raises the capacity), honours the record's byte count as the most bytes to take, and records the
// thread of every call. The tests report upwards (Receive, CanSendAgain, Lost) on the network thread.
class CFakeTransport : public CKwTestFakeTransport, public CFakeRefCount
{
public:
    DWORD AddReference() override { return AddRef_i(); }
    DWORD ReleaseReference() override { return Release_i(); }

    int Open(IKwTransportSink* aSink) override
    {
        Note();
        ++m_nOpen;
        if (m_nOpenResult != KW_OK)
            return m_nOpenResult;
        m_pSink = aSink;
        return KW_OK;
    }
    int SendData(CKwMessageBlock& aData, int, int, int, int) override { return SendData(aData, NULL); }
    int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override
    {
        Note();
        ++m_nSends;
        if (m_OnSend)
            m_OnSend();
        if (m_nSendResult != KW_OK)
            return m_nSendResult;
        DWORD dwWant = aData.GetChainedLength();
        if (aPara && aPara->m_dwHaveSent && aPara->m_dwHaveSent < dwWant)
            dwWant = aPara->m_dwHaveSent;
        DWORD dwRoom = m_nCapacity > m_strSent.size() ? (DWORD)(m_nCapacity - m_strSent.size()) : 0;
        DWORD dwTake = dwWant < dwRoom ? dwWant : dwRoom;
        std::string bytes(dwTake, '\0');
        DWORD dwRead = 0;
        EXPECT_EQ(KW_OK, aData.Read(bytes.data(), dwTake, &dwRead, TRUE));
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_strSent += bytes.substr(0, dwRead);
        }
        if (aPara)
            aPara->m_dwHaveSent = dwRead;
        return dwRead < dwWant ? KW_ERROR_PARTIAL_DATA : KW_OK;
    }
    int SetOption(DWORD aCommand, LPVOID aArg) override
    {
        Note();
        m_dwLastSetOption = aCommand;
        m_dwOptionValue = *static_cast<DWORD*>(aArg);
        return KW_OK;
    }
    int GetOption(DWORD aCommand, LPVOID aArg) override
    {
        Note();
        ++m_nGetOptions;
        if (aCommand == KW_OPT_TRANSPORT_LOCAL_ADDR || aCommand == KW_OPT_TRANSPORT_PEER_ADDR) {
            *static_cast<CKwInetAddr*>(aArg) = aCommand == KW_OPT_TRANSPORT_LOCAL_ADDR ? m_Local : m_Peer;
            return KW_OK;
        }
        if (aCommand == KW_OPT_TRANSPORT_TYPE) {
            *static_cast<DWORD*>(aArg) = m_dwType;
            return KW_OK;
        }
        if (aCommand == KW_OPT_TRANSPORT_RCV_BUF_LEN) {
            *static_cast<DWORD*>(aArg) = m_dwOptionValue;
            return KW_OK;
        }
        return KW_ERROR_INVALID_ARG;
    }
    int Disconnect(int aReason) override
    {
        Note();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Disconnects.push_back(aReason);
        }
        m_pSink = NULL;
        return KW_OK;
    }

    std::string Sent()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_strSent;
    }
    std::vector<int> Disconnects()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Disconnects;
    }
    // Every call came on the network thread.
    bool OnlyNetworkThread() const { return m_nWrongThread.load() == 0; }

    std::atomic<size_t> m_nCapacity{(size_t)-1};
    std::atomic<int> m_nSendResult{KW_OK};
    int m_nOpenResult = KW_OK;
    std::atomic<int> m_nOpen{0};
    std::atomic<int> m_nSends{0};
    // Runs on the network thread at the start of every send (set before the sends it should see).
    std::function<void()> m_OnSend;
    DWORD m_dwType = 1;
    // Network thread.
    CKwInetAddr m_Local{"127.0.0.1", 1111};
    CKwInetAddr m_Peer{"127.0.0.1", 2222};
    std::atomic<int> m_nGetOptions{0};
    std::atomic<DWORD> m_dwLastSetOption{0};
    std::atomic<DWORD> m_dwOptionValue{0};

private:
    void Note()
    {
        if (KwGetCurrentThreadId() != NetworkTid())
            ++m_nWrongThread;
    }
    std::mutex m_Mutex;
    std::string m_strSent;
    std::vector<int> m_Disconnects;
    std::atomic<int> m_nWrongThread{0};
};

// The user's transport sink: records every callback and the thread it came on.
class CRecordingTransportSink : public IKwTransportSink
{
public:
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter*) override
    {
        Note(aTrptId);
        m_strReceived += Text(aData);
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter*) override
    {
        Note(aTrptId);
        ++m_nOnSend;
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        Note(aTrptId);
        m_Disconnects.push_back(aReason);
    }

    DWORD m_dwExpectTid = 0;
    IKwTransport* m_pExpectTrpt = NULL;
    std::atomic<int> m_nWrongThread{0};
    std::atomic<int> m_nWrongTransport{0};
    std::string m_strReceived;
    std::atomic<int> m_nOnSend{0};
    std::vector<int> m_Disconnects;
    std::atomic<int> m_nCalls{0};

private:
    void Note(IKwTransport* aTrpt)
    {
        ++m_nCalls;
        if (KwGetCurrentThreadId() != m_dwExpectTid)
            ++m_nWrongThread;
        if (m_pExpectTrpt && aTrpt != m_pExpectTrpt)
            ++m_nWrongTransport;
    }
};

// The user's acceptor/connector sink. Keeps every delivered transport with a reference.
class CRecordingConnectSink : public IKwAcceptorConnectorSink
{
public:
    ~CRecordingConnectSink() override { ReleaseAll(); }

    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        if (KwGetCurrentThreadId() != m_dwExpectTid)
            ++m_nWrongThread;
        m_Reasons.push_back(aReason);
        m_Sources.push_back(aRequestId);
        m_Transports.push_back(aTrpt);
        if (aTrpt)
            aTrpt->AddReference();
        if (m_OnIndication)
            m_OnIndication(aReason, aTrpt);
    }
    void ReleaseAll()
    {
        for (IKwTransport* pTrpt : m_Transports) {
            if (pTrpt) {
                pTrpt->Disconnect(0);
                pTrpt->ReleaseReference();
            }
        }
        m_Transports.clear();
    }

    DWORD m_dwExpectTid = 0;
    std::atomic<int> m_nWrongThread{0};
    std::vector<int> m_Reasons;
    std::vector<IKwAcceptorConnectorId*> m_Sources;
    std::vector<IKwTransport*> m_Transports;
    std::function<void(int, IKwTransport*)> m_OnIndication;
};

} // namespace kwpxtest
