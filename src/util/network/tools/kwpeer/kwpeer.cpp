// kwpeer: one end of a connection made through the connection manager, for two-process tests and the demo.
//
//   kwpeer --listen WORD ADDR  [options]   listens (ADDR port 0: a free port), prints "LISTEN <port>"
//   kwpeer --connect WORD ADDR [options]   connects, prints "CONNECTED" or "CONNECT FAILED <code>"
//   kwpeer --demo                          a listener child and a connector child exchange data over TCP and UDP
// WORD is a connection-type word in hex. Options:
//   --mode echo|sink|send|count|classes   echo: send back what arrives (a peer that leaves more than 16 MiB of
//                                 replies unread is closed, counted in echo_dropped); sink: only count; send: send --bytes in
//                                 chunks of --size once connected; count: as sink (stop with --count); classes
//                                 (reliable UDP): --messages messages on each delivery kind 0..4, kind k on channel
//                                 k, each "<kind>:<seq>:" padded to 64 bytes (every tenth ordered one to 3000)
//   --count N        stop once N bytes have been received
//   --bytes N        bytes to send in mode send (default 65536); --size B chunk size (default 1024)
//   --timeout MS     connect time-out (default none)
//   --thread user|network   user (default): the calls come from the main thread through thread proxies;
//                           network: everything runs on the network thread
//   --ignore-stdin   do not stop at the end of standard input (the default stops there)
//   --show-peer      after "CONNECTED", a line "PEER <ip>:<port>" with the connection's peer address
//   --answer-prompt USER:PASSWORD|cancel   the script of the credentials prompt: its first dialog is answered so
//                    (without one a prompt is cancelled at once); on exit a line "PROMPT firewall=<text>
//                    realm=<text> result=<n>" for every prompt shown, before the counters
// A proxy comes from the browser settings or, when no browser names one, from the environment (http_proxy,
// https_proxy, all_proxy, no_proxy) for words of lower type 0x8000.
// Prints "COUNTERS ..." on exit, with FNV-1a hashes of every byte received and sent (rx_hash, tx_hash, in
// order), so that a test can tell a stream that arrived exactly once and in order. The bytes of mode send follow
// a pattern of their stream position. The exit code is 0, or 2 when a connect or listen failed.
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "KwConnectionManager.h"
#include "KwEventQueue.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwUserDialogs.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwTestChild.h"
#include "KwPlatformWinsock.h"
#include "KwThread.h"
#include "KwThreadManager.h"
#include "KwTimeValue.h"
#include "transport/KwUdpEndpoint.h"

extern char** environ;

namespace {

struct CPeerOptions
{
    bool bListen = false;
    DWORD dwType = 0;
    std::string strAddr;
    std::string strMode = "echo";
    unsigned long long ullCount = 0;
    unsigned long long ullBytes = 65536;
    unsigned long long ullMessages = 100;
    DWORD dwSize = 1024;
    long lTimeoutMs = -1;
    bool bNetworkThread = false;
    bool bIgnoreStdin = false;
    bool bShowPeer = false;
    std::string strAnswerPrompt;
};

std::atomic<bool> g_bStop{false};
std::atomic<int> g_nExit{0};
std::atomic<unsigned long long> g_ullRxBytes{0}, g_ullRxMsgs{0}, g_ullTxBytes{0}, g_ullTxMsgs{0}, g_ullTxDropped{0};
std::atomic<int> g_nAccepted{0}, g_nDisconnects{0}, g_nLastReason{0}, g_nEchoDropped{0};
// Echo replies kept for a peer that does not read them, at most.
constexpr unsigned long long kEchoBacklogMax = 16ull << 20;
// Hashes of the received and sent streams; the callbacks come from one thread.
unsigned long long g_ullRxHash = 1469598103934665603ull, g_ullTxHash = 1469598103934665603ull;

void HashBytes(unsigned long long& aHash, const CKwMessageBlock& aData, DWORD aSkip, DWORD aCount)
{
    std::string bytes = aData.FlattenChained().substr(aSkip, aCount);
    for (unsigned char c : bytes) {
        aHash ^= c;
        aHash *= 1099511628211ull;
    }
}

void Say(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    vfprintf(stdout, aFormat, args);
    va_end(args);
    fflush(stdout);
}

// Runs a function on another framework thread's queue.
class CFunctionEvent : public IKwEvent
{
public:
    explicit CFunctionEvent(std::function<void()> aFn) : m_Fn(std::move(aFn)) {}
    int OnEventFire() override
    {
        m_Fn();
        return 0;
    }

private:
    std::function<void()> m_Fn;
};

// A free port on 127.0.0.1 for the given socket type, from a socket bound to port 0 and closed again.
WORD PickFreePort(int aSockType)
{
    SOCKET s = ::socket(AF_INET, aSockType, 0);
    if (s == INVALID_SOCKET)
        return 0;
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(sa);
    WORD port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::closesocket(s);
    return port;
}

// The peer's connections and their sends. All callbacks arrive on one thread (the main thread through thread
// proxies, or the network thread).
class CPeer : public IKwAcceptorConnectorSink, public IKwTransportSink
{
public:
    // A layered word over UDP is no datagram transport: it takes a message whole or refuses it until OnSend.
    explicit CPeer(const CPeerOptions& aOptions)
        : m_Options(aOptions), m_bUdpBelow((aOptions.dwType & 0xFFFF) == 2),
          m_bDatagram(m_bUdpBelow && (aOptions.dwType & 0xFFF00000) == 0)
    {}

    int Start()
    {
        CKwConnectionManager* pManager = CKwConnectionManager::Instance();
        CKwInetAddr addr(m_Options.strAddr.c_str());
        if (m_Options.bListen) {
            int rv = pManager->CreateConnectionServer(m_Options.dwType, m_pAcceptor);
            if (rv != 0) {
                Say("LISTEN FAILED %d\n", rv);
                return rv;
            }
            bool bPick = addr.GetPort() == 0;
            for (int tries = 0; tries < 20; ++tries) {
                if (bPick)
                    addr.SetPortA(PickFreePort(m_bUdpBelow ? SOCK_DGRAM : SOCK_STREAM));
                rv = m_pAcceptor->StartListen(this, addr);
                if (rv == 0 || !bPick)
                    break;
            }
            if (rv != 0) {
                Say("LISTEN FAILED %d\n", rv);
                return rv;
            }
            Say("LISTEN %u\n", (unsigned)addr.GetPort());
            return 0;
        }
        int rv = pManager->CreateConnectionClient(m_Options.dwType, m_pConnector);
        if (rv != 0) {
            Say("CONNECT FAILED %d\n", rv);
            return rv;
        }
        CKwTimeValue tvTimeout;
        tvTimeout.SetByTotalMsec(m_Options.lTimeoutMs);
        rv = m_pConnector->AsycConnect(this, addr, m_Options.lTimeoutMs >= 0 ? &tvTimeout : NULL, NULL);
        if (rv != 0) {
            Say("CONNECT FAILED %d\n", rv);
            return rv;
        }
        return 0;
    }

    void Stop()
    {
        for (auto& entry : m_Conns) {
            for (CKwMessageBlock* pMb : entry.second.m_Pending)
                pMb->DestroyChained();
            entry.first->Disconnect(0);
            entry.first->ReleaseReference();
        }
        m_Conns.clear();
        if (m_pAcceptor) {
            m_pAcceptor->StopListen(0);
            m_pAcceptor->ReleaseReference();
            m_pAcceptor = NULL;
        }
        if (m_pConnector) {
            m_pConnector->CancelConnect();
            m_pConnector->ReleaseReference();
            m_pConnector = NULL;
        }
    }

    // IKwAcceptorConnectorSink
    void OnConnectIndication(int aReason, IKwTransport* aTrpt, IKwAcceptorConnectorId* aRequestId) override
    {
        (void)aRequestId;
        if (aReason != 0) {
            Say("CONNECT FAILED %d\n", aReason);
            g_nLastReason = aReason;
            g_nExit = 2;
            g_bStop = true;
            return;
        }
        aTrpt->AddReference();
        CConn& conn = m_Conns[aTrpt];
        conn.m_ullToSend = m_Options.strMode == "send" ? m_Options.ullBytes : 0;
        conn.m_ullClassesToSend = m_Options.strMode == "classes" ? m_Options.ullMessages * 5 : 0;
        if (KW_FAILED(aTrpt->Open(this))) {
            std::fprintf(stderr, "kwpeer: cannot open the connection\n");
            aTrpt->Disconnect(KW_ERROR_NETWORK_SOCKET_ERROR);
            g_bStop = true;
            return;
        }
        if (m_Options.bListen) {
            ++g_nAccepted;
        } else {
            DWORD dwType = 0;
            aTrpt->GetOption(KW_OPT_TRANSPORT_TYPE, &dwType);
            Say("CONNECTED type=0x%x\n", (unsigned)dwType);
            CKwInetAddr addrPeer;
            if (m_Options.bShowPeer && aTrpt->GetOption(KW_OPT_TRANSPORT_PEER_ADDR, &addrPeer) == 0)
                Say("PEER %s:%u\n", addrPeer.GetIpDisplayName().c_str(), (unsigned)addrPeer.GetPort());
        }
        Pump(aTrpt, conn);
    }

    // IKwTransportSink
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aPara;
        DWORD dwLen = aData.GetChainedLength();
        HashBytes(g_ullRxHash, aData, 0, dwLen);
        g_ullRxBytes += dwLen;
        ++g_ullRxMsgs;
        auto it = m_Conns.find(aTrptId);
        if (it != m_Conns.end() && m_Options.strMode == "echo") {
            CConn& conn = it->second;
            if (conn.m_Pending.empty()) {
                SendOne(aTrptId, conn, aData);
            } else if (conn.m_ullPendingBytes + dwLen > kEchoBacklogMax) {
                // The peer does not read its replies: stop reading from it rather than queue without bound.
                fprintf(stderr, "kwpeer: echo backlog over %llu bytes, connection closed\n", kEchoBacklogMax);
                ++g_nEchoDropped;
                Drop(it);
            } else if (CKwMessageBlock* pCopy = aData.DuplicateChained()) {
                conn.m_Pending.push_back(pCopy);
                conn.m_ullPendingBytes += dwLen;
            }
        }
        if (m_Options.ullCount > 0 && g_ullRxBytes >= m_Options.ullCount)
            g_bStop = true;
    }

    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aPara;
        auto it = m_Conns.find(aTrptId);
        if (it != m_Conns.end())
            Pump(aTrptId, it->second);
    }

    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        ++g_nDisconnects;
        g_nLastReason = aReason;
        auto it = m_Conns.find(aTrptId);
        if (it != m_Conns.end()) {
            for (CKwMessageBlock* pMb : it->second.m_Pending)
                pMb->DestroyChained();
            m_Conns.erase(it);
            aTrptId->ReleaseReference();
        }
        if (!m_Options.bListen) {
            Say("DISCONNECTED %d\n", aReason);
            g_bStop = true;
        }
    }

private:
    struct CConn
    {
        std::deque<CKwMessageBlock*> m_Pending; // duplicates waiting for OnSend, in order
        unsigned long long m_ullPendingBytes = 0;
        unsigned long long m_ullToSend = 0;
        unsigned long long m_ullSent = 0; // stream position of the next pattern byte
        unsigned long long m_ullClassesToSend = 0;
        unsigned long long m_ullClassesSent = 0;
    };

    // Mode classes: the next messages of every delivery kind in turn, until the transport is full.
    void PumpClasses(IKwTransport* aTrpt, CConn& aConn)
    {
        while (aConn.m_ullClassesSent < aConn.m_ullClassesToSend) {
            const int nKind = (int)(aConn.m_ullClassesSent % 5);
            const unsigned long long ullSeq = aConn.m_ullClassesSent / 5;
            std::string text = std::to_string(nKind) + ":" + std::to_string(ullSeq) + ":";
            text.resize(nKind == 4 && ullSeq % 10 == 9 ? 3000 : 64, (char)('a' + ullSeq % 26));
            CKwMessageBlock mb((DWORD)text.size(), text.data(), CKwMessageBlock::DONT_DELETE, (DWORD)text.size());
            int rv = aTrpt->SendData(mb, nKind, -1, 2, nKind);
            if (rv == KW_ERROR_PARTIAL_DATA)
                return;
            if (rv != 0)
                ++g_ullTxDropped;
            else
                ++g_ullTxMsgs;
            ++aConn.m_ullClassesSent;
        }
    }

    // Sends aData (which keeps what was not taken): true when all of it went.
    bool SendOne(IKwTransport* aTrpt, CConn& aConn, CKwMessageBlock& aData)
    {
        DWORD dwLen = aData.GetChainedLength();
        CKwMessageBlock* pCopy = aData.DuplicateChained();
        int rv = aTrpt->SendData(aData);
        if (pCopy) {
            // What the transport took, whether it took all.
            DWORD dwTaken = rv == 0 ? dwLen : dwLen - aData.GetChainedLength();
            if (rv == 0 || (rv == KW_ERROR_PARTIAL_DATA && !m_bDatagram))
                HashBytes(g_ullTxHash, *pCopy, 0, dwTaken);
            pCopy->DestroyChained();
        }
        if (rv == 0) {
            g_ullTxBytes += dwLen;
            ++g_ullTxMsgs;
            return true;
        }
        if (rv == KW_ERROR_PARTIAL_DATA && !m_bDatagram) {
            DWORD dwLeft = aData.GetChainedLength();
            g_ullTxBytes += dwLen - dwLeft;
            if (dwLeft > 0) {
                if (CKwMessageBlock* pCopy = aData.DuplicateChained()) {
                    aConn.m_Pending.push_front(pCopy);
                    aConn.m_ullPendingBytes += dwLeft;
                }
            } else {
                ++g_ullTxMsgs;
            }
            return false;
        }
        ++g_ullTxDropped; // a datagram the socket could not take, or a failed send
        return true;
    }

    // Sends what waits, then the rest of a send mode's bytes, until the transport is full.
    void Pump(IKwTransport* aTrpt, CConn& aConn)
    {
        PumpClasses(aTrpt, aConn);
        while (!aConn.m_Pending.empty()) {
            CKwMessageBlock* pMb = aConn.m_Pending.front();
            aConn.m_Pending.pop_front();
            aConn.m_ullPendingBytes -= pMb->GetChainedLength();
            bool bDone = SendOne(aTrpt, aConn, *pMb);
            pMb->DestroyChained();
            if (!bDone)
                return;
        }
        std::vector<char> chunk(m_Options.dwSize);
        while (aConn.m_ullToSend > 0) {
            DWORD dwNow = (DWORD)std::min<unsigned long long>(aConn.m_ullToSend, m_Options.dwSize);
            for (DWORD i = 0; i < dwNow; ++i) {
                unsigned long long o = aConn.m_ullSent + i;
                chunk[i] = (char)((o * 131u + (o >> 8) * 7u + (o >> 16) * 3u) & 0xFF);
            }
            aConn.m_ullSent += dwNow;
            CKwMessageBlock mb(dwNow, chunk.data(), 0, dwNow);
            aConn.m_ullToSend -= dwNow;
            if (!SendOne(aTrpt, aConn, mb))
                return;
        }
    }

    // Closes a connection of ours and forgets it.
    void Drop(std::map<IKwTransport*, CConn>::iterator aIt)
    {
        IKwTransport* pTrpt = aIt->first;
        for (CKwMessageBlock* pMb : aIt->second.m_Pending)
            pMb->DestroyChained();
        m_Conns.erase(aIt);
        pTrpt->Disconnect(0);
        pTrpt->ReleaseReference();
    }

    CPeerOptions m_Options;
    bool m_bUdpBelow;
    bool m_bDatagram;
    IKwAcceptor* m_pAcceptor = NULL;
    IKwConnector* m_pConnector = NULL;
    std::map<IKwTransport*, CConn> m_Conns;
};

// The prompt's user name and password edits, and its two texts.
constexpr int kPromptUserName = 26514;
constexpr int kPromptPassword = 26515;
constexpr int kPromptFirewall = 26511;
constexpr int kPromptRealm = 26512;

// The answer (user:password, or "cancel") goes first; any other prompt is cancelled.
void ScriptPrompt(const std::string& aAnswer)
{
    const size_t colon = aAnswer.find(':');
    if (!aAnswer.empty() && aAnswer != "cancel") {
        KwPlatformDialogSteps answer;
        answer.m_Button = IDOK;
        // The answers are ASCII: each byte is its UTF-16 unit.
        std::string strUser = aAnswer.substr(0, colon);
        std::string strPassword = colon == std::string::npos ? std::string() : aAnswer.substr(colon + 1);
        answer.m_Typed = {{kPromptUserName, std::u16string(strUser.begin(), strUser.end())},
                          {kPromptPassword, std::u16string(strPassword.begin(), strPassword.end())}};
        KwPlatformDialogPushSteps(answer);
    }
    KwPlatformDialogSteps cancel;
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
}

// Only the texts the prompt showed: what was typed may be a password.
void PrintPrompts()
{
    for (const KwPlatformDialogBoxRecord& record : KwPlatformDialogBoxRecords()) {
        auto text = [&](int aItem) {
            auto it = record.m_Texts.find(aItem);
            return it == record.m_Texts.end() ? std::string() : it->second;
        };
        Say("PROMPT firewall=%s realm=%s result=%d\n", text(kPromptFirewall).c_str(), text(kPromptRealm).c_str(),
            (int)record.m_Result);
    }
}

void PrintCounters()
{
    PrintPrompts();
    Say("COUNTERS accepted=%d rx_bytes=%llu rx_msgs=%llu tx_bytes=%llu tx_msgs=%llu tx_dropped=%llu disconnects=%d "
        "last_reason=%d rx_hash=%016llx tx_hash=%016llx echo_dropped=%d\n",
        g_nAccepted.load(), g_ullRxBytes.load(), g_ullRxMsgs.load(), g_ullTxBytes.load(), g_ullTxMsgs.load(),
        g_ullTxDropped.load(), g_nDisconnects.load(), g_nLastReason.load(), g_ullRxHash, g_ullTxHash,
        g_nEchoDropped.load());
}

int RunPeer(const CPeerOptions& aOptions)
{
    CKwThreadManager* pManager = CKwThreadManager::Instance();
    if (!pManager) {
        Say("kwpeer: no thread manager\n");
        return 2;
    }
    if (!aOptions.bIgnoreStdin) {
        std::thread([] {
            while (fgetc(stdin) != EOF) {
            }
            g_bStop = true;
        }).detach();
    }

    ScriptPrompt(aOptions.strAnswerPrompt);
    CPeer peer(aOptions);
    IKwEventQueue* pNetworkQueue = pManager->GetThreadEventQueue(CKwThreadManager::TT_NETWORK);
    auto onPeerThread = [&](std::function<void()> aFn) {
        if (aOptions.bNetworkThread && pNetworkQueue)
            (void)pNetworkQueue->SendEvent(new CFunctionEvent(std::move(aFn))); // the step reports for itself
        else
            aFn();
    };

    int rv = 0;
    onPeerThread([&] { rv = peer.Start(); });
    if (rv != 0) {
        onPeerThread([&] { peer.Stop(); });
        PrintCounters();
        return 2;
    }
    while (!g_bStop)
        KwPlatformPumpUntil([] { return g_bStop.load(); }, 200);
    onPeerThread([&] { peer.Stop(); });
    // Thousands of UDP peers take the network thread a while to let go; what still waits for its deletion when
    // the thread stops would stay undeleted.
    KwPlatformPumpUntil([] { return CKwUdpEndpointManager::GetLiveCount() == 0; }, 20000,
                        "the UDP transports to be deleted");
    // Lets the other deferred deletions and the last sends leave before the process ends.
    KwPlatformPumpFor(100);
    PrintCounters();
    return g_nExit;
}

// The lines of a child's output text.
std::vector<std::string> SplitLines(const std::string& aText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < aText.size()) {
        size_t end = aText.find('\n', start);
        if (end == std::string::npos)
            end = aText.size();
        lines.push_back(aText.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string FindValue(const std::vector<std::string>& aLines, const char* aKey)
{
    for (const std::string& line : aLines) {
        size_t pos = line.find(aKey);
        if (pos != std::string::npos) {
            size_t start = pos + strlen(aKey);
            return line.substr(start, line.find(' ', start) - start);
        }
    }
    return "?";
}

int RunDemoCase(const char* aWord, const char* aName, const char* aBytes, const char* aSize)
{
    const int nPipes = CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT | CKwTestProcess::INHERIT_ERROR;
    CKwTestProcess listener;
    if (!listener.Start({"/proc/self/exe", "--listen", aWord, "127.0.0.1:0", "--mode", "echo"}, nPipes)) {
        Say("  could not start the listener\n");
        return 1;
    }
    std::string first = listener.ReadLine();
    if (first.rfind("LISTEN ", 0) != 0 || first.rfind("LISTEN FAILED", 0) == 0) {
        Say("  listener did not start: %s\n", first.c_str());
        listener.Finish();
        return 1;
    }
    std::string port = first.substr(7);
    Say("%s (word %s): listener process %d listens on 127.0.0.1:%s and echoes\n", aName, aWord, (int)listener.Pid(),
        port.c_str());
    CKwTestProcess connector;
    std::string addr = "127.0.0.1:" + port;
    connector.Start({"/proc/self/exe", "--connect", aWord, addr, "--mode", "send", "--bytes", aBytes, "--size", aSize,
                     "--count", aBytes, "--timeout", "5000", "--ignore-stdin"},
                    nPipes);
    // The connector stops by itself once all its bytes came back.
    const pid_t connectorPid = connector.Pid();
    std::vector<std::string> connLines = SplitLines(connector.Finish(60000));
    std::vector<std::string> listenLines = SplitLines(listener.Finish());

    std::string connected = connLines.empty() ? "(nothing)" : connLines.front();
    Say("  connector process %d (calls from its main thread, through thread proxies): %s\n", (int)connectorPid,
        connected.c_str());
    Say("  connector sent %s bytes in %s messages and received %s bytes back\n",
        FindValue(connLines, "tx_bytes=").c_str(), FindValue(connLines, "tx_msgs=").c_str(),
        FindValue(connLines, "rx_bytes=").c_str());
    Say("  listener accepted %s connection(s), received %s bytes and echoed %s bytes\n",
        FindValue(listenLines, "accepted=").c_str(), FindValue(listenLines, "rx_bytes=").c_str(),
        FindValue(listenLines, "tx_bytes=").c_str());
    bool bOk = FindValue(connLines, "rx_bytes=") == aBytes;
    Say("  %s\n", bOk ? "OK: every byte came back" : "NOT OK: bytes are missing");
    return bOk ? 0 : 1;
}

int RunDemo()
{
    int rv = RunDemoCase("0x1", "TCP", "262144", "4096");
    rv |= RunDemoCase("0x2", "UDP", "16384", "512");
    return rv;
}

void Usage()
{
    fprintf(stderr, "usage: kwpeer --listen WORD ADDR | --connect WORD ADDR [--mode echo|sink|send|count|classes]\n"
                    "              [--count N] [--messages N] [--bytes N] [--size B] [--timeout MS] [--thread "
                    "user|network] [--ignore-stdin]\n"
                    "              [--show-peer] [--answer-prompt USER:PASSWORD|cancel]\n"
                    "       kwpeer --demo\n");
}

} // namespace

int main(int argc, char** argv)
{
    // A child of a test or of the demo ends with its parent.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGPIPE, SIG_IGN);
    // SIGTERM (also the parent's death) ends the peer as the end of its input does, with its counters.
    signal(SIGTERM, [](int) { g_bStop = true; });

    if (argc >= 2 && strcmp(argv[1], "--demo") == 0)
        return RunDemo();

    CPeerOptions options;
    bool bRole = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if ((arg == "--listen" || arg == "--connect") && i + 2 < argc) {
            options.bListen = arg == "--listen";
            options.dwType = (DWORD)strtoul(next(), NULL, 16);
            options.strAddr = next();
            bRole = true;
        } else if (arg == "--mode") {
            options.strMode = next();
        } else if (arg == "--count") {
            options.ullCount = strtoull(next(), NULL, 10);
        } else if (arg == "--messages") {
            options.ullMessages = strtoull(next(), NULL, 10);
        } else if (arg == "--bytes") {
            options.ullBytes = strtoull(next(), NULL, 10);
        } else if (arg == "--size") {
            options.dwSize = (DWORD)strtoul(next(), NULL, 10);
        } else if (arg == "--timeout") {
            options.lTimeoutMs = strtol(next(), NULL, 10);
        } else if (arg == "--thread") {
            options.bNetworkThread = std::string(next()) == "network";
        } else if (arg == "--ignore-stdin") {
            options.bIgnoreStdin = true;
        } else if (arg == "--show-peer") {
            options.bShowPeer = true;
        } else if (arg == "--answer-prompt") {
            options.strAnswerPrompt = next();
        } else {
            Usage();
            return 1;
        }
    }
    if (!bRole || options.dwSize == 0) {
        Usage();
        return 1;
    }
    return RunPeer(options);
}
