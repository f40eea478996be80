#pragma once
// The library's factory of HTTP channels, HTTP acceptors and URLs. Everything handed out carries one reference
// for the caller.
//
// Channel flags of CreateChannelHttpClient: bit 0 (1) asks for the package sender above the connection
// (0x100000 added to its type); bit 1 (2) asks for the browser's proxy, which this library does not find yet:
// such a channel connects directly.
//
// Threads: the manager holds no state; channels and acceptors are made for the network thread.
#include "http/KwChannelHttpInterface.h"
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class CKwHttpProxyInfo;
class CKwHttpUrl;

class KW_NETWORK_EXPORT CKwChannelManager
{
public:
    static CKwChannelManager* Instance();

    // 10008 for a null URL (an assertion), 10007 without memory.
    int CreateChannelHttpClient(IKwChannelHttpClient*& aClient, CKwHttpUrl* aURL, DWORD aFlag);
    // A client that connects through aPi (null: directly).
    int CreateChannelHttpClientWithProxy(IKwChannelHttpClient*& aClient, CKwHttpUrl* aURL, CKwHttpProxyInfo* aPi);
    int CreateHttpAcceptor(IKwChannelServerAcceptor*& aAcceptor, DWORD aFlag);
    // 10001 for a text Init refuses (no URL is handed out), 10007 without memory.
    int CreateUrl(CKwHttpUrl*& aURL, const CKwString& aText);

private:
    CKwChannelManager() {}
    CKwChannelManager(const CKwChannelManager&) = delete;
    CKwChannelManager& operator=(const CKwChannelManager&) = delete;

    static CKwChannelManager s_kwChannelManagerSingleton;
};
