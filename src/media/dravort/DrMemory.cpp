/*
 * Copies, moves and fills memory and measures strings with the form that suits the processor. Each
 * routine is reached through an atomic pointer that starts at a resolver; the resolver picks a
 * form from the CPU level, stores it and finishes the call that triggered it. The SSE copies align
 * the destination and give the bulk to a loop picked from a table by the source's misalignment.
 * While AVX2 forms are selected, the exports do short counts themselves. The forms in kForms can
 * also be called directly, and Zr_ResetFastMemDispatch returns the dispatch to its initial state.
 */
#include "DrMemory.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <atomic>
#include <cstring>

#include "DrCpuInfo.h"
#include "DrMemoryAvx2.h"
#include "DrRectCopy.h"
#include "internal/DrMemorySmall.h"
#include "internal/DrTargetCode.h"

// Built with -fno-tree-loop-distribute-patterns (see CMakeLists.txt): the generic loops must not become calls of
// the C library's memcpy/memset.

namespace {

// The bulk loops read whole aligned blocks around the range on purpose (see the header).
#define ZR_WHOLE_BLOCK_READS __attribute__((no_sanitize_address))

using CopyFn = void* (*)(void*, const void*, uint32_t);
using FillFn = void* (*)(void*, uint32_t, uint32_t);
using StrlenFn = uint32_t (*)(const char*);
// A bulk loop: aBytes (a multiple of 16) to a 16-aligned aDst, from the aligned blocks at aBlocks, whose source
// starts (forward) or ends (backward) at aBlocks + the table index.
using LoopFn = void (*)(uint8_t* aDst, const uint8_t* aBlocks, uint32_t aBytes);

// Loads all N bytes before storing any, so a piece stays right when its source and destination
// overlap. The fixed-size memcpy calls also allow any alignment.
template <size_t N>
inline void Move(uint8_t* aDst, const uint8_t* aSrc)
{
    uint8_t tmp[N];
    std::memcpy(tmp, aSrc, N);
    std::memcpy(aDst, tmp, N);
}

inline void Store4(uint8_t* aDst, uint32_t aValue)
{
    std::memcpy(aDst, &aValue, 4);
}
// Takes the low half of the pattern; as all four pattern bytes are equal, any two of them would
// do.
inline void Store2(uint8_t* aDst, uint32_t aValue)
{
    const uint16_t v = static_cast<uint16_t>(aValue);
    std::memcpy(aDst, &v, 2);
}

// ---- composing a destination block from two neighbouring aligned source blocks ----

// Bytes U..15 of aLo followed by bytes 0..U-1 of aHi.
template <int U>
inline __m128i ComposeSse2(__m128i aLo, __m128i aHi)
{
    if constexpr (U == 0) {
        return aLo;
    } else if constexpr (U == 4) {
        // The move gives the dwords h0, l1, l2, l3, and the shuffle rotates them to l1, l2, l3,
        // h0.
        const __m128 t = _mm_move_ss(_mm_castsi128_ps(aLo), _mm_castsi128_ps(aHi));
        return _mm_shuffle_epi32(_mm_castps_si128(t), _MM_SHUFFLE(0, 3, 2, 1));
    } else if constexpr (U == 12) {
        // From h0, l1, l2, l3 and aHi the shuffle picks l3, h0, h1, h2, which is the last dword of
        // aLo and the first three of aHi.
        const __m128 t = _mm_move_ss(_mm_castsi128_ps(aLo), _mm_castsi128_ps(aHi));
        return _mm_castps_si128(_mm_shuffle_ps(t, _mm_castsi128_ps(aHi), _MM_SHUFFLE(2, 1, 0, 3)));
    } else if constexpr (U == 8) {
        // The move joins the low half of aHi with the high half of aLo; swapping the halves puts
        // them in memory order.
        const __m128d t = _mm_move_sd(_mm_castsi128_pd(aLo), _mm_castsi128_pd(aHi));
        return _mm_castpd_si128(_mm_shuffle_pd(t, t, 1));
    } else {
        // For U = 5 the right shift brings bytes 5..15 of aLo to places 0..10, and the left shift
        // by 11 brings bytes 0..4 of aHi to places 11..15.
        return _mm_or_si128(_mm_srli_si128(aLo, U), _mm_slli_si128(aHi, 16 - U));
    }
}

// aBlock must be 16-aligned, since the aligned load faults otherwise. An aligned block never
// crosses a page, so reading a whole block is possible wherever one byte of it belongs to the
// range.
ZR_WHOLE_BLOCK_READS inline __m128i Load(const uint8_t* aBlock)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(aBlock));
}

// Both stores need a 16-aligned destination. The streaming store bypasses the cache and is weakly
// ordered, so the loop bodies end with a store fence when they use it.
template <bool Stream>
inline void StoreBlock(uint8_t* aDst, __m128i aValue)
{
    if constexpr (Stream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(aDst), aValue);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(aDst), aValue);
    }
}

// The loop bodies are macros so that the SSSE3 loops, which are compiled for SSSE3, can inline their PALIGNR.
#define ZR_FORWARD_BODY(U, COMPOSE, STREAM)                                       \
    uint32_t i = 0;                                                               \
    if constexpr (U == 0) {                                                       \
        for (; i + 32 <= aBytes; i += 32) {                                       \
            const __m128i b0 = Load(aBlocks + i);                                 \
            const __m128i b1 = Load(aBlocks + i + 16);                            \
            StoreBlock<STREAM>(aDst + i, b0);                                     \
            StoreBlock<STREAM>(aDst + i + 16, b1);                                \
        }                                                                         \
        if (i < aBytes) {                                                         \
            StoreBlock<STREAM>(aDst + i, Load(aBlocks + i));                      \
        }                                                                         \
    } else {                                                                      \
        __m128i lo = Load(aBlocks);                                               \
        for (; i + 32 <= aBytes; i += 32) {                                       \
            const __m128i mid = Load(aBlocks + i + 16);                           \
            const __m128i hi = Load(aBlocks + i + 32);                            \
            StoreBlock<STREAM>(aDst + i, COMPOSE<U>(lo, mid));                    \
            StoreBlock<STREAM>(aDst + i + 16, COMPOSE<U>(mid, hi));               \
            lo = hi;                                                              \
        }                                                                         \
        if (i < aBytes) {                                                         \
            StoreBlock<STREAM>(aDst + i, COMPOSE<U>(lo, Load(aBlocks + i + 16))); \
        }                                                                         \
    }                                                                             \
    if constexpr (STREAM) {                                                       \
        _mm_sfence();                                                             \
    }

// Backward: aDst and aBlocks are the (aligned) ends; blocks are written from the top down.
#define ZR_BACKWARD_BODY(U, COMPOSE, STREAM)                                           \
    uint32_t i = 0;                                                                    \
    if constexpr (U == 0) {                                                            \
        for (; i + 32 <= aBytes; i += 32) {                                            \
            const __m128i b1 = Load(aBlocks - i - 16);                                 \
            const __m128i b0 = Load(aBlocks - i - 32);                                 \
            StoreBlock<STREAM>(aDst - i - 16, b1);                                     \
            StoreBlock<STREAM>(aDst - i - 32, b0);                                     \
        }                                                                              \
        if (i < aBytes) {                                                              \
            StoreBlock<STREAM>(aDst - i - 16, Load(aBlocks - i - 16));                 \
        }                                                                              \
    } else {                                                                           \
        __m128i hi = Load(aBlocks);                                                    \
        for (; i + 32 <= aBytes; i += 32) {                                            \
            const __m128i mid = Load(aBlocks - i - 16);                                \
            const __m128i lo = Load(aBlocks - i - 32);                                 \
            StoreBlock<STREAM>(aDst - i - 16, COMPOSE<U>(mid, hi));                    \
            StoreBlock<STREAM>(aDst - i - 32, COMPOSE<U>(lo, mid));                    \
            hi = lo;                                                                   \
        }                                                                              \
        if (i < aBytes) {                                                              \
            StoreBlock<STREAM>(aDst - i - 16, COMPOSE<U>(Load(aBlocks - i - 16), hi)); \
        }                                                                              \
    }                                                                                  \
    if constexpr (STREAM) {                                                            \
        _mm_sfence();                                                                  \
    }

// With U = 5 and 48 bytes, the first round writes two blocks from source blocks 0, 16 and 32, and
// the rest writes a third from blocks 32 and 48. The wanted bytes end at offset 52, so the last
// block read still holds some of them. Each round loads before it stores and carries its last
// block on in a register, so an overlapping destination below the source cannot spoil bytes still
// needed.
template <int U>
ZR_WHOLE_BLOCK_READS void ForwardCached(uint8_t* aDst, const uint8_t* aBlocks, uint32_t aBytes)
{
    ZR_FORWARD_BODY(U, ComposeSse2, false)
}
template <int U>
ZR_WHOLE_BLOCK_READS void ForwardStream(uint8_t* aDst, const uint8_t* aBlocks, uint32_t aBytes)
{
    ZR_FORWARD_BODY(U, ComposeSse2, true)
}
// For U other than 0 the block at aBlocks holds the last U source bytes and is loaded first. For U
// = 0 the source ends exactly at aBlocks, so that block is not touched. Working downward keeps the
// lower source bytes intact when the destination overlaps from above.
template <int U>
ZR_WHOLE_BLOCK_READS void BackwardCached(uint8_t* aDst, const uint8_t* aBlocks, uint32_t aBytes)
{
    ZR_BACKWARD_BODY(U, ComposeSse2, false)
}
template <int U>
ZR_WHOLE_BLOCK_READS void BackwardStream(uint8_t* aDst, const uint8_t* aBlocks,
                                         uint32_t aBytes){ZR_BACKWARD_BODY(U, ComposeSse2, true)}

// PALIGNR joins the two blocks and shifts them right by U bytes in one instruction, with the same
// result as ComposeSse2. Its shift count must be a compile-time constant, hence one loop for each
// misalignment.
DR_TARGET_BEGIN("ssse3") template <int U>
inline __m128i ComposeSsse3(__m128i aLo, __m128i aHi)
{
    if constexpr (U == 0) {
        return aLo;
    } else {
        return _mm_alignr_epi8(aHi, aLo, U);
    }
}
template <int U>
ZR_WHOLE_BLOCK_READS void ForwardSsse3(uint8_t* aDst, const uint8_t* aBlocks, uint32_t aBytes)
{
    ZR_FORWARD_BODY(U, ComposeSsse3, false)
}
template <int U>
ZR_WHOLE_BLOCK_READS void BackwardSsse3(uint8_t* aDst, const uint8_t* aBlocks,
                                        uint32_t aBytes){ZR_BACKWARD_BODY(U, ComposeSsse3, false)} DR_TARGET_END()

#undef ZR_FORWARD_BODY
#undef ZR_BACKWARD_BODY

#define ZR_LOOP_TABLE(FN)                                                                                          \
    {                                                                                                              \
        &FN<0>, &FN<1>, &FN<2>, &FN<3>, &FN<4>, &FN<5>, &FN<6>, &FN<7>, &FN<8>, &FN<9>, &FN<10>, &FN<11>, &FN<12>, \
            &FN<13>, &FN<14>, &FN<15>                                                                              \
    }

    LoopFn g_ForwardSse2[16] = ZR_LOOP_TABLE(ForwardCached);
// In each table the index is the source address modulo 16, taken once the destination is aligned.
LoopFn g_ForwardSsse3[16] = ZR_LOOP_TABLE(ForwardSsse3);
LoopFn g_ForwardStream[16] = ZR_LOOP_TABLE(ForwardStream);
LoopFn g_BackwardSse2[16] = ZR_LOOP_TABLE(BackwardCached);
LoopFn g_BackwardSsse3[16] = ZR_LOOP_TABLE(BackwardSsse3);
LoopFn g_BackwardStream[16] = ZR_LOOP_TABLE(BackwardStream);
// The cached tables the dispatched copy and move use; their resolvers put the SSSE3 loops in from level 6 on.
LoopFn g_ForwardCached[16] = ZR_LOOP_TABLE(ForwardCached);
LoopFn g_BackwardCached[16] = ZR_LOOP_TABLE(BackwardCached);

#undef ZR_LOOP_TABLE

// Relaxed atomic access, because a resolver may replace entries while another thread is copying.
// The old and the new entry move the same bytes, so it does not matter which one is read.
inline LoopFn Entry(LoopFn* aTable, uint32_t aIndex)
{
    return __atomic_load_n(&aTable[aIndex], __ATOMIC_RELAXED);
}

// Entries change one at a time. A reader in between may meet SSE2 loops at some indexes and SSSE3
// loops at others, with equal results.
void CopyTable(LoopFn* aTo, LoopFn* aFrom)
{
    for (int i = 0; i < 16; ++i) {
        __atomic_store_n(&aTo[i], aFrom[i], __ATOMIC_RELAXED);
    }
}

// ---- SSE2 copy and backward move ----

// Up to 15 bytes upward (forward) in pieces of 8, 4, 2, 1.
inline void PiecesUp(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    // Only the low four bits of aCount matter, one for each piece size: 13 is copied as 8 + 4 + 1.
    if (aCount & 8) {
        Move<8>(aDst, aSrc);
        aDst += 8;
        aSrc += 8;
    }
    if (aCount & 4) {
        Move<4>(aDst, aSrc);
        aDst += 4;
        aSrc += 4;
    }
    if (aCount & 2) {
        Move<2>(aDst, aSrc);
        aDst += 2;
        aSrc += 2;
    }
    if (aCount & 1) {
        *aDst = *aSrc;
    }
}

// Up to 15 bytes downward from the ends in pieces of 8, 4, 2, 1.
inline void PiecesDown(uint8_t* aDstEnd, const uint8_t* aSrcEnd, uint32_t aCount)
{
    // The ends step down before each move, so they always point just past the bytes left to copy.
    // For 11 bytes the pieces cover offsets 3..10, then 1..2, then 0.
    if (aCount & 8) {
        aDstEnd -= 8;
        aSrcEnd -= 8;
        Move<8>(aDstEnd, aSrcEnd);
    }
    if (aCount & 4) {
        aDstEnd -= 4;
        aSrcEnd -= 4;
        Move<4>(aDstEnd, aSrcEnd);
    }
    if (aCount & 2) {
        aDstEnd -= 2;
        aSrcEnd -= 2;
        Move<2>(aDstEnd, aSrcEnd);
    }
    if (aCount & 1) {
        aDstEnd[-1] = aSrcEnd[-1];
    }
}

// Below 64 bytes: at most one piece each of 32, 16, 8, 4, 2, 1 bytes, the larger ones as 8-byte moves.
inline void SmallUp(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    // The set bits of the count choose the pieces: 55 is 32 + 16 and then 7 for PiecesUp. The
    // addresses only rise, as an overlapping destination below the source requires.
    for (uint32_t piece = 32; piece >= 16; piece >>= 1) {
        if (aCount & piece) {
            for (uint32_t k = 0; k < piece; k += 8) {
                Move<8>(aDst + k, aSrc + k);
            }
            aDst += piece;
            aSrc += piece;
        }
    }
    PiecesUp(aDst, aSrc, aCount & 15);
}

// The mirror of SmallUp: pieces and the 8-byte moves inside them go from the top down, so a
// destination overlapping from above does not overwrite source bytes before they are read.
inline void SmallDown(uint8_t* aDstEnd, const uint8_t* aSrcEnd, uint32_t aCount)
{
    for (uint32_t piece = 32; piece >= 16; piece >>= 1) {
        if (aCount & piece) {
            for (uint32_t k = 8; k <= piece; k += 8) {
                Move<8>(aDstEnd - k, aSrcEnd - k);
            }
            aDstEnd -= piece;
            aSrcEnd -= piece;
        }
    }
    PiecesDown(aDstEnd, aSrcEnd, aCount & 15);
}

// Copies upward in three parts: a head that aligns the destination, whole 16-byte blocks, and a
// tail of up to 15 bytes. For 100 bytes to an address ending in 5h, the head is 11, which leaves
// 89; bulk is 64, blocks is 80 and the tail is 9. aCached holds the loops for ordinary sizes, and
// a bulk larger than aLimit takes the streaming loops instead.
inline void CopySse2(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount, LoopFn* aCached, uint32_t aLimit)
{
    if (aCount < 64) {
        SmallUp(aDst, aSrc, aCount);
        return;
    }
    // The distance to the next 16-byte boundary, 0 when already aligned. At least 64 bytes came in
    // and at most 15 go here, so at least 49 remain and bulk is never 0.
    const uint32_t head = static_cast<uint32_t>(0u - reinterpret_cast<uintptr_t>(aDst)) & 15u;
    PiecesUp(aDst, aSrc, head);
    aDst += head;
    aSrc += head;
    aCount -= head;
    // Measured after the head, because advancing the source changes its misalignment. Subtracting
    // u below gives the aligned block in which the source starts.
    const uint32_t u = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(aSrc) & 15u);
    const uint32_t bulk = aCount & ~31u;
    const uint32_t blocks = bulk + (aCount & 16u); // the tail's 16-byte block goes with the bulk
    const LoopFn loop = bulk > aLimit ? Entry(g_ForwardStream, u) : Entry(aCached, u);
    loop(aDst, aSrc - u, blocks);
    PiecesUp(aDst + blocks, aSrc + blocks, aCount & 15u);
}

// The same three parts as CopySse2, taken from the ends downward: the top bytes that align the
// destination's end, the blocks, then the lowest bytes. Any other order could overwrite source
// bytes still to be read when the ranges overlap.
inline void BackwardSse2(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount, LoopFn* aCached, uint32_t aLimit)
{
    uint8_t* dstEnd = aDst + aCount;
    const uint8_t* srcEnd = aSrc + aCount;
    if (aCount < 64) {
        SmallDown(dstEnd, srcEnd, aCount);
        return;
    }
    // The bytes above the last 16-byte boundary: an end address ending in 3h gives 3.
    const uint32_t top = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dstEnd) & 15u);
    PiecesDown(dstEnd, srcEnd, top);
    dstEnd -= top;
    srcEnd -= top;
    aCount -= top;
    // Here u counts the source bytes inside the block that holds the source's end, so srcEnd - u
    // is the aligned address where the backward loop begins.
    const uint32_t u = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(srcEnd) & 15u);
    const uint32_t bulk = aCount & ~31u;
    const uint32_t blocks = bulk + (aCount & 16u);
    const LoopFn loop = bulk > aLimit ? Entry(g_BackwardStream, u) : Entry(aCached, u);
    loop(dstEnd, srcEnd - u, blocks);
    PiecesDown(dstEnd - blocks, srcEnd - blocks, aCount & 15u);
}

// Fixes the table and the limit at compile time, which gives the copy the plain CopyFn signature
// that pointers and forms need.
template <LoopFn* Cached, uint32_t Limit>
void* CopySse2Form(void* aDst, const void* aSrc, uint32_t aCount)
{
    CopySse2(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount, Cached, Limit);
    return aDst;
}
template <LoopFn* Cached, uint32_t Limit>
void* BackwardSse2Form(void* aDst, const void* aSrc, uint32_t aCount)
{
    BackwardSse2(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount, Cached, Limit);
    return aDst;
}

// ---- generic copy and backward move ----

void* CopyGeneric(void* aDst, const void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const uint8_t* s = static_cast<const uint8_t*>(aSrc);
    // Aligning the destination can use up to 3 bytes, so very short counts skip it and go byte by
    // byte.
    if (aCount < 8) {
        for (uint32_t i = 0; i < aCount; ++i) {
            d[i] = s[i];
        }
        return aDst;
    }
    if (reinterpret_cast<uintptr_t>(d) & 1u) {
        *d++ = *s++;
        --aCount;
    }
    // After the odd byte the address is even, so one 2-byte move is enough to reach a multiple of
    // 4.
    if (reinterpret_cast<uintptr_t>(d) & 2u) {
        Move<2>(d, s);
        d += 2;
        s += 2;
        aCount -= 2;
    }
    for (uint32_t units = aCount / 4; units != 0; --units) {
        Move<4>(d, s);
        d += 4;
        s += 4;
    }
    // aCount was not reduced by the 4-byte units, but its low two bits still give the bytes left
    // over.
    for (uint32_t i = 0; i < (aCount & 3u); ++i) {
        d[i] = s[i];
    }
    return aDst;
}

void* BackwardGeneric(void* aDst, const void* aSrc, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst) + aCount;
    const uint8_t* s = static_cast<const uint8_t*>(aSrc) + aCount;
    if (aCount >= 8) {
        // At most 3 rounds, which a count of 8 or more can spare.
        while (reinterpret_cast<uintptr_t>(d) & 3u) {
            *--d = *--s;
            --aCount;
        }
        for (uint32_t units = aCount / 4; units != 0; --units) {
            d -= 4;
            s -= 4;
            Move<4>(d, s);
        }
        aCount &= 3u;
    }
    // Handles both the remainder of long moves and all of the short ones; a count of 0 ends it at
    // once.
    while (aCount-- != 0) {
        *--d = *--s;
    }
    return aDst;
}

// ---- fill ----

// Straight-line fills of 0 to 16 bytes: 4-byte stores for the highest count - count % 4 bytes, a 2-byte store at
// count % 4 - 2 when count % 4 is 2 or 3, and one byte at 0 when the count is odd.
template <uint32_t N>
void FillSmall(uint8_t* aDst, uint32_t aPattern)
{
    // For N = 7, r is 3: four bytes go to offset 3, two to offset 1 and one to offset 0, with no
    // byte written twice. For N = 0 nothing is stored.
    constexpr uint32_t r = N % 4;
    for (uint32_t off = r; off < N; off += 4) {
        Store4(aDst + off, aPattern);
    }
    if constexpr (r >= 2) {
        Store2(aDst + r - 2, aPattern);
    }
    if constexpr ((N & 1) != 0) {
        aDst[0] = static_cast<uint8_t>(aPattern);
    }
}

using SmallFillFn = void (*)(uint8_t*, uint32_t);
// Indexed by the byte count itself, so callers must make sure the count is at most 16.
constexpr SmallFillFn kFillSmall[17] = {
    &FillSmall<0>,  &FillSmall<1>,  &FillSmall<2>,  &FillSmall<3>,  &FillSmall<4>,  &FillSmall<5>,
    &FillSmall<6>,  &FillSmall<7>,  &FillSmall<8>,  &FillSmall<9>,  &FillSmall<10>, &FillSmall<11>,
    &FillSmall<12>, &FillSmall<13>, &FillSmall<14>, &FillSmall<15>, &FillSmall<16>,
};

// More than 16 bytes.
void* FillGeneric(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    while (reinterpret_cast<uintptr_t>(d) & 3u) {
        *d++ = static_cast<uint8_t>(aPattern);
        --aCount;
    }
    for (uint32_t units = aCount / 4; units != 0; --units) {
        Store4(d, aPattern);
        d += 4;
    }
    for (uint32_t i = 0; i < (aCount & 3u); ++i) {
        d[i] = static_cast<uint8_t>(aPattern);
    }
    return aDst;
}

// More than 16 bytes: an unaligned head block, aligned blocks up to the block that holds the last byte, and an
// unaligned block that ends at the last byte.
void* FillSse2(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    uint8_t* d = static_cast<uint8_t*>(aDst);
    const __m128i v = _mm_set1_epi32(static_cast<int>(aPattern));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    const uintptr_t end = reinterpret_cast<uintptr_t>(d) + aCount;
    // Subtracting 1 keeps an end that is already aligned from counting as a further block. With d
    // at 1005h and 40 bytes, end is 102Dh and lastBlock 1020h; the head covers 1005h..1014h, the
    // loop writes the block at 1010h, and the last store covers 101Dh..102Ch.
    const uintptr_t lastBlock = (end - 1) & ~static_cast<uintptr_t>(15);
    for (uintptr_t p = (reinterpret_cast<uintptr_t>(d) + 16) & ~static_cast<uintptr_t>(15); p < lastBlock; p += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), v);
    return aDst;
}

// Only the low byte of the value counts, as with memset: 1ABh becomes ABABABABh.
inline uint32_t Pattern(int aValue)
{
    return (static_cast<uint32_t>(aValue) & 0xFFu) * 0x01010101u;
}

// Large is called with more than 16 bytes only; FillSse2 relies on that, as its first and last
// stores each write 16 whole bytes inside the range.
template <FillFn Large>
void* FillForm(void* aDst, int aValue, uint32_t aCount)
{
    if (aCount <= 16) {
        kFillSmall[aCount](static_cast<uint8_t*>(aDst), Pattern(aValue));
        return aDst;
    }
    return Large(aDst, Pattern(aValue), aCount);
}

// ---- string length ----

typedef uint32_t __attribute__((may_alias)) ZrAliasWord;

ZR_WHOLE_BLOCK_READS uint32_t StrlenGeneric(const char* aString)
{
    // Reading starts at the aligned word that holds the first character, since an aligned word
    // cannot reach into another page. For an address with p & 3 = 2 the mask is FFFFh, which
    // covers the two bytes before the string so that a zero there does not end it.
    const uintptr_t p = reinterpret_cast<uintptr_t>(aString);
    const ZrAliasWord* w = reinterpret_cast<const ZrAliasWord*>(p & ~static_cast<uintptr_t>(3));
    // The bytes before the string are forced to non-zero.
    uint32_t v = *w | ((1u << (8 * (p & 3u))) - 1u);
    for (;;) {
        // Sets the top bit of each zero byte. Borrows can also mark bytes above the first zero,
        // but only the lowest mark is used. For "abc" with its terminator, v is 00636261h, the
        // result is 80000000h, and 31 >> 3 gives byte 3.
        const uint32_t zero = (v - 0x01010101u) & ~v & 0x80808080u;
        if (zero != 0) {
            return static_cast<uint32_t>(reinterpret_cast<const char*>(w) + (__builtin_ctz(zero) >> 3) - aString);
        }
        v = *++w;
    }
}

ZR_WHOLE_BLOCK_READS uint32_t StrlenSse2(const char* aString)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(aString);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(p & ~static_cast<uintptr_t>(15));
    const __m128i zero = _mm_setzero_si128();
    // Bit n of the mask stands for byte n of the block; the shift drops matches before the string.
    // With the string at offset 6 and its terminator at 9, bit 9 moves to 3, which is already the
    // length.
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(block), zero))) >> (p & 15u);
    if (mask != 0) {
        return static_cast<uint32_t>(__builtin_ctz(mask));
    }
    // A further block is read only after the previous one showed no terminator, so the string is
    // known to continue into it.
    for (;;) {
        block += 16;
        mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(block), zero)));
        if (mask != 0) {
            return static_cast<uint32_t>(reinterpret_cast<const char*>(block) + __builtin_ctz(mask) - aString);
        }
    }
}

// ---- dispatch ----

void* ResolveCopy(void* aDst, const void* aSrc, uint32_t aCount);
void* ResolveBackward(void* aDst, const void* aSrc, uint32_t aCount);
void* ResolveFill(void* aDst, uint32_t aPattern, uint32_t aCount);
uint32_t ResolveStrlen(const char* aString);

// All four pointers are constant-initialized to their resolvers, so the exports work even when
// called from static constructors.
std::atomic<CopyFn> g_pfnCopy{&ResolveCopy};
std::atomic<CopyFn> g_pfnBackward{&ResolveBackward};
std::atomic<FillFn> g_pfnFill{&ResolveFill};
std::atomic<StrlenFn> g_pfnStrlen{&ResolveStrlen};
// Set while the copy, the backward move and the fill hold their AVX2 forms: the exports then do counts up to 64
// themselves, as those forms would, without the call through the pointer.
std::atomic<bool> g_bCopyInline{false};
std::atomic<bool> g_bBackwardInline{false};
// For the fill, how many counts above 16 that is (48, or 0 with other forms): one load and one comparison decide.
std::atomic<uint32_t> g_uFillInline{0};
// The same for the AVX-512 form's stores (48 while the fill holds that form, else 0); the export asks it first.
std::atomic<uint32_t> g_uFillAvx512{0};
constexpr uint32_t kInlineMax = 64;

// Up to 64 bytes, every load before any store, so that overlapping ranges are right in either direction.
inline void CopyUpTo64(uint8_t* aDst, const uint8_t* aSrc, uint32_t aCount)
{
    // For 50 bytes the four loads cover offsets 0..15, 34..49, 16..31 and 18..33. The blocks
    // overlap in the middle instead of needing a tail loop, and from 16 to 32 bytes the first and
    // last block alone suffice.
    if (aCount >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + aCount - 16));
        if (aCount <= 32) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 16), b);
            return;
        }
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + aCount - 32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 16), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 32), d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 16), b);
        return;
    }
    // Counts of 0 to 15 end up here.
    DrCopyUpTo16(aDst, aSrc, aCount);
}

// 17 to 64 bytes of the low byte of aValue in two 16- or 32-byte stores, the pattern broadcast straight from the value.
// It goes into register 16, which SSE and VEX code never see, so that no vzeroupper is owed on the way out; the
// compilers would take a register of 0-15, hence the asm. Only code built for AVX-512 can keep anything in that
// register, and only there may the asm name it.
#if defined(__AVX512F__)
#define ZR_EVEX_CLOBBERS "memory", "xmm16"
#else
#define ZR_EVEX_CLOBBERS "memory"
#endif
inline void FillUpTo64Evex(uint8_t* aDst, int aValue, uint32_t aCount)
{
    uint8_t* end = aDst + aCount;
    // Two 32-byte stores reach every count from 33 to 64: for 40 they cover 0..31 and 8..39. The
    // broadcast takes only the low byte of the register, so aValue needs no masking.
    if (aCount > 32) {
        __asm__ __volatile__("vpbroadcastb %k[v], %%ymm16\n\t"
                             "vmovdqu64 %%ymm16, (%[d])\n\t"
                             "vmovdqu64 %%ymm16, -32(%[e])"
                             :
                             : [v] "r"(aValue), [d] "r"(aDst), [e] "r"(end)
                             : ZR_EVEX_CLOBBERS);
    } else {
        __asm__ __volatile__("vpbroadcastb %k[v], %%xmm16\n\t"
                             "vmovdqu64 %%xmm16, (%[d])\n\t"
                             "vmovdqu64 %%xmm16, -16(%[e])"
                             :
                             : [v] "r"(aValue), [d] "r"(aDst), [e] "r"(end)
                             : ZR_EVEX_CLOBBERS);
    }
}
#undef ZR_EVEX_CLOBBERS

// 17 to 64 bytes of the pattern.
inline void FillUpTo64(uint8_t* aDst, uint32_t aPattern, uint32_t aCount)
{
    const __m128i v = _mm_set1_epi32(static_cast<int>(aPattern));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 16), v);
    // For 40 bytes the first two stores cover 0..15 and 24..39, and these two add 16..31 and
    // 8..23. Up to 32 bytes the first two already meet.
    if (aCount > 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + 16), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + aCount - 32), v);
    }
}

// One function serves both SSE2 and SSSE3; which loops it runs depends on what the resolver has
// put into g_ForwardCached.
constexpr CopyFn kCopySse2Dispatched = &CopySse2Form<g_ForwardCached, ZrCacheBypassLimit>;
constexpr CopyFn kBackwardSse2Dispatched = &BackwardSse2Form<g_BackwardCached, ZrCacheBypassLimit>;

// The AVX2 forms, when the level is SSSE3 or more, the processor record reports AVX2 and this processor can run it.
CopyFn Avx2Copy()
{
    return ZrMemNativeErms() ? &ZrCopyAvx2Erms : &ZrCopyAvx2;
}
FillFn Avx2Fill()
{
    return ZrMemNativeErms() ? &ZrFillAvx2Erms : &ZrFillAvx2;
}
bool UseAvx2(int32_t aLevel)
{
    // The record may come from a substituted CPUID source, so the last test asks about the real
    // processor before any AVX2 instruction can be chosen.
    return aLevel >= ZR_CPU_LEVEL_SSSE3 && Zr_CpuRecordHasAvx2() && ZrMemNativeAvx2();
}
// AVX-512 F, BW and VL with their registers saved by the operating system (the compiler's check reads XCR0).
bool NativeAvx512()
{
    // Worked out once, on the first call, and kept for the life of the process.
    static const bool has = ZrMemNativeAvx2() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return has;
}

// Reached through g_pfnCopy until a choice is stored. Several threads may run it at once; with the
// same processor facts each stores the same choice. It ends by doing the requested copy, since the
// caller expects the bytes to be moved.
void* ResolveCopy(void* aDst, const void* aSrc, uint32_t aCount)
{
    const int32_t level = Zr_GetCpuLevel();
    CopyFn chosen = &CopyGeneric;
    const bool avx2 = UseAvx2(level);
    if (avx2) {
        chosen = Avx2Copy();
    } else if (level >= ZR_CPU_LEVEL_SSE2) {
        if (level >= ZR_CPU_LEVEL_SSSE3) {
            // The table must be filled before the pointer is published: the release store below
            // makes the new loops visible to a thread that loads the pointer with acquire.
            CopyTable(g_ForwardCached, g_ForwardSsse3);
        }
        chosen = kCopySse2Dispatched;
    }
    g_pfnCopy.store(chosen, std::memory_order_release);
    // Set after the pointer. A thread that still reads false just goes through the pointer and
    // gets the same bytes.
    g_bCopyInline.store(avx2, std::memory_order_release);
    return chosen(aDst, aSrc, aCount);
}

void* ResolveBackward(void* aDst, const void* aSrc, uint32_t aCount)
{
    const int32_t level = Zr_GetCpuLevel();
    CopyFn chosen = &BackwardGeneric;
    const bool avx2 = UseAvx2(level);
    if (avx2) {
        // Unlike the copy, the backward move has a single AVX2 form.
        chosen = &ZrBackwardAvx2;
    } else if (level >= ZR_CPU_LEVEL_SSE2) {
        if (level >= ZR_CPU_LEVEL_SSSE3) {
            CopyTable(g_BackwardCached, g_BackwardSsse3);
        }
        chosen = kBackwardSse2Dispatched;
    }
    g_pfnBackward.store(chosen, std::memory_order_release);
    g_bBackwardInline.store(avx2, std::memory_order_release);
    return chosen(aDst, aSrc, aCount);
}

void* ResolveFill(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    const int32_t level = Zr_GetCpuLevel();
    const bool avx2 = UseAvx2(level);
    const FillFn chosen = avx2 ? Avx2Fill() : level >= ZR_CPU_LEVEL_SSE2 ? &FillSse2 : &FillGeneric;
    g_pfnFill.store(chosen, std::memory_order_release);
    // 48 admits the counts 17 to 64 in the exports' test aCount - 17 < limit. 0 admits none,
    // because no unsigned value is below 0.
    g_uFillInline.store(avx2 ? kInlineMax - 16 : 0, std::memory_order_release);
    // The AVX-512 stores are only an addition for short fills; longer ones still use the AVX2 form
    // in g_pfnFill.
    const bool avx512 = avx2 && Zr_CpuRecordHasAvx512Bw() && NativeAvx512();
    g_uFillAvx512.store(avx512 ? kInlineMax - 16 : 0, std::memory_order_release);
    return chosen(aDst, aPattern, aCount);
}

uint32_t ResolveStrlen(const char* aString)
{
    // Levels above SSE2 add nothing here: the string length has just these two forms.
    const StrlenFn chosen = Zr_GetCpuLevel() >= ZR_CPU_LEVEL_SSE2 ? &StrlenSse2 : &StrlenGeneric;
    g_pfnStrlen.store(chosen, std::memory_order_release);
    return chosen(aString);
}

// ---- explicit forms ----

template <CopyFn Copy, CopyFn Backward>
void* MoveForm(void* aDst, const void* aSrc, uint32_t aCount)
{
    // The unsigned difference does two tests in one. A destination below the source wraps to a
    // huge value and goes forward, as does one at or beyond the source's end. With the source at
    // 1000 and 16 bytes, a destination of 1008 gives 8 and goes backward, while 992 wraps and goes
    // forward.
    if (reinterpret_cast<uintptr_t>(aDst) - reinterpret_cast<uintptr_t>(aSrc) >= aCount) {
        return Copy(aDst, aSrc, aCount);
    }
    return Backward(aDst, aSrc, aCount);
}

constexpr CopyFn kCopySse2 = &CopySse2Form<g_ForwardSse2, ZrCacheBypassLimit>;
constexpr CopyFn kCopySsse3 = &CopySse2Form<g_ForwardSsse3, ZrCacheBypassLimit>;
// A limit of 0 sends every bulk through the streaming loops, since bulk is at least 32 once they
// are considered. Counts below 64 still take the small path.
constexpr CopyFn kCopyStream = &CopySse2Form<g_ForwardSse2, 0>;
constexpr CopyFn kBackwardSse2 = &BackwardSse2Form<g_BackwardSse2, ZrCacheBypassLimit>;
constexpr CopyFn kBackwardSsse3 = &BackwardSse2Form<g_BackwardSsse3, ZrCacheBypassLimit>;
constexpr CopyFn kBackwardStream = &BackwardSse2Form<g_BackwardSse2, 0>;

// A form's function must be known at compile time, so this wrapper makes the choice between the
// two AVX2 copies at each call.
void* CopyAvx2Chosen(void* aDst, const void* aSrc, uint32_t aCount)
{
    return Avx2Copy()(aDst, aSrc, aCount);
}
void* FillAvx2Chosen(void* aDst, uint32_t aPattern, uint32_t aCount)
{
    return Avx2Fill()(aDst, aPattern, aCount);
}
void* FillAvx512Form(void* aDst, int aValue, uint32_t aCount)
{
    // Counts below 17 wrap to huge values, so this one comparison accepts exactly 17 to 64.
    if (aCount - 17u < kInlineMax - 16) {
        FillUpTo64Evex(static_cast<uint8_t*>(aDst), aValue, aCount);
        return aDst;
    }
    return FillForm<&FillAvx2Chosen>(aDst, aValue, aCount);
}

// Indexed by the ZR_MEM_FORM constants, so the rows must stay in the order of those constants.
// Forms without a fill or string length of their own reuse the one from a lower level.
const ZrFastMemForm kForms[ZR_MEM_FORM_COUNT] = {
    {"generic", &CopyGeneric, &MoveForm<&CopyGeneric, &BackwardGeneric>, &FillForm<&FillGeneric>, &StrlenGeneric},
    {"sse2", kCopySse2, &MoveForm<kCopySse2, kBackwardSse2>, &FillForm<&FillSse2>, &StrlenSse2},
    {"ssse3", kCopySsse3, &MoveForm<kCopySsse3, kBackwardSsse3>, &FillForm<&FillSse2>, &StrlenSse2},
    {"stream", kCopyStream, &MoveForm<kCopyStream, kBackwardStream>, &FillForm<&FillSse2>, &StrlenSse2},
    {"avx2", &CopyAvx2Chosen, &MoveForm<&CopyAvx2Chosen, &ZrBackwardAvx2>, &FillForm<&FillAvx2Chosen>, &StrlenSse2},
    {"avx512", &CopyAvx2Chosen, &MoveForm<&CopyAvx2Chosen, &ZrBackwardAvx2>, &FillAvx512Form, &StrlenSse2},
};

} // namespace

void* Zr_FastMemcpy(void* aDst, const void* aSrc, uint32_t aCount)
{
    // The flag is false until the resolver has run, so even a short first copy goes through the
    // pointer and settles the choice. Relaxed order is enough, as CopyUpTo64 uses no data prepared
    // by the resolver.
    if (aCount <= kInlineMax && g_bCopyInline.load(std::memory_order_relaxed)) {
        CopyUpTo64(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount);
        return aDst;
    }
    return g_pfnCopy.load(std::memory_order_acquire)(aDst, aSrc, aCount);
}

void* Zr_FastMemmove(void* aDst, const void* aSrc, uint32_t aCount)
{
    // Forward whenever the destination lies below the source or does not reach into it.
    if (reinterpret_cast<uintptr_t>(aDst) - reinterpret_cast<uintptr_t>(aSrc) >= aCount) {
        if (aCount <= kInlineMax && g_bCopyInline.load(std::memory_order_relaxed)) {
            CopyUpTo64(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount);
            return aDst;
        }
        return g_pfnCopy.load(std::memory_order_acquire)(aDst, aSrc, aCount);
    }
    // CopyUpTo64 loads everything before it stores, so it serves this overlap as well. The flag is
    // a separate one because the backward pointer is resolved on its own.
    if (aCount <= kInlineMax && g_bBackwardInline.load(std::memory_order_relaxed)) {
        CopyUpTo64(static_cast<uint8_t*>(aDst), static_cast<const uint8_t*>(aSrc), aCount);
        return aDst;
    }
    return g_pfnBackward.load(std::memory_order_acquire)(aDst, aSrc, aCount);
}

namespace {

// The export's other paths, out of line: the 17 to 64 bytes it does itself then save and restore nothing.
__attribute__((noinline)) void* FillExportRest(void* aDst, int aValue, uint32_t aCount)
{
    // These counts never touch the pointer, so the fill stays unresolved until one of more than 16
    // bytes arrives.
    if (aCount <= 16) {
        kFillSmall[aCount](static_cast<uint8_t*>(aDst), Pattern(aValue));
        return aDst;
    }
    return g_pfnFill.load(std::memory_order_acquire)(aDst, Pattern(aValue), aCount);
}

} // namespace

// On a line of its own: the few instructions of a 64-byte fill then come in one fetch.
__attribute__((aligned(64))) void* Zr_FastMemset(void* aDst, int aValue, uint32_t aCount)
{
    // A count of 64 gives 47 and passes, 65 gives 48 and fails, and 16 or less wraps to a huge
    // value and fails. Until the fill is resolved both limits are 0, so every count falls through
    // to FillExportRest.
    if (__builtin_expect(aCount - 17u < g_uFillAvx512.load(std::memory_order_relaxed), 1)) {
        FillUpTo64Evex(static_cast<uint8_t*>(aDst), aValue, aCount);
        return aDst;
    }
    if (__builtin_expect(aCount - 17u < g_uFillInline.load(std::memory_order_relaxed), 1)) {
        FillUpTo64(static_cast<uint8_t*>(aDst), Pattern(aValue), aCount);
        return aDst;
    }
    return FillExportRest(aDst, aValue, aCount);
}

uint32_t Zr_FastStrlen(const char* aString)
{
    return g_pfnStrlen.load(std::memory_order_acquire)(aString);
}

char* Zr_FastStrcpy(char* aDst, const char* aSrc)
{
    // The extra byte carries the terminator along; an empty source therefore copies one byte.
    Zr_FastMemcpy(aDst, aSrc, Zr_FastStrlen(aSrc) + 1);
    return aDst;
}

char* Zr_FastStrcat(char* aDst, const char* aSrc)
{
    // Both lengths are measured before the copy, which overwrites the terminator that marks the
    // end of aDst.
    const uint32_t srcLength = Zr_FastStrlen(aSrc);
    const uint32_t dstLength = Zr_FastStrlen(aDst);
    Zr_FastMemcpy(aDst + dstLength, aSrc, srcLength + 1);
    return aDst;
}

void Zr_MemcpyRect(void* aDst, int32_t aDstPitch, const void* aSrc, int32_t aSrcPitch, uint32_t aBytesPerRow,
                   uint32_t aRows)
{
    ZrRectCopy::CopyRows(aDst, aDstPitch, aSrc, aSrcPitch, aBytesPerRow, aRows, Zr_FastMemcpy, Zr_FastMemcpy);
}

// Returns null for an index outside the table, and for the AVX2 and AVX-512 forms when this
// processor cannot run them, so callers must test the result.
const ZrFastMemForm* Zr_GetFastMemForm(int aForm)
{
    if (aForm == ZR_MEM_FORM_AVX2 && !ZrMemNativeAvx2())
        return nullptr;
    if (aForm == ZR_MEM_FORM_AVX512 && !NativeAvx512())
        return nullptr;
    return aForm >= 0 && aForm < ZR_MEM_FORM_COUNT ? &kForms[aForm] : nullptr;
}

// Reports which form is in use without triggering a choice: -1 means that the resolver is still in
// place or that aRoutine is unknown.
int Zr_GetFastMemSelection(int aRoutine)
{
    switch (aRoutine) {
    case ZR_MEM_ROUTINE_COPY: {
        const CopyFn f = g_pfnCopy.load();
        if (f == &CopyGeneric)
            return ZR_MEM_FORM_GENERIC;
        if (f == &ZrCopyAvx2 || f == &ZrCopyAvx2Erms)
            return ZR_MEM_FORM_AVX2;
        if (f == kCopySse2Dispatched) {
            // The function is the same for both levels, so the table tells them apart. Entry 1
            // stands for all of them, since the resolver exchanges the whole table.
            return Entry(g_ForwardCached, 1) == g_ForwardSsse3[1] ? ZR_MEM_FORM_SSSE3 : ZR_MEM_FORM_SSE2;
        }
        return -1;
    }
    case ZR_MEM_ROUTINE_BACKWARD: {
        const CopyFn f = g_pfnBackward.load();
        if (f == &BackwardGeneric)
            return ZR_MEM_FORM_GENERIC;
        if (f == &ZrBackwardAvx2)
            return ZR_MEM_FORM_AVX2;
        if (f == kBackwardSse2Dispatched) {
            return Entry(g_BackwardCached, 1) == g_BackwardSsse3[1] ? ZR_MEM_FORM_SSSE3 : ZR_MEM_FORM_SSE2;
        }
        return -1;
    }
    case ZR_MEM_ROUTINE_FILL: {
        // Asked before the pointer, which holds an AVX2 fill in this case too and would give the
        // lower answer.
        if (g_uFillAvx512.load() != 0)
            return ZR_MEM_FORM_AVX512;
        const FillFn f = g_pfnFill.load();
        if (f == &ZrFillAvx2 || f == &ZrFillAvx2Erms)
            return ZR_MEM_FORM_AVX2;
        return f == &FillGeneric ? ZR_MEM_FORM_GENERIC : f == &FillSse2 ? ZR_MEM_FORM_SSE2 : -1;
    }
    case ZR_MEM_ROUTINE_STRLEN: {
        const StrlenFn f = g_pfnStrlen.load();
        return f == &StrlenGeneric ? ZR_MEM_FORM_GENERIC : f == &StrlenSse2 ? ZR_MEM_FORM_SSE2 : -1;
    }
    default:
        return -1;
    }
}

// Makes the next use of each routine choose again, for instance after the CPUID source was
// changed. The inline flags and limits must be cleared too, or short counts would go on bypassing
// the pointers and their resolvers.
void Zr_ResetFastMemDispatch()
{
    g_bCopyInline.store(false);
    g_bBackwardInline.store(false);
    g_uFillInline.store(0);
    g_uFillAvx512.store(0);
    g_pfnCopy.store(&ResolveCopy);
    g_pfnBackward.store(&ResolveBackward);
    g_pfnFill.store(&ResolveFill);
    g_pfnStrlen.store(&ResolveStrlen);
    // The resolvers only ever put SSSE3 loops into these tables. Without this step, a later choice
    // of plain SSE2 would still run the SSSE3 loops left from before.
    CopyTable(g_ForwardCached, g_ForwardSse2);
    CopyTable(g_BackwardCached, g_BackwardSse2);
}
