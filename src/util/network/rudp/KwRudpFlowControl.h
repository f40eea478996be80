#pragma once
// The one process-wide object of the reliable-UDP layer: it registers every connection whose handshake reached its
// last step, runs the send cycle of all of them from one 30-ms timer on the network thread, lets closed ones go,
// and owns the packet pool.
//
// A connection stays registered, with a reference, from InsertConn until the first tick that finds it closed. A
// second connection with the same peer and local address ends the first (20024) and takes its place.
//
// Thread: created under the singleton mutex from any thread; everything else on the network thread. It is
// destroyed by the process clean-up after the network thread stopped, so its release runs on the destroying
// thread and waits for nobody.
#include <unordered_map>
#include <vector>

#include "KwNetworkExport.h"
#include "rudp/KwRudpPacketPool.h"
#include "KwTimerQueue.h"

class CKwRudpConn;

class KW_NETWORK_EXPORT CKwRudpFlowControl : public IKwTimerHandler
{
public:
    static CKwRudpFlowControl* Instance();

    CKwRudpFlowControl();
    ~CKwRudpFlowControl() override;

    void InsertConn(CKwRudpConn* aConn);
    CKwRudpPacketPool& GetPool() { return m_Pool; }

    // The tick.
    void OnTimeout(const CKwTimeValue& aCurTime, void* aArg) override;
    // One tick at aNow (µs of the layer's clock).
    void Tick(LONGLONG aNow);

    size_t GetCount() const { return m_Conns.size(); }
    bool IsTicking() const { return m_bTicking; }

private:
    struct CKey
    {
        DWORD m_dwPeerIp;
        WORD m_wPeerPort;
        DWORD m_dwLocalIp;
        WORD m_wLocalPort;
        bool operator==(const CKey& aOther) const
        {
            return m_dwPeerIp == aOther.m_dwPeerIp && m_wPeerPort == aOther.m_wPeerPort &&
                   m_dwLocalIp == aOther.m_dwLocalIp && m_wLocalPort == aOther.m_wLocalPort;
        }
    };
    struct CKeyHash
    {
        size_t operator()(const CKey& aKey) const
        {
            unsigned long long v = ((unsigned long long)aKey.m_dwPeerIp << 32) ^
                                   ((unsigned long long)aKey.m_wPeerPort << 16) ^ aKey.m_wLocalPort ^
                                   ((unsigned long long)aKey.m_dwLocalIp * 0x9E3779B97F4A7C15ull);
            return (size_t)(v ^ (v >> 29));
        }
    };
    static CKey KeyOf(CKwRudpConn* aConn);
    void Release_i();

    IKwTimerQueue* m_pTimerQueue;
    std::unordered_map<CKey, size_t, CKeyHash> m_Index;
    std::vector<CKwRudpConn*> m_Conns; // a reference each
    size_t m_nNext;
    bool m_bTicking;
    CKwRudpPacketPool m_Pool;
};
