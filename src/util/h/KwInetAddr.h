#pragma once
// An IPv4 endpoint: a WinSock socket address (family, port, address, all in network byte order) and, while a
// name given to it is not resolved yet, that name.
//
// Invariant: an empty host name means the address field is meaningful; a non-empty host name means the address
// is 0 and must not be used for connecting (check IsResolved first). Names are resolved without blocking through
// the resolver's cache (KwDnsManager.h): Set and TryResolve give 10010 while a look-up runs; the owner registers
// its own observer with the resolver and calls TryResolve (or Set) again after the notice.
//
// The socket calls take the object's address as a sockaddr pointer, so m_SockAddr is the first field.
//
// Threads: not locked; one thread at a time. TryResolve may be called from any thread.
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwPlatformWinsock.h"
#include "KwString.h"

class CKwSocketBase;
class CKwSocketDgram;

class KW_FRAMEWORK_EXPORT CKwInetAddr
{
public:
    // 0.0.0.0, port 0.
    CKwInetAddr();
    // Set (aHostName, aPort); the result is dropped (see IsResolved).
    CKwInetAddr(const char* aHostName, WORD aPort);
    // Set ("host:port"); the result is dropped.
    explicit CKwInetAddr(const char* aIpAddrAndPort);
    CKwInetAddr(const CKwInetAddr& aOther);
    CKwInetAddr& operator=(const CKwInetAddr& aOther);

    // Numeric text (or NULL/empty for 0.0.0.0) is taken at once: 0. A name is looked up in the resolver's cache:
    // 0 when it is resolved there, 10010 while its look-up runs (the name is kept, the address stays 0), or the
    // resolver's failure code (10001).
    int Set(const char* aHostName, WORD aPort);
    // "host:port", split at the first ':' (no ':' logs a warning and means port 0). 10008 for NULL, 10009 (address
    // unchanged) for a host part of 256 characters or more; else as Set (host, port).
    int Set(const char* aIpAddrAndPort);
    // Numeric text, NULL or empty (0.0.0.0): address set, host name cleared, 0. Other text: nothing changes, 10001.
    int SetIpAddrByString(const char* aIpAddr);
    // Clears the host name; aIpAddr is stored as it is when aIsNetworkOrder, else converted to network order. 0.
    int SetIpAddrBy4Bytes(DWORD aIpAddr, BOOL aIsNetworkOrder = TRUE);
    // aPort in host order; stored in network order. 0.
    int SetPortA(WORD aPort);
    // Asks the resolver's cache for the host name (no observer). 0 resolved (name cleared), 10010 pending, 10001
    // look-up not started. On a resolved address: assertion, 0, the resolver is not asked.
    int TryResolve();

    WORD GetPort() const; // host order
    DWORD GetIpAddrIn4Bytes() const; // network order, as stored
    CKwString GetHostName() const; // empty once resolved or when set from numeric text
    CKwString GetIpDisplayName() const; // the name while unresolved, else the dotted address
    int IsResolved() const { return m_strHostName.empty() ? 1 : 0; }
    const sockaddr_in* GetPtr() const { return &m_SockAddr; }
    DWORD GetSize() const { return sizeof(m_SockAddr); }
    DWORD GetType() const { return (DWORD)m_SockAddr.sin_family; }

    // Family, port and address; the host name is not compared.
    bool operator==(const CKwInetAddr& aRight) const;
    bool operator!=(const CKwInetAddr& aRight) const { return !(*this == aRight); }
    // By the stored address as an unsigned 32-bit number, then the stored (network-order) port.
    bool operator<(const CKwInetAddr& aRight) const;

    // aIpDword := 0, then the parser's value. 1 for NULL/empty text (with 0) and for numeric text (including
    // "255.255.255.255", whose value equals the parser's failure value); 0 otherwise.
    static int IpAddrStringTo4Bytes(const char* aIpStr, DWORD& aIpDword);
    // Dotted text of a network-order address; empty when the conversion fails.
    static CKwString IpAddr4BytesToString(DWORD aIpAddr);

    // 0.0.0.0, port 0.
    static CKwInetAddr s_kwInetAddrNull;

private:
    // The socket wrappers write the addresses the system reports into the socket-address part.
    friend class CKwSocketBase;
    friend class CKwSocketDgram;

    sockaddr_in m_SockAddr;
    CKwString m_strHostName;
};
