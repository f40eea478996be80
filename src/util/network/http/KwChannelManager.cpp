/*
 * Creates HTTP clients, acceptors and URLs behind one process-wide object. Clients and acceptors
 * are all built on the shared CKwConnectionManager instance. Each method writes its output pointer
 * only on success and does not release what that pointer held before, so callers should pass one
 * that owns nothing.
 */
#include "http/KwChannelManager.h"

#include <new>

#include "http/KwChannelHttpClient.h"
#include "http/KwChannelHttpServer.h"
#include "KwConnectionManager.h"
#include "KwDebug.h"
#include "http/KwHttpUrl.h"

CKwChannelManager CKwChannelManager::s_kwChannelManagerSingleton;

CKwChannelManager* CKwChannelManager::Instance()
{
    return &s_kwChannelManagerSingleton;
}

int CKwChannelManager::CreateChannelHttpClient(IKwChannelHttpClient*& aClient, CKwHttpUrl* aURL, DWORD aFlag)
{
    KW_ASSERTE_RETURN(aURL, KW_ERROR_INVALID_ARG);
    CKwChannelHttpClient* pClient;
    // Both conditions are needed for the browser-proxy client: flags 2 or 3 with the plain HTTP
    // scheme. Any other scheme gets the ordinary client, which still receives the full flags.
    if ((aFlag & 2) && aURL->GetScheme() == CKwHttpUrl::s_pszSchemeHttp)
        pClient =
            new (std::nothrow) CKwChannelHttpClientWithBrowerProxy(aURL, aFlag, *CKwConnectionManager::Instance());
    else
        pClient = new (std::nothrow) CKwChannelHttpClient(aURL, aFlag, *CKwConnectionManager::Instance());
    if (!pClient)
        return KW_ERROR_OUT_OF_MEMORY;
    aClient = pClient;
    aClient->AddReference();
    return KW_OK;
}

int CKwChannelManager::CreateChannelHttpClientWithProxy(IKwChannelHttpClient*& aClient, CKwHttpUrl* aURL,
                                                        CKwHttpProxyInfo* aPi)
{
    KW_ASSERTE_RETURN(aURL, KW_ERROR_INVALID_ARG);
    // The proxy pointer selects a different constructor from the flags form, so this route offers
    // no channel flags.
    CKwChannelHttpClient* pClient =
        new (std::nothrow) CKwChannelHttpClient(aURL, aPi, *CKwConnectionManager::Instance());
    if (!pClient)
        return KW_ERROR_OUT_OF_MEMORY;
    aClient = pClient;
    aClient->AddReference();
    return KW_OK;
}

int CKwChannelManager::CreateHttpAcceptor(IKwChannelServerAcceptor*& aAcceptor, DWORD aFlag)
{
    // The new acceptor is idle until StartListen, which is also where the flags are evaluated.
    CKwChannelHttpServerAcceptor* pAcceptor =
        new (std::nothrow) CKwChannelHttpServerAcceptor(aFlag, *CKwConnectionManager::Instance());
    if (!pAcceptor)
        return KW_ERROR_OUT_OF_MEMORY;
    aAcceptor = pAcceptor;
    aAcceptor->AddReference();
    return KW_OK;
}

int CKwChannelManager::CreateUrl(CKwHttpUrl*& aURL, const CKwString& aText)
{
    CKwHttpUrl* pUrl = new (std::nothrow) CKwHttpUrl();
    if (!pUrl)
        return KW_ERROR_OUT_OF_MEMORY;
    // The reference is taken before Init so that the release on a refused text destroys the
    // object; on success the same reference passes to the caller.
    pUrl->AddReference();
    if (!pUrl->Init(aText)) {
        pUrl->ReleaseReference();
        return KW_ERROR_FAILURE;
    }
    aURL = pUrl;
    return KW_OK;
}
