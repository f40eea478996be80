/*
 * Hands out the process-wide detector; m_bRunning starts FALSE and no method here sets it, so
 * Release leaves at its first test.
 */
#include "ConfNetworkDetector.h"

#include "KwDebug.h"
#include "KwLog.h"

// A missing singleton is reported by the assert and still returned as null, so callers have to
// test the result.
CConfNetworkDetector* CConfNetworkDetector::Instance()
{
    CConfNetworkDetector* pDetector = CKwSingletonT<CConfNetworkDetector>::Instance();
    if (!pDetector) {
        KwAssertFailed(__FILE__, __LINE__, "s_pInstance");
    }
    return pDetector;
}

CConfNetworkDetector::CConfNetworkDetector() : m_bRunning(FALSE) {}

CConfNetworkDetector::~CConfNetworkDetector()
{
    Release();
}

int CConfNetworkDetector::StartDetect(const CKwString& /*aHost*/, IConfNetworkDetectorSink* /*aSink*/)
{
    return KW_OK;
}

void CConfNetworkDetector::Release()
{
    if (!m_bRunning) {
        return;
    }
    KW_INFO_TRACE_THIS("CConfNetworkDetector::Release");
    m_bRunning = FALSE;
}

void CConfNetworkDetector::OnObserve(const char* /*aTopic*/, void* /*aData*/) {}
