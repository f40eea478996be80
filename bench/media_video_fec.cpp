// Parity for one picture of H.264 packets and the rebuilding of its lost packets, beside the reference that does
// only the byte work: a plain loop XOR-ing the same pairs of payloads.
//   BM_Parity/percent       a picture of 24 NAL units of 1,000 bytes through the packetiser with parity at 50 or
//                           100 %, bytes of parity made per second;
//   BM_RefParityXor/percent the same pairs copied and XOR-ed byte by byte;
//   BM_Recover              every other packet lost, each rebuilt from its pair's parity packet (50 %);
//   BM_RefRecoverXor        the same bytes XOR-ed back by the plain loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <vector>

#include "VideoPacketizer.h"

namespace {

constexpr int kUnits = 24;
constexpr int kUnitSize = 1000;

struct Picture
{
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t*> addresses;
    std::vector<int32_t> sizes;
    Picture()
    {
        for (int k = 0; k < kUnits; ++k) {
            std::vector<uint8_t> u(kUnitSize + 4);
            u[3] = 1;
            u[4] = 0x65;
            for (int i = 5; i < kUnitSize + 4; ++i)
                u[i] = static_cast<uint8_t>(i * 31 + k);
            units.push_back(std::move(u));
        }
        for (auto& u : units) {
            addresses.push_back(u.data());
            sizes.push_back(static_cast<int32_t>(u.size()));
        }
        sizes.push_back(0);
        addresses.push_back(nullptr);
    }
};

int PairsOf(int aPercent)
{
    return aPercent == 50 ? kUnits / 2 : kUnits;
}

void BM_Parity(benchmark::State& state)
{
    const int percent = static_cast<int>(state.range(0));
    Picture picture;
    CVideoPacketizer packetizer;
    packetizer.SetFecPercent(percent);
    uint16_t sequence = 0;
    size_t sink = 0;
    for (auto _ : state) {
        packetizer.PacketizeH264(picture.addresses.data(), picture.sizes.data(), 0, sequence,
                                 [&](const VideoPacketSlot& s, int) { sink += s.nPayloadLength; });
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(state.iterations() * PairsOf(percent) * kUnitSize);
}
BENCHMARK(BM_Parity)->Arg(50)->Arg(100);

// What the packetiser does in bytes: each payload copied into the send ring and the parity history, each parity
// packet a copy of one payload XOR-ed with the other.
void BM_RefParityXor(benchmark::State& state)
{
    const int percent = static_cast<int>(state.range(0));
    Picture picture;
    std::vector<uint8_t> ring(kUnits * 2000);
    std::vector<uint8_t> history(kUnits * 2000);
    std::vector<uint8_t> parity(kUnits * 2000);
    for (auto _ : state) {
        for (int k = 0; k < kUnits; ++k) {
            std::memcpy(&ring[k * 2000], picture.units[k].data() + 4, kUnitSize);
            std::memcpy(&history[k * 2000], picture.units[k].data() + 4, kUnitSize);
        }
        const int step = percent == 50 ? 2 : 1;
        for (int i = 0; i < kUnits; i += step) {
            const uint8_t* a = &history[i * 2000];
            const uint8_t* b = &history[((i + 1) % kUnits) * 2000];
            uint8_t* out = &parity[i * 2000];
            for (int n = 0; n < kUnitSize; ++n)
                out[n] = a[n] ^ b[n];
        }
        benchmark::DoNotOptimize(parity.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PairsOf(percent) * kUnitSize);
}
BENCHMARK(BM_RefParityXor)->Arg(50)->Arg(100);

struct Received
{
    std::vector<VideoPacketSlot> sent;
    Received()
    {
        Picture picture;
        CVideoPacketizer packetizer;
        packetizer.SetFecPercent(50);
        uint16_t sequence = 0;
        packetizer.PacketizeH264(picture.addresses.data(), picture.sizes.data(), 0, sequence,
                                 [&](const VideoPacketSlot& s, int) { sent.push_back(s); });
    }
};

void BM_Recover(benchmark::State& state)
{
    Received r;
    std::vector<VideoPacketSlot> spare(kUnits);
    std::vector<VideoPacketSlot*> media;
    std::vector<VideoPacketSlot*> fec;
    for (auto _ : state) {
        media.clear();
        fec.clear();
        for (int k = 1; k < kUnits; k += 2)
            media.push_back(&r.sent[k]);
        for (size_t k = kUnits; k < r.sent.size(); ++k)
            fec.push_back(&r.sent[k]);
        size_t used = 0;
        const int rebuilt = VideoPacketization::RecoverPackets(media, fec, [&] { return &spare[used++]; });
        benchmark::DoNotOptimize(rebuilt);
    }
    state.SetBytesProcessed(state.iterations() * (kUnits / 2) * kUnitSize);
}
BENCHMARK(BM_Recover);

void BM_RefRecoverXor(benchmark::State& state)
{
    Received r;
    std::vector<uint8_t> out(kUnits * 2000);
    for (auto _ : state) {
        for (int i = 0; i < kUnits / 2; ++i) {
            const uint8_t* found = r.sent[2 * i + 1].payload;
            const uint8_t* parity = r.sent[kUnits + i].payload + 13;
            uint8_t* o = &out[i * 2000];
            for (int n = 0; n < kUnitSize; ++n)
                o[n] = found[n] ^ parity[n];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (kUnits / 2) * kUnitSize);
}
BENCHMARK(BM_RefRecoverXor);

} // namespace

BENCHMARK_MAIN();
