#pragma once
// Two-process helpers of the layer tests: a kwfaultrelay child (TCP or datagrams) in front of a port, a kwpeer
// child listening with a word, and a sink that sends a pattern stream at every OnSend and hashes both directions.
#include <algorithm>
#include <string>
#include <vector>

#include "KwCnTestUtil.h"

namespace kwcntest {

// A kwfaultrelay child in front of a target port.
class CRelay
{
public:
    // aUdp: relays datagrams (and takes the datagram commands) instead of TCP connections.
    bool Start(WORD aTarget, const std::string& aTapDir = "", unsigned aSeed = 1, bool aUdp = false)
    {
        std::vector<std::string> args = {"--listen", "127.0.0.1:0",
                                         "--target", "127.0.0.1:" + std::to_string(aTarget),
                                         "--seed",   std::to_string(aSeed)};
        if (aUdp)
            args.push_back("--udp");
        if (!aTapDir.empty()) {
            args.push_back("--tap");
            args.push_back(aTapDir);
        }
        if (!m_Child.Start(args, "kwfaultrelay"))
            return false;
        m_wPort = m_Child.ReadListenPort();
        m_Child.ReadLine(); // SEED
        return m_wPort != 0;
    }
    ~CRelay() { m_Child.Command("quit"); }

    WORD Port() const { return m_wPort; }
    // Runs a command; its answer ("OK <command>" when it was taken). A "CUT" line on the way is noted.
    std::string Command(const std::string& aLine)
    {
        m_Child.WriteLine(aLine);
        return Answer_i();
    }
    // Waits for the "CUT" of a cut-at.
    bool WaitCut()
    {
        while (!m_bCut) {
            std::string line = m_Child.ReadLine();
            if (line.empty())
                return false;
            m_bCut = line == "CUT";
        }
        return true;
    }

private:
    std::string Answer_i()
    {
        for (;;) {
            std::string line = m_Child.ReadLine();
            if (line != "CUT")
                return line;
            m_bCut = true;
        }
    }

    CKwPeerProcess m_Child;
    WORD m_wPort = 0;
    bool m_bCut = false;
};

// A kwpeer child listening with a word on a free port.
struct CPeerServer
{
    CKwPeerProcess child;
    WORD port = 0;

    bool Start(const std::string& aWord, const std::vector<std::string>& aMore = {"--mode", "echo"})
    {
        std::vector<std::string> args = {"--listen", aWord, "127.0.0.1:0"};
        args.insert(args.end(), aMore.begin(), aMore.end());
        if (!child.Start(args))
            return false;
        port = child.ReadListenPort();
        return port != 0;
    }
};

// Sends a stream of pattern bytes in blocks and goes on at every OnSend; hashes what it sends and what it gets.
class CBulkSink : public IKwTransportSink
{
public:
    // Network thread.
    void Start(IKwTransport* aTrpt, size_t aTotal, size_t aBlock)
    {
        m_pTrpt = aTrpt;
        m_nTotal = aTotal;
        m_nBlock = aBlock;
        Pump();
    }
    void OnReceive(CKwMessageBlock& aData, IKwTransport*, CKwTransportParameter*) override
    {
        m_Rx.Add(aData.FlattenChained());
    }
    void OnSend(IKwTransport*, CKwTransportParameter*) override
    {
        ++m_nOnSend;
        Pump();
    }
    void OnDisconnect(int aReason, IKwTransport*) override
    {
        ++m_nDisconnect;
        m_nReason = aReason;
    }

    CStreamHash m_Rx, m_Tx;
    size_t m_nSent = 0;
    int m_nOnSend = 0;
    int m_nDisconnect = 0;
    int m_nReason = 0;
    int m_nFailed = 0;

private:
    void Pump()
    {
        while (m_pTrpt && m_nSent < m_nTotal) {
            size_t n = std::min(m_nBlock, m_nTotal - m_nSent);
            std::string bytes = Pattern(n, (unsigned)(m_nSent / m_nBlock));
            COwnedBlock mb(bytes);
            int rv = m_pTrpt->SendData(mb.Get());
            if (rv == KW_ERROR_PARTIAL_DATA)
                return;
            if (rv != KW_OK) {
                ++m_nFailed;
                return;
            }
            m_Tx.Add(bytes);
            m_nSent += n;
        }
    }

    IKwTransport* m_pTrpt = NULL;
    size_t m_nTotal = 0;
    size_t m_nBlock = 0;
};

} // namespace kwcntest
