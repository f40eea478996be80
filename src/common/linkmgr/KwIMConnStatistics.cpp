#include "KwIMConnStatistics.h"

#include <cinttypes>
#include <cstdio>
#include <list>
#include <mutex>

#include "KwLog.h"
#include "KwUtils.h"

namespace {

constexpr int kReadsPerText = 150;
constexpr uint32_t kWindowMs = 1000;
constexpr uint32_t kLateReadMs = 15000;

struct CDirection
{
    std::atomic<uint64_t> m_Bytes{0}; // since the last read, counted once a read happened
    std::atomic<bool> m_Read{false};
    std::atomic<int64_t> m_LastRead{0};
    std::atomic<uint32_t> m_Bandwidth{0};
};

struct CState
{
    std::mutex m_Lock; // the list, the text and the bandwidth computation
    std::list<CKwIMConnStatRecord*> m_Records;
    std::atomic<uint64_t> m_SentAll{0};
    std::atomic<uint64_t> m_RecvAll{0};
    std::atomic<uint64_t> m_SentCur{0};
    std::atomic<uint64_t> m_RecvCur{0};
    int64_t m_LastText = GetTickCountEx(); // when the library was loaded
    int m_nSendReads = 0;
    CDirection m_Send;
    CDirection m_Recv;
};

CState& State()
{
    static CState s_state;
    return s_state;
}

// Keeps the static state alive from the library's load, so the first text measures from there.
const bool s_bLoaded = (State(), true);

// Under the state's lock.
DWORD ReadBandwidth(CDirection& aDirection, const char* aLateText)
{
    const int64_t now = GetTickCountEx();
    const uint32_t elapsed = static_cast<uint32_t>(now - aDirection.m_LastRead.load());
    aDirection.m_Read = true;
    if (elapsed > kWindowMs) {
        const uint64_t bytes = aDirection.m_Bytes.exchange(0);
        aDirection.m_Bandwidth = static_cast<uint32_t>(bytes * 8000 / elapsed);
        if (elapsed > kLateReadMs)
            KW_WARNING_TRACE(aLateText << elapsed);
        aDirection.m_LastRead = now;
    }
    return aDirection.m_Bandwidth;
}

} // namespace

void CKwIMConnStatistics::Register(CKwIMConnStatRecord* aRecord)
{
    CState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    state.m_Records.push_back(aRecord);
}

void CKwIMConnStatistics::Unregister(CKwIMConnStatRecord* aRecord)
{
    CState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    state.m_Records.remove(aRecord);
}

void CKwIMConnStatistics::CountSent(CKwIMConnStatRecord& aRecord, uint64_t aBytes)
{
    CState& state = State();
    aRecord.m_SentAll += aBytes;
    aRecord.m_SentCur += aBytes;
    state.m_SentAll += aBytes;
    state.m_SentCur += aBytes;
    if (state.m_Send.m_Read)
        state.m_Send.m_Bytes += aBytes;
}

void CKwIMConnStatistics::CountReceived(CKwIMConnStatRecord& aRecord, uint64_t aBytes)
{
    CState& state = State();
    aRecord.m_RecvAll += aBytes;
    aRecord.m_RecvCur += aBytes;
    state.m_RecvAll += aBytes;
    state.m_RecvCur += aBytes;
    if (state.m_Recv.m_Read)
        state.m_Recv.m_Bytes += aBytes;
}

DWORD CKwIMConnStatistics::ReadSendBandwidth()
{
    CState& state = State();
    bool text = false;
    {
        std::lock_guard<std::mutex> guard(state.m_Lock);
        if (++state.m_nSendReads > kReadsPerText) {
            state.m_nSendReads = 0;
            text = true;
        }
    }
    if (text)
        KW_INFO_TRACE(BuildText());
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return ReadBandwidth(state.m_Send, "CKwIMConnection::GetOption, too long after previous get send bandwith. time=");
}

DWORD CKwIMConnStatistics::ReadRecvBandwidth()
{
    CState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    return ReadBandwidth(state.m_Recv, "CKwIMConnection::GetOption, too long after previous get recv bandwith. time=");
}

CKwString CKwIMConnStatistics::BuildText()
{
    CState& state = State();
    std::lock_guard<std::mutex> guard(state.m_Lock);
    const int64_t now = GetTickCountEx();
    char line[256];
    std::snprintf(line, sizeof(line),
                  "CONN MGT[all connection info]: time=%" PRId64 "  cur r:%" PRIu64 " s:%" PRIu64 "; all r:%" PRIu64
                  " s:%" PRIu64 " \n",
                  now - state.m_LastText, state.m_RecvCur.exchange(0), state.m_SentCur.exchange(0),
                  state.m_RecvAll.load(), state.m_SentAll.load());
    state.m_LastText = now;
    CKwString text = line;
    for (CKwIMConnStatRecord* record : state.m_Records) {
        std::snprintf(line, sizeof(line),
                      "\t[conn 0x%" PRIxPTR " loc:%s:%u peer:%s:%u]: cur r:%" PRIu64 " s:%" PRIu64 "; all r:%" PRIu64
                      " s:%" PRIu64 " \n",
                      reinterpret_cast<uintptr_t>(record->m_pConnection), record->m_Local.strIP.c_str(),
                      unsigned(record->m_Local.nPort), record->m_Peer.strIP.c_str(), unsigned(record->m_Peer.nPort),
                      record->m_RecvCur.exchange(0), record->m_SentCur.exchange(0), record->m_RecvAll.load(),
                      record->m_SentAll.load());
        text += line;
    }
    return text;
}
