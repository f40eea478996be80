// Fuzz targets: bytes as a peer sends them on 127.0.0.1, through a real transport stack into its sink, on the
// network thread as in use.
//   TCP (KW_FUZZ_TCP): the first byte picks the stack (plain TCP, package, length package) and how the rest is cut
//   into sends; the connection is then closed. Plain TCP hands the sink exactly the bytes sent and reports the
//   peer's close.
//   UDP: the rest is cut into datagrams by 2-byte lengths (up to 64 of them, each up to 65,507 bytes) sent from a
//   source of its own. Every datagram that fits the endpoint's buffer arrives whole and in order (unless the socket
//   buffer overflowed); one too large is dropped, and the transport stays.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "KwConnectionManager.h"
#include "KwFuzzCheck.h"
#include "KwFuzzPieces.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwPlatformWinsock.h"
#include "KwTestThreads.h"
#include "KwThread.h"
#include "KwThreadManager.h"

namespace {

// Network thread only; the counters are read by the fuzzing thread.
class CReceiver : public IKwAcceptorConnectorSink, public IKwTransportSink
{
public:
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        (void)aRequestId;
        if (aReason != 0 || !aTrpt)
            return;
        aTrpt->AddReference();
        aTrpt->Open(this);
        m_Trpts.insert(aTrpt);
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
        std::string data = aData.FlattenChained();
        m_strData += data;
        m_nBytes += data.size();
        m_Pieces.push_back(std::move(data));
        ++m_nReceives;
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aTrptId;
        (void)aPara;
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        (void)aReason;
        // Only the close of a transport still held counts: a layered stack's connection of an earlier input may
        // report its end while a later input runs.
        if (m_Trpts.erase(aTrptId)) {
            aTrptId->ReleaseReference();
            ++m_nDisconnects;
        }
    }
    // Drops every transport still held and what was received.
    void Reset()
    {
        for (IKwTransport* p : m_Trpts) {
            p->Disconnect(0);
            p->ReleaseReference();
        }
        m_Trpts.clear();
        m_strData.clear();
        m_Pieces.clear();
        m_nBytes = 0;
        m_nReceives = 0;
    }

    std::set<IKwTransport*> m_Trpts;
    std::string m_strData;
    std::vector<std::string> m_Pieces; // each delivery
    std::atomic<size_t> m_nBytes{0};
    std::atomic<int> m_nReceives{0};
    std::atomic<int> m_nDisconnects{0};
};

// Each stack has its own receiver: a layered stack's connection of an earlier input may finish its handshake and
// deliver while a later input runs, and must not mix into another stack's bytes.
struct CStack
{
    DWORD m_dwType;
    IKwAcceptor* m_pAcceptor;
    WORD m_wPort;
    CReceiver m_Receiver;
};

#ifdef KW_FUZZ_TCP
CStack g_stacks[] = {
    {KW_CONN_TCP, NULL, 0}, {KW_CONN_PKG | KW_CONN_TCP, NULL, 0}, {KW_CONN_LEN_PKG | KW_CONN_TCP, NULL, 0}};
const int kSockType = SOCK_STREAM;
#else
CStack g_stacks[] = {{KW_CONN_UDP, NULL, 0}};
const int kSockType = SOCK_DGRAM;
#endif
// A free loopback port, picked by binding port 0.
WORD FreePort()
{
    SOCKET s = socket(AF_INET, kSockType, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(sin);
    WORD port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&sin), &len) == 0)
        port = ntohs(sin.sin_port);
    closesocket(s);
    return port;
}

sockaddr_in Loopback(WORD aPort)
{
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(aPort);
    return sin;
}

// Waits until aDone holds, for as long as the receiver keeps taking bytes: a loaded machine may hold the network
// thread back for seconds. False after aStallMs without progress (at most 20 s: under the run's limit for one input).
bool WaitFor(const CReceiver& aReceiver, const std::function<bool()>& aDone, DWORD aStallMs = 20000)
{
    long long last = -1;
    for (DWORD still = 0; still < aStallMs; ++still) {
        if (aDone())
            return true;
        long long now = (long long)aReceiver.m_nBytes + aReceiver.m_nReceives + aReceiver.m_nDisconnects;
        if (now != last) {
            last = now;
            still = 0;
        }
        Sleep(1);
    }
    return aDone();
}

#ifdef KW_FUZZ_TCP
void RunInput(CStack& aStack, unsigned aSeed, const uint8_t* aData, size_t aSize)
{
    CReceiver& receiver = aStack.m_Receiver;
    const int nDisconnectsBefore = receiver.m_nDisconnects;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin = Loopback(aStack.m_wPort);
    KwFuzzCheck(connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0);
    for (size_t pos = 0; pos < aSize;) {
        size_t piece = KwFuzzNextPiece(aSeed, 4096);
        if (piece > aSize - pos)
            piece = aSize - pos;
        int n = send(s, reinterpret_cast<const char*>(aData) + pos, (int)piece, 0);
        if (n <= 0)
            break; // the stack closed on us
        pos += (size_t)n;
    }
    closesocket(s);
    if (aStack.m_dwType == KW_CONN_TCP) {
        // Plain TCP: exactly the bytes sent, then the close.
        KwFuzzCheck(WaitFor(
            receiver, [&] { return receiver.m_nBytes >= aSize && receiver.m_nDisconnects > nDisconnectsBefore; }));
        OnNetworkVoid(
            [&] { KwFuzzCheck(receiver.m_strData == std::string(reinterpret_cast<const char*>(aData), aSize)); });
    }
    // The layered stacks answer nothing to the user before their handshake; let them read what came.
    OnNetworkVoid([] {});
    OnNetworkVoid([&] { receiver.Reset(); });
}
#else
void RunInput(CStack& aStack, unsigned aSeed, const uint8_t* aData, size_t aSize)
{
    (void)aSeed;
    CReceiver& receiver = aStack.m_Receiver;
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = Loopback(0);
    KwFuzzCheck(bind(s, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0);
    sockaddr_in to = Loopback(aStack.m_wPort);
    std::vector<std::string> sent; // the datagrams the endpoint delivers
    size_t nSentBytes = 0;
    size_t pos = 0;
    for (int i = 0; i < 64 && pos + 2 <= aSize; ++i) {
        size_t len = ((size_t)aData[pos] << 8 | aData[pos + 1]) * 2; // up to 131,070: some exceed 65,507
        pos += 2;
        if (len > aSize - pos)
            len = aSize - pos;
        if (len > 65507)
            len = 65507;
        const bool bDelivered = len > 0 && len <= 0x4000;
        // Loopback too drops datagrams once the endpoint's socket buffer is full, as it can be while the network
        // thread lags under load, so no more than 64 KiB of them are on their way at a time.
        if (bDelivered)
            KwFuzzCheck(WaitFor(receiver, [&] { return receiver.m_nBytes + 65536 >= nSentBytes + len; }));
        if (sendto(s, reinterpret_cast<const char*>(aData) + pos, (int)len, 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof(to)) != (int)len)
            continue;
        // Empty datagrams end a read turn without a delivery; those over the buffer are dropped.
        if (bDelivered) {
            sent.emplace_back(reinterpret_cast<const char*>(aData) + pos, len);
            nSentBytes += len;
        }
        pos += len;
    }
    // A datagram may be lost (the checks below allow it), so this wait is short.
    const bool bAll = WaitFor(
        receiver, [&] { return receiver.m_nReceives >= (int)sent.size(); }, 5000);
    OnNetworkVoid([&] {
        // Each delivery is one datagram whole, in the order sent, and none twice. Only a datagram that found the
        // socket buffer full may be missing: the oversized ones fill it too until the endpoint reads and drops them.
        size_t k = 0;
        for (const std::string& piece : receiver.m_Pieces) {
            while (k < sent.size() && sent[k] != piece)
                ++k;
            KwFuzzCheck(k < sent.size());
            ++k;
        }
        if (bAll)
            KwFuzzCheck(receiver.m_Pieces.size() == sent.size());
        KwFuzzCheck(receiver.m_Trpts.size() <= 1);
        receiver.Reset();
    });
    closesocket(s);
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KwFuzzCheck(CKwThreadManager::Instance() != NULL);
    for (CStack& stack : g_stacks) {
        OnNetworkVoid([&] {
            KwFuzzCheck(CKwConnectionManager::Instance()->CreateConnectionServer(stack.m_dwType, stack.m_pAcceptor) ==
                        0);
            for (int tries = 0; tries < 20; ++tries) {
                stack.m_wPort = FreePort();
                CKwInetAddr addr("127.0.0.1", stack.m_wPort);
                if (stack.m_pAcceptor->StartListen(&stack.m_Receiver, addr) == 0)
                    return;
            }
            KwFuzzCheck(false);
        });
    }
    // Before the framework's own exit handler (registered earlier, so run later): the listeners go while the
    // network thread still runs the deferred deletions.
    atexit([] {
        OnNetworkVoid([] {
            for (CStack& stack : g_stacks) {
                stack.m_Receiver.Reset();
                stack.m_pAcceptor->StopListen(0);
                stack.m_pAcceptor->ReleaseReference();
            }
        });
        Sleep(200);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    const size_t nStacks = sizeof(g_stacks) / sizeof(g_stacks[0]);
    RunInput(g_stacks[aData[0] % nStacks], aData[0], aData + 1, aSize - 1);
    return 0;
}
