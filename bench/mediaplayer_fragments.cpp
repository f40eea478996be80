// The player's video units: a 1 MB encoded frame cut into 4,096-byte fragment units by the owner, and gathered
// again by a viewer from those units, beside memcpy moving the same bytes in the same pieces.
//   BM_Fragment    CMPSession::SendVideoData into a session that only counts the bytes;
//   BM_Reassemble  CMPSession::OnReceiveData of the frame's 256 units (the last completes it);
//   BM_Memcpy      the 256 pieces copied out of the frame and back into a second buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "CMPSession.h"
#include "KwTestSessionClient.h"
#include "KwThreadManager.h"
#include "MPPdu.h"

namespace {

constexpr int kFrame = 1048576;

class CCountingSession : public CKwTestSessionClient
{
public:
    int SendData(const CQuenSID&, DATA_Priority, DWORD, DWORD aLength, const char* aData) override
    {
        m_bytes += aLength;
        benchmark::DoNotOptimize(aData);
        return 0;
    }
    size_t m_bytes = 0;
};

std::vector<BYTE> Frame()
{
    std::vector<BYTE> frame(kFrame);
    for (int i = 0; i < kFrame; ++i)
        frame[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    return frame;
}

void BM_Fragment(benchmark::State& state)
{
    CKwThreadManager::Instance();
    const std::vector<BYTE> frame = Frame();
    CCountingSession client;
    client.m_references = 1;
    CMPSession session;
    session.Attach(&client);
    for (auto _ : state)
        session.SendVideoData(1, 0, 0, TRUE, frame.data(), kFrame);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrame);
    session.Detach(0);
}
BENCHMARK(BM_Fragment)->Unit(benchmark::kMicrosecond);

void BM_Reassemble(benchmark::State& state)
{
    const std::vector<BYTE> frame = Frame();
    std::vector<std::string> units;
    for (int at = 0, index = 0; at < kFrame; at += kMPVideoFragment, ++index) {
        CMPVideoDataPdu pdu;
        pdu.m_sequence = 1;
        pdu.m_fragmentIndex = index;
        pdu.m_fragmentLength = kMPVideoFragment;
        pdu.m_last = at + static_cast<int>(kMPVideoFragment) == kFrame ? 1 : 0;
        pdu.m_key = 1;
        pdu.m_frameLength = kFrame;
        pdu.m_data = reinterpret_cast<const char*>(frame.data()) + at;
        units.emplace_back();
        MPEncode(pdu, units.back());
    }
    CMPSession session;
    DWORD sequence = 0;
    for (auto _ : state) {
        // Each round another frame, as the owner's counter moves on.
        ++sequence;
        for (std::string& unit : units) {
            std::memcpy(unit.data() + 4, &sequence, sizeof(sequence));
            session.OnReceiveData(CQuenSID(), CQuenSID(), DATA_PRIORITY_LOW, 66, static_cast<DWORD>(unit.size()),
                                  unit.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrame);
}
BENCHMARK(BM_Reassemble)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<BYTE> frame = Frame();
    std::vector<char> piece(kMPVideoHeaderLength + kMPVideoFragment);
    std::vector<BYTE> gathered(kFrame);
    for (auto _ : state) {
        for (int at = 0; at < kFrame; at += kMPVideoFragment) {
            std::memcpy(piece.data() + kMPVideoHeaderLength, frame.data() + at, kMPVideoFragment);
            benchmark::DoNotOptimize(piece.data());
            std::memcpy(gathered.data() + at, piece.data() + kMPVideoHeaderLength, kMPVideoFragment);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrame);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
