#pragma once
// The lossy path of the reliable-UDP benchmark and what its receiving ends record; shared by the part that runs
// the framework's connections and the part that runs ENet (whose headers cannot meet the platform's socket layer).
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwTestChild.h"

namespace kwrudpbench {

typedef std::chrono::steady_clock CClock;

constexpr int kDelayMs = 20;
constexpr int kLossPercent = 5;
constexpr size_t kMessage = 1024;
constexpr int kLatencyMessages = 1000;
constexpr int kLatencyGapMs = 5;
constexpr size_t kBulkBytes = 8u << 20;
constexpr size_t kBulkChunk = 16384;

inline long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(CClock::now().time_since_epoch()).count();
}

// A kwfaultrelay child in front of a target port on 127.0.0.1, with the path's faults.
class CRelay
{
public:
    bool Start(unsigned short aTarget, bool aUdp)
    {
        std::vector<std::string> args = {KwTestBuildProgram("kwfaultrelay"),     "--listen", "127.0.0.1:0", "--target",
                                         "127.0.0.1:" + std::to_string(aTarget), "--seed",   "11"};
        if (aUdp)
            args.push_back("--udp");
        if (!m_Child.Start(args, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT))
            return false;
        std::string line = m_Child.ReadLine();
        if (line.rfind("LISTEN ", 0) != 0)
            return false;
        m_wPort = (unsigned short)atoi(line.c_str() + 7);
        m_Child.ReadLine(); // SEED
        const std::string delay = std::to_string(kDelayMs), loss = std::to_string(kLossPercent);
        if (aUdp)
            return m_Child.Command("delay both " + delay).rfind("OK", 0) == 0 &&
                   m_Child.Command("loss both " + loss).rfind("OK", 0) == 0;
        return m_Child.Command("delay " + delay).rfind("OK", 0) == 0 &&
               m_Child.Command("stall " + loss + " 200").rfind("OK", 0) == 0;
    }
    ~CRelay() { m_Child.Finish(2000); }
    unsigned short Port() const { return m_wPort; }

private:
    CKwTestProcess m_Child;
    unsigned short m_wPort = 0;
};

class CDone
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bDone = true;
        m_Cond.notify_all();
    }
    bool Wait(int aSeconds)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cond.wait_for(lock, std::chrono::seconds(aSeconds), [&] { return m_bDone; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bDone = false;
};

// What a receiving end records: latencies from the stamp in each message's first 8 bytes, and the bytes.
struct CReceived
{
    std::vector<double> m_vLatencyMs;
    size_t m_nBytes = 0;
    size_t m_nExpected = 0;
    std::string m_strPartial;
    CDone m_Done;
    // A stream may cut or join messages: they are taken kMessage bytes at a time.
    void Add(const char* aData, size_t aLen)
    {
        if (m_nExpected == 0) {
            m_strPartial.append(aData, aLen);
            while (m_strPartial.size() >= kMessage) {
                long long llStamp;
                memcpy(&llStamp, m_strPartial.data(), 8);
                m_strPartial.erase(0, kMessage);
                m_vLatencyMs.push_back((double)(NowNs() - llStamp) / 1e6);
                if (m_vLatencyMs.size() == (size_t)kLatencyMessages)
                    m_Done.Set();
            }
        }
        m_nBytes += aLen;
        if (m_nExpected && m_nBytes >= m_nExpected)
            m_Done.Set();
    }
};

} // namespace kwrudpbench
