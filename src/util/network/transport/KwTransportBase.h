#pragma once
// Common part of the socket transports (TCP and UDP): the sink, the network thread's reactor, and the byte
// counters behind the rate options.
//
// Thread: network thread only. The reference count belongs to that thread; the last release deletes the
// object from a zero-delay timer of the releasing thread, never inside the release, so a sink may drop the
// last reference inside one of the transport's callbacks.
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwReactorInterface.h"
#include "KwString.h"
#include "KwUtilTemplates.h"

// "<code>:" followed by the system's message text for an operating-system (WinSock) error code.
KW_NETWORK_EXPORT CKwString KwSystemErrorText(int aError);

class KW_NETWORK_EXPORT CKwTransportBase : public IKwEventHandler,
                                           public IKwTransport,
                                           public CKwReferenceControlSingleThread
{
public:
    explicit CKwTransportBase(IKwReactor* aReactor);

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    // IKwTransport
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override = 0;
    // Answers the rate options; any other code is 10008.
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    int Disconnect(int aReason) override;

    // IKwEventHandler: the reactor reports the socket closed or failed. The sink gets OnDisconnect(20001).
    int OnClose(KW_HANDLE aFd, MASK aMask) override;
    // Ends the transport from below: the socket side stops and the sink gets OnDisconnect(aReason).
    void CloseAndTell(int aReason);

protected:
    ~CKwTransportBase() override;

    // Starts the socket side (called by the first Open) and stops it (Disconnect, OnClose, destructor).
    [[nodiscard]] virtual int Open_t() = 0;
    virtual int Close_t(int aReason) = 0;

    // Sets IP_TOS on aFd; 0 or 20001.
    int SetTos2Socket(KW_HANDLE aFd, DWORD aTos);
    void AddSentBytes(DWORD aBytes) { m_dwSendBytes += aBytes; }

public:
    // Called by the UDP endpoint, which receives for its transports.
    void AddRecvBytes(DWORD aBytes) { m_dwRecvBytes += aBytes; }

protected:
    IKwTransportSink* m_pSink;
    IKwReactor* m_pReactor;

private:
    DWORD GetRate_i(DWORD& aCounter, LONGLONG& aLastTime, DWORD& aLastRate);

    DWORD m_dwSendBytes;
    LONGLONG m_llSendRateTime;
    DWORD m_dwRecvBytes;
    LONGLONG m_llRecvRateTime;
    DWORD m_dwLastRecvRate;
    DWORD m_dwLastSendRate;
};
