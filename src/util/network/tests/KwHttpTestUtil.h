#pragma once
// Helpers of the HTTP tests: a canned HTTP peer on the test thread (listen on 127.0.0.1 port 0, accept, read
// whole requests, write byte-exact answers), a channel sink that records what a channel reports on the network
// thread and sends its request again on every OnConnect, and a scripted credentials source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "http/KwChannelHttpInterface.h"
#include "http/KwChannelManager.h"
#include "KwDnsManager.h"
#include "proxy/KwHttpAuthInfoSource.h"
#include "proxy/KwHttpProxyInfo.h"
#include "http/KwHttpUrl.h"
#include "KwMessageBlock.h"
#include "KwTransportTestUtil.h"

namespace kwhttptest {

using namespace kwtrtest;

// One accepted connection of the canned peer.
class CPeerConnection
{
public:
    explicit CPeerConnection(SOCKET aSocket) : m_Socket(aSocket) {}
    ~CPeerConnection()
    {
        if (m_Socket != INVALID_SOCKET)
            closesocket(m_Socket);
    }
    bool IsOpen() const { return m_Socket != INVALID_SOCKET; }

    // One whole request (head, and a Content-Length body), or what came before the peer went quiet or closed.
    std::string ReadRequest(DWORD aTimeoutMs = 10000)
    {
        SetTimeout(aTimeoutMs);
        for (;;) {
            size_t nHeadEnd = m_strBuffer.find("\r\n\r\n");
            if (nHeadEnd != std::string::npos) {
                size_t nTotal = nHeadEnd + 4 + ContentLength(m_strBuffer.substr(0, nHeadEnd));
                if (m_strBuffer.size() >= nTotal) {
                    std::string strRequest = m_strBuffer.substr(0, nTotal);
                    m_strBuffer.erase(0, nTotal);
                    return strRequest;
                }
            }
            char buf[65536];
            int n = recv(m_Socket, buf, sizeof(buf), 0);
            if (n <= 0) {
                std::string strRest;
                strRest.swap(m_strBuffer);
                return strRest;
            }
            m_strBuffer.append(buf, n);
        }
    }
    // Exactly aCount bytes, or what came before the peer went quiet or closed.
    std::string ReadBytes(size_t aCount, DWORD aTimeoutMs = 10000)
    {
        SetTimeout(aTimeoutMs);
        while (m_strBuffer.size() < aCount) {
            char buf[4096];
            int n = recv(m_Socket, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            m_strBuffer.append(buf, n);
        }
        std::string strOut = m_strBuffer.substr(0, aCount);
        m_strBuffer.erase(0, strOut.size());
        return strOut;
    }
    // Whether the other side closed (recv gives 0) within the time.
    bool WaitClosed(DWORD aTimeoutMs = 10000)
    {
        SetTimeout(aTimeoutMs);
        char buf[4096];
        for (;;) {
            int n = recv(m_Socket, buf, sizeof(buf), 0);
            if (n == 0)
                return true;
            if (n < 0)
                return false;
        }
    }
    bool Send(const std::string& aText)
    {
        size_t nDone = 0;
        while (nDone < aText.size()) {
            int n = send(m_Socket, aText.data() + nDone, (int)(aText.size() - nDone), 0);
            if (n <= 0)
                return false;
            nDone += n;
        }
        return true;
    }
    void Close()
    {
        if (m_Socket != INVALID_SOCKET)
            closesocket(m_Socket);
        m_Socket = INVALID_SOCKET;
    }

private:
    static size_t ContentLength(const std::string& aHead)
    {
        std::string lower;
        for (char c : aHead)
            lower += (char)tolower((unsigned char)c);
        size_t nPos = lower.find("\r\ncontent-length:");
        return nPos == std::string::npos ? 0 : (size_t)atol(aHead.c_str() + nPos + 17);
    }
    void SetTimeout(DWORD aTimeoutMs)
    {
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&aTimeoutMs, sizeof(aTimeoutMs));
    }

    SOCKET m_Socket;
    std::string m_strBuffer;
};

// A listening socket on 127.0.0.1 with a port of the system's choosing.
class CCannedHttpPeer
{
public:
    CCannedHttpPeer() : m_Listener((CKwThreadManager::Instance(), SOCK_STREAM))
    {
        m_Listener.BindLoopback(0);
        listen(m_Listener.Get(), 8);
    }
    WORD Port() const { return LocalPort(m_Listener.Get()); }
    // The next connection, or one that is not open when none came in time.
    std::unique_ptr<CPeerConnection> Accept(DWORD aTimeoutMs = 10000)
    {
        setsockopt(m_Listener.Get(), SOL_SOCKET, SO_RCVTIMEO, (const char*)&aTimeoutMs, sizeof(aTimeoutMs));
        return std::make_unique<CPeerConnection>(accept(m_Listener.Get(), NULL, NULL));
    }

private:
    CPlainSocket m_Listener;
};

// Records a channel's reports (network thread; read them there too, through OnNetwork). On every successful
// OnConnect it sends m_strRequestBody, as a caller whose connection was opened anew sends its request again.
class CChannelSink : public IKwChannelSink
{
public:
    void OnConnect(int aReason, IKwChannel* aChannelId) override
    {
        m_vConnects.push_back(aReason);
        if (aReason == KW_OK && m_bSendOnConnect) {
            CKwMessageBlock mb((DWORD)m_strRequestBody.size(), m_strRequestBody.data(), CKwMessageBlock::DONT_DELETE,
                               (DWORD)m_strRequestBody.size());
            m_vSendResults.push_back(aChannelId->SendData(mb));
        }
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
        m_vBodies.push_back(aData.FlattenChained());
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
        ++m_nOnSend;
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        (void)aTrptId;
        m_vDisconnects.push_back(aReason);
    }

    bool m_bSendOnConnect = true;
    std::string m_strRequestBody;
    std::vector<int> m_vConnects;
    std::vector<int> m_vSendResults;
    std::vector<std::string> m_vBodies;
    std::vector<int> m_vDisconnects;
    int m_nOnSend = 0;
};

// A credentials source whose user types the same answer every time (network thread).
class CScriptedAuthSource : public IKwHttpAuthInfoSource
{
public:
    CScriptedAuthSource() { KwHttpSetAuthInfoSource(this); }
    ~CScriptedAuthSource() override { KwHttpSetAuthInfoSource(NULL); }

    int GetAuthInfoFromDialog(const CKwString& aChallenge, CKwHttpProxyInfo* aProxy, IKwObserver* aObserver) override
    {
        m_vChallenges.push_back(aChallenge);
        m_vAskedFor.push_back(aProxy->GetHostName() + ":" + std::to_string(aProxy->GetPort()));
        m_pObserver = aObserver;
        if (m_nAnswer == 1) {
            aProxy->SetUserName(m_strUserName);
            aProxy->SetPasswd(m_strPassword);
        }
        return m_nAnswer;
    }
    void InterruptGetAuthInfoBlocked(IKwObserver* aObserver) override
    {
        if (aObserver == m_pObserver)
            ++m_nInterrupts;
    }

    int m_nAnswer = 1;
    std::string m_strUserName;
    std::string m_strPassword;
    std::vector<std::string> m_vChallenges;
    std::vector<std::string> m_vAskedFor; // host:port of the description the credentials are for
    IKwObserver* m_pObserver = NULL;
    int m_nInterrupts = 0;
};

// A client channel for aUrl (through aProxy when given), made, used and released on the network thread; its sink
// is read there too.
class CTestClient
{
public:
    // The channel the factory makes for these flags.
    struct CFlags
    {
        DWORD m_dwFlags;
    };
    CTestClient(const std::string& aUrl, CFlags aFlags)
    {
        CKwThreadManager::Instance();
        OnNetworkVoid([&] {
            CKwHttpUrl* pUrl = NULL;
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, aUrl));
            ASSERT_EQ(KW_OK,
                      CKwChannelManager::Instance()->CreateChannelHttpClient(m_pChannel, pUrl, aFlags.m_dwFlags));
            pUrl->ReleaseReference();
        });
    }
    explicit CTestClient(const std::string& aUrl, CKwHttpProxyInfo* aProxy = NULL)
    {
        CKwThreadManager::Instance();
        OnNetworkVoid([&] {
            CKwHttpUrl* pUrl = NULL;
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, aUrl));
            ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateChannelHttpClientWithProxy(m_pChannel, pUrl, aProxy));
            pUrl->ReleaseReference();
        });
    }
    ~CTestClient()
    {
        OnNetworkVoid([&] {
            if (m_pChannel) {
                m_pChannel->Disconnect(0);
                m_pChannel->ReleaseReference();
            }
        });
    }
    int Open()
    {
        return OnNetwork([&] { return m_pChannel->AsyncOpen(&m_Sink); });
    }
    // Waits until the sink holds aCount bodies (or any disconnect).
    bool WaitBodies(size_t aCount, DWORD aTimeoutMs = 10000)
    {
        return WaitOnNetwork([&] { return m_Sink.m_vBodies.size() >= aCount || !m_Sink.m_vDisconnects.empty(); },
                             aTimeoutMs);
    }
    bool WaitDisconnect()
    {
        return WaitOnNetwork([&] { return !m_Sink.m_vDisconnects.empty(); });
    }
    template <class Fn>
    void Net(Fn aFn)
    {
        OnNetworkVoid([&] { aFn(m_pChannel); });
    }
    std::string Body(size_t aIndex)
    {
        std::string strBody;
        OnNetworkVoid([&] { strBody = m_Sink.m_vBodies.at(aIndex); });
        return strBody;
    }
    std::vector<int> Disconnects()
    {
        std::vector<int> v;
        OnNetworkVoid([&] { v = m_Sink.m_vDisconnects; });
        return v;
    }

    IKwChannelHttpClient* m_pChannel = NULL;
    CChannelSink m_Sink;
};

// An HTTP proxy description of 127.0.0.1:aPort with one reference for the caller.
inline CKwHttpProxyInfo* MakeProxy(WORD aPort, const char* aUser = "", const char* aPassword = "")
{
    CKwHttpProxyInfo* pProxy = new CKwHttpProxyInfo();
    pProxy->AddReference();
    pProxy->Init("127.0.0.1", aPort, CKwHttpProxyInfo::HTTP_PROXY);
    pProxy->SetUserName(aUser);
    pProxy->SetPasswd(aPassword);
    return pProxy;
}

} // namespace kwhttptest
