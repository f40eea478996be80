// The unit reader and the length-frame reader over 16 to 256 byte messages arriving in random pieces of 1 to
// 512 bytes (seeded, the same pieces for every case), beside a hand-written length-prefix parser over the same
// pieces and a memcpy of the same bytes, all in one run:
//   BM_UnitReader         data units without acknowledgement (type 6, u32 length, data) through CKwCnPduReader;
//   BM_FrameReader        u32 length frames through CKwCnFrameReader;
//   BM_HandPrefixParser   the same streams parsed by a loop that takes whole messages from each piece in place and
//                         carries only a message cut by a piece's end (range(0): 5-byte unit heads or 4-byte frame
//                         heads);
//   BM_Memcpy             the stream copied piece by piece: the floor for anything that reads every byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "unitconn/KwCnFrameReader.h"
#include "unitconn/KwCnPduReader.h"
#include "KwMessageBlock.h"

namespace {

constexpr int kMessages = 20000;

struct CStream
{
    std::vector<char> m_Bytes;
    std::vector<size_t> m_Cuts; // end offsets of the pieces
};

// aHead: 5 for data units (type byte 6 and the length), 4 for length frames.
CStream MakeStream(size_t aHead)
{
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> size(16, 256), piece(1, 512), byte(0, 255);
    CStream s;
    for (int i = 0; i < kMessages; ++i) {
        const uint32_t n = (uint32_t)size(rng);
        if (aHead == 5)
            s.m_Bytes.push_back(6);
        for (int b = 0; b < 4; ++b)
            s.m_Bytes.push_back((char)(n >> (8 * b)));
        for (uint32_t k = 0; k < n; ++k)
            s.m_Bytes.push_back((char)byte(rng));
    }
    for (size_t at = 0; at < s.m_Bytes.size();) {
        at = std::min(s.m_Bytes.size(), at + (size_t)piece(rng));
        s.m_Cuts.push_back(at);
    }
    return s;
}

const CStream& Units()
{
    static const CStream s = MakeStream(5);
    return s;
}

const CStream& Frames()
{
    static const CStream s = MakeStream(4);
    return s;
}

// Hands every piece of the stream to aFeed as a lent message block.
template <class Feed>
void ForEachPiece(const CStream& aStream, Feed aFeed)
{
    size_t from = 0;
    for (size_t to : aStream.m_Cuts) {
        CKwMessageBlock mb((DWORD)(to - from), aStream.m_Bytes.data() + from, CKwMessageBlock::DONT_DELETE,
                           (DWORD)(to - from));
        aFeed(mb);
        from = to;
    }
}

class CCountingSink : public IKwCnPduReaderSink
{
public:
    int OnCnUnit(const CKwCnUnit&) override { return 0; }
    int OnCnData(const CKwCnUnit&, CKwMessageBlock& aData) override
    {
        ++m_nMessages;
        m_ullBytes += aData.GetChainedLength();
        return 0;
    }
    long m_nMessages = 0;
    unsigned long long m_ullBytes = 0;
};

void Finish(benchmark::State& aState, const CStream& aStream, long aMessages)
{
    if (aMessages != kMessages * (long)aState.iterations())
        aState.SkipWithError("messages lost");
    aState.SetItemsProcessed(aMessages);
    aState.SetBytesProcessed((int64_t)aStream.m_Bytes.size() * (int64_t)aState.iterations());
}

void BM_UnitReader(benchmark::State& aState)
{
    const CStream& s = Units();
    CCountingSink sink;
    for (auto _ : aState) {
        CKwCnPduReader reader(&sink, FALSE, &sink);
        ForEachPiece(s, [&](CKwMessageBlock& aMb) { benchmark::DoNotOptimize(reader.Feed(aMb)); });
    }
    Finish(aState, s, sink.m_nMessages);
}

void BM_FrameReader(benchmark::State& aState)
{
    const CStream& s = Frames();
    long nMessages = 0;
    unsigned long long ullBytes = 0;
    for (auto _ : aState) {
        CKwCnFrameReader reader([&](CKwMessageBlock& aPayload) {
            ++nMessages;
            ullBytes += aPayload.GetChainedLength();
        });
        ForEachPiece(s, [&](CKwMessageBlock& aMb) { benchmark::DoNotOptimize(reader.Feed(aMb)); });
    }
    benchmark::DoNotOptimize(ullBytes);
    Finish(aState, s, nMessages);
}

// A length-prefix parser as one would write it by hand: messages wholly inside a piece are taken in place; a
// message cut by the piece's end is gathered in a carry buffer.
class CHandParser
{
public:
    explicit CHandParser(size_t aHead) : m_nHead(aHead) {}

    template <class OnMessage>
    void Feed(const char* aData, size_t aLen, OnMessage aOn)
    {
        while (aLen > 0) {
            if (!m_Carry.empty() || aLen < m_nHead) {
                // Complete the head, then the message, in the carry buffer.
                size_t need = m_Carry.size() < m_nHead ? m_nHead : m_nHead + Length(m_Carry.data());
                size_t take = std::min(need - m_Carry.size(), aLen);
                m_Carry.insert(m_Carry.end(), aData, aData + take);
                aData += take;
                aLen -= take;
                if (m_Carry.size() >= m_nHead && m_Carry.size() == m_nHead + Length(m_Carry.data())) {
                    aOn(m_Carry.data() + m_nHead, m_Carry.size() - m_nHead);
                    m_Carry.clear();
                }
                continue;
            }
            const size_t whole = m_nHead + Length(aData);
            if (whole > aLen) {
                m_Carry.assign(aData, aData + aLen);
                return;
            }
            aOn(aData + m_nHead, whole - m_nHead);
            aData += whole;
            aLen -= whole;
        }
    }

private:
    uint32_t Length(const char* aHead) const
    {
        uint32_t n;
        std::memcpy(&n, aHead + m_nHead - 4, 4);
        return n;
    }
    size_t m_nHead;
    std::vector<char> m_Carry;
};

void BM_HandPrefixParser(benchmark::State& aState)
{
    const size_t nHead = (size_t)aState.range(0);
    const CStream& s = nHead == 5 ? Units() : Frames();
    long nMessages = 0;
    unsigned long long ullSum = 0;
    for (auto _ : aState) {
        CHandParser parser(nHead);
        size_t from = 0;
        for (size_t to : s.m_Cuts) {
            parser.Feed(s.m_Bytes.data() + from, to - from, [&](const char* aMsg, size_t aLen) {
                ++nMessages;
                ullSum += aLen + (unsigned char)aMsg[0];
            });
            from = to;
        }
    }
    benchmark::DoNotOptimize(ullSum);
    Finish(aState, s, nMessages);
}

void BM_Memcpy(benchmark::State& aState)
{
    const CStream& s = Units();
    std::vector<char> out(s.m_Bytes.size());
    for (auto _ : aState) {
        size_t from = 0;
        for (size_t to : s.m_Cuts) {
            std::memcpy(out.data() + from, s.m_Bytes.data() + from, to - from);
            from = to;
        }
        benchmark::ClobberMemory();
    }
    aState.SetItemsProcessed((int64_t)kMessages * (int64_t)aState.iterations());
    aState.SetBytesProcessed((int64_t)s.m_Bytes.size() * (int64_t)aState.iterations());
}

} // namespace

BENCHMARK(BM_UnitReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandPrefixParser)->ArgName("head")->Arg(5)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
