#pragma once
// Host-name step shared by the TCP and UDP connects (internal, not exported).
// Thread: network thread only, like the connectors that call it.

#include "KwDnsManager.h"
#include "KwInetAddr.h"
#include "KwNetworkError.h"

// Picks the address to connect to. Without a host name that is aAddrPeer itself. With one, it is resolved into
// aAddrOwn (the connector's own copy, which the resolver's later notice connects with) from the resolver's cache,
// and aResolved is set. KW_ERROR_WOULD_BLOCK: the resolve is under way, aResolving is set and aObserver hears
// the outcome. Any other failure: no resolver or the resolve was refused.
inline int KwResolveConnectPeer(const CKwInetAddr& aAddrPeer, CKwInetAddr& aAddrOwn, BOOL& aResolving,
                                IKwObserver* aObserver, const CKwInetAddr*& aPeer, BOOL& aResolved)
{
    aPeer = &aAddrPeer;
    aResolved = FALSE;
    if (aAddrPeer.GetHostName().empty())
        return KW_OK;
    if (&aAddrPeer != &aAddrOwn)
        aAddrOwn = aAddrPeer;
    CKwDnsManager* pDns = CKwDnsManager::Instance();
    if (!pDns)
        return KW_ERROR_FAILURE;
    CKwDnsRecord* pRecord = NULL;
    int rv = pDns->AsyncResolve(pRecord, aAddrOwn.GetHostName(), aObserver, 0, NULL);
    if (rv == KW_ERROR_WOULD_BLOCK) {
        aResolving = TRUE;
        return KW_ERROR_WOULD_BLOCK;
    }
    if (rv != KW_OK)
        return rv;
    DWORD dwIp = INADDR_NONE;
    if (pRecord) {
        if (pRecord->GetState() == CKwDnsRecord::STATE_RESOLVED)
            dwIp = pRecord->GetFirstIpAddr();
        pRecord->ReleaseReference();
    }
    aAddrOwn.SetIpAddrBy4Bytes(dwIp, TRUE);
    if (aResolving) {
        pDns->CancelResolve(aObserver);
        aResolving = FALSE;
    }
    aPeer = &aAddrOwn;
    aResolved = TRUE;
    return KW_OK;
}
