#pragma once
// The process-wide traffic figures of the provider's connections: per-connection and total byte counts for the
// statistics line, and the send and receive bandwidth that IConnection::GetOption answers. Counters are 64-bit
// atomics and the list of connections is locked, so connections on any thread may count.
#include <atomic>
#include <cstdint>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "TransportAddress.h"

// One connection's counts, registered while the connection lives.
struct CKwIMConnStatRecord
{
    std::atomic<uint64_t> m_SentAll{0};
    std::atomic<uint64_t> m_RecvAll{0};
    std::atomic<uint64_t> m_SentCur{0}; // since the last statistics text
    std::atomic<uint64_t> m_RecvCur{0};
    const void* m_pConnection = nullptr;
    // Read by the statistics text; set before registering and not changed afterwards.
    TransportAddress m_Local;
    TransportAddress m_Peer;
};

class CKwIMConnStatistics
{
public:
    static void Register(CKwIMConnStatRecord* aRecord);
    static void Unregister(CKwIMConnStatRecord* aRecord);

    // A sent or received message of aBytes: the record, the totals and, once its bandwidth was read, the bytes
    // for the next bandwidth figure.
    static void CountSent(CKwIMConnStatRecord& aRecord, uint64_t aBytes);
    static void CountReceived(CKwIMConnStatRecord& aRecord, uint64_t aBytes);

    // The send bandwidth in bits per second, recomputed when more than 1000 ms passed since the last read (a gap
    // of more than 15000 ms logs a warning); every 151st read logs the statistics text first.
    static DWORD ReadSendBandwidth();
    static DWORD ReadRecvBandwidth();

    // "CONN MGT[all connection info]: ..." and a line per connection; restarts the "cur" counts.
    static CKwString BuildText();
};
