// Message-block chains of 1-64 KiB in 1-16 blocks: DuplicateChained of lent memory (a copy, bounded by memcpy),
// of owned blocks (shared, no copy), Disjoint in the middle, FillIov and Read, beside memcpy and a vector copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "KwMessageBlock.h"

namespace {

// Splits a payload into linked blocks that either point into one shared buffer or get no data
// pointer, and runs the chain operations on them over a grid of sizes and block counts. Each
// benchmark builds its chain once, ahead of the loop. The duplicating ones destroy their copies
// within the iteration, so the source chain serves every round and allocation and release are part
// of the time. The two plain copies at the end take the same arguments, though the block count
// does not affect them.
struct CChain
{
    CChain(size_t aBytes, int aBlocks, bool aLent) : m_Bytes(aBytes, 'x')
    {
        size_t per = aBytes / aBlocks;
        for (int i = 0; i < aBlocks; ++i) {
            // The last block takes the remainder of the division: 10 bytes in 4 blocks give 2, 2,
            // 2 and 4.
            DWORD len = (DWORD)(i + 1 == aBlocks ? aBytes - per * i : per);
            if (aLent)
                m_Blocks.emplace_back(
                    new CKwMessageBlock(len, m_Bytes.data() + per * i, CKwMessageBlock::DONT_DELETE, len));
            else
                m_Blocks.emplace_back(new CKwMessageBlock(len, NULL, 0, len));
            if (i > 0)
                m_Blocks[i - 1]->Append(m_Blocks[i].get());
        }
    }
    CKwMessageBlock* Head() { return m_Blocks[0].get(); }
    // Declared ahead of m_Blocks so that it is destroyed after them; lent blocks point into it.
    std::vector<char> m_Bytes;
    // Each block is owned here one by one although they are also linked, so DestroyChained belongs
    // on duplicates and not on Head(), which would be freed twice.
    std::vector<std::unique_ptr<CKwMessageBlock>> m_Blocks;
};

void Args(benchmark::internal::Benchmark* b)
{
    for (int kib : {1, 16, 64})
        for (int blocks : {1, 4, 16})
            b->Args({kib * 1024, blocks});
}

void BM_DuplicateLent(benchmark::State& state)
{
    CChain chain(state.range(0), (int)state.range(1), true);
    for (auto _ : state) {
        CKwMessageBlock* p = chain.Head()->DuplicateChained();
        benchmark::DoNotOptimize(p);
        p->DestroyChained();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DuplicateLent)->Apply(Args);

void BM_DuplicateOwned(benchmark::State& state)
{
    CChain chain(state.range(0), (int)state.range(1), false);
    for (auto _ : state) {
        CKwMessageBlock* p = chain.Head()->DuplicateChained();
        benchmark::DoNotOptimize(p);
        p->DestroyChained();
    }
}
BENCHMARK(BM_DuplicateOwned)->Apply(Args);

void BM_DisjointMiddle(benchmark::State& state)
{
    CChain chain(state.range(0), (int)state.range(1), false);
    for (auto _ : state) {
        CKwMessageBlock* pDup = chain.Head()->DuplicateChained();
        // With one block the cut falls inside it; with 4 or 16 equal blocks it falls on a border,
        // as 1024 bytes in 4 blocks of 256 are cut after the second.
        CKwMessageBlock* pTail = pDup->Disjoint((DWORD)state.range(0) / 2);
        benchmark::DoNotOptimize(pTail);
        // The cut leaves two separate chains, so both have to be destroyed.
        pTail->DestroyChained();
        pDup->DestroyChained();
    }
}
BENCHMARK(BM_DisjointMiddle)->Apply(Args);

void BM_FillIovAndRead(benchmark::State& state)
{
    CChain chain(state.range(0), (int)state.range(1), false);
    std::vector<char> out(state.range(0));
    // Sixteen entries match the largest block count in Args; a longer chain would need a larger
    // array.
    KwIovec iov[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.Head()->FillIov(iov, 16));
        // Nothing refills the chain between rounds, so the byte rate holds only while Read leaves
        // the data in place.
        DWORD n = 0;
        (void)chain.Head()->Read(out.data(), (DWORD)out.size(), &n, FALSE);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillIovAndRead)->Apply(Args);

void BM_RefMemcpy(benchmark::State& state)
{
    // Both buffers exist before the loop, so this measures the copy alone.
    std::vector<char> in(state.range(0), 'x'), out(state.range(0));
    for (auto _ : state) {
        ::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefMemcpy)->Apply(Args);

void BM_RefVectorCopy(benchmark::State& state)
{
    std::vector<char> in(state.range(0), 'x');
    for (auto _ : state) {
        // Allocates and frees in each round as well as copying, which brings it closer to
        // duplicating lent blocks than the bare memcpy is.
        std::vector<char> copy(in);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefVectorCopy)->Apply(Args);

} // namespace

BENCHMARK_MAIN();
