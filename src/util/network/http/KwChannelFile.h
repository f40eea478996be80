#pragma once
// A read-only channel over a local file of at most 1 MiB, so that readers of settings files can treat a local
// file like a download: OnConnect, the whole file in one OnReceive, then OnDisconnect(0). The read runs from a
// zero-delay timer of the calling thread, or inside AsyncOpen with option 301.
//
// Thread: the thread that calls AsyncOpen. The last release deletes the channel from a zero-delay timer.
#include <cstdio>

#include "http/KwChannelHttpInterface.h"
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"

class CKwHttpUrl;

class CKwChannelFile : public IKwChannel, public CKwTimerWrapperSink, public CKwReferenceControlSingleThread
{
public:
    static const long s_lMaxFileSize = 0x100000;

    CKwChannelFile();

    // A file URL: 1 when its file could be opened, else 0 (logged).
    [[nodiscard]] int Init(CKwHttpUrl* aUrl);
    // A local path in the platform's Windows form.
    [[nodiscard]] int Init(const CKwString& aPath);

    // IKwReferenceControl
    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    // IKwTransport: a file channel neither sends nor answers options (10004).
    [[nodiscard]] int Open(IKwTransportSink* aSink) override;
    IKwTransportSink* GetSink() override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                               int aChannel) override;
    [[nodiscard]] int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara = NULL) override;
    int SetOption(DWORD aCommand, LPVOID aArg) override;
    int GetOption(DWORD aCommand, LPVOID aArg) override;
    // Closes the file and forgets the sink; nothing more is reported. 0.
    int Disconnect(int aReason) override;
    // IKwChannel
    [[nodiscard]] int AsyncOpen(IKwChannelSink* aSink) override;
    int GetUrl(CKwHttpUrl*& aUrl) override;

    // CKwTimerWrapperSink: the read.
    void OnTimer(CKwTimerWrapper* aId) override;

protected:
    ~CKwChannelFile() override;

private:
    CKwString m_strFileName;
    FILE* m_pfGet;
    IKwChannelSink* m_pSink;
    CKwTimerWrapper m_Timer;
    int m_bSync;
};
