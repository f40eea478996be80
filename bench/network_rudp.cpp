// Reliable UDP beside TCP and ENet's reliable channel, all on one lossy path in the same run: a kwfaultrelay child
// holds every datagram or stream piece 20 ms each way. In datagram mode it drops 5 % of the datagrams each way
// (seeded). A stream relay cannot drop bytes, so for TCP it models the loss: each 1448-byte segment is taken as
// lost with 5 % chance, and the stream behind it waits 200 ms (the shortest retransmission timeout) before it
// goes on.
//
//   BM_Latency/kind   1 KiB messages every 5 ms, one way, timed from the send call to the receiving callback
//                     (both ends in this process): counters p50_ms and p99_ms.
//   BM_Bulk/kind      8 MiB one way as fast as the sender is let: bytes per second.
// kind 0: reliable UDP (0x4000002, default 128 KiB send buffer); 1: reliable UDP with a 4 MiB send buffer;
// 2: TCP (0x1); 3: ENet, reliable packets on channel 0; 4: reliable TCP (0x74000001, packages over TCP).
// Kinds 5 to 8 run on a path where the kernel's TCP meets real loss: two network namespaces made by the benchmark,
// joined by a TUN device in each and a thread carrying the packets with the same 20 ms and 5 % each way (it needs
// CAP_NET_ADMIN; without it these kinds are skipped). 5: reliable UDP, default buffer; 6: the kernel's TCP;
// 7: reliable UDP with a 4 MiB send buffer; 8: reliable TCP.
//
// What the send buffers allow on this path (40 ms round trip). Reliable UDP keeps at most 128 KiB unacknowledged:
// 131072 B / 40 ms = 3.3 MB/s at best. Reliable TCP takes a write only while at most 8192 bytes wait for their
// acknowledgement, so of the 16 KiB writes here one unit (16393 bytes, 11.3 segments) is in flight per round trip,
// and each of its lost segments holds the stream 200 ms: 16393 B / (40 ms + 11.3 x 5 % x 200 ms) = 0.11 MB/s.
// On the namespace path the same 128 KiB bounds reliable UDP at 3.3 MB/s, while the kernel's TCP grows its window
// as it likes; reliable TCP's 16393 bytes a round trip bound it at 0.41 MB/s before its TCP's own recoveries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwConnectionManager.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwTestChild.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"
#include "network_rudp_enet.h"
#include "network_rudp_netns.h"
#include "network_rudp_path.h"

using namespace kwrudpbench;

namespace {

// ---- The framework's connections (network thread) -----------------------------------------------------------

class CSinkBase : public IKwTransportSink, public IKwAcceptorConnectorSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId*) override
    {
        if (aReason == KW_OK && aTrpt && !m_pTrpt) {
            m_pTrpt = aTrpt;
            m_pTrpt->AddReference();
            m_pTrpt->Open(this);
        }
        m_Connected.Set();
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        for (CKwMessageBlock* p = &aData; p; p = p->GetNext())
            m_pReceived->Add(p->GetTopLevelReadPtr(), p->GetTopLevelLength());
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override
    {
        if (m_OnSend)
            m_OnSend();
    }
    void OnDisconnect(int, IKwTransport*) override {}

    IKwTransport* m_pTrpt = NULL;
    CDone m_Connected;
    CReceived* m_pReceived = NULL;
    std::function<void()> m_OnSend;
};

// A server of the word on a free port and a client that reaches it through the relay.
struct CKwPath
{
    // With aNetns the server listens in its namespace and the client reaches it there; else through the relay.
    CKwPath(DWORD aWord, CReceived* aReceived, CNetnsPath* aNetns = NULL) : m_dwWord(aWord)
    {
        CKwThreadManager::Instance();
        m_Server.m_pReceived = aReceived;
        m_Client.m_pReceived = aReceived;
        const bool bUdp = (aWord & 0xFFFF) == 2;
        unsigned short wPort = 0;
        const char* pszServer = aNetns ? CNetnsPath::ServerAddress() : "127.0.0.1";
        auto in = [aNetns](bool aServer, const std::function<int()>& aWork) {
            return OnNetwork([&] {
                return !aNetns ? aWork() : aServer ? aNetns->InServer(aWork) : aNetns->InClient(aWork);
            });
        };
        in(true, [&] {
            DWORD dwWord = aWord;
            if (CKwConnectionManager::Instance()->CreateConnectionServer(dwWord, m_pAcceptor) != KW_OK)
                return -1;
            for (unsigned short p = 47511; p < 47611; ++p) {
                if (m_pAcceptor->StartListen(&m_Server, CKwInetAddr(pszServer, p)) == KW_OK) {
                    wPort = p;
                    return 0;
                }
            }
            return -1;
        });
        if (!wPort || (!aNetns && !m_Relay.Start(wPort, bUdp)))
            return;
        in(false, [&] {
            DWORD dwWord = aWord;
            if (CKwConnectionManager::Instance()->CreateConnectionClient(dwWord, m_pConnector) != KW_OK)
                return -1;
            CKwTimeValue timeout(20, 0);
            const CKwInetAddr target = aNetns ? CKwInetAddr(pszServer, wPort) : CKwInetAddr(pszServer, m_Relay.Port());
            return m_pConnector->AsycConnect(&m_Client, target, &timeout, NULL);
        });
        m_bOk = m_Client.m_Connected.Wait(30) && m_Server.m_Connected.Wait(30) &&
                OnNetwork([&] { return m_Client.m_pTrpt && m_Server.m_pTrpt ? 1 : 0; }) == 1;
    }
    ~CKwPath()
    {
        OnNetwork([&] {
            for (CSinkBase* p : {&m_Client, &m_Server}) {
                if (p->m_pTrpt) {
                    p->m_pTrpt->Disconnect(0);
                    p->m_pTrpt->ReleaseReference();
                    p->m_pTrpt = NULL;
                }
            }
            if (m_pConnector)
                m_pConnector->ReleaseReference();
            if (m_pAcceptor) {
                m_pAcceptor->StopListen(0);
                m_pAcceptor->ReleaseReference();
            }
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        OnNetwork([] { return 0; });
    }
    // Network thread: 0 when taken, 10013 when the transport is full; aTaken gets the bytes it took (TCP may take
    // part of a message, reliable UDP all or nothing).
    int Send(const char* aData, size_t aLen, size_t* aTaken = NULL)
    {
        CKwMessageBlock mb((DWORD)aLen, aData, CKwMessageBlock::DONT_DELETE, (DWORD)aLen);
        int rv = m_Client.m_pTrpt->SendData(mb);
        if (aTaken)
            *aTaken = rv == KW_OK ? aLen : rv == KW_ERROR_PARTIAL_DATA ? aLen - mb.GetChainedLength() : 0;
        return rv;
    }

    DWORD m_dwWord;
    CRelay m_Relay;
    IKwAcceptor* m_pAcceptor = NULL;
    IKwConnector* m_pConnector = NULL;
    CSinkBase m_Server, m_Client;
    bool m_bOk = false;
};

double Percentile(std::vector<double> aValues, double aQuantile)
{
    if (aValues.empty())
        return 0;
    std::sort(aValues.begin(), aValues.end());
    size_t i = (size_t)(aQuantile * (double)(aValues.size() - 1) + 0.5);
    return aValues[std::min(i, aValues.size() - 1)];
}

const char* KindName(int aKind)
{
    static const char* s_names[] = {"reliable_udp",
                                    "reliable_udp_4MiB_buffer",
                                    "tcp",
                                    "enet_reliable",
                                    "reliable_tcp",
                                    "reliable_udp_netns",
                                    "linux_tcp_netns",
                                    "reliable_udp_4MiB_buffer_netns",
                                    "reliable_tcp_netns"};
    return s_names[aKind];
}

DWORD WordOf(int aKind)
{
    return aKind == 2 ? 0x1 : aKind == 4 || aKind == 8 ? 0x74000001 : 0x4000002;
}

// The namespaces of kinds 5 to 8, made for each run; NULL for the relay's kinds or when they cannot be made.
std::unique_ptr<CNetnsPath> NetnsFor(int aKind, benchmark::State& aState)
{
    if (aKind < 5)
        return nullptr;
    auto p = std::make_unique<CNetnsPath>();
    if (!p->Ok()) {
        aState.SkipWithError(("no namespaces: " + p->Error()).c_str());
        return nullptr;
    }
    return p;
}

void SetBigBuffer(CKwPath& aPath)
{
    DWORD dwSize = 4u << 20;
    OnNetwork([&] { return aPath.m_Client.m_pTrpt->SetOption(KW_OPT_TRANSPORT_MAX_BUFF_LEN, &dwSize); });
}

void BM_Latency(benchmark::State& aState)
{
    const int nKind = (int)aState.range(0);
    aState.SetLabel(KindName(nKind));
    for (auto _ : aState) {
        CReceived received;
        int nRefused = 0;
        std::vector<char> msg(kMessage, 'm');
        std::unique_ptr<CNetnsPath> pNetns = NetnsFor(nKind, aState);
        if (nKind >= 5 && !pNetns)
            return;
        const auto start = CClock::now();
        if (nKind == 6) {
            if (pNetns->LinuxTcp(&received, 0) < 0) {
                aState.SkipWithError("no TCP through the namespaces");
                return;
            }
        } else if (nKind == 3) {
            CEnetPath path(&received);
            if (!path.Ok()) {
                aState.SkipWithError("no ENet connection");
                return;
            }
            for (int i = 0; i < kLatencyMessages; ++i) {
                path.Queue(msg);
                std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyGapMs));
            }
            received.m_Done.Wait(120);
        } else {
            CKwPath path(WordOf(nKind), &received, pNetns.get());
            if (!path.m_bOk) {
                aState.SkipWithError("no connection");
                return;
            }
            if (nKind == 1 || nKind == 7)
                SetBigBuffer(path);
            // A message the transport refuses (its send buffer is full) is not sent again: it is counted, and only
            // the taken ones are waited for.
            int nTaken = 0;
            for (int i = 0; i < kLatencyMessages; ++i) {
                nTaken += OnNetwork([&] {
                    long long llNow = NowNs();
                    memcpy(msg.data(), &llNow, 8);
                    return path.Send(msg.data(), msg.size()) == KW_OK ? 1 : 0;
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyGapMs));
            }
            nRefused = kLatencyMessages - nTaken;
            const auto until = CClock::now() + std::chrono::seconds(120);
            while (OnNetwork([&] { return (int)received.m_vLatencyMs.size(); }) < nTaken && CClock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        aState.SetIterationTime(std::chrono::duration<double>(CClock::now() - start).count());
        aState.counters["p50_ms"] = Percentile(received.m_vLatencyMs, 0.50);
        aState.counters["p99_ms"] = Percentile(received.m_vLatencyMs, 0.99);
        aState.counters["received"] = (double)received.m_vLatencyMs.size();
        aState.counters["refused"] = nRefused;
    }
}

void BM_Bulk(benchmark::State& aState)
{
    const int nKind = (int)aState.range(0);
    aState.SetLabel(KindName(nKind));
    size_t nBytes = 0;
    for (auto _ : aState) {
        CReceived received;
        received.m_nExpected = kBulkBytes;
        std::vector<char> chunk(kBulkChunk, 'b');
        double dSeconds = 0;
        std::unique_ptr<CNetnsPath> pNetns = NetnsFor(nKind, aState);
        if (nKind >= 5 && !pNetns)
            return;
        if (nKind == 6) {
            dSeconds = pNetns->LinuxTcp(&received, kBulkBytes);
            if (dSeconds < 0) {
                aState.SkipWithError("no TCP through the namespaces");
                return;
            }
        } else if (nKind == 3) {
            CEnetPath path(&received);
            if (!path.Ok()) {
                aState.SkipWithError("no ENet connection");
                return;
            }
            const auto start = CClock::now();
            for (size_t sent = 0; sent < kBulkBytes; sent += kBulkChunk)
                path.Queue(chunk);
            if (!received.m_Done.Wait(300)) {
                aState.SkipWithError("ENet bulk did not finish");
                return;
            }
            dSeconds = std::chrono::duration<double>(CClock::now() - start).count();
        } else {
            CKwPath path(WordOf(nKind), &received, pNetns.get());
            if (!path.m_bOk) {
                aState.SkipWithError("no connection");
                return;
            }
            if (nKind == 1 || nKind == 7)
                SetBigBuffer(path);
            size_t nSent = 0;
            auto pump = [&] {
                while (nSent < kBulkBytes) {
                    const size_t nInChunk = nSent % kBulkChunk;
                    size_t nTaken = 0;
                    int rv = path.Send(chunk.data() + nInChunk, kBulkChunk - nInChunk, &nTaken);
                    nSent += nTaken;
                    if (rv != KW_OK)
                        return; // 10013: OnSend goes on
                }
            };
            path.m_Client.m_OnSend = pump;
            const auto start = CClock::now();
            OnNetwork([&] {
                pump();
                return 0;
            });
            if (!received.m_Done.Wait(300)) {
                aState.SkipWithError("bulk did not finish");
                return;
            }
            dSeconds = std::chrono::duration<double>(CClock::now() - start).count();
            OnNetwork([&] {
                path.m_Client.m_OnSend = nullptr;
                return 0;
            });
        }
        aState.SetIterationTime(dSeconds);
        nBytes += kBulkBytes;
        aState.counters["MB_per_s"] = (double)kBulkBytes / 1e6 / dSeconds;
    }
    aState.SetBytesProcessed((int64_t)nBytes);
}

} // namespace

BENCHMARK(BM_Latency)->DenseRange(0, 8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk)->DenseRange(0, 8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
