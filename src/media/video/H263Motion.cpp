#include "H263Motion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "H263Syntax.h"
#include "ZrMempool.h"

namespace {

constexpr int kZeroBonus = 100;
constexpr uint32_t kIntraThreshold = 500;
constexpr uint32_t kPassStart = 65536;
constexpr int kNoPosition = -1000000;

int Median3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

CH263MotionGrid::~CH263MotionGrid()
{
    Zr_MempoolFree(nullptr, m_pRecords);
}

bool CH263MotionGrid::Resize(int aMbCols, int aMbRows)
{
    // The old grid stays when the new one cannot be made.
    size_t count = static_cast<size_t>(aMbCols + 2) * static_cast<size_t>(aMbRows + 2);
    auto* records = static_cast<H263MotionRecord*>(
        Zr_MempoolAlignedAlloc(nullptr, 16, static_cast<uint32_t>(count * sizeof(H263MotionRecord))));
    if (records == nullptr)
        return false;
    Zr_MempoolFree(nullptr, m_pRecords);
    m_pRecords = records;
    m_nStride = aMbCols + 2;
    m_nRows = aMbRows + 2;
    for (size_t i = 0; i < count; ++i)
        m_pRecords[i] = H263MotionRecord{};
    for (int c = -1; c <= aMbCols; ++c) {
        H263MotionRecord& above = At(-1, c);
        above.x = above.y = H263_OUTSIDE_MARK;
        above.mode = H263_MB_INTRA;
    }
    for (int r = 0; r < aMbRows + 1; ++r) {
        At(r, -1).mode = H263_MB_INTRA;
        At(r, aMbCols).mode = H263_MB_INTRA;
    }
    return true;
}

void CH263MotionGrid::Predictor(int aRow, int aCol, int* aPx, int* aPy) const
{
    auto half = [](const H263MotionRecord& r, bool aY) {
        if (r.mode == H263_MB_INTRA)
            return 0;
        return aY ? 2 * r.y + r.hy : 2 * r.x + r.hx;
    };
    const H263MotionRecord& left = At(aRow, aCol - 1);
    const H263MotionRecord& up = At(aRow - 1, aCol);
    const H263MotionRecord& upRight = At(aRow - 1, aCol + 1);
    for (int k = 0; k < 2; ++k) {
        bool y = k == 1;
        int mv1 = half(left, y);
        int mv2, mv3;
        if ((y ? up.y : up.x) == H263_OUTSIDE_MARK) {
            mv2 = mv3 = mv1;
        } else {
            mv2 = half(up, y);
            mv3 = half(upRight, y);
        }
        (y ? *aPy : *aPx) = Median3(mv1, mv2, mv3);
    }
}

void H263_SearchMacroblock(const H263SearchInput& aIn, int aX, int aY, H263MotionRecord* aRecord, int* aPasses)
{
    // Held in locals: the kernel calls could otherwise change them, as far as the compiler knows.
    const auto sad16 = aIn.kernels->sad16;
    const int w = aIn.width;
    alignas(16) uint8_t mb[256];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        std::memcpy(mb + 16 * i, aIn.cur + (aY + i) * w + aX, 16);

    int minX = std::max(0, aX - aIn.range), maxX = std::min(aX + aIn.range, w - 16);
    int minY = std::max(0, aY - aIn.range), maxY = std::min(aY + aIn.range, aIn.height - 16);

    // Signed: the bonus may take a perfect match below zero.
    const uint8_t* centre = aIn.ref + aY * w + aX;
    uint32_t centreSad = sad16(mb, centre, w, kPassStart);
    int32_t best = static_cast<int32_t>(centreSad) - kZeroBonus;
    int bestX = 0, bestY = 0;
    const int32_t zero = best;
    int cx = aX, cy = aY;
    // Every pass but the first has the centre it came from among its neighbours, opposite the step that was taken
    // (steps i and i ^ 2 are opposite); that SAD is exact (a pass winner is below its limit), and an exact SAD
    // compares as a new measurement would.
    int fromStep = -1;
    uint32_t fromSad = 0;
    uint32_t prev = kPassStart, before = kPassStart;
    int passes = 0;
    static const int kSteps[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    const ptrdiff_t offsets[4] = {-1, w, 1, -w};
    for (int pass = 0; pass < 2 * aIn.range; ++pass) {
        ++passes;
        const bool inside[4] = {cx > minX, cy < maxY, cx<maxX, cy> minY};
        uint32_t g = kPassStart;
        int winner = -1;
        for (int i = 0; i < 4; ++i) {
            if (!inside[i])
                continue;
            uint32_t s = i == fromStep ? fromSad : sad16(mb, centre + offsets[i], w, g);
            if (static_cast<int32_t>(s) < best) {
                best = static_cast<int32_t>(s);
                bestX = cx + kSteps[i][0] - aX;
                bestY = cy + kSteps[i][1] - aY;
            }
            if (s < g) {
                g = s;
                winner = i;
            }
        }
        if (winner >= 0) {
            fromStep = winner ^ 2;
            fromSad = centreSad;
            centreSad = g;
            cx += kSteps[winner][0];
            cy += kSteps[winner][1];
            centre += offsets[winner];
        }
        if (g >= prev && g >= before)
            break;
        before = prev;
        prev = g;
    }
    if (aPasses != nullptr)
        *aPasses = passes;
    uint32_t recorded = best < 0 ? 0u : static_cast<uint32_t>(best);
    aRecord->x = bestX;
    aRecord->y = bestY;
    aRecord->hx = aRecord->hy = 0;
    aRecord->sad = recorded;
    aRecord->mode = H263_MB_INTER;

    // Intra when the macroblock's deviation from its mean is at most SAD - 500.
    if (recorded >= kIntraThreshold) {
        const H263Kernels& k = *aIn.kernels;
        uint32_t limit = recorded - kIntraThreshold;
        int mean = static_cast<int>(k.sum256(mb) >> 8);
        if (k.sad16Flat(mb, mean, limit) <= limit) {
            aRecord->x = aRecord->y = 0;
            aRecord->mode = H263_MB_INTRA;
            return;
        }
    }

    // Half-pel refinement around the full-pel winner. The first candidate is the full-pel winner itself, whose SAD
    // is known (without the bonus); a candidate that repeats an earlier one cannot win, and a candidate is only
    // measured up to the best so far, since only a strictly smaller SAD replaces it.
    const auto sad16Interp = aIn.kernels->sad16Interp;
    int px = aX + bestX, py = aY + bestY;
    int left = px > 0 ? -1 : 0, right = px < w - 16 ? 1 : 0;
    int up = py > 0 ? -1 : 0, down = py < aIn.height - 16 ? 1 : 0;
    // The block of I(2 px + dx, 2 py + dy) is in the plane of the phase of (dx, dy), at (px + (dx >> 1), py +
    // (dy >> 1)) of it.
    const size_t planeBytes = static_cast<size_t>(w) * aIn.height;
    const ptrdiff_t at = static_cast<ptrdiff_t>(py) * w + px;
    const uint8_t* planes[4] = {aIn.ref + at, aIn.interp + at, aIn.interp + planeBytes + at,
                                aIn.interp + 2 * planeBytes + at};
    uint32_t bestHalf = bestX == 0 && bestY == 0 ? static_cast<uint32_t>(zero + kZeroBonus) : recorded;
    int hx = 0, hy = 0;
    auto measure = [&](const uint8_t* aBase, int aDx, int aDy) {
        uint32_t s = sad16Interp(mb, aBase, w, bestHalf);
        if (s < bestHalf) {
            bestHalf = s;
            hx = aDx;
            hy = aDy;
        }
    };
    if (left != 0 && right != 0 && up != 0 && down != 0) {
        // Away from the picture's edges the nine candidates are all different, their blocks at fixed places.
        measure(planes[3] - w - 1, -1, -1);
        measure(planes[2] - w, 0, -1);
        measure(planes[3] - w, 1, -1);
        measure(planes[1] - 1, -1, 0);
        measure(planes[1], 1, 0);
        measure(planes[3] - 1, -1, 1);
        measure(planes[2], 0, 1);
        measure(planes[3], 1, 1);
    } else {
        const int candidates[9][2] = {{0, 0},     {left, up},   {0, up},   {right, up},  {left, 0},
                                      {right, 0}, {left, down}, {0, down}, {right, down}};
        unsigned seen = 1u << 4;
        for (int c = 1; c < 9; ++c) {
            int dx = candidates[c][0], dy = candidates[c][1];
            unsigned bit = 1u << ((dy + 1) * 3 + dx + 1);
            if (seen & bit)
                continue;
            seen |= bit;
            measure(planes[((dy & 1) << 1) | (dx & 1)] + (dy >> 1) * w + (dx >> 1), dx, dy);
        }
    }
    aRecord->hx = hx;
    aRecord->hy = hy;
    aRecord->sad = bestHalf;
    if (zero < static_cast<int64_t>(bestHalf)) {
        aRecord->x = aRecord->y = 0;
        aRecord->hx = aRecord->hy = 0;
    }
}

int H263_ChromaVector(int aLuma)
{
    if (aLuma % 4 == 0)
        return aLuma / 2;
    return (aLuma | 2) >> 1;
}

const uint8_t* H263_HalfPelBlock(const uint8_t* aRef, const uint8_t* aInterp, int aWidth, int aHeight, int aX2, int aY2)
{
    int phase = ((aY2 & 1) << 1) | (aX2 & 1);
    const uint8_t* plane = phase == 0 ? aRef : aInterp + static_cast<size_t>(phase - 1) * aWidth * aHeight;
    return plane + (aY2 >> 1) * aWidth + (aX2 >> 1);
}

void H263_PredictLuma(const uint8_t* aRef, const uint8_t* aInterp, int aWidth, int aHeight, int aX, int aY, int aU,
                      int aV, uint8_t* aPred, const H263Kernels* aKernels, int aPredPitch)
{
    const H263Kernels& k = aKernels != nullptr ? *aKernels : *H263_GetKernels(H263_KERNELS_PLAIN);
    k.predictLuma(H263_HalfPelBlock(aRef, aInterp, aWidth, aHeight, 2 * aX + aU, 2 * aY + aV), aWidth, aPred,
                  aPredPitch);
}

void H263_PredictChroma(const uint8_t* aPlane, int aWidth, int aX, int aY, int aU, int aV, uint8_t* aPred,
                        const H263Kernels* aKernels, int aPredPitch)
{
    const H263Kernels& k = aKernels != nullptr ? *aKernels : *H263_GetKernels(H263_KERNELS_PLAIN);
    int cu = H263_ChromaVector(aU), cv = H263_ChromaVector(aV);
    k.predictChroma(aPlane + H263_ChromaBlockOffset(aWidth, aX, aY, cu, cv), aWidth / 2, (cu & 1) != 0, (cv & 1) != 0,
                    aPred, aPredPitch);
}
