#pragma once
// The one place where a connection-type word becomes a working connector or acceptor.
//
// The word (unsigned 32 bits): bits 0-15 the lower type, bits 16-17 the thread proxy, bits 20-31 the upper layer.
// A word with any of bits 20-31 set is layered: its upper layer is found in a fixed order and the word replaced by
// the layer's canonical value; its bits 0-15 alone are built as a plain word below it. In a plain word the whole
// word, bits 16 and 17 cleared, must be one of the lower types (else 10008 with a "wrong type=" line).
// The upper layers built are reliable TCP (0x74000000), the package sender (0x100000), the package connection
// (0x10000000, keep-alive with bit 29) and the length package (0x8000000), each through the layered connector or
// acceptor over the stack of the lower type. 0x8000 reaches the destination through the browser's proxy
// (KwConnectorProxy.h); 0x8001 tries that and a direct TCP connection (the detection connector). Not part of this
// library yet: reliable UDP, refused with 10001 once its lower stack was built and released.
//
// The manager is the library's connection factory (KwConnectionFactory.h, which holds the word's bits) and hands
// itself to every product that builds connections of its own.
//
// Threads: the manager holds no state and may be called from any thread. A direct build happens only on the
// network thread; a caller on any other thread, or a word with bit 0x20000, gets a thread proxy whose real
// object is built on the network thread when first used, and whose callbacks arrive on the caller's thread.
// Everything handed out carries one reference for the caller.
#include "KwConnectionFactory.h"
#include "transport/KwDetectionConnector.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwPlatformTypes.h"

class KW_NETWORK_EXPORT CKwConnectionManager : public IKwConnectionFactory
{
public:
    // The static object; nothing is allocated.
    static CKwConnectionManager* Instance();
    static void CleanupInstance();

    // 0 with aConnector holding one reference; 10007 when a thread proxy cannot be allocated (aConnector
    // untouched); otherwise the direct build's code with aConnector NULL.
    int CreateConnectionClient(DWORD aType, IKwConnector*& aConnector) override;
    // The same for an acceptor.
    int CreateConnectionServer(DWORD aType, IKwAcceptor*& aAcceptor) override;
    // A new, empty detection connector on the calling thread: 0 with one reference, or 10007 with NULL.
    int CreateDetectionConnectionClient(IKwDetectionConnector*& aConnector);

    ~CKwConnectionManager() override;

private:
    CKwConnectionManager();
    CKwConnectionManager(const CKwConnectionManager&) = delete;
    CKwConnectionManager& operator=(const CKwConnectionManager&) = delete;

    // Build on the calling thread (the network thread); aConnector / aAcceptor NULL on failure.
    int CreateConnectionClient_i(DWORD aType, IKwConnector*& aConnector);
    int CreateConnectionServer_i(DWORD aType, IKwAcceptor*& aAcceptor);
    // The layered object of a layered word; aType becomes the layer's canonical value.
    int CreateCnConnectionClient(DWORD& aType, IKwConnector*& aConnector);
    int CreateCnConnectionServer(DWORD& aType, IKwAcceptor*& aAcceptor);

    static CKwConnectionManager s_kwConnectionManagerSingleton;
};
