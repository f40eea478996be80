/*
 * Carries the state shared by the connection layers: the upper sink, the counted lower transport,
 * two timers and the status words. A derived layer attaches a lower transport, opens it with
 * itself as sink, and later disconnects or releases it as two separate steps. The destructor does
 * whatever of that is still outstanding.
 */
#include "unitconn/KwCnLayerBase.h"

#include "unitconn/KwCnPdu.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwMessageBlock.h"

CKwCnLayerBase::CKwCnLayerBase()
    : m_pITransportSink(NULL), m_pITransport(NULL), m_wPrevStatus(KW_CN_STATUS_NOT_CONNECTED),
      m_wStatus(KW_CN_STATUS_NOT_CONNECTED), m_wChannel(0), m_byConnType(KW_CN_CONN_TYPE_DEFAULT), m_dwType(0),
      m_dwLowerType(0), m_bNeedACK(FALSE)
{}

CKwCnLayerBase::~CKwCnLayerBase()
{
    // The timers go first, so that neither can fire into a layer that is being taken down.
    m_Timer.Cancel();
    m_Timer2.Cancel();
    if (m_pITransport) {
        m_pITransport->Disconnect(0);
        m_pITransport->ReleaseReference();
        m_pITransport = NULL;
    }
    m_wPrevStatus = KW_CN_STATUS_NOT_CONNECTED;
    m_wStatus = KW_CN_STATUS_NOT_CONNECTED;
    m_wChannel = 0;
}

DWORD CKwCnLayerBase::AddReference()
{
    // Several bases declare the reference calls; forwarding them here gives the whole object one
    // count, whichever interface a caller holds.
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwCnLayerBase::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

int CKwCnLayerBase::Open(IKwTransportSink* aSink)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    m_pITransportSink = aSink;
    return KW_OK;
}

IKwTransportSink* CKwCnLayerBase::GetSink()
{
    return m_pITransportSink;
}

int CKwCnLayerBase::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority, int aChannel)
{
    (void)aReliability;
    (void)aResendBudget;
    (void)aPriority;
    (void)aChannel;
    // The delivery settings are dropped. The typed NULL selects the overload that takes a
    // transport parameter.
    return SendData(aData, (CKwTransportParameter*)NULL);
}

void CKwCnLayerBase::AttachLower_i(IKwTransport* aTrpt)
{
    if (aTrpt == m_pITransport)
        return;
    // The new transport is referenced before the old one is released, so a release that sets off
    // further teardown cannot take the new one with it.
    if (aTrpt)
        aTrpt->AddReference();
    IKwTransport* pOld = m_pITransport;
    m_pITransport = aTrpt;
    if (pOld)
        pOld->ReleaseReference();
    // Cleared first, so that the type of the previous transport does not survive when there is no
    // new one or it leaves the value unset.
    m_dwLowerType = 0;
    if (m_pITransport)
        m_pITransport->GetOption(KW_OPT_TRANSPORT_TYPE, &m_dwLowerType);
}

int CKwCnLayerBase::OpenLower_i(const char* aWho)
{
    int rv = m_pITransport ? m_pITransport->Open(this) : KW_ERROR_NOT_INITIALIZED;
    if (KW_FAILED(rv))
        KW_ERROR_TRACE_THIS(aWho << ", can't open the lower transport. rv=" << rv);
    return rv;
}

void CKwCnLayerBase::DisconnectLower_i(int aReason)
{
    if (m_pITransport)
        m_pITransport->Disconnect(aReason);
}

void CKwCnLayerBase::ReleaseLower_i()
{
    IKwTransport* pOld = m_pITransport;
    // The member is cleared before the release, so code reached from the release already finds no
    // lower transport.
    m_pITransport = NULL;
    if (pOld)
        pOld->ReleaseReference();
}
