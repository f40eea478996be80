#pragma once
// Real HTTP peers for the tests and the benchmarks: the daemons of the test support (KwTestDaemons.h), and a small
// HTTP server over this library's server channel and acceptor, served on the network thread.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "http/KwChannelHttpInterface.h"
#include "http/KwChannelManager.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwTestChild.h"
#include "KwTestDaemons.h"
#include "KwTestTempDir.h"
#include "KwTransportTestUtil.h"

namespace kwhttptest {

using namespace kwtrtest;
using namespace kwtestdaemon;

// An HTTP server over the library's acceptor and server channels, on the network thread: every request body
// goes to the handler with its channel, which answers it. Make, start, stop and read it on the network thread.
class CKwHttpTestServer : public IKwChannelServerAcceptorSink, public IKwTransportSink
{
public:
    typedef std::function<void(IKwChannelHttpServer*, const std::string&)> Handler;

    explicit CKwHttpTestServer(Handler aHandler) : m_Handler(std::move(aHandler)) {}
    ~CKwHttpTestServer() override { Stop(); }

    // Listens on 127.0.0.1 (another port when the one tried was taken meanwhile); the port, or 0.
    WORD Start()
    {
        if (KW_FAILED(CKwChannelManager::Instance()->CreateHttpAcceptor(m_pAcceptor, 0)))
            return 0;
        for (int nTry = 0; nTry < 5; ++nTry) {
            WORD wPort = PortOfASocketJustClosed();
            if (m_pAcceptor->StartListen(this, CKwInetAddr("127.0.0.1", wPort)) == KW_OK)
                return wPort;
        }
        return 0;
    }
    void Stop()
    {
        if (m_pAcceptor) {
            m_pAcceptor->StopListen(0);
            m_pAcceptor->ReleaseReference();
            m_pAcceptor = NULL;
        }
        for (IKwChannelHttpServer* pChannel : m_Channels) {
            pChannel->Disconnect(0);
            pChannel->ReleaseReference();
        }
        m_Channels.clear();
    }

    void OnChannelAccepted(IKwChannelHttpServer* aChannel) override
    {
        ++m_nAccepted;
        aChannel->AddReference();
        m_Channels.insert(aChannel);
        EXPECT_EQ(KW_OK, aChannel->Open(this));
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aPara;
        ++m_nRequests;
        m_Handler(static_cast<IKwChannelHttpServer*>(aTrptId), aData.FlattenChained());
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        (void)aReason;
        IKwChannelHttpServer* pChannel = static_cast<IKwChannelHttpServer*>(aTrptId);
        if (m_Channels.erase(pChannel))
            pChannel->ReleaseReference();
    }

    int m_nAccepted = 0;
    int m_nRequests = 0;

private:
    Handler m_Handler;
    IKwChannelServerAcceptor* m_pAcceptor = NULL;
    std::set<IKwChannelHttpServer*> m_Channels;
};

// The answer of the benchmarks and the keep-alive test: 200 with a small body.
inline void AnswerHello(IKwChannelHttpServer* aChannel, const std::string&)
{
    CKwMessageBlock mb(5, "hello", CKwMessageBlock::DONT_DELETE, 5);
    aChannel->AppendResponseBody(mb);
    EXPECT_EQ(KW_OK, aChannel->SendResponse());
}

} // namespace kwhttptest
