#pragma once
// Helpers of the package-layer tests: wire bytes as hex, a listener built by the connection manager on the network
// thread, plain loopback sockets as the far side that speak raw units, and stream hashes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "unitconn/KwCnLayerBase.h"
#include "KwConnectionManager.h"
#include "KwConnectorTestUtil.h"
#include "KwPlatformClock.h"
#include "KwTimerQueue.h"
#include "KwTestClockHeld.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestSettle.h"
#include "KwTestPorts.h"

namespace kwcntest {

// Waits in real time (a held clock does not move) until aDone, evaluated on the network thread, holds. The network
// thread keeps running meanwhile; nothing of the test thread's own queue is pumped.
inline bool WaitFor(std::function<bool()> aDone, int aRealMs = 10000)
{
    for (int waited = 0;; waited += 2) {
        if (OnNetwork([&] { return aDone() ? 1 : 0; }) == 1)
            return true;
        if (waited >= aRealMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline std::string Hex(const std::string& aBytes)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : aBytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// "01 00 FF" -> bytes.
inline std::string Bytes(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size() + 1; i += 3)
        out += (char)strtoul(aHex.substr(i, 2).c_str(), NULL, 16);
    return out;
}

inline std::string U32(DWORD aValue)
{
    return std::string(reinterpret_cast<const char*>(&aValue), 4);
}

// FNV-1a over a stream, in order.
class CStreamHash
{
public:
    void Add(const std::string& aBytes)
    {
        for (unsigned char c : aBytes) {
            m_ullHash ^= c;
            m_ullHash *= 1099511628211ull;
        }
        m_ullBytes += aBytes.size();
    }
    std::string Text() const
    {
        char buf[32];
        snprintf(buf, sizeof(buf), "%016llx", m_ullHash);
        return buf;
    }
    unsigned long long Bytes() const { return m_ullBytes; }

private:
    unsigned long long m_ullHash = 1469598103934665603ull;
    unsigned long long m_ullBytes = 0;
};

// The value of "key=" in a line of counters.
inline std::string CounterOf(const std::string& aText, const std::string& aKey)
{
    size_t pos = aText.find(aKey + "=");
    if (pos == std::string::npos)
        return "?";
    size_t start = pos + aKey.size() + 1;
    return aText.substr(start, aText.find_first_of(" \n", start) - start);
}

// An acceptor of the connection manager listening on 127.0.0.1, built and used on the network thread.
class CCnListener
{
public:
    explicit CCnListener(DWORD aType)
    {
        StartFramework();
        OnNetworkVoid([&] {
            EXPECT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionServer(aType, m_pAcceptor));
            if (!m_pAcceptor)
                return;
            m_wPort = KwTestListenOnSomePort(
                [&](WORD aPort) { return m_pAcceptor->StartListen(&m_Sink, Loopback(aPort)) == KW_OK; });
        });
        EXPECT_NE(0, m_wPort);
    }
    ~CCnListener()
    {
        Stop();
        KwTestRunDeferredDeletions();
    }

    void Stop()
    {
        OnNetworkVoid([&] {
            if (m_pAcceptor) {
                m_pAcceptor->StopListen(0);
                m_pAcceptor->ReleaseReference();
                m_pAcceptor = NULL;
            }
            m_Sink.ReleaseAll();
        });
    }
    WORD Port() const { return m_wPort; }
    CConnectSink& Sink() { return m_Sink; }
    IKwAcceptor* Acceptor() const { return m_pAcceptor; }

private:
    IKwAcceptor* m_pAcceptor = NULL;
    CConnectSink m_Sink;
    WORD m_wPort = 0;
};

// A connector of the connection manager on the network thread, started at once.
class CCnConnector
{
public:
    // aOpenWith: the connection is opened with it as soon as it is delivered (nothing that arrives is missed).
    CCnConnector(DWORD aType, WORD aPort, CKwTimeValue* aTimeout = NULL, IKwTransportSink* aOpenWith = NULL)
    {
        StartFramework();
        m_Sink.m_pOpenWith = aOpenWith;
        OnNetworkVoid([&] {
            EXPECT_EQ(KW_OK, CKwConnectionManager::Instance()->CreateConnectionClient(aType, m_pConnector));
            if (!m_pConnector)
                return;
            InStartingCall() = true;
            EXPECT_EQ(KW_OK, m_pConnector->AsycConnect(&m_Sink, Loopback(aPort), aTimeout, NULL));
            InStartingCall() = false;
        });
    }
    ~CCnConnector()
    {
        Release();
        KwTestRunDeferredDeletions();
    }

    void Release()
    {
        OnNetworkVoid([&] {
            m_Sink.ReleaseAll();
            if (m_pConnector)
                m_pConnector->ReleaseReference();
            m_pConnector = NULL;
        });
    }
    // Waits for the outcome; the connection (NULL on failure).
    IKwTransport* Wait(int aExpected = KW_OK)
    {
        EXPECT_TRUE(WaitFor([&] { return m_Sink.Count() > 0; }));
        if (m_Sink.Count() == 0)
            return NULL;
        CIndication ind = m_Sink.At(0);
        EXPECT_EQ(aExpected, ind.m_nReason);
        EXPECT_FALSE(ind.m_bInsideCall);
        EXPECT_EQ(static_cast<IKwAcceptorConnectorId*>(m_pConnector), ind.m_pSource);
        return ind.m_pTrpt;
    }
    IKwConnector* Get() const { return m_pConnector; }
    CConnectSink& Sink() { return m_Sink; }

private:
    IKwConnector* m_pConnector = NULL;
    CConnectSink m_Sink;
};

// A blocking loopback socket of the test thread that speaks raw units.
class CRawPeer
{
public:
    CRawPeer() : m_Socket((StartFramework(), SOCK_STREAM)) {}

    bool Connect(WORD aPort, const char* aLocalIp = NULL)
    {
        if (aLocalIp) {
            sockaddr_in sin = LoopbackSin(0);
            sin.sin_addr.s_addr = inet_addr(aLocalIp);
            if (bind(m_Socket.Get(), reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0)
                return false;
        }
        return m_Socket.Connect(aPort) == 0;
    }
    // Adopts an accepted socket.
    explicit CRawPeer(SOCKET aAccepted) : m_Socket(SOCK_STREAM)
    {
        m_Socket.Close();
        m_Adopted = aAccepted;
    }
    ~CRawPeer()
    {
        if (m_Adopted != INVALID_SOCKET)
            closesocket(m_Adopted);
    }
    SOCKET Get() const { return m_Adopted != INVALID_SOCKET ? m_Adopted : m_Socket.Get(); }
    bool Send(const std::string& aBytes)
    {
        size_t done = 0;
        while (done < aBytes.size()) {
            int n = send(Get(), aBytes.data() + done, (int)(aBytes.size() - done), 0);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Exactly aCount bytes, or fewer when the stream ends or stalls for aTimeoutMs of real time.
    std::string Recv(size_t aCount, DWORD aTimeoutMs = 5000)
    {
        SetTimeout(aTimeoutMs);
        std::string out;
        std::vector<char> buf(65536);
        while (out.size() < aCount) {
            int n = recv(Get(), buf.data(), (int)std::min(buf.size(), aCount - out.size()), 0);
            if (n <= 0)
                break;
            out.append(buf.data(), n);
        }
        return out;
    }
    // Whether the far side closed (the stream ended or was reset) within aTimeoutMs; bytes still unread are read
    // and dropped.
    bool Closed(DWORD aTimeoutMs = 5000)
    {
        SetTimeout(aTimeoutMs);
        char buf[4096];
        for (;;) {
            int n = recv(Get(), buf, sizeof(buf), 0);
            if (n > 0)
                continue;
            return n == 0 || WSAGetLastError() == WSAECONNRESET;
        }
    }
    // Nothing arrives within aTimeoutMs of real time (and the stream is still open).
    bool Silent(DWORD aTimeoutMs = 100)
    {
        SetTimeout(aTimeoutMs);
        char c;
        int n = recv(Get(), &c, 1, MSG_PEEK);
        return n < 0 && WSAGetLastError() != WSAECONNRESET;
    }
    void CloseNow()
    {
        linger lg = {1, 0};
        setsockopt(Get(), SOL_SOCKET, SO_LINGER, (const char*)&lg, sizeof(lg));
        if (m_Adopted != INVALID_SOCKET) {
            closesocket(m_Adopted);
            m_Adopted = INVALID_SOCKET;
        } else {
            m_Socket.Close();
        }
    }

private:
    void SetTimeout(DWORD aTimeoutMs)
    {
        setsockopt(Get(), SOL_SOCKET, SO_RCVTIMEO, (const char*)&aTimeoutMs, sizeof(aTimeoutMs));
    }

    CPlainSocket m_Socket;
    SOCKET m_Adopted = INVALID_SOCKET;
};

// A plain listener on 127.0.0.1 whose connections the test accepts as raw peers.
class CRawListener
{
public:
    CRawListener() : m_Socket((StartFramework(), SOCK_STREAM))
    {
        m_Socket.BindLoopback(0);
        listen(m_Socket.Get(), 8);
    }
    WORD Port() const { return LocalPort(m_Socket.Get()); }
    // The next connection, or NULL after aTimeoutMs of real time.
    std::unique_ptr<CRawPeer> Accept(DWORD aTimeoutMs = 5000)
    {
        setsockopt(m_Socket.Get(), SOL_SOCKET, SO_RCVTIMEO, (const char*)&aTimeoutMs, sizeof(aTimeoutMs));
        SOCKET s = accept(m_Socket.Get(), NULL, NULL);
        if (s == INVALID_SOCKET)
            return NULL;
        return std::unique_ptr<CRawPeer>(new CRawPeer(s));
    }

private:
    CPlainSocket m_Socket;
};

// Holds the clock for a test; at its end (declare it first) the clock moves a little so that the deferred deletions
// of what the test released run before the process ends.
class CCnClockHeld
{
public:
    ~CCnClockHeld() { KwTestRunDeferredDeletions(); }

private:
    CKwTestClockHeld m_Held;
};

// The layer status of a connection the test holds (network thread).
inline WORD StatusOf(IKwTransport* aTrpt)
{
    WORD wStatus = 0;
    OnNetworkVoid([&] {
        CKwCnLayerBase* pLayer = dynamic_cast<CKwCnLayerBase*>(aTrpt);
        wStatus = pLayer ? pLayer->GetStatus() : 0;
    });
    return wStatus;
}

inline DWORD TypeOf(IKwTransport* aTrpt)
{
    DWORD dwType = 0;
    OnNetworkVoid([&] { aTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType); });
    return dwType;
}

// Sends aText on the network thread: the result.
inline int SendOnNetwork(IKwTransport* aTrpt, const std::string& aText)
{
    return OnNetwork([&] {
        COwnedBlock mb(aText);
        return aTrpt->SendData(mb.Get());
    });
}

} // namespace kwcntest
