#pragma once
// The network detector of the client core. No detection is ever run here: StartDetect answers 0 and the sink is
// never called. Process-wide; deleted by the thread manager's clean-up chain.
#include "ConfSessExport.h"
#include "KwDnsManager.h"
#include "KwString.h"
#include "KwUtilTemplates.h"

class KW_CONFSESS_EXPORT IConfNetworkDetectorSink
{
public:
    virtual void OnDetectResult(int aResult) = 0;
    virtual ~IConfNetworkDetectorSink() {}
};

class KW_CONFSESS_EXPORT CConfNetworkDetector : public IKwObserver
{
public:
    static CConfNetworkDetector* Instance();

    // 0 at once: nothing is resolved, sent or started, and no sink is kept.
    int StartDetect(const CKwString& aHost, IConfNetworkDetectorSink* aSink);
    // Stops a running detection (there never is one).
    void Release();
    void OnObserve(const char* aTopic, void* aData = NULL) override;

    BOOL IsRunning() const { return m_bRunning; }

    ~CConfNetworkDetector() override;

private:
    friend class CKwSingletonT<CConfNetworkDetector>;
    CConfNetworkDetector();
    CConfNetworkDetector(const CConfNetworkDetector&) = delete;
    CConfNetworkDetector& operator=(const CConfNetworkDetector&) = delete;

    BOOL m_bRunning;
};
