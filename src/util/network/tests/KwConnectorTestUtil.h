#pragma once
// Helpers of the connector tests: a sink that records every connect outcome with its thread and whether it came
// inside the starting call, the process log read back, free and refused loopback ports, a loopback port that never
// answers (a listener with a full backlog), and kwpeer children.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "KwLog.h"
#include "KwNetworkInterface.h"
#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestLogProbe.h"
#include "KwThreadManager.h"
#include "KwTransportTestUtil.h"

namespace kwcntest {

using namespace kwtrtest;

// The framework (and with it the socket library) is up: call before the first socket of a test.
inline void StartFramework()
{
    CKwThreadManager::Instance();
}

// Set by a test around the call that starts an attempt, on the thread that makes it.
inline std::atomic<bool>& InStartingCall()
{
    static std::atomic<bool> s_bIn{false};
    return s_bIn;
}

struct CIndication
{
    int m_nReason;
    IKwTransport* m_pTrpt;
    IKwAcceptorConnectorId* m_pSource;
    DWORD m_dwThread;
    bool m_bInsideCall;
    DWORD m_dwType; // KW_OPT_TRANSPORT_TYPE of a delivered transport
};

// Records outcomes (any thread); keeps delivered transports with a reference until ReleaseAll on their thread.
class CConnectSink : public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        DWORD dwType = 0;
        if (aTrpt) {
            aTrpt->AddReference();
            aTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
            if (IKwTransportSink* pOpenWith = m_pOpenWith.load()) {
                EXPECT_EQ(KW_OK, aTrpt->Open(pOpenWith));
            }
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_v.push_back(
            {aReason, aTrpt, aRequestId, CKwThreadManager::GetThreadSelfId(), InStartingCall().load(), dwType});
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_v.size();
    }
    CIndication At(size_t i)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_v.at(i);
    }
    // On the thread the transports belong to.
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (CIndication& ind : m_v) {
            if (ind.m_pTrpt) {
                ind.m_pTrpt->Disconnect(0);
                ind.m_pTrpt->ReleaseReference();
                ind.m_pTrpt = NULL;
            }
        }
    }

    // When set, every delivered transport is opened with it inside the indication.
    std::atomic<IKwTransportSink*> m_pOpenWith{NULL}; // set by the test thread, read where indications arrive

private:
    std::mutex m_Mutex;
    std::vector<CIndication> m_v;
};

// The log lines of the process since it started.
inline std::string LogText()
{
    return g_KwTestProcessLog.Text();
}

inline size_t CountOf(const std::string& aText, const std::string& aNeedle)
{
    size_t n = 0;
    for (size_t pos = aText.find(aNeedle); pos != std::string::npos; pos = aText.find(aNeedle, pos + 1))
        ++n;
    return n;
}

// A loopback TCP port that refuses: bound, never listening.
class CRefusedPort
{
public:
    CRefusedPort() : m_Socket((StartFramework(), SOCK_STREAM)) { m_Socket.BindLoopback(0); }
    WORD Port() const { return LocalPort(m_Socket.Get()); }

private:
    CPlainSocket m_Socket;
};

// A loopback TCP port that never answers a new connect: a listener with the smallest backlog whose queue is
// already full of connections nobody accepts, so the kernel drops further SYNs.
class CSilentPort
{
public:
    CSilentPort() : m_Listener((StartFramework(), SOCK_STREAM))
    {
        m_Listener.BindLoopback(0);
        listen(m_Listener.Get(), 1);
        for (int i = 0; i < 3; ++i) {
            m_Fillers.emplace_back(new CPlainSocket(SOCK_STREAM));
            ULONG ulOn = 1;
            ioctlsocket(m_Fillers.back()->Get(), FIONBIO, &ulOn);
            m_Fillers.back()->Connect(Port());
        }
    }
    WORD Port() const { return LocalPort(m_Listener.Get()); }

private:
    CPlainSocket m_Listener;
    std::vector<std::unique_ptr<CPlainSocket>> m_Fillers;
};

// A program of the build (kwpeer unless named) with pipes on its standard input and output; the end of its input
// stops it, also when the object goes.
class CKwPeerProcess : public CKwTestProcess
{
public:
    ~CKwPeerProcess() { Finish(); }

    // aEnv: "NAME=value" entries added to (or replacing those of) this process's environment.
    bool Start(const std::vector<std::string>& aArgs, const char* aProgram = "kwpeer",
               const std::vector<std::string>& aEnv = {})
    {
        for (const std::string& e : aEnv) {
            const size_t eq = e.find('=');
            SetEnv(e.substr(0, eq), eq == std::string::npos ? std::string() : e.substr(eq + 1));
        }
        std::vector<std::string> argv = aArgs;
        argv.insert(argv.begin(), KwTestBuildProgram(aProgram));
        return CKwTestProcess::Start(argv, PIPE_INPUT | PIPE_OUTPUT | INHERIT_ERROR);
    }
    // "LISTEN <port>" -> port, 0 otherwise.
    WORD ReadListenPort()
    {
        std::string s = ReadLine();
        if (s.rfind("LISTEN ", 0) != 0)
            return 0;
        return (WORD)atoi(s.c_str() + 7);
    }
};

} // namespace kwcntest
