// Encode and decode of session application data units (type 119) with payloads of 100 B, 1400 B and
// 64 KiB, beside a memcpy of the same payload. The units link their payload, so the time per unit should not
// grow with the payload and the bytes copied should stay at the 32-byte header.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "KwMessageBlock.h"
#include "QuenSvrPdu.h"

namespace {

const CQuenSID kSrc(CQuenSID::SID_TYPE_2, 1, 5, 7, 0);
const CQuenSID kDst(CQuenSID::SID_TYPE_2, 1, 6, 0, 0);

std::unique_ptr<CKwMessageBlock> MakePayload(DWORD aSize)
{
    auto mb = std::make_unique<CKwMessageBlock>(aSize);
    std::vector<char> bytes(aSize, 'p');
    mb->Write(bytes.data(), aSize);
    return mb;
}

// Bytes copied for one unit: the header written into the sender's block, plus the payload wherever the
// linked payload is not the sender's own bytes.
double CopiedBytes(const CKwMessageBlock& aPayload, const CKwMessageBlock& aHeader, const CKwMessageBlock* aLinked)
{
    double copied = aHeader.GetTopLevelLength();
    if (aLinked == NULL || aLinked->GetTopLevelReadPtr() != aPayload.GetTopLevelReadPtr()) {
        copied += aPayload.GetChainedLength();
    }
    return copied;
}

void BM_EncodeSessData(benchmark::State& state)
{
    auto payload = MakePayload(static_cast<DWORD>(state.range(0)));
    double copied = 0;
    for (auto _ : state) {
        CQuenSvrSessApplicationData pdu(kSrc, kDst, DATA_PRIORITY_HIGH, 5, *payload);
        CKwMessageBlock mb(pdu.GetLength());
        benchmark::DoNotOptimize(pdu.Encode(mb));
        copied = CopiedBytes(*payload, mb, mb.GetNext());
        benchmark::ClobberMemory();
    }
    state.counters["bytes_copied"] = copied;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The receiving side: the sender's header block with the payload linked behind it, through the factory.
void BM_EncodeAndDecodePduSessData(benchmark::State& state)
{
    auto payload = MakePayload(static_cast<DWORD>(state.range(0)));
    double copied = 0;
    for (auto _ : state) {
        CQuenSvrSessApplicationData sent(kSrc, kDst, DATA_PRIORITY_HIGH, 5, *payload);
        CKwMessageBlock mb(sent.GetLength());
        sent.Encode(mb);
        CQuenSvrPduBase* got = NULL;
        benchmark::DoNotOptimize(CQuenSvrPduBase::DecodePdu(mb, got));
        const CKwMessageBlock* data = got ? static_cast<CQuenSvrSessApplicationData*>(got)->GetData() : NULL;
        // The header block has been read by now: count the header that Encode wrote.
        copied = sent.GetLength() + ((data && data->GetTopLevelReadPtr() == payload->GetTopLevelReadPtr())
                                         ? 0.0
                                         : static_cast<double>(payload->GetChainedLength()));
        if (got) {
            got->ReleaseReference();
        }
    }
    state.counters["bytes_copied"] = copied;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Decoding alone: a received message of header and payload in one buffer (as a transport hands it over),
// rebuilt for every iteration over the same bytes without copying them.
void BM_DecodePduSessData(benchmark::State& state)
{
    const DWORD size = static_cast<DWORD>(state.range(0));
    CQuenSvrSessApplicationData sent(kSrc, kDst, DATA_PRIORITY_HIGH, 5, *MakePayload(size));
    CKwMessageBlock head(sent.GetLength());
    sent.Encode(head);
    CKwString wire = head.FlattenChained();
    CKwMessageBlock received(static_cast<DWORD>(wire.size()));
    received.Write(wire.data(), static_cast<DWORD>(wire.size()));
    const char* base = received.GetTopLevelReadPtr();
    double copied = 0;
    for (auto _ : state) {
        CKwMessageBlock* message = received.DuplicateChained();
        CQuenSvrPduBase* got = NULL;
        benchmark::DoNotOptimize(CQuenSvrPduBase::DecodePdu(*message, got));
        const CKwMessageBlock* data = got ? static_cast<CQuenSvrSessApplicationData*>(got)->GetData() : NULL;
        copied = (data && data->GetTopLevelReadPtr() == base + 32) ? 0 : size;
        if (got) {
            got->ReleaseReference();
        }
        message->DestroyChained();
    }
    state.counters["bytes_copied"] = copied;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MemcpyPayload(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    // Source and destination half a page apart: two buffers allocated back to back can lie 16 bytes apart
    // modulo 4096, where the processor stalls every load on a false store dependency and memcpy runs far slower
    // than on any buffer the units copy.
    const size_t kPage = 4096;
    const size_t span = (size + kPage - 1) / kPage * kPage + kPage / 2;
    std::vector<char> storage(span + size + 64);
    char* src = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
    char* dst = src + span;
    std::memset(src, 'p', size);
    for (auto _ : state) {
        std::memcpy(dst, src, size);
        benchmark::ClobberMemory();
    }
    state.counters["bytes_copied"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_EncodeSessData)->Arg(100)->Arg(1400)->Arg(65536);
BENCHMARK(BM_EncodeAndDecodePduSessData)->Arg(100)->Arg(1400)->Arg(65536);
BENCHMARK(BM_DecodePduSessData)->Arg(100)->Arg(1400)->Arg(65536);
BENCHMARK(BM_MemcpyPayload)->Arg(100)->Arg(1400)->Arg(65536);

BENCHMARK_MAIN();
