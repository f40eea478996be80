#include "KwConnectionManager.h"

#include <new>

#include "transport/KwAcceptorTcp.h"
#include "internal/KwAcceptorThreadProxy.h"
#include "transport/KwAcceptorUdp.h"
#include "unitconn/KwCnConnector.h"
#include "unitconn/KwCnPkg.h"
#include "unitconn/KwCnPkgSender.h"
#include "unitconn/KwCnRlbTcp.h"
#include "rudp/KwRudpConnClient.h"
#include "rudp/KwRudpConnServer.h"
#include "internal/KwConnectorThreadProxy.h"
#include "transport/KwConnectorWrapper.h"
#include "transport/KwDetectionConnector.h"
#include "KwInetAddr.h"
#include "KwLog.h"
#include "KwThread.h"
#include "KwThreadManager.h"

namespace {

constexpr DWORD kProxyBits = KW_CONN_THREAD_PROXY | KW_CONN_FORCE_THREAD_PROXY;
constexpr DWORD kUpperBits = 0xFFF00000u;
constexpr DWORD kLowerBits = 0x0000FFFFu;

// Canonical values of the upper layers.
constexpr DWORD kLayerRlbTcp = 0x74000000u;
constexpr DWORD kLayerPkgSender = 0x100000u;
constexpr DWORD kLayerPkgConn = 0x10000000u;
constexpr DWORD kLayerLenPkg = 0x8000000u;
constexpr DWORD kLayerRudp = 0x4000002u;

// The upper layer of a layered word, first match wins; 0 when no combination is known. The acceptor side also
// takes bit 25 for the package connection.
DWORD KwFindUpperLayer(DWORD aType, BOOL aAcceptor)
{
    const DWORD rlb = KW_CONN_PKG | KW_CONN_KEEPALIVE | KW_CONN_RLB;
    if ((aType & rlb) == rlb)
        return kLayerRlbTcp;
    if (aType & KW_CONN_PKG_SENDER)
        return kLayerPkgSender;
    if ((aType & KW_CONN_PKG) || (aAcceptor && (aType & KW_CONN_PKG_LISTEN)))
        return kLayerPkgConn;
    if (aType & KW_CONN_LEN_PKG)
        return kLayerLenPkg;
    if ((aType & kLayerRudp) == kLayerRudp)
        return kLayerRudp;
    return 0;
}

BOOL KwIsLayerValue(DWORD aType)
{
    return aType == kLayerPkgSender || aType == kLayerRudp || aType == kLayerLenPkg || aType == kLayerPkgConn ||
           aType == kLayerRlbTcp;
}

// Whether the caller is the network thread and did not force a proxy.
BOOL KwBuildDirectly(DWORD aType, CKwThread*& aNetworkThread)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    aNetworkThread = pManager ? pManager->GetThread(CKwThreadManager::TT_NETWORK) : NULL;
    if (!aNetworkThread || (aType & KW_CONN_FORCE_THREAD_PROXY))
        return FALSE;
    return CKwThreadManager::IsThreadEqual(aNetworkThread->GetThreadId(), CKwThreadManager::GetThreadSelfId());
}

} // namespace

CKwConnectionManager CKwConnectionManager::s_kwConnectionManagerSingleton;

CKwConnectionManager::CKwConnectionManager() {}

CKwConnectionManager::~CKwConnectionManager() {}

CKwConnectionManager* CKwConnectionManager::Instance()
{
    return &s_kwConnectionManagerSingleton;
}

void CKwConnectionManager::CleanupInstance() {}

int CKwConnectionManager::CreateConnectionClient(DWORD aType, IKwConnector*& aConnector)
{
    CKwThread* pNetwork = NULL;
    if (KwBuildDirectly(aType, pNetwork))
        return CreateConnectionClient_i(aType, aConnector);
    // The word is checked where the real connector is built, on the network thread.
    CKwConnectorThreadProxy* pProxy = new (std::nothrow) CKwConnectorThreadProxy(aType, *this, pNetwork, NULL);
    if (!pProxy)
        return KW_ERROR_OUT_OF_MEMORY;
    aConnector = pProxy;
    aConnector->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateConnectionServer(DWORD aType, IKwAcceptor*& aAcceptor)
{
    CKwThread* pNetwork = NULL;
    if (KwBuildDirectly(aType, pNetwork))
        return CreateConnectionServer_i(aType, aAcceptor);
    CKwAcceptorThreadProxy* pProxy = new (std::nothrow) CKwAcceptorThreadProxy(aType, *this, pNetwork, NULL);
    if (!pProxy)
        return KW_ERROR_OUT_OF_MEMORY;
    aAcceptor = pProxy;
    aAcceptor->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateDetectionConnectionClient(IKwDetectionConnector*& aConnector)
{
    CKwDetectionConnector* pDetection = new (std::nothrow) CKwDetectionConnector(*this);
    if (!pDetection) {
        aConnector = NULL;
        return KW_ERROR_OUT_OF_MEMORY;
    }
    aConnector = pDetection;
    aConnector->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateConnectionClient_i(DWORD aType, IKwConnector*& aConnector)
{
    aConnector = NULL;
    DWORD dwType = aType & ~kProxyBits;

    IKwConnector* pLayered = NULL;
    if (dwType & kUpperBits) {
        int rv = CreateCnConnectionClient(dwType, pLayered);
        if (KW_FAILED(rv)) {
            if (pLayered)
                pLayered->ReleaseReference();
            return rv;
        }
    }

    IKwConnector* pResult = NULL;
    switch (dwType) {
    case KW_CONN_TCP:
    case KW_CONN_UDP:
    case 4:
    case 8:
    case 12:
    case KW_CONN_TCP_PROXY: {
        CKwConnectorWrapper* pWrapper = new (std::nothrow) CKwConnectorWrapper(*this);
        if (!pWrapper)
            return KW_ERROR_OUT_OF_MEMORY;
        int rv = pWrapper->Init(dwType);
        if (KW_FAILED(rv)) {
            pWrapper->AddReference();
            pWrapper->ReleaseReference();
            return rv;
        }
        pResult = pWrapper;
        break;
    }
    case KW_CONN_TCP_AUTO: {
        CKwDetectionConnector* pDetection = new (std::nothrow) CKwDetectionConnector(*this);
        if (!pDetection)
            return KW_ERROR_OUT_OF_MEMORY;
        pDetection->AddReference();
        CKwInetAddr addrEmpty;
        int rv = pDetection->AddConnection(KW_CONN_TCP_PROXY, addrEmpty, NULL);
        if (KW_SUCCEEDED(rv))
            rv = pDetection->AddConnection(KW_CONN_TCP, addrEmpty, NULL);
        if (KW_FAILED(rv)) {
            pDetection->ReleaseReference();
            return rv;
        }
        aConnector = pDetection; // keeps the reference taken above
        return KW_OK;
    }
    default:
        if (KwIsLayerValue(dwType) && pLayered) {
            aConnector = pLayered; // the reference from CreateCnConnectionClient
            return KW_OK;
        }
        KW_ERROR_TRACE("CKwConnectionManager::CreateConnectionClient_i, wrong type=" << (unsigned long)aType);
        if (pLayered)
            pLayered->ReleaseReference();
        return KW_ERROR_INVALID_ARG;
    }
    aConnector = pResult;
    aConnector->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateCnConnectionClient(DWORD& aType, IKwConnector*& aConnector)
{
    aConnector = NULL;
    DWORD dwLayer = KwFindUpperLayer(aType, FALSE);
    if (dwLayer == 0)
        return KW_ERROR_FAILURE;

    IKwConnector* pLower = NULL;
    int rv = CreateConnectionClient_i(aType & kLowerBits, pLower);
    if (KW_FAILED(rv))
        return rv;

    CConnConnector* pLayered = NULL;
    switch (dwLayer) {
    case kLayerRlbTcp:
        pLayered = new (std::nothrow) CConnConnectorT<CRlbConnTCPClient>(pLower, 0);
        break;
    case kLayerPkgSender:
        pLayered = new (std::nothrow) CConnConnectorT<CPkgSender>(pLower, 0);
        break;
    case kLayerPkgConn:
        pLayered = new (std::nothrow) CConnConnectorT<CPkgConnClient>(pLower, (aType & KW_CONN_KEEPALIVE) ? 1 : 0);
        break;
    case kLayerLenPkg:
        pLayered = new (std::nothrow) CConnConnectorT<CLenPkgConn>(pLower, 0);
        break;
    case kLayerRudp:
        pLayered = new (std::nothrow) CConnConnectorT<CKwRudpConnClient>(pLower, 1);
        break;
    default:
        KW_WARNING_TRACE("CKwConnectionManager::CreateCnConnectionClient, layer not available. type="
                         << (unsigned long)aType << " layer=" << (unsigned long)dwLayer);
        pLower->ReleaseReference();
        return KW_ERROR_FAILURE;
    }
    pLower->ReleaseReference();
    if (!pLayered)
        return KW_ERROR_OUT_OF_MEMORY;
    aType = dwLayer;
    aConnector = pLayered;
    aConnector->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateConnectionServer_i(DWORD aType, IKwAcceptor*& aAcceptor)
{
    aAcceptor = NULL;
    DWORD dwType = aType & ~kProxyBits;

    IKwAcceptor* pLayered = NULL;
    if (dwType & kUpperBits) {
        int rv = CreateCnConnectionServer(dwType, pLayered);
        if (KW_FAILED(rv)) {
            if (pLayered)
                pLayered->ReleaseReference();
            return rv;
        }
    }

    IKwAcceptor* pResult = NULL;
    switch (dwType) {
    case KW_CONN_TCP:
        pResult = new (std::nothrow) CKwAcceptorTcp();
        if (!pResult)
            return KW_ERROR_FAILURE;
        break;
    case KW_CONN_UDP:
        pResult = new (std::nothrow) CKwUdpAcceptor();
        if (!pResult)
            return KW_ERROR_FAILURE;
        break;
    default:
        if (KwIsLayerValue(dwType) && pLayered) {
            aAcceptor = pLayered;
            return KW_OK;
        }
        KW_ERROR_TRACE("CKwConnectionManager::CreateConnectionServer, wrong type=" << (unsigned long)aType);
        if (pLayered)
            pLayered->ReleaseReference();
        return KW_ERROR_INVALID_ARG;
    }
    aAcceptor = pResult;
    aAcceptor->AddReference();
    return KW_OK;
}

int CKwConnectionManager::CreateCnConnectionServer(DWORD& aType, IKwAcceptor*& aAcceptor)
{
    aAcceptor = NULL;
    DWORD dwLayer = KwFindUpperLayer(aType, TRUE);
    if (dwLayer == 0)
        return KW_ERROR_FAILURE;

    IKwAcceptor* pLower = NULL;
    int rv;
    if (dwLayer == kLayerRudp) {
        rv = CreateConnectionServer_i(aType & kLowerBits, pLower);
        if (KW_SUCCEEDED(rv))
            KW_INFO_TRACE("CKwConnectionManager::CreateCnConnectionServer, RUDP");
    } else {
        rv = CreateConnectionServer(aType & kLowerBits, pLower);
    }
    if (KW_FAILED(rv))
        return rv;

    CConnAcceptorSink* pSinkObj = NULL;
    switch (dwLayer) {
    case kLayerRlbTcp:
        pSinkObj = new (std::nothrow) CConnAcceptorSinkT<CRlbConnTCPServer>(1);
        break;
    case kLayerPkgSender:
        pSinkObj = new (std::nothrow) CConnAcceptorSinkT<CPkgSender>(0);
        break;
    case kLayerPkgConn:
        pSinkObj = new (std::nothrow) CConnAcceptorSinkT<CPkgConnServer>((aType & KW_CONN_KEEPALIVE) ? 1 : 0);
        break;
    case kLayerLenPkg:
        pSinkObj = new (std::nothrow) CConnAcceptorSinkT<CLenPkgConn>(0);
        break;
    case kLayerRudp:
        pSinkObj = new (std::nothrow) CKwRudpAcceptorSink((aType & KW_CONN_KEEPALIVE) ? 1 : 0);
        break;
    default:
        KW_WARNING_TRACE("CKwConnectionManager::CreateCnConnectionServer, layer not available. type="
                         << (unsigned long)aType << " layer=" << (unsigned long)dwLayer);
        pLower->ReleaseReference();
        return KW_ERROR_FAILURE;
    }
    if (!pSinkObj) {
        pLower->ReleaseReference();
        return KW_ERROR_OUT_OF_MEMORY;
    }
    pSinkObj->AddReference();
    CConnAcceptor* pAcceptor = new (std::nothrow) CConnAcceptor(pLower, pSinkObj);
    pSinkObj->ReleaseReference();
    pLower->ReleaseReference();
    if (!pAcceptor)
        return KW_ERROR_OUT_OF_MEMORY;
    aType = dwLayer;
    aAcceptor = pAcceptor;
    aAcceptor->AddReference();
    return KW_OK;
}
