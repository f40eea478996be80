#include "KwGdiBlit.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "internal/KwGdiDib.h"
#include "internal/KwGdiInternal.h"

namespace {

bool UsesSource(unsigned aRop)
{
    return (((aRop >> 2) ^ aRop) & 0x33u) != 0;
}

bool UsesPattern(unsigned aRop)
{
    return (((aRop >> 4) ^ aRop) & 0x0Fu) != 0;
}

// Source values to destination values.
class CKwConvert
{
public:
    CKwConvert(const CKwGdiBitmap& aSrc, COLORREF aSrcBk, const CKwGdiBitmap& aDst, const CKwGdiDcState& aDstState)
        : m_Src(aSrc), m_Dst(aDst)
    {
        m_SrcBk = aSrc.ValueOf(aSrcBk);
        if (aSrc.Indexed()) {
            m_Table.resize(static_cast<size_t>(1) << aSrc.m_Bpp);
            for (uint32_t i = 0; i < m_Table.size(); ++i) {
                if (aSrc.m_Bpp == 1 && aDst.m_Bpp == 1)
                    m_Table[i] = i;
                else if (aSrc.m_Bpp == 1 && !aSrc.m_IsDib)
                    m_Table[i] = aDst.ValueOf(i ? aDstState.m_BkColor : aDstState.m_TextColor);
                else if (aDst.m_Bpp == 1)
                    m_Table[i] = aSrc.ColorOf(i) == aSrcBk ? 1u : 0u;
                else
                    m_Table[i] = aDst.ValueOf(aSrc.ColorOf(i));
            }
        }
        m_Same = !aSrc.Indexed() && !aDst.Indexed();
    }
    bool Identity() const { return m_Same; }
    // Destination values of an indexed source's values, one for each.
    const std::vector<uint32_t>& Table() const { return m_Table; }
    // The value a 32-bit source pixel must have to give 1 in a 1-bit destination.
    uint32_t SourceBk() const { return m_SrcBk; }
    uint32_t operator()(uint32_t aValue)
    {
        if (m_Same)
            return aValue;
        if (!m_Table.empty())
            return aValue < m_Table.size() ? m_Table[aValue] : 0;
        if (m_Dst.m_Bpp == 1)
            return aValue == m_SrcBk ? 1u : 0u;
        auto it = m_Cache.find(aValue);
        if (it != m_Cache.end())
            return it->second;
        uint32_t v = m_Dst.ValueOf(m_Src.ColorOf(aValue));
        m_Cache.emplace(aValue, v);
        return v;
    }

private:
    const CKwGdiBitmap& m_Src;
    const CKwGdiBitmap& m_Dst;
    uint32_t m_SrcBk = 0;
    bool m_Same = false;
    std::vector<uint32_t> m_Table;
    std::unordered_map<uint32_t, uint32_t> m_Cache;
};

// The common operations spelled out; the rest go through the general evaluator.
inline uint32_t Apply(unsigned aRop, uint32_t aP, uint32_t aS, uint32_t aD)
{
    switch (aRop) {
    case 0xCC:
        return aS;
    case 0x88:
        return aS & aD;
    case 0xEE:
        return aS | aD;
    case 0x66:
        return aS ^ aD;
    case 0x22:
        return aD & ~aS;
    case 0x5A:
        return aP ^ aD;
    case 0xF0:
        return aP;
    default:
        return KwGdiRop3(aRop, aP, aS, aD);
    }
}

std::atomic<bool> g_BlitRows{true};

// One row of an unstretched 32-bit transfer; source and destination never overlap (a blit within one store reads
// a copy), which lets the loop vectorise.
template <class F>
inline void RopRow(uint32_t* __restrict aDst, const uint32_t* __restrict aSrc, LONG aFrom, LONG aTo, const F& aOp)
{
    for (LONG x = aFrom; x < aTo; ++x)
        aDst[x] = aOp(aSrc[x], aDst[x]) & 0x00FFFFFFu;
}

// The same four pixels at a time, for an operation that takes vectors as well (the compiler's own vectorising is
// not asked for at this optimisation level).
using CKwPixels4 = uint32_t __attribute__((vector_size(16)));
template <class F>
inline void RopRowWide(uint32_t* __restrict aDst, const uint32_t* __restrict aSrc, LONG aFrom, LONG aTo, const F& aOp)
{
    LONG x = aFrom;
    for (; x + 4 <= aTo; x += 4) {
        CKwPixels4 s;
        CKwPixels4 d;
        std::memcpy(&s, aSrc + x, sizeof(s));
        std::memcpy(&d, aDst + x, sizeof(d));
        CKwPixels4 out = aOp(s, d) & 0x00FFFFFFu;
        std::memcpy(aDst + x, &out, sizeof(out));
    }
    RopRow(aDst, aSrc, x, aTo, aOp);
}

// One unstretched 32-bit row [aFrom, aTo) of the destination under the operation, its source pixels side by side.
void RopRow32(unsigned aRop, const CKwSolidRop& aSolid, uint32_t* aDst, const uint32_t* aSrc, LONG aFrom, LONG aTo)
{
    const bool wide = g_BlitRows.load(std::memory_order_relaxed);
    auto run = [&](const auto& aOp) {
        if (wide)
            RopRowWide(aDst, aSrc, aFrom, aTo, aOp);
        else
            RopRow(aDst, aSrc, aFrom, aTo, aOp);
    };
    switch (aRop) {
    case 0x66:
        run([](auto aS, auto aD) { return aS ^ aD; });
        break;
    case 0x88:
        run([](auto aS, auto aD) { return aS & aD; });
        break;
    case 0xEE:
        run([](auto aS, auto aD) { return aS | aD; });
        break;
    case 0x22:
        run([](auto aS, auto aD) { return aD & ~aS; });
        break;
    default:
        run(aSolid);
        break;
    }
}

inline uint32_t MonoBit(const BYTE* aRow, LONG aX)
{
    return (aRow[aX >> 3] >> (7 - (aX & 7))) & 1u;
}

// A row of a 1-bit source onto a 32-bit row under the operation: source pixel aSx + i (aOne where its bit is set,
// else aZero) with destination pixel i, for aCount pixels; eight at a time where the source's bytes are whole.
template <class F>
void MonoRopRow32(uint32_t* aDst, const BYTE* aRow, LONG aSx, LONG aCount, uint32_t aZero, uint32_t aOne, const F& aOp)
{
    auto one = [&](LONG aI) { aDst[aI] = aOp(MonoBit(aRow, aSx + aI) ? aOne : aZero, aDst[aI]) & 0x00FFFFFFu; };
    LONG i = 0;
    for (; i < aCount && ((aSx + i) & 7) != 0; ++i)
        one(i);
#if defined(__SSE2__)
    using CKwPixels4 = uint32_t __attribute__((vector_size(16)));
    const __m128i high = _mm_set_epi32(0x10, 0x20, 0x40, 0x80);
    const __m128i low = _mm_set_epi32(0x01, 0x02, 0x04, 0x08);
    const __m128i zero = _mm_set1_epi32(static_cast<int>(aZero));
    const __m128i diff = _mm_set1_epi32(static_cast<int>(aZero ^ aOne));
    for (; i + 8 <= aCount; i += 8) {
        const __m128i byte = _mm_set1_epi32(aRow[(aSx + i) >> 3]);
        const __m128i bits[2] = {_mm_cmpeq_epi32(_mm_and_si128(byte, high), high),
                                 _mm_cmpeq_epi32(_mm_and_si128(byte, low), low)};
        for (int half = 0; half < 2; ++half) {
            auto source = reinterpret_cast<CKwPixels4>(_mm_xor_si128(zero, _mm_and_si128(diff, bits[half])));
            CKwPixels4 d;
            std::memcpy(&d, aDst + i + half * 4, sizeof(d));
            CKwPixels4 out = aOp(source, d) & 0x00FFFFFFu;
            std::memcpy(aDst + i + half * 4, &out, sizeof(out));
        }
    }
#endif
    for (; i < aCount; ++i)
        one(i);
}

// The same for any operation: the common ones spelled out, the rest through the solid form.
void MonoRopRow32(unsigned aRop, const CKwSolidRop& aSolid, uint32_t* aDst, const BYTE* aRow, LONG aSx, LONG aCount,
                  uint32_t aZero, uint32_t aOne)
{
    switch (aRop) {
    case 0xCC:
        MonoRopRow32(aDst, aRow, aSx, aCount, aZero, aOne, [](auto aS, auto) { return aS; });
        break;
    case 0x88:
        MonoRopRow32(aDst, aRow, aSx, aCount, aZero, aOne, [](auto aS, auto aD) { return aS & aD; });
        break;
    case 0xEE:
        MonoRopRow32(aDst, aRow, aSx, aCount, aZero, aOne, [](auto aS, auto aD) { return aS | aD; });
        break;
    case 0x22:
        MonoRopRow32(aDst, aRow, aSx, aCount, aZero, aOne, [](auto aS, auto aD) { return aD & ~aS; });
        break;
    default:
        MonoRopRow32(aDst, aRow, aSx, aCount, aZero, aOne, aSolid);
        break;
    }
}

// Bits 7 - k of a byte for the pixels of aRow[k] equal to aKey (the low 24 bits), k = 0 ... 7.
inline BYTE KeyBits8(const uint32_t* aRow, uint32_t aKey)
{
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i key = _mm_set1_epi32(static_cast<int>(aKey));
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + 4));
    int ma = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(a, colour), key)));
    int mb = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(b, colour), key)));
    // movemask puts pixel 0 in bit 0; a 1-bit row has it in bit 7.
    static const BYTE kReverse4[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    return static_cast<BYTE>(kReverse4[ma] << 4 | kReverse4[mb]);
#else
    BYTE out = 0;
    for (int k = 0; k < 8; ++k)
        out = static_cast<BYTE>(out | (((aRow[k] & 0x00FFFFFFu) == aKey) ? 0x80u >> k : 0u));
    return out;
#endif
}

// The bits of pixels [aFrom, aTo) within byte aByte of a 1-bit row.
inline BYTE MonoSpanMask(LONG aByte, LONG aFrom, LONG aTo)
{
    LONG lo = std::max<LONG>(aFrom - aByte * 8, 0);
    LONG hi = std::min<LONG>(aTo - aByte * 8, 8);
    return static_cast<BYTE>((0xFFu >> lo) & (0xFFu << (8 - hi)));
}

// One unstretched row [aFrom, aTo) of a 1-bit destination: aBits holds the source's bits at the destination's
// places; the operation takes a byte at a time.
void MonoRopRow(BYTE* aDst, const BYTE* aBits, LONG aFrom, LONG aTo, const CKwSolidRop& aSolid)
{
    const LONG first = aFrom >> 3;
    const LONG last = (aTo - 1) >> 3;
    for (LONG i = first; i <= last; ++i) {
        BYTE d = aDst[i];
        auto v = static_cast<BYTE>(aSolid(static_cast<uint32_t>(aBits[i]), static_cast<uint32_t>(d)));
        if (i == first || i == last) {
            BYTE m = MonoSpanMask(i, aFrom, aTo);
            v = static_cast<BYTE>((d & ~m) | (v & m));
        }
        aDst[i] = v;
    }
}

// Pixels aSx ... aSx + aCount - 1 of a 4-, 8- or 24-bit row as 32-bit values, indexed ones through their table.
void ConvertRow32(uint32_t* aDst, int aBpp, const BYTE* aRow, LONG aSx, LONG aCount,
                  const std::vector<uint32_t>& aTable)
{
    if (aCount <= 0)
        return;
    const uint32_t* table = aTable.data();
    switch (aBpp) {
    case 24: {
        const BYTE* p = aRow + static_cast<size_t>(aSx) * 3;
        // Four bytes at a time but for the last pixel, whose fourth byte may lie past the store.
        LONG i = 0;
        for (; i + 1 < aCount; ++i, p += 3) {
            uint32_t v;
            std::memcpy(&v, p, sizeof(v));
            aDst[i] = v & 0x00FFFFFFu;
        }
        aDst[i] =
            static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
        break;
    }
    case 8: {
        const BYTE* p = aRow + aSx;
        for (LONG i = 0; i < aCount; ++i)
            aDst[i] = table[p[i]] & 0x00FFFFFFu;
        break;
    }
    default:
        for (LONG i = 0; i < aCount; ++i) {
            const LONG x = aSx + i;
            const BYTE b = aRow[x >> 1];
            aDst[i] = table[(x & 1) ? (b & 0x0Fu) : (b >> 4)] & 0x00FFFFFFu;
        }
        break;
    }
}

// One axis of a stretch: for each destination step, the first source index and how many it covers.
struct CKwAxis
{
    std::vector<LONG> m_First;
    std::vector<LONG> m_Count;
};
CKwAxis MapAxis(LONG aDstLen, LONG aSrcStart, LONG aSrcLen, bool aMirror, bool aCombine)
{
    CKwAxis a;
    a.m_First.resize(static_cast<size_t>(aDstLen));
    a.m_Count.resize(static_cast<size_t>(aDstLen));
    if (aSrcLen == aDstLen && !aMirror) {
        // One to one, as the sums below give it.
        for (LONG i = 0; i < aDstLen; ++i)
            a.m_First[static_cast<size_t>(i)] = aSrcStart + i;
        std::fill(a.m_Count.begin(), a.m_Count.end(), 1);
        return a;
    }
    for (LONG i = 0; i < aDstLen; ++i) {
        LONG k = aMirror ? aDstLen - 1 - i : i;
        long long lo = static_cast<long long>(k) * aSrcLen / aDstLen;
        long long hi = static_cast<long long>(k + 1) * aSrcLen / aDstLen;
        long long nearest = (static_cast<long long>(k) * 2 + 1) * aSrcLen / (2LL * aDstLen);
        if (aCombine && hi > lo + 1) {
            a.m_First[i] = aSrcStart + static_cast<LONG>(lo);
            a.m_Count[i] = static_cast<LONG>(hi - lo);
        } else {
            a.m_First[i] = aSrcStart + static_cast<LONG>(nearest);
            a.m_Count[i] = 1;
        }
    }
    return a;
}

// A 32-bit copy whose destination pixels each take a box of source pixels (a shrink, or a stretch that does not
// combine): for each destination row the box's source rows are summed or combined column by column once, then each
// destination pixel combines its box's columns, as the pixel-by-pixel form does: the rounded average of each
// channel under HALFTONE, else every bit and-ed (BLACKONWHITE) or or-ed.
class CKwBoxRows
{
public:
    // Averaged boxes up to this many pixels: a channel's sum and half the count fit 16 bits.
    static constexpr LONG kMaxAverage = 256;

    CKwBoxRows(const CKwAxis& aAx, LONG aX0, int aMode, const CKwGdiBitmap& aSrc)
        : m_Ax(aAx), m_X0(aX0), m_Src(aSrc), m_Average(aMode == HALFTONE), m_And(aMode == BLACKONWHITE)
    {}

    // Destination pixels [aFrom, aTo) of aDst from source rows [aSy, aSy + aNy); columns whose box passes the
    // source's edge keep the destination's pixel. Answers whether every column took its box.
    bool Row(uint32_t* aDst, LONG aFrom, LONG aTo, LONG aSy, LONG aNy)
    {
        const LONG* first = m_Ax.m_First.data() - m_X0;
        const LONG* count = m_Ax.m_Count.data() - m_X0;
        if (aFrom != m_From || aTo != m_To)
            Span(aFrom, aTo);
        const LONG lo = m_Lo;
        const LONG hi = m_Hi;
        const bool whole = m_bWhole;
        if (hi <= lo)
            return whole;
        const auto row = [&](LONG aJ) {
            return reinterpret_cast<const uint32_t*>(m_Src.Row(static_cast<int>(aSy + aJ)));
        };
        const uint32_t* s0 = row(0);
        if (!m_Average) {
            m_Bits.resize(static_cast<size_t>(m_Src.m_Width));
            uint32_t* bits = m_Bits.data();
            std::memcpy(bits + lo, s0 + lo, static_cast<size_t>(hi - lo) * 4);
            for (LONG j = 1; j < aNy; ++j) {
                const uint32_t* s = row(j);
                for (LONG c = lo; c < hi; ++c)
                    bits[c] = m_And ? (bits[c] & s[c]) : (bits[c] | s[c]);
            }
            for (LONG x = aFrom; x < aTo; ++x) {
                const LONG sx = first[x];
                const LONG nx = count[x];
                if (!Inside(sx, nx))
                    continue;
                uint32_t box = bits[sx];
                for (LONG i = 1; i < nx; ++i)
                    box = m_And ? (box & bits[sx + i]) : (box | bits[sx + i]);
                aDst[x] = box & 0x00FFFFFFu;
            }
            return whole;
        }
        // Each column's four channels summed down the box, in 16-bit lanes of one word; one more word, read and
        // masked out by boxes one column wide.
        m_Sums.resize(static_cast<size_t>(m_Src.m_Width) + 1);
        uint64_t* sums = m_Sums.data();
        SumColumns(sums, s0, lo, hi, false);
        for (LONG j = 1; j < aNy; ++j)
            SumColumns(sums, row(j), lo, hi, true);
        constexpr uint64_t kLanes = 0x0001000100010001u;
        if (whole && m_bPairs && aNy <= 2) {
            // Boxes of one or two pixels each way: the count a power of two, no branch a pixel.
            const auto ky = static_cast<unsigned>(aNy - 1);
            LONG x = aFrom;
#if defined(__SSE2__)
            if (m_Scales[0].size() == static_cast<size_t>(aTo - aFrom)) {
                // Four pixels at a time: each box's lanes times 4 / its count, plus 2, over 4 is the rounded
                // average (under 1024, so 16 bits hold it).
                const uint64_t* scale = m_Scales[ky].data() - aFrom;
                const uint64_t* wide = m_Wide.data() - aFrom;
                const __m128i two = _mm_set1_epi16(2);
                const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
                for (; x + 4 <= aTo; x += 4) {
                    uint64_t b[4];
                    for (int i = 0; i < 4; ++i) {
                        const LONG sx = first[x + i];
                        b[i] = sums[sx] + (sums[sx + 1] & wide[x + i]);
                    }
                    const __m128i v0 = _mm_set_epi64x(static_cast<long long>(b[1]), static_cast<long long>(b[0]));
                    const __m128i v1 = _mm_set_epi64x(static_cast<long long>(b[3]), static_cast<long long>(b[2]));
                    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + x));
                    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + x + 2));
                    const __m128i a0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v0, s0), two), 2);
                    const __m128i a1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v1, s1), two), 2);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + x),
                                     _mm_and_si128(_mm_packus_epi16(a0, a1), colour));
                }
            }
#endif
            for (; x < aTo; ++x) {
                const LONG sx = first[x];
                const auto kx = static_cast<unsigned>(count[x] - 1);
                const uint64_t box = sums[sx] + (sums[sx + 1] & (uint64_t{0} - kx));
                const unsigned k = kx + ky;
                const uint64_t out = ((box + kLanes * ((1u << k) >> 1)) >> k) & (kLanes * 0xFFu);
                aDst[x] = static_cast<uint32_t>((out & 0xFFu) | ((out >> 8) & 0xFF00u) | ((out >> 16) & 0xFF0000u));
            }
            return whole;
        }
        for (LONG x = aFrom; x < aTo; ++x) {
            const LONG sx = first[x];
            const LONG nx = count[x];
            if (!Inside(sx, nx))
                continue;
            if (nx == 1 && aNy == 1) {
                aDst[x] = s0[sx] & 0x00FFFFFFu;
                continue;
            }
            uint64_t box = sums[sx];
            for (LONG i = 1; i < nx; ++i)
                box += sums[sx + i];
            const auto n = static_cast<uint32_t>(nx * aNy);
            uint64_t out = 0;
            if ((n & (n - 1)) == 0) {
                out = ((box + kLanes * (n / 2)) >> std::countr_zero(n)) & (kLanes * 0xFFu);
            } else {
                const uint64_t m = Reciprocal(n);
                for (int k = 0; k < 3; ++k)
                    out |= ((((box >> (16 * k)) & 0xFFFFu) + n / 2) * m >> 24) << (16 * k);
            }
            aDst[x] = static_cast<uint32_t>((out & 0xFFu) | ((out >> 8) & 0xFF00u) | ((out >> 16) & 0xFF0000u));
        }
        return whole;
    }

private:
    bool Inside(LONG aSx, LONG aNx) const
    {
        return aSx >= 0 && aSx + aNx <= m_Src.m_Width;
    }
    // The source columns the boxes of destination columns [aFrom, aTo) take, whether all of them lie inside the
    // source and whether every box is one or two columns wide.
    void Span(LONG aFrom, LONG aTo)
    {
        const LONG* first = m_Ax.m_First.data() - m_X0;
        const LONG* count = m_Ax.m_Count.data() - m_X0;
        m_From = aFrom;
        m_To = aTo;
        m_Lo = m_Src.m_Width;
        m_Hi = 0;
        m_bWhole = true;
        m_bPairs = true;
        for (LONG x = aFrom; x < aTo; ++x) {
            if (!Inside(first[x], count[x])) {
                m_bWhole = false;
                continue;
            }
            m_bPairs = m_bPairs && count[x] <= 2;
            m_Lo = std::min(m_Lo, first[x]);
            m_Hi = std::max(m_Hi, first[x] + count[x]);
        }
        // For boxes of one or two pixels each way: which columns take their neighbour, and 4 / the count in
        // each lane for boxes one and two rows high.
        constexpr uint64_t kLanes = 0x0001000100010001u;
        for (std::vector<uint64_t>& scales : m_Scales)
            scales.clear();
        m_Wide.clear();
        if (!m_bWhole || !m_bPairs || !m_Average)
            return;
        for (LONG x = aFrom; x < aTo; ++x) {
            const bool two = count[x] == 2;
            m_Wide.push_back(two ? ~uint64_t{0} : 0);
            m_Scales[0].push_back(kLanes * (two ? 2u : 4u));
            m_Scales[1].push_back(kLanes * (two ? 1u : 2u));
        }
    }
    // Columns [aLo, aHi) of a source row as 16-bit lanes, stored or added.
    static void SumColumns(uint64_t* aSums, const uint32_t* aRow, LONG aLo, LONG aHi, bool aAdd)
    {
        LONG c = aLo;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; c + 4 <= aHi; c += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + c));
            __m128i a = _mm_unpacklo_epi8(v, zero);
            __m128i b = _mm_unpackhi_epi8(v, zero);
            auto* to = reinterpret_cast<__m128i*>(aSums + c);
            if (aAdd) {
                a = _mm_add_epi16(a, _mm_loadu_si128(to));
                b = _mm_add_epi16(b, _mm_loadu_si128(to + 1));
            }
            _mm_storeu_si128(to, a);
            _mm_storeu_si128(to + 1, b);
        }
#endif
        for (; c < aHi; ++c) {
            const uint64_t v = aRow[c];
            const uint64_t lanes =
                (v & 0xFFu) | ((v & 0xFF00u) << 8) | ((v & 0xFF0000u) << 16) | ((v & 0xFF000000u) << 24);
            aSums[c] = aAdd ? aSums[c] + lanes : lanes;
        }
    }
    // ceil(2^24 / n): (v * it) >> 24 is v / n for every v below 2^16 and n up to 256, as v times the excess (below
    // n) stays under 2^24.
    uint64_t Reciprocal(uint32_t aN)
    {
        if (m_Reciprocals.size() <= aN)
            m_Reciprocals.resize(aN + 1, 0);
        uint64_t& m = m_Reciprocals[aN];
        if (m == 0)
            m = ((uint64_t{1} << 24) + aN - 1) / aN;
        return m;
    }

    const CKwAxis& m_Ax;
    LONG m_X0;
    const CKwGdiBitmap& m_Src;
    bool m_Average;
    bool m_And;
    LONG m_From = 0;
    LONG m_To = -1;
    LONG m_Lo = 0;
    LONG m_Hi = 0;
    bool m_bWhole = true;
    bool m_bPairs = true;
    std::vector<uint64_t> m_Wide;
    std::vector<uint64_t> m_Scales[2];
    std::vector<uint64_t> m_Sums;
    std::vector<uint32_t> m_Bits;
    std::vector<uint64_t> m_Reciprocals;
};

LONG MaxCount(const CKwAxis& aAxis)
{
    return aAxis.m_Count.empty() ? 0 : *std::max_element(aAxis.m_Count.begin(), aAxis.m_Count.end());
}

// The transfer itself: destination rectangle in surface coordinates (sizes may be negative to mirror), source in
// the source's pixels.
void Transfer(CKwGdiDc& aDst, LONG aX, LONG aY, LONG aW, LONG aH, const CKwGdiBitmap* aSrc, COLORREF aSrcBk, LONG aSx,
              LONG aSy, LONG aSw, LONG aSh, unsigned aRop)
{
    CKwGdiBitmap* target = aDst.Target();
    if (target == nullptr || aW == 0 || aH == 0)
        return;
    bool needSource = UsesSource(aRop) && aSrc != nullptr;
    bool mirrorX = (aW < 0) != (aSw < 0);
    bool mirrorY = (aH < 0) != (aSh < 0);
    LONG x0 = aW < 0 ? aX + aW + 1 : aX;
    LONG y0 = aH < 0 ? aY + aH + 1 : aY;
    LONG w = std::abs(aW);
    LONG h = std::abs(aH);
    LONG sx0 = aSw < 0 ? aSx + aSw + 1 : aSx;
    LONG sy0 = aSh < 0 ? aSy + aSh + 1 : aSy;
    LONG sw = std::abs(aSw);
    LONG sh = std::abs(aSh);
    int mode = aDst.m_State.m_StretchMode;
    bool combine = mode != COLORONCOLOR;
    CKwAxis ax = needSource ? MapAxis(w, sx0, sw, mirrorX, combine) : CKwAxis{};
    CKwAxis ay = needSource ? MapAxis(h, sy0, sh, mirrorY, combine) : CKwAxis{};
    CKwGdiPattern pattern;
    if (UsesPattern(aRop)) {
        pattern = KwGdiBrushPattern(aDst, aDst.m_State.m_Brush.get());
        if (pattern.m_None)
            pattern = CKwGdiPattern{};
    }
    std::vector<RECT> clip = KwGdiClipRects(aDst);
    uint32_t mask = KwGdiValueMask(*target);
    std::unique_ptr<CKwConvert> convert;
    if (needSource)
        convert = std::make_unique<CKwConvert>(*aSrc, aSrcBk, *target, aDst.m_State);
    bool plainCopy = needSource && aRop == 0xCC && convert->Identity() && aSrc->m_Bpp == target->m_Bpp && w == sw &&
                     h == sh && !mirrorX && !mirrorY && target->m_Bpp == 32;
    bool fast32 = needSource && !plainCopy && convert->Identity() && aSrc->m_Bpp == 32 && target->m_Bpp == 32 &&
                  pattern.m_Solid && pattern.m_Holes.empty() && sw <= w && sh <= h;
    const CKwSolidRop solid(aRop, pattern.m_Value);
    // Unstretched between 1-bit and 32-bit stores under a solid brush: a row at a time, bitwise.
    const bool monoRows = needSource && !plainCopy && !fast32 && w == sw && h == sh && !mirrorX && !mirrorY &&
                          pattern.m_Solid && pattern.m_Holes.empty() && g_BlitRows.load(std::memory_order_relaxed) &&
                          ((aSrc->m_Bpp == 1 && (target->m_Bpp == 32 || target->m_Bpp == 1)) ||
                           (aSrc->m_Bpp == 32 && target->m_Bpp == 1));
    // Unstretched copies of 4-, 8- and 24-bit stores (pictures as read from their files) into a 32-bit one.
    const bool convertRows = needSource && aRop == 0xCC && !plainCopy && w == sw && h == sh && !mirrorX && !mirrorY &&
                             target->m_Bpp == 32 && (aSrc->m_Bpp == 4 || aSrc->m_Bpp == 8 || aSrc->m_Bpp == 24) &&
                             g_BlitRows.load(std::memory_order_relaxed);
    // Shrunk 32-bit copies between two stores: boxes of source pixels, a row at a time.
    std::optional<CKwBoxRows> boxRows;
    if (needSource && aRop == 0xCC && !plainCopy && !fast32 && convert->Identity() && aSrc->m_Bpp == 32 &&
        target->m_Bpp == 32 && aSrc != target && g_BlitRows.load(std::memory_order_relaxed) &&
        (mode != HALFTONE || int64_t{MaxCount(ax)} * MaxCount(ay) <= CKwBoxRows::kMaxAverage))
        boxRows.emplace(ax, x0, mode, *aSrc);
    // A 1-bit destination takes the operation with its pattern bit on every bit.
    const CKwSolidRop solidMono(aRop, pattern.m_Value & 1u ? 0xFFFFFFFFu : 0u);
    std::vector<BYTE> monoBits;
    uint32_t zero = 0;
    uint32_t one = 0;
    if (monoRows) {
        if (target->m_Bpp == 1)
            monoBits.resize(static_cast<size_t>(target->m_Stride) + 1);
        if (aSrc->m_Bpp == 1) {
            zero = (*convert)(0);
            one = (*convert)(1);
        }
    }
    for (const RECT& c : clip) {
        RECT r = KwGdiIntersect(c, RECT{x0, y0, x0 + w, y0 + h});
        if (KwGdiEmpty(r))
            continue;
        // A stretched copy between two stores whose every column of this rectangle has its source pixel.
        bool copyRows =
            fast32 && aRop == 0xCC && w != sw && aSrc != target && g_BlitRows.load(std::memory_order_relaxed);
        for (LONG x = r.left; copyRows && x < r.right; ++x) {
            LONG sx = ax.m_First[x - x0];
            copyRows = sx >= 0 && sx < aSrc->m_Width;
        }
        const uint32_t* lastRow = nullptr;
        LONG lastSy = -1;
        LONG lastNy = 0;
        for (LONG y = r.top; y < r.bottom; ++y) {
            LONG iy = y - y0;
            LONG sy = needSource ? ay.m_First[iy] : 0;
            if (needSource && (sy < 0 || sy + ay.m_Count[iy] > aSrc->m_Height)) {
                lastRow = nullptr;
                continue;
            }
            if (plainCopy) {
                LONG sxa = sx0 + (r.left - x0);
                LONG a = std::max<LONG>(r.left, r.left - sxa);
                LONG b = std::min<LONG>(r.right, r.left + (aSrc->m_Width - sxa));
                if (b > a)
                    std::memcpy(reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y))) + a,
                                reinterpret_cast<const uint32_t*>(aSrc->Row(static_cast<int>(sy))) +
                                    (sxa + (a - r.left)),
                                static_cast<size_t>(b - a) * 4);
                continue;
            }
            if (fast32 && w == sw && !mirrorX) {
                // Unstretched: the row's pixels side by side, any operation in one bitwise pass.
                LONG sxa = sx0 + (r.left - x0);
                LONG a = std::max<LONG>(r.left, r.left - sxa);
                LONG b = std::min<LONG>(r.right, r.left + (aSrc->m_Width - sxa));
                const uint32_t* s = reinterpret_cast<const uint32_t*>(aSrc->Row(static_cast<int>(sy))) + (sxa - r.left);
                uint32_t* d = reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y)));
                RopRow32(aRop, solid, d, s, a, b);
                continue;
            }
            if (convertRows) {
                // Source pixel x + off for destination pixel x, inside the source's columns for x in [a, b).
                const LONG off = sx0 - x0;
                const LONG a = std::max<LONG>(r.left, -off);
                const LONG b = std::min<LONG>(r.right, aSrc->m_Width - off);
                ConvertRow32(reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y))) + a, aSrc->m_Bpp,
                             aSrc->Row(static_cast<int>(sy)), a + off, b - a, convert->Table());
                continue;
            }
            if (monoRows) {
                // Source pixel x + off for destination pixel x, inside the source's columns for x in [a, b).
                const LONG off = sx0 - x0;
                const LONG a = std::max<LONG>(r.left, -off);
                const LONG b = std::min<LONG>(r.right, aSrc->m_Width - off);
                if (b <= a)
                    continue;
                const BYTE* srow = aSrc->Row(static_cast<int>(sy));
                BYTE* drow = target->Row(static_cast<int>(y));
                if (target->m_Bpp == 32) {
                    MonoRopRow32(aRop, solid, reinterpret_cast<uint32_t*>(drow) + a, srow, a + off, b - a, zero, one);
                    continue;
                }
                BYTE* bits = monoBits.data();
                std::fill(bits + (a >> 3), bits + ((b - 1) >> 3) + 1, BYTE{0});
                if (aSrc->m_Bpp == 32) {
                    const auto* pixels = reinterpret_cast<const uint32_t*>(srow) + off;
                    const uint32_t key = convert->SourceBk();
                    LONG x = a;
                    for (; x < b && (x & 7) != 0; ++x)
                        bits[x >> 3] |= static_cast<BYTE>(((pixels[x] & 0x00FFFFFFu) == key) << (7 - (x & 7)));
                    for (; x + 8 <= b; x += 8)
                        bits[x >> 3] = KeyBits8(pixels + x, key);
                    for (; x < b; ++x)
                        bits[x >> 3] |= static_cast<BYTE>(((pixels[x] & 0x00FFFFFFu) == key) << (7 - (x & 7)));
                } else {
                    for (LONG x = a; x < b; ++x)
                        bits[x >> 3] |=
                            static_cast<BYTE>(((MonoBit(srow, x + off) ? one : zero) & 1u) << (7 - (x & 7)));
                }
                MonoRopRow(drow, bits, a, b, solidMono);
                continue;
            }
            if (copyRows) {
                // A stretched copy: a destination row whose source row is the last one's is that row again.
                uint32_t* drow = reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y)));
                if (lastRow != nullptr && sy == lastSy) {
                    std::memcpy(drow + r.left, lastRow + r.left, static_cast<size_t>(r.right - r.left) * 4);
                } else {
                    const uint32_t* srow = reinterpret_cast<const uint32_t*>(aSrc->Row(static_cast<int>(sy)));
                    const LONG* first = ax.m_First.data() - x0;
                    LONG x = r.left;
                    for (; x + 4 <= r.right; x += 4) {
                        uint32_t p0 = srow[first[x]];
                        uint32_t p1 = srow[first[x + 1]];
                        uint32_t p2 = srow[first[x + 2]];
                        uint32_t p3 = srow[first[x + 3]];
                        drow[x] = p0 & 0x00FFFFFFu;
                        drow[x + 1] = p1 & 0x00FFFFFFu;
                        drow[x + 2] = p2 & 0x00FFFFFFu;
                        drow[x + 3] = p3 & 0x00FFFFFFu;
                    }
                    for (; x < r.right; ++x)
                        drow[x] = srow[first[x]] & 0x00FFFFFFu;
                }
                lastRow = drow;
                lastSy = sy;
                continue;
            }
            if (boxRows) {
                // A row whose boxes are the last row's, every column taken, is that row again.
                uint32_t* drow = reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y)));
                const LONG ny = ay.m_Count[iy];
                if (lastRow != nullptr && sy == lastSy && ny == lastNy) {
                    std::memcpy(drow + r.left, lastRow + r.left, static_cast<size_t>(r.right - r.left) * 4);
                    continue;
                }
                const bool whole = boxRows->Row(drow, r.left, r.right, sy, ny);
                lastRow = whole ? drow : nullptr;
                lastSy = sy;
                lastNy = ny;
                continue;
            }
            if (fast32) {
                // Both stores 32 bits, one source pixel per destination pixel: straight over the rows.
                const uint32_t* srow = reinterpret_cast<const uint32_t*>(aSrc->Row(static_cast<int>(sy)));
                uint32_t* drow = reinterpret_cast<uint32_t*>(target->Row(static_cast<int>(y)));
                uint32_t p = pattern.m_Value;
                for (LONG x = r.left; x < r.right; ++x) {
                    LONG sx = ax.m_First[x - x0];
                    if (sx < 0 || sx >= aSrc->m_Width)
                        continue;
                    drow[x] = Apply(aRop, p, srow[sx] & 0x00FFFFFFu, drow[x]) & 0x00FFFFFFu;
                }
                continue;
            }
            for (LONG x = r.left; x < r.right; ++x) {
                uint32_t s = 0;
                if (needSource) {
                    LONG ix = x - x0;
                    LONG sx = ax.m_First[ix];
                    if (sx < 0 || sx + ax.m_Count[ix] > aSrc->m_Width)
                        continue;
                    LONG nx = ax.m_Count[ix];
                    LONG ny = ay.m_Count[iy];
                    if (nx == 1 && ny == 1) {
                        s = (*convert)(aSrc->Get(static_cast<int>(sx), static_cast<int>(sy)));
                    } else if (mode == HALFTONE && !target->Indexed()) {
                        uint32_t sum[3] = {0, 0, 0};
                        for (LONG j = 0; j < ny; ++j)
                            for (LONG i = 0; i < nx; ++i) {
                                uint32_t v = (*convert)(aSrc->Get(static_cast<int>(sx + i), static_cast<int>(sy + j)));
                                sum[0] += v & 0xFF;
                                sum[1] += (v >> 8) & 0xFF;
                                sum[2] += (v >> 16) & 0xFF;
                            }
                        uint32_t n = static_cast<uint32_t>(nx * ny);
                        s = ((sum[0] + n / 2) / n) | (((sum[1] + n / 2) / n) << 8) | (((sum[2] + n / 2) / n) << 16);
                    } else {
                        bool andMode = mode == BLACKONWHITE;
                        s = andMode ? 0xFFFFFFFFu : 0u;
                        for (LONG j = 0; j < ny; ++j)
                            for (LONG i = 0; i < nx; ++i) {
                                uint32_t v = (*convert)(aSrc->Get(static_cast<int>(sx + i), static_cast<int>(sy + j)));
                                s = andMode ? (s & v) : (s | v);
                            }
                    }
                }
                if (pattern.Hole(x, y))
                    continue;
                uint32_t d = target->Get(static_cast<int>(x), static_cast<int>(y));
                target->Set(static_cast<int>(x), static_cast<int>(y), Apply(aRop, pattern.At(x, y), s, d) & mask);
            }
        }
    }
}

// Pixels of the destination rectangle (logical, sizes negative to mirror) under a turning transform, each with
// its place in the rectangle as fractions u, v in [0, 1) of the width and height, mirrored by the signs.
template <class F>
void ForEachTurned(const CKwGdiDc& aDst, LONG aX, LONG aY, LONG aW, LONG aH, F aPixel)
{
    LONG w = std::abs(aW);
    LONG h = std::abs(aH);
    LONG left = aW < 0 ? aX + aW + 1 : aX;
    LONG top = aH < 0 ? aY + aH + 1 : aY;
    if (w == 0 || h == 0)
        return;
    std::vector<RECT> inside =
        KwGdiClipToBands(KwGdiClipRects(aDst), KwGdiTurnedRectBands(aDst, left, top, left + w, top + h));
    for (const RECT& r : inside)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                double lx = 0;
                double ly = 0;
                KwGdiToLogicalF(aDst, x, y, lx, ly);
                LONG i = static_cast<LONG>(std::lround(lx)) - left;
                LONG j = static_cast<LONG>(std::lround(ly)) - top;
                if (i < 0 || i >= w || j < 0 || j >= h)
                    continue;
                double u = (i + 0.5) / w;
                double v = (j + 0.5) / h;
                aPixel(x, y, aW < 0 ? 1 - u : u, aH < 0 ? 1 - v : v);
            }
}

// The source pixel at fractions of a source rectangle (negative sizes mirror); false outside the source.
bool SourceAt(const CKwGdiBitmap& aSrc, LONG aSx, LONG aSy, LONG aSw, LONG aSh, double aU, double aV, int& aX, int& aY)
{
    LONG sw = std::abs(aSw);
    LONG sh = std::abs(aSh);
    LONG left = aSw < 0 ? aSx + aSw + 1 : aSx;
    LONG top = aSh < 0 ? aSy + aSh + 1 : aSy;
    LONG i = std::min<LONG>(sw - 1, static_cast<LONG>((aSw < 0 ? 1 - aU : aU) * sw));
    LONG j = std::min<LONG>(sh - 1, static_cast<LONG>((aSh < 0 ? 1 - aV : aV) * sh));
    aX = static_cast<int>(left + i);
    aY = static_cast<int>(top + j);
    return aX >= 0 && aY >= 0 && aX < aSrc.m_Width && aY < aSrc.m_Height;
}

// A transfer onto a turned or sheared destination: the whole image goes round with the transform, each pixel
// taking the nearest source pixel.
void TurnedTransfer(CKwGdiDc& aDst, LONG aX, LONG aY, LONG aW, LONG aH, const CKwGdiBitmap* aSrc, COLORREF aSrcBk,
                    LONG aSx, LONG aSy, LONG aSw, LONG aSh, unsigned aRop)
{
    CKwGdiBitmap* target = aDst.Target();
    if (target == nullptr)
        return;
    bool needSource = UsesSource(aRop) && aSrc != nullptr;
    CKwGdiPattern pattern;
    if (UsesPattern(aRop)) {
        pattern = KwGdiBrushPattern(aDst, aDst.m_State.m_Brush.get());
        if (pattern.m_None)
            pattern = CKwGdiPattern{};
    }
    uint32_t mask = KwGdiValueMask(*target);
    std::unique_ptr<CKwConvert> convert;
    if (needSource)
        convert = std::make_unique<CKwConvert>(*aSrc, aSrcBk, *target, aDst.m_State);
    ForEachTurned(aDst, aX, aY, aW, aH, [&](LONG aPx, LONG aPy, double aU, double aV) {
        uint32_t s = 0;
        if (needSource) {
            int sx = 0;
            int sy = 0;
            if (!SourceAt(*aSrc, aSx, aSy, aSw, aSh, aU, aV, sx, sy))
                return;
            s = (*convert)(aSrc->Get(sx, sy));
        }
        if (pattern.Hole(aPx, aPy))
            return;
        int x = static_cast<int>(aPx);
        int y = static_cast<int>(aPy);
        target->Set(x, y, Apply(aRop, pattern.At(aPx, aPy), s, target->Get(x, y)) & mask);
    });
}

// A 24- or 32-bit picture whose rows are what a store of its depth holds, read where it lies (rows either way
// up), unless aTarget's pixels share its memory. The transfers read a source only inside its rows.
bool LendDib(const CKwGdiDibView& aView, const void* aBits, const CKwGdiBitmap* aTarget, CKwGdiBitmap& aLent)
{
    if (!((aView.m_Bpp == 32 && aView.m_Masks[0] == 0x00FF0000) || aView.m_Bpp == 24) ||
        !g_BlitRows.load(std::memory_order_relaxed))
        return false;
    const auto* from = static_cast<const BYTE*>(aBits);
    const BYTE* to = from + aView.ImageSize();
    if (aTarget != nullptr && aTarget->m_Bits != nullptr) {
        const BYTE* begin = aTarget->m_Bits;
        const BYTE* end = begin + static_cast<size_t>(aTarget->m_Stride) * static_cast<size_t>(aTarget->m_Height);
        if (from < end && begin < to)
            return false;
    }
    aLent.m_Width = aView.m_Width;
    aLent.m_Height = aView.m_Height;
    aLent.m_Bpp = aView.m_Bpp;
    aLent.m_Stride = static_cast<int>(aView.m_Stride);
    aLent.m_TopDown = aView.m_TopDown;
    aLent.m_IsDib = true;
    aLent.m_Bits = const_cast<BYTE*>(from);
    return true;
}

BOOL StretchImpl(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, int aWidthSrc,
                 int aHeightSrc, DWORD aRop)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    unsigned rop = (aRop >> 16) & 0xFFu;
    std::shared_ptr<CKwGdiDc> dst = KwGdiFindDc(aDest);
    if (!dst)
        return FALSE;
    std::shared_ptr<CKwGdiDc> src;
    if (UsesSource(rop)) {
        src = KwGdiFindDc(aSrc);
        if (!src || src->Target() == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Under a turning transform the destination stays logical: the turned transfer maps each of its pixels.
    const bool turned = KwGdiRotated(*dst);
    POINT a{aX, aY};
    LONG w = aWidth;
    LONG h = aHeight;
    if (!turned) {
        a = KwGdiToDevice(*dst, aX, aY);
        w = KwGdiScaleX(*dst, aWidth);
        h = KwGdiScaleY(*dst, aHeight);
    }
    LONG sx = 0, sy = 0, sw = w, sh = h;
    if (src) {
        POINT s = KwGdiToDevice(*src, aXSrc, aYSrc);
        sx = s.x;
        sy = s.y;
        sw = KwGdiScaleX(*src, aWidthSrc);
        sh = KwGdiScaleY(*src, aHeightSrc);
        if (sw == 0 || sh == 0)
            return TRUE;
    }
    const CKwGdiBitmap* from = src ? src->Target() : nullptr;
    // A transfer within one store reads a copy, so overlapping parts move as a whole.
    std::optional<CKwGdiBitmap> copy;
    if (src && src.get() == dst.get()) {
        copy.emplace(*src->Target());
        copy->OwnPixels();
        from = &*copy;
    }
    const COLORREF bk = src ? src->m_State.m_BkColor : 0;
    if (turned)
        TurnedTransfer(*dst, aX, aY, aWidth, aHeight, from, bk, sx, sy, sw, sh, rop);
    else
        Transfer(*dst, a.x, a.y, w, h, from, bk, sx, sy, sw, sh, rop);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, DWORD aRop)
{
    return StretchImpl(aDest, aX, aY, aWidth, aHeight, aSrc, aXSrc, aYSrc, aWidth, aHeight, aRop);
}

BOOL StretchBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, int aWidthSrc,
                int aHeightSrc, DWORD aRop)
{
    return StretchImpl(aDest, aX, aY, aWidth, aHeight, aSrc, aXSrc, aYSrc, aWidthSrc, aHeightSrc, aRop);
}

int StretchDIBits(HDC aDc, int aX, int aY, int aWidth, int aHeight, int aXSrc, int aYSrc, int aWidthSrc, int aHeightSrc,
                  const void* aBits, const BITMAPINFO* aInfo, UINT aUsage, DWORD aRop)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dst = KwGdiFindDc(aDc);
    CKwGdiDibView view;
    if (!dst || aBits == nullptr || !view.Open(aInfo, aUsage))
        return 0;
    // The image as a store: the caller's own rows where they are what a store holds, else a copy, rows top-down.
    int bpp = view.m_Bpp == 16 ? 32 : view.m_Bpp;
    CKwGdiBitmap lent;
    std::shared_ptr<CKwGdiBitmap> copy;
    const CKwGdiBitmap* img = LendDib(view, aBits, dst->Target(), lent) ? &lent : nullptr;
    if (img == nullptr) {
        copy = KwGdiNewBitmap(view.m_Width, view.m_Height, bpp, true);
        if (!copy)
            return 0;
        copy->m_IsDib = true;
        if (copy->Indexed()) {
            copy->m_Colors.assign(static_cast<size_t>(1) << bpp, RGBQUAD{0, 0, 0, 0});
            std::copy(view.m_Colors.begin(), view.m_Colors.end(), copy->m_Colors.begin());
        }
        for (int y = 0; y < view.m_Height; ++y) {
            const BYTE* in = static_cast<const BYTE*>(aBits) +
                             view.m_Stride * static_cast<size_t>(view.m_TopDown ? y : view.m_Height - 1 - y);
            if (bpp == view.m_Bpp && (bpp != 32 || view.m_Masks[0] == 0x00FF0000))
                std::memcpy(copy->Row(y), in, static_cast<size_t>(copy->m_Stride));
            else
                for (int x = 0; x < view.m_Width; ++x)
                    copy->Set(x, y, copy->ValueOf(view.Read(in, x)));
        }
        img = copy.get();
    }
    // Bottom-up images measure ySrc from their bottom row.
    int top = view.m_TopDown ? aYSrc : view.m_Height - aYSrc - aHeightSrc;
    if (KwGdiRotated(*dst)) {
        TurnedTransfer(*dst, aX, aY, aWidth, aHeight, img, RGB(255, 255, 255), aXSrc, top, aWidthSrc, aHeightSrc,
                       (aRop >> 16) & 0xFFu);
        return aHeightSrc;
    }
    POINT a = KwGdiToDevice(*dst, aX, aY);
    Transfer(*dst, a.x, a.y, KwGdiScaleX(*dst, aWidth), KwGdiScaleY(*dst, aHeight), img, RGB(255, 255, 255), aXSrc, top,
             aWidthSrc, aHeightSrc, (aRop >> 16) & 0xFFu);
    return aHeightSrc;
}

namespace {

// The source pixel of each destination pixel (nearest, no mirroring) inside the destination's clip, handed to
// aPixel(target, x, y, source, sx, sy). False with ERROR_INVALID_PARAMETER for what the blending calls refuse.
// An unstretched run of a row may go to aRow(target, x0, x1, y, source, sx0, sy) first; it answers whether it did
// the run.
template <class F, class R>
BOOL ForEachMapped(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, int aWidthSrc,
                   int aHeightSrc, F aPixel, R aRow)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dst = KwGdiFindDc(aDest);
    std::shared_ptr<CKwGdiDc> src = KwGdiFindDc(aSrc);
    if (!dst || !src || src->Target() == nullptr || dst->Target() == nullptr)
        return FALSE;
    POINT a = KwGdiToDevice(*dst, aX, aY);
    LONG w = KwGdiScaleX(*dst, aWidth);
    LONG h = KwGdiScaleY(*dst, aHeight);
    POINT s = KwGdiToDevice(*src, aXSrc, aYSrc);
    LONG sw = KwGdiScaleX(*src, aWidthSrc);
    LONG sh = KwGdiScaleY(*src, aHeightSrc);
    const CKwGdiBitmap* source = src->Target();
    if (w < 0 || h < 0 || sw < 0 || sh < 0 || s.x < 0 || s.y < 0 || s.x + sw > source->m_Width ||
        s.y + sh > source->m_Height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (w == 0 || h == 0 || sw == 0 || sh == 0)
        return TRUE;
    // A blend within one store reads a copy.
    CKwGdiBitmap copy;
    if (src.get() == dst.get()) {
        copy = *source;
        copy.OwnPixels();
        source = &copy;
    }
    CKwGdiBitmap* target = dst->Target();
    if (KwGdiRotated(*dst)) {
        ForEachTurned(*dst, aX, aY, aWidth, aHeight, [&](LONG aPx, LONG aPy, double aU, double aV) {
            int sx = 0;
            int sy = 0;
            if (SourceAt(*source, s.x, s.y, sw, sh, aU, aV, sx, sy))
                aPixel(*target, static_cast<int>(aPx), static_cast<int>(aPy), *source, sx, sy);
        });
        return TRUE;
    }
    std::vector<LONG> xs(static_cast<size_t>(w));
    for (LONG i = 0; i < w; ++i)
        xs[static_cast<size_t>(i)] = s.x + static_cast<LONG>((2LL * i + 1) * sw / (2LL * w));
    const bool unstretched = w == sw && h == sh;
    for (const RECT& c : KwGdiClipRects(*dst)) {
        RECT r = KwGdiIntersect(c, RECT{a.x, a.y, a.x + w, a.y + h});
        for (LONG y = r.top; y < r.bottom; ++y) {
            int sy = static_cast<int>(s.y + (2LL * (y - a.y) + 1) * sh / (2LL * h));
            if (unstretched && r.left < r.right &&
                aRow(*target, r.left, r.right, y, *source, static_cast<LONG>(s.x + (r.left - a.x)), sy))
                continue;
            for (LONG x = r.left; x < r.right; ++x)
                aPixel(*target, static_cast<int>(x), static_cast<int>(y), *source,
                       static_cast<int>(xs[static_cast<size_t>(x - a.x)]), sy);
        }
    }
    return TRUE;
}

// BGRA of a pixel: the fourth byte of a 32-bit store, opaque for the others.
uint32_t ReadBgra(const CKwGdiBitmap& aBitmap, int aX, int aY)
{
    if (aBitmap.m_Bpp == 32)
        return reinterpret_cast<const uint32_t*>(aBitmap.Row(aY))[aX];
    COLORREF c = aBitmap.ColorOf(aBitmap.Get(aX, aY));
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

void WriteBgra(CKwGdiBitmap& aBitmap, int aX, int aY, uint32_t aValue)
{
    if (aBitmap.m_Bpp == 32) {
        reinterpret_cast<uint32_t*>(aBitmap.Row(aY))[aX] = aValue;
        return;
    }
    aBitmap.Set(aX, aY, aBitmap.ValueOf(RGB((aValue >> 16) & 0xFF, (aValue >> 8) & 0xFF, aValue & 0xFF)));
}

inline uint32_t Mul255(uint32_t aA, uint32_t aB)
{
    return (aA * aB + 127) / 255;
}

// One source-over pixel: every byte scaled by the constant alpha (a source without per-pixel alpha is opaque) over
// the destination byte scaled by what the source leaves.
inline uint32_t BlendPixel(uint32_t aS, uint32_t aD, uint32_t aConstant, bool aPerPixel)
{
    uint32_t sa = aPerPixel ? Mul255(aS >> 24, aConstant) : aConstant;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (aS >> shift) & 0xFF;
        if (!aPerPixel && shift == 24)
            sc = 255;
        uint32_t v = Mul255(sc, aConstant) + Mul255((aD >> shift) & 0xFF, 255 - sa);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

#if defined(__SSE2__)
// (a b + 127) / 255 in 16-bit lanes as ((a b + 128) 257) >> 16, equal for all bytes a and b.
inline __m128i Mul255x8(__m128i aA, __m128i aB)
{
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(aA, aB), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KW_GDI_AVX2 __attribute__((target("avx2")))

KW_GDI_AVX2 inline __m256i Mul255x16(__m256i aA, __m256i aB)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(aA, aB), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// The SSE2 row's arithmetic eight pixels at a time, one body for each kind of alpha so that both halves stay in
// registers (with the choices made inside the loop the halves went through the stack and the banner's blend took
// twice as long); answers how many pixels it did.
// Four pixels' source and destination bytes in 16-bit lanes blended (a lambda would not take the target).
template <bool kPerPixel, bool kFull>
KW_GDI_AVX2 inline __m256i BlendHalfAvx2(__m256i aSc, __m256i aDc, __m256i aConstant, __m256i aKeep, __m256i aOpaque)
{
    const __m256i full = _mm256_set1_epi16(255);
    __m256i left = aKeep;
    if (kPerPixel) {
        const __m256i a =
            _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(aSc, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        left = _mm256_sub_epi16(full, kFull ? a : Mul255x16(a, aConstant));
    }
    const __m256i sc = _mm256_or_si256(aSc, aOpaque);
    return _mm256_add_epi16(kFull ? sc : Mul255x16(sc, aConstant), Mul255x16(aDc, left));
}

// The SSE2 row's arithmetic eight pixels at a time, one body for each kind of alpha so that both halves stay in
// registers (with the choices made inside the loop the halves went through the stack); answers how many pixels it
// did.
template <bool kPerPixel, bool kFull>
KW_GDI_AVX2 LONG BlendRow32Avx2Body(uint32_t* __restrict aDst, const uint32_t* __restrict aSrc, LONG aCount,
                                    uint32_t aConstant)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i constant = _mm256_set1_epi16(static_cast<int16_t>(aConstant));
    const __m256i opaque = kPerPixel ? zero : _mm256_set1_epi64x(0x00FF000000000000LL);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), constant);
    LONG i = 0;
    for (; i + 8 <= aCount; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aSrc + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aDst + i));
        const __m256i lo = BlendHalfAvx2<kPerPixel, kFull>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero),
                                                           constant, keep, opaque);
        const __m256i hi = BlendHalfAvx2<kPerPixel, kFull>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero),
                                                           constant, keep, opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(aDst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

KW_GDI_AVX2 LONG BlendRow32Avx2(uint32_t* __restrict aDst, const uint32_t* __restrict aSrc, LONG aCount,
                                uint32_t aConstant, bool aPerPixel)
{
    if (aConstant == 255) {
        return aPerPixel ? BlendRow32Avx2Body<true, true>(aDst, aSrc, aCount, aConstant)
                         : BlendRow32Avx2Body<false, true>(aDst, aSrc, aCount, aConstant);
    }
    return aPerPixel ? BlendRow32Avx2Body<true, false>(aDst, aSrc, aCount, aConstant)
                     : BlendRow32Avx2Body<false, false>(aDst, aSrc, aCount, aConstant);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#else
LONG BlendRow32Avx2(uint32_t*, const uint32_t*, LONG, uint32_t, bool)
{
    return 0;
}
bool HasAvx2()
{
    return false;
}
#endif

std::atomic<bool> g_RowsSse2Only{false};

// BlendPixel along a row of 32-bit pixels, eight or four at a time where it can. A constant alpha of 255 leaves
// the source bytes and alpha as they are (x 255 / 255 rounds back to x).
void BlendRow32(uint32_t* __restrict aDst, const uint32_t* __restrict aSrc, LONG aCount, uint32_t aConstant,
                bool aPerPixel)
{
    LONG i = 0;
    if (HasAvx2() && !g_RowsSse2Only.load(std::memory_order_relaxed))
        i = BlendRow32Avx2(aDst, aSrc, aCount, aConstant, aPerPixel);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i constant = _mm_set1_epi16(static_cast<int16_t>(aConstant));
    const __m128i full = _mm_set1_epi16(255);
    // Without per-pixel alpha the source's fourth byte counts as 255.
    const __m128i opaque = aPerPixel ? zero : _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i keep = _mm_sub_epi16(full, constant);
    for (; i + 4 <= aCount; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSrc + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aDst + i));
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            __m128i sc = h == 0 ? _mm_unpacklo_epi8(s, zero) : _mm_unpackhi_epi8(s, zero);
            const __m128i dc = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
            __m128i left = keep;
            if (aPerPixel) {
                const __m128i a =
                    _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
                left = _mm_sub_epi16(full, aConstant == 255 ? a : Mul255x8(a, constant));
            }
            sc = _mm_or_si128(sc, opaque);
            half[h] = _mm_add_epi16(aConstant == 255 ? sc : Mul255x8(sc, constant), Mul255x8(dc, left));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aDst + i), _mm_packus_epi16(half[0], half[1]));
    }
#endif
    for (; i < aCount; ++i)
        aDst[i] = BlendPixel(aSrc[i], aDst[i], aConstant, aPerPixel);
}

// For the transfers without a row form.
constexpr auto kNoRows = [](CKwGdiBitmap&, LONG, LONG, LONG, const CKwGdiBitmap&, LONG, int) { return false; };

} // namespace

BOOL AlphaBlend(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, int aWidthSrc,
                int aHeightSrc, BLENDFUNCTION aBlend)
{
    if (aBlend.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint32_t constant = aBlend.SourceConstantAlpha;
    const bool perPixel = (aBlend.AlphaFormat & AC_SRC_ALPHA) != 0;
    return ForEachMapped(
        aDest, aX, aY, aWidth, aHeight, aSrc, aXSrc, aYSrc, aWidthSrc, aHeightSrc,
        [&](CKwGdiBitmap& aTarget, int aDx, int aDy, const CKwGdiBitmap& aSource, int aSx, int aSy) {
            WriteBgra(aTarget, aDx, aDy,
                      BlendPixel(ReadBgra(aSource, aSx, aSy), ReadBgra(aTarget, aDx, aDy), constant, perPixel));
        },
        [&](CKwGdiBitmap& aTarget, LONG aX0, LONG aX1, LONG aY, const CKwGdiBitmap& aSource, LONG aSx, int aSy) {
            if (aTarget.m_Bpp != 32 || aSource.m_Bpp != 32 || !g_BlitRows.load(std::memory_order_relaxed))
                return false;
            BlendRow32(reinterpret_cast<uint32_t*>(aTarget.Row(static_cast<int>(aY))) + aX0,
                       reinterpret_cast<const uint32_t*>(aSource.Row(aSy)) + aSx, aX1 - aX0, constant, perPixel);
            return true;
        });
}

BOOL TransparentBlt(HDC aDest, int aX, int aY, int aWidth, int aHeight, HDC aSrc, int aXSrc, int aYSrc, int aWidthSrc,
                    int aHeightSrc, UINT aKey)
{
    const COLORREF key = aKey & 0x00FFFFFFu;
    return ForEachMapped(
        aDest, aX, aY, aWidth, aHeight, aSrc, aXSrc, aYSrc, aWidthSrc, aHeightSrc,
        [&](CKwGdiBitmap& aTarget, int aDx, int aDy, const CKwGdiBitmap& aSource, int aSx, int aSy) {
            COLORREF c = aSource.ColorOf(aSource.Get(aSx, aSy));
            if (c != key)
                aTarget.Set(aDx, aDy, aTarget.ValueOf(c));
        },
        kNoRows);
}

void KwGdiUseBlitRows(bool aOn)
{
    g_BlitRows.store(aOn, std::memory_order_relaxed);
}

void KwGdiKeepRowsToSse2(bool aOn)
{
    g_RowsSse2Only.store(aOn, std::memory_order_relaxed);
}

bool KwGdiBlitRowsOn()
{
    return g_BlitRows.load(std::memory_order_relaxed);
}
