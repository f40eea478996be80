#pragma once
// UDP endpoints: one datagram socket per local address, shared by every UDP transport on that address.
//
// CKwUdpEndpoint owns the socket and demultiplexes what arrives on it by sender into CKwTransportUdp objects,
// one per (peer, local address). While an acceptor listens on it, a datagram from a new peer makes a new
// transport, indicated once to the acceptor's sink; without an acceptor such datagrams are dropped.
// CKwUdpEndpointManager (process-wide) finds and shares endpoints by their bound local address.
//
// Bounds (settings of section NETWORK): while listening, at most UDP_PEER_MAX transports (default 10000) per
// endpoint. A transport the acceptor made that nobody but the table holds and that received nothing for
// UDP_PEER_IDLE_SECONDS (default 120) is closed by a sweep that runs every half of that time. A datagram from a
// new peer when the table is full first closes every acceptor-made transport idle that long, a held one with
// OnDisconnect(20005) to its user and a log line, so a flood of forged sources locks nobody out for longer; only
// when none is idle is the datagram dropped.
//
// References: the manager's table holds one reference to each endpoint; an endpoint's table holds one
// reference to each of its transports. An endpoint leaves the manager when it has neither acceptor nor
// transports. Deletion is deferred to a zero-delay timer of the releasing thread. A last release off the network
// thread comes only once that thread stopped (the clean-up at the process's end): endpoints and transports then go at
// once, since nothing of that thread can use them any more and the releasing thread's loop may never run again.
//
// Thread: network thread only; the process-wide receive buffer relies on it.
#include <cstdio>
#include <vector>

#include "KwInetAddr.h"
#include "KwNetworkExport.h"
#include "KwNetworkInterface.h"
#include "KwReactorInterface.h"
#include "KwSocket.h"
#include "KwTimerWrapper.h"
#include "KwUtilTemplates.h"

class CKwTransportUdp;
class CKwUdpEndpointManager;

// The bucket counts of the library's hash tables; the first prime not below aCount (the last one when none is).
KW_NETWORK_EXPORT unsigned long KwHashNextPrime(unsigned long aCount);

// Chained hash table with prime bucket counts and unique keys. A new table has 193 buckets; before an insertion
// it grows to the next prime when the element count would pass the bucket count. Its notices go to stdout.
template <class Key, class Value, class HashFn>
class CKwHashTableT
{
public:
    CKwHashTableT() : m_Buckets(KwHashNextPrime(100), NULL), m_nCount(0) {}
    ~CKwHashTableT() { Clear(); }
    CKwHashTableT(const CKwHashTableT&) = delete;
    CKwHashTableT& operator=(const CKwHashTableT&) = delete;

    size_t Size() const { return m_nCount; }
    size_t BucketCount() const { return m_Buckets.size(); }

    Value* Find(const Key& aKey)
    {
        for (CNode* p = m_Buckets[Bucket(aKey)]; p; p = p->m_pNext) {
            if (p->m_Key == aKey)
                return &p->m_Value;
        }
        return NULL;
    }
    // False (and nothing changed) when the key is present.
    bool Insert(const Key& aKey, const Value& aValue)
    {
        Resize(m_nCount + 1);
        size_t n = Bucket(aKey);
        unsigned nNum = 0;
        for (CNode* p = m_Buckets[n]; p; p = p->m_pNext, ++nNum) {
            if (p->m_Key == aKey) {
                ::printf("hashtable::insert_unique_noresize, have equal value.\n");
                return false;
            }
        }
        if (nNum > 99)
            ::printf("hashtable::insert_unique_noresize, hash list nNum=%u, bucket_n=%lu.\n", nNum, (unsigned long)n);
        m_Buckets[n] = new CNode{aKey, aValue, m_Buckets[n]};
        ++m_nCount;
        return true;
    }
    bool Erase(const Key& aKey)
    {
        for (CNode** pp = &m_Buckets[Bucket(aKey)]; *pp; pp = &(*pp)->m_pNext) {
            if ((*pp)->m_Key == aKey) {
                CNode* p = *pp;
                *pp = p->m_pNext;
                delete p;
                --m_nCount;
                return true;
            }
        }
        return false;
    }
    std::vector<Value> Values() const
    {
        std::vector<Value> v;
        v.reserve(m_nCount);
        for (CNode* p : m_Buckets) {
            for (; p; p = p->m_pNext)
                v.push_back(p->m_Value);
        }
        return v;
    }
    void Clear()
    {
        for (CNode*& p : m_Buckets) {
            while (p) {
                CNode* pNext = p->m_pNext;
                delete p;
                p = pNext;
            }
        }
        m_nCount = 0;
    }

private:
    struct CNode
    {
        Key m_Key;
        Value m_Value;
        CNode* m_pNext;
    };

    size_t Bucket(const Key& aKey) const { return (size_t)(HashFn()(aKey) % (unsigned long)m_Buckets.size()); }
    void Resize(size_t aHint)
    {
        size_t nOld = m_Buckets.size();
        if (aHint <= nOld)
            return;
        size_t nNew = KwHashNextPrime((unsigned long)aHint);
        if (nNew <= nOld)
            return;
        ::printf("hashtable::resize, oldsize=%lu, newsize=%lu.\n", (unsigned long)nOld, (unsigned long)nNew);
        std::vector<CNode*> vNew(nNew, NULL);
        for (CNode* p : m_Buckets) {
            while (p) {
                CNode* pNext = p->m_pNext;
                size_t n = (size_t)(HashFn()(p->m_Key) % (unsigned long)nNew);
                p->m_pNext = vNew[n];
                vNew[n] = p;
                p = pNext;
            }
        }
        m_Buckets.swap(vNew);
    }

    std::vector<CNode*> m_Buckets;
    size_t m_nCount;
};

// (local IPv4 address, local port) in network byte order.
struct CKwUdpEndpointKey
{
    DWORD m_dwIp;
    WORD m_wPort;
    bool operator==(const CKwUdpEndpointKey& aOther) const
    {
        return m_dwIp == aOther.m_dwIp && m_wPort == aOther.m_wPort;
    }
    static CKwUdpEndpointKey From(const CKwInetAddr& aAddr);
};
struct CKwUdpEndpointHash
{
    unsigned long operator()(const CKwUdpEndpointKey& aKey) const;
};

// (peer address, peer port, local address, local port) in network byte order.
struct CKwUdpTransportKey
{
    DWORD m_dwPeerIp;
    WORD m_wPeerPort;
    DWORD m_dwLocalIp;
    WORD m_wLocalPort;
    bool operator==(const CKwUdpTransportKey& aOther) const
    {
        return m_dwPeerIp == aOther.m_dwPeerIp && m_wPeerPort == aOther.m_wPeerPort &&
               m_dwLocalIp == aOther.m_dwLocalIp && m_wLocalPort == aOther.m_wLocalPort;
    }
    static CKwUdpTransportKey From(const CKwInetAddr& aPeer, const CKwInetAddr& aLocal);
};
struct CKwUdpTransportHash
{
    unsigned long operator()(const CKwUdpTransportKey& aKey) const;
};

class KW_NETWORK_EXPORT CKwUdpEndpoint : public IKwEventHandler,
                                         public CKwReferenceControlSingleThread,
                                         public CKwTimerWrapperSink
{
public:
    explicit CKwUdpEndpoint(CKwUdpEndpointManager* aManager);

    // Opens the socket bound to aLocal (non-blocking, 256 KiB buffers, registered for reading). 0, 20001 or the
    // reactor's code; on failure nothing stays open.
    [[nodiscard]] int Open(const CKwInetAddr& aLocal);
    // 10003 when an acceptor already listens here. Opens the socket first when needed.
    [[nodiscard]] int StartListen(IKwAcceptor* aAcceptor, IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aLocal);
    // Disconnects the transports the acceptor created and drops it; leaves the manager when nothing is left. 0.
    int StopListen();
    // A transport for aPeer on this endpoint, returned without a reference for the caller. Opens the socket
    // first when needed (aLocal, or any interface and port when null). 10012 when one exists for aPeer.
    int Connect(const CKwInetAddr& aPeer, const CKwInetAddr* aLocal, CKwTransportUdp*& aTrpt);
    // Called by a transport that closes. The endpoint closes and leaves the manager when nothing is left.
    void RemoveTransport(const CKwInetAddr& aPeer);

    const CKwInetAddr& GetLocalAddr() const { return m_addrLocal; }
    CKwSocketDgram& GetSocket() { return m_Socket; }
    size_t GetTransportCount() const { return m_Transports.Size(); }
    BOOL IsListening() const { return m_pAcceptor != NULL; }

    KW_HANDLE GetHandle() const override;
    int OnInput(KW_HANDLE aFd = KW_INVALID_HANDLE) override;
    int OnClose(KW_HANDLE aFd, MASK aMask) override;
    // The idle sweep.
    void OnTimer(CKwTimerWrapper* aId) override;

protected:
    ~CKwUdpEndpoint() override;
    // At once off the network thread (see above).
    void OnReferenceDestroy() override;

private:
    friend class CKwUdpEndpointManager;
    void Close_i();
    void RemoveFromManager_i();
    // Closes the acceptor's transports idle for the idle limit that nobody holds (and, with aHeldToo, the held
    // ones too, telling their users); how many. aOldest (when given) is lowered to the last receive tick of
    // the quietest one left.
    size_t CloseIdle_i(BOOL aHeldToo, LONGLONG* aOldest);
    // The table is full: TRUE when closing idle transports made room for a new peer. Between two attempts
    // that found nobody idle no walk is made before somebody can be.
    BOOL MakeRoom_i();

    CKwUdpEndpointManager* m_pManager;
    IKwReactor* m_pReactor;
    IKwAcceptor* m_pAcceptor;
    IKwAcceptorConnectorSink* m_pSink;
    CKwSocketDgram m_Socket;
    CKwInetAddr m_addrLocal;
    CKwHashTableT<CKwUdpTransportKey, CKwTransportUdp*, CKwUdpTransportHash> m_Transports;
    BOOL m_bInManager;
    size_t m_nPeerMax;
    LONGLONG m_llPeerIdleMs;
    CKwTimerWrapper m_IdleTimer;
    LONGLONG m_llNextRoomTick; // no transport can be idle long enough before this tick
    BOOL m_bPeersFull; // the limit was reached; logged once until there is room again
};

class KW_NETWORK_EXPORT CKwUdpEndpointManager
{
public:
    // The process-wide manager, created on first use; NULL after the process clean-up.
    static CKwUdpEndpointManager* Instance();

    // Listens through the endpoint of aLocal (a new one when there is none). On success aBound (when given)
    // receives the endpoint's bound local address, under which StopListen finds it again.
    [[nodiscard]] int StartListen(IKwAcceptor* aAcceptor, IKwAcceptorConnectorSink* aSink, const CKwInetAddr& aLocal,
                                  CKwInetAddr* aBound = NULL);
    // 0 also when there is no endpoint for aLocal.
    int StopListen(const CKwInetAddr& aLocal);
    // A transport for aPeer without a reference for the caller. With aLocal an existing endpoint for it is
    // used; otherwise (or when none exists) a new endpoint and socket are made.
    int Connect(const CKwInetAddr& aPeer, const CKwInetAddr* aLocal, CKwTransportUdp*& aTrpt);

    // For the endpoints.
    int AddEndpoint(CKwUdpEndpoint* aEndpoint);
    void RemoveEndpoint(const CKwInetAddr& aBound);
    CKwUdpEndpoint* FindEndpoint(const CKwInetAddr& aLocal);
    size_t GetEndpointCount() const { return m_Endpoints.Size(); }

    CKwUdpEndpointManager();
    ~CKwUdpEndpointManager();

    // Endpoints and UDP transports of the process not deleted yet (their deletion waits for a zero-delay timer of
    // the network thread). A program that stopped its UDP work lets the network thread run until this is 0
    // before it ends: what is still waiting when the thread stops is never deleted (what is released only after
    // it stopped goes at once).
    static size_t GetLiveCount();
    // For the constructors and destructors of endpoints and UDP transports.
    static void CountLive(int aDelta);

private:
    CKwHashTableT<CKwUdpEndpointKey, CKwUdpEndpoint*, CKwUdpEndpointHash> m_Endpoints;
};
