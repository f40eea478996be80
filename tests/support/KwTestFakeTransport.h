#pragma once
// The upward side of a transport double: it keeps the sink it was opened with and, when the test asks, reports
// bytes received, room to send again and the loss of the connection to that sink, as a real transport does. What
// the double answers downwards (references, sending, options, opening and disconnecting) is each test's own.
#include <string>

#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"

class CKwTestFakeTransport : public IKwTransport
{
public:
    IKwTransportSink* GetSink() override { return m_pSink; }

    void Receive(const std::string& aBytes)
    {
        CKwMessageBlock mb((DWORD)aBytes.size(), aBytes.data(), CKwMessageBlock::DONT_DELETE, (DWORD)aBytes.size());
        if (m_pSink)
            m_pSink->OnReceive(mb, this);
    }
    void CanSendAgain()
    {
        if (m_pSink)
            m_pSink->OnSend(this);
    }
    // The sink is gone before it hears of the loss, so what it does then finds a transport without one.
    void Lost(int aReason)
    {
        IKwTransportSink* pSink = m_pSink;
        m_pSink = NULL;
        if (pSink)
            pSink->OnDisconnect(aReason, this);
    }

    IKwTransportSink* m_pSink = NULL;
};
