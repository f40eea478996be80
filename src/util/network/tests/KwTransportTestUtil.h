/*
 * Drives transports on the network thread while the test's main thread sends, receives and checks
 * over 127.0.0.1. WaitOnNetwork is the bridge: it polls a condition there until sockets and
 * callbacks have caught up. CRecordingSink is filled by the transport's callbacks, so its fields
 * are read through the same thread hop. CPlainSocket plays the remote peer, addressed by the port
 * that LocalPort reads back after a bind to port 0.
 */
#pragma once
// Helpers of the transport tests: run work on the network thread, wait on the main thread, record what a
// transport reports, and plain blocking sockets as the far side.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwEventQueue.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwNetworkInterface.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"
#include "KwTestThreads.h"
#include "KwThreadManager.h"

namespace kwtrtest {

// Waits on the main thread until aDone, evaluated on the network thread, holds.
inline bool WaitOnNetwork(std::function<bool()> aDone, DWORD aTimeoutMs = 10000)
{
    auto check = [&] { return OnNetwork([&] { return aDone() ? 1 : 0; }) == 1; };
    // The budget counts 5 per slice, not measured time, so the default allows 2000 slices and a
    // slow condition stretches the wait.
    for (DWORD waited = 0; waited < aTimeoutMs; waited += 5) {
        if (KwPlatformPumpUntil(check, 5))
            return true;
    }
    // One last look catches a condition that came true in the final slice; with a timeout of 0 it
    // is the only evaluation.
    return check();
}

inline IKwReactor* NetworkReactor()
{
    return CKwThreadManager::Instance()->GetThreadReactor(CKwThreadManager::TT_NETWORK);
}

inline CKwInetAddr Loopback(WORD aPort = 0)
{
    return CKwInetAddr("127.0.0.1", aPort);
}

// Returns the port in host byte order, as LoopbackSin expects it; 0 means that the query failed or
// nothing is bound.
inline WORD LocalPort(SOCKET aSocket)
{
    sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    int nLen = sizeof(sin);
    if (getsockname(aSocket, reinterpret_cast<sockaddr*>(&sin), &nLen) != 0)
        return 0;
    return ntohs(sin.sin_port);
}

inline sockaddr_in LoopbackSin(WORD aPort)
{
    sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(aPort);
    return sin;
}

// A blocking socket of the test thread, closed at the end of the scope.
class CPlainSocket
{
public:
    explicit CPlainSocket(int aType) : m_Socket(socket(AF_INET, aType, 0)) {}
    ~CPlainSocket() { Close(); }
    CPlainSocket(const CPlainSocket&) = delete;
    CPlainSocket& operator=(const CPlainSocket&) = delete;

    SOCKET Get() const { return m_Socket; }
    // Hands the handle to the caller, who must close it; the destructor then finds INVALID_SOCKET
    // and leaves it alone.
    SOCKET Release()
    {
        SOCKET s = m_Socket;
        m_Socket = INVALID_SOCKET;
        return s;
    }
    void Close()
    {
        if (m_Socket != INVALID_SOCKET)
            closesocket(m_Socket);
        // Resetting the handle lets Close run again from the destructor without closing a number
        // the system may have reused.
        m_Socket = INVALID_SOCKET;
    }
    int BindLoopback(WORD aPort = 0)
    {
        sockaddr_in sin = LoopbackSin(aPort);
        return bind(m_Socket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    }
    int Connect(WORD aPort)
    {
        sockaddr_in sin = LoopbackSin(aPort);
        return connect(m_Socket, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    }
    int SendTo(const std::string& aData, WORD aPort)
    {
        sockaddr_in sin = LoopbackSin(aPort);
        return sendto(m_Socket, aData.data(), (int)aData.size(), 0, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    }
    // Waits (bounded) for one datagram.
    std::string RecvDatagram(DWORD aTimeoutMs = 5000)
    {
        DWORD dwTimeout = aTimeoutMs;
        // The timeout stays set on the socket for later reads; 0 would mean waiting without limit.
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
        // Larger than any IPv4 UDP payload (65507 bytes), so a datagram is never cut short.
        std::vector<char> buf(70000);
        int n = recv(m_Socket, buf.data(), (int)buf.size(), 0);
        // A timeout, an error and an empty datagram all give an empty string.
        return n > 0 ? std::string(buf.data(), n) : std::string();
    }
    // As RecvDatagram, with the sender's port.
    std::string RecvDatagramFrom(WORD& aFromPort, DWORD aTimeoutMs = 5000)
    {
        DWORD dwTimeout = aTimeoutMs;
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
        std::vector<char> buf(70000);
        sockaddr_in from;
        int len = sizeof(from);
        int n = recvfrom(m_Socket, buf.data(), (int)buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        // The sender's address is filled in only by a successful receive, so the port is 0
        // otherwise.
        aFromPort = n > 0 ? ntohs(from.sin_port) : 0;
        return n > 0 ? std::string(buf.data(), n) : std::string();
    }
    // Reads exactly aCount bytes from a stream, or fewer when it ends or stalls for aTimeoutMs.
    std::string RecvExactly(size_t aCount, DWORD aTimeoutMs = 5000)
    {
        DWORD dwTimeout = aTimeoutMs;
        setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, (const char*)&dwTimeout, sizeof(dwTimeout));
        std::string out;
        std::vector<char> buf(65536);
        while (out.size() < aCount) {
            // Capped at what is still missing, so bytes past aCount stay queued for the next read:
            // for 100000, a full first read of 65536 leaves at most 34464 to ask for.
            int n = recv(m_Socket, buf.data(), (int)std::min(buf.size(), aCount - out.size()), 0);
            if (n <= 0)
                break;
            out.append(buf.data(), n);
        }
        return out;
    }
    bool SendAll(const std::string& aData)
    {
        size_t done = 0;
        while (done < aData.size()) {
            // A send may take only part of the data, so the loop resumes at done.
            int n = send(m_Socket, aData.data() + done, (int)(aData.size() - done), 0);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    SOCKET m_Socket;
};

// Records every callback of a transport (network thread).
class CRecordingSink : public IKwTransportSink
{
public:
    void OnReceive(CKwMessageBlock& aData, IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        m_strData += aData.FlattenChained();
        // Kept per callback, so message boundaries can be checked; m_strData joins everything for
        // stream comparisons.
        m_vDatagrams.push_back(aData.FlattenChained());
        m_dwLastFlags = aData.GetFlag();
        // A bare pointer without a reference: it does not keep the transport alive.
        m_pLastTrpt = aTrptId;
        m_bParaSeen = m_bParaSeen || aPara != NULL;
        m_vEvents.push_back("R");
    }
    void OnSend(IKwTransport* aTrptId, CKwTransportParameter* aPara) override
    {
        (void)aPara;
        ++m_nOnSend;
        m_pLastTrpt = aTrptId;
        m_vEvents.push_back("S");
        // Runs inside the callback, after the count and event are recorded, so the hook already
        // sees this call included.
        if (m_OnSend)
            m_OnSend(aTrptId);
    }
    void OnDisconnect(int aReason, IKwTransport* aTrptId) override
    {
        ++m_nDisconnect;
        m_nReason = aReason;
        m_pLastTrpt = aTrptId;
        // Sampled during the callback, to show whether the transport had dropped its sink before
        // reporting the end.
        m_bSinkClearedAtDisconnect = aTrptId->GetSink() == NULL;
        m_vEvents.push_back("D");
    }

    std::string m_strData;
    std::vector<std::string> m_vDatagrams;
    std::vector<std::string> m_vEvents;
    DWORD m_dwLastFlags = 0;
    IKwTransport* m_pLastTrpt = NULL;
    bool m_bParaSeen = false;
    int m_nOnSend = 0;
    int m_nDisconnect = 0;
    int m_nReason = 0;
    bool m_bSinkClearedAtDisconnect = false;
    std::function<void(IKwTransport*)> m_OnSend;
};

// A message block that owns a copy of aText.
class COwnedBlock
{
public:
    // Empty text still asks for a block of size 1, and then writes 0 bytes into it.
    explicit COwnedBlock(const std::string& aText) : m_Mb((DWORD)aText.size() ? (DWORD)aText.size() : 1, NULL, 0, 0)
    {
        m_Mb.Write(aText.data(), (DWORD)aText.size());
    }
    CKwMessageBlock& Get() { return m_Mb; }

private:
    CKwMessageBlock m_Mb;
};

inline std::string Pattern(size_t aCount, unsigned aSeed = 0)
{
    std::string s(aCount, '\0');
    // The i >> 8 term makes successive 256-byte runs differ, so lost or swapped runs show up: with
    // seed 0, bytes 0, 1 and 2 are 0, 131 and 6, while byte 256 is 1. Seed 1 shifts each value by
    // 7, modulo 256.
    for (size_t i = 0; i < aCount; ++i)
        s[i] = (char)((i * 131u + aSeed * 7u + (i >> 8)) & 0xFF);
    return s;
}

} // namespace kwtrtest
