// Encode and decode of a video data unit carrying a 64 KiB packet, beside a memcpy of the packet in the same
// run. The unit links its packet: encoding and decoding the sender's chain as it is copies none of it
// (bytes_copied counts what was copied). The path through flat bytes (the sender flattens its chain, the
// receiver wraps the received bytes) copies the packet twice by design: once in FlattenChained and once when
// the decoded unit takes the lent bytes as blocks of its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwMessageBlock.h"
#include "QuenAVCPdu.h"

namespace {

constexpr DWORD kPacket = 64 * 1024;

std::unique_ptr<CKwMessageBlock> MakePacket()
{
    auto mb = std::make_unique<CKwMessageBlock>(kPacket);
    std::vector<char> bytes(kPacket, 'v');
    mb->Write(bytes.data(), kPacket);
    return mb;
}

void BM_Memcpy64KiB(benchmark::State& state)
{
    std::vector<char> from(kPacket, 'v');
    std::vector<char> to(kPacket);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kPacket);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}

void BM_VideoDataEncodeDecode(benchmark::State& state)
{
    auto packet = MakePacket();
    double copied = 0;
    for (auto _ : state) {
        CQuenAVCPduVideoData sent(*packet);
        CKwMessageBlock mb(sent.GetLength());
        benchmark::DoNotOptimize(sent.Encode(mb));
        CQuenAVCPduBase* got = NULL;
        benchmark::DoNotOptimize(CQuenAVCPduBase::DecodePDU(mb, got));
        const CKwMessageBlock* data = got ? static_cast<CQuenAVCPduVideoData*>(got)->GetData() : NULL;
        copied = (data && data->GetTopLevelReadPtr() == packet->GetTopLevelReadPtr()) ? 0.0 : kPacket;
        delete got;
    }
    state.counters["bytes_copied"] = copied;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}

void BM_VideoDataThroughFlatBytes(benchmark::State& state)
{
    auto packet = MakePacket();
    for (auto _ : state) {
        CQuenAVCPduVideoData sent(*packet);
        CKwMessageBlock mb(sent.GetLength());
        sent.Encode(mb);
        const CKwString wire = mb.FlattenChained();
        CKwMessageBlock received(static_cast<DWORD>(wire.size()), wire.data(), CKwMessageBlock::DONT_DELETE,
                                 static_cast<DWORD>(wire.size()));
        CQuenAVCPduBase* got = NULL;
        benchmark::DoNotOptimize(CQuenAVCPduBase::DecodePDU(received, got));
        delete got;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPacket);
}

} // namespace

BENCHMARK(BM_Memcpy64KiB);
BENCHMARK(BM_VideoDataEncodeDecode);
BENCHMARK(BM_VideoDataThroughFlatBytes);
BENCHMARK_MAIN();
