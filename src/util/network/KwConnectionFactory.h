#pragma once
// What a connection-type word builds, as the objects that build further connections see it.
//
// The connection manager is the one factory of the library (KwConnectionManager.h); it hands itself to every
// product that builds a connection of its own (the thread proxies, the detection connector, the connectors
// through a proxy, the HTTP channels), so none of them reaches back for the manager, and a test hands them
// another factory.
//
// The word (unsigned 32 bits): bits 0-15 the lower type, bits 16-17 the thread proxy, bits 20-31 the upper layer.
#include "KwPlatformTypes.h"

class IKwAcceptor;
class IKwConnector;

// Lower types (bits 0-15).
constexpr DWORD KW_CONN_TCP = 0x1;
constexpr DWORD KW_CONN_UDP = 0x2;
constexpr DWORD KW_CONN_TCP_PROXY = 0x8000;
constexpr DWORD KW_CONN_TCP_AUTO = 0x8001;
// Thread-proxy bits, removed before the stack is built.
constexpr DWORD KW_CONN_THREAD_PROXY = 0x10000;
constexpr DWORD KW_CONN_FORCE_THREAD_PROXY = 0x20000;
// Upper-layer bits.
constexpr DWORD KW_CONN_PKG_SENDER = 0x100000;
constexpr DWORD KW_CONN_PKG_LISTEN = 0x2000000;
constexpr DWORD KW_CONN_RUDP = 0x4000000;
constexpr DWORD KW_CONN_LEN_PKG = 0x8000000;
constexpr DWORD KW_CONN_PKG = 0x10000000;
constexpr DWORD KW_CONN_KEEPALIVE = 0x20000000;
constexpr DWORD KW_CONN_RLB = 0x40000000;

class IKwConnectionFactory
{
public:
    // 0 with aConnector holding one reference for the caller; otherwise a result code with aConnector NULL (or
    // untouched where the factory says so).
    virtual int CreateConnectionClient(DWORD aType, IKwConnector*& aConnector) = 0;
    // The same for an acceptor.
    virtual int CreateConnectionServer(DWORD aType, IKwAcceptor*& aAcceptor) = 0;

protected:
    IKwConnectionFactory() {}
    virtual ~IKwConnectionFactory() {}
};
