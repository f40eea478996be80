#include "VDDeinterlaceFilter.h"

#include <cstring>

#include "VDFilterKernels.h"
#include "ZrMempool.h"
#include "ZrPixmapAccess.h"

namespace {

inline const uint8_t* Row(const uint8_t* aBase, int32_t aPitch, int32_t aRow)
{
    return aBase + static_cast<intptr_t>(aRow) * aPitch;
}
inline uint8_t* Row(uint8_t* aBase, int32_t aPitch, int32_t aRow)
{
    return aBase + static_cast<intptr_t>(aRow) * aPitch;
}

void HalfSum(uint8_t* aDst, const uint8_t* aA, const uint8_t* aB, int32_t aBytes)
{
    for (int32_t i = 0; i < aBytes; ++i)
        aDst[i] = static_cast<uint8_t>((aA[i] >> 1) + (aB[i] >> 1));
}

// The first written row of the interpolated field and the kept row copied, for both field choices.
template <typename WriteRow>
void InterpolateField(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aRowBytes,
                      int32_t aRows, int32_t aKeepSecond, WriteRow aWrite)
{
    if (aRows <= 0 || aRowBytes <= 0)
        return;
    if (aKeepSecond == 0)
        std::memcpy(aDst, aSrc, static_cast<size_t>(aRowBytes));
    for (int32_t r = aKeepSecond == 0 ? 2 : 1; r + 1 < aRows; r += 2)
        aWrite(Row(aDst, aDstPitch, r), Row(aSrc, aSrcPitch, r - 1), Row(aSrc, aSrcPitch, r + 1));
    if (aKeepSecond != 0)
        std::memcpy(Row(aDst, aDstPitch, aRows - 1), Row(aSrc, aSrcPitch, aRows - 1), static_cast<size_t>(aRowBytes));
}

} // namespace

void VDDeinterlace_Blend(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch, int32_t aRowBytes,
                         int32_t aRows, int32_t)
{
    if (aRows <= 0 || aRowBytes <= 0)
        return;
    if (aRows == 1) {
        std::memcpy(aDst, aSrc, static_cast<size_t>(aRowBytes));
        return;
    }
    const VDFilterKernels* k = VDFilterKernels_Current();
    HalfSum(aDst, aSrc, Row(aSrc, aSrcPitch, 1), aRowBytes);
    for (int32_t r = 1; r + 1 < aRows; ++r)
        k->blendRow(Row(aDst, aDstPitch, r), Row(aSrc, aSrcPitch, r - 1), Row(aSrc, aSrcPitch, r),
                    Row(aSrc, aSrcPitch, r + 1), aRowBytes);
    HalfSum(Row(aDst, aDstPitch, aRows - 1), Row(aSrc, aSrcPitch, aRows - 2), Row(aSrc, aSrcPitch, aRows - 1),
            aRowBytes);
}

void VDDeinterlace_BlendInPlace(uint8_t* aData, int32_t aPitch, int32_t aRowBytes, int32_t aRows, uint8_t* aKeep,
                                int32_t aKeepPitch)
{
    if (aRows < 2 || aRowBytes <= 0)
        return;
    const VDFilterKernels* k = VDFilterKernels_Current();
    if (k->blendInPlace != nullptr) {
        k->blendInPlace(aData, aPitch, aRowBytes, aRows);
        return;
    }
    uint8_t* const kept[2] = {aKeep, aKeep + aKeepPitch};
    const auto bytes = static_cast<size_t>(aRowBytes);
    std::memcpy(kept[0], aData, bytes);
    HalfSum(aData, kept[0], Row(aData, aPitch, 1), aRowBytes);
    for (int32_t r = 1; r + 1 < aRows; ++r) {
        std::memcpy(kept[r & 1], Row(aData, aPitch, r), bytes);
        k->blendRow(Row(aData, aPitch, r), kept[(r - 1) & 1], kept[r & 1], Row(aData, aPitch, r + 1), aRowBytes);
    }
    uint8_t* last = Row(aData, aPitch, aRows - 1);
    HalfSum(last, kept[aRows & 1], last, aRowBytes);
}

void VDDeinterlace_LineAverage(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                               int32_t aRowBytes, int32_t aRows, int32_t aKeepSecond)
{
    const VDFilterKernels* k = VDFilterKernels_Current();
    InterpolateField(
        aDst, aDstPitch, aSrc, aSrcPitch, aRowBytes, aRows, aKeepSecond,
        [&](uint8_t* aOut, const uint8_t* aA, const uint8_t* aB) { k->averageRow(aOut, aA, aB, aRowBytes); });
}

void VDDeinterlace_EdgeDirected(uint8_t* aDst, int32_t aDstPitch, const uint8_t* aSrc, int32_t aSrcPitch,
                                int32_t aRowBytes, int32_t aRows, int32_t aKeepSecond)
{
    const int32_t pixels = aRowBytes / 4;
    if (pixels <= 0)
        return;
    // Two padded rows (four copies of each end pixel) and the costs of positions -1 .. pixels for five offsets.
    const int32_t padded = pixels + 8;
    const uint32_t bytes = static_cast<uint32_t>(2 * padded * 4 + 5 * (pixels + 2) * 4);
    auto* work = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, bytes));
    if (work == nullptr)
        return;
    uint8_t* above = work;
    uint8_t* below = work + padded * 4;
    auto* costs = reinterpret_cast<uint32_t*>(work + 2 * padded * 4);
    const VDFilterKernels* k = VDFilterKernels_Current();
    auto pad = [&](uint8_t* aOut, const uint8_t* aIn) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(aOut + 4 * i, aIn, 4);
            std::memcpy(aOut + 4 * (pixels + 4 + i), aIn + 4 * (pixels - 1), 4);
        }
        std::memcpy(aOut + 16, aIn, static_cast<size_t>(pixels) * 4);
    };
    InterpolateField(aDst, aDstPitch, aSrc, aSrcPitch, pixels * 4, aRows, aKeepSecond,
                     [&](uint8_t* aOut, const uint8_t* aA, const uint8_t* aB) {
                         pad(above, aA);
                         pad(below, aB);
                         // D_k(x) for x = -1 .. pixels; the padding covers x + k from -3 to pixels + 2.
                         for (int32_t kk = -2; kk <= 2; ++kk)
                             k->edgeCosts(costs + (kk + 2) * (pixels + 2), above + 12, below + 12, pixels + 2, kk);
                         for (int32_t x = 0; x < pixels; ++x) {
                             uint32_t s[5];
                             for (int i = 0; i < 5; ++i) {
                                 const uint32_t* d = costs + i * (pixels + 2) + x; // d[1] is D(x)
                                 s[i] = d[0] + 2 * d[1] + d[2];
                             }
                             int32_t best = 0;
                             if (s[1] < s[2])
                                 best = s[0] < s[1] ? -2 : -1;
                             if (s[3] < s[best + 2])
                                 best = s[4] < s[3] ? 2 : 1;
                             const uint8_t* a = above + 16 + 4 * (x + best);
                             const uint8_t* b = below + 16 + 4 * (x - best);
                             for (int c = 0; c < 4; ++c)
                                 aOut[4 * x + c] = static_cast<uint8_t>((a[c] + b[c] + 1) >> 1);
                         }
                     });
    Zr_MempoolFree(nullptr, work);
}

VDDeinterlaceFilter::~VDDeinterlaceFilter()
{
    ZrPixmap_DestroyLinear(m_pWork);
}

bool VDDeinterlaceFilter::Configure(const ZrPixmapLayout& aLayout)
{
    if (aLayout.format != ZR_PIXMAP_XRGB8888 || aLayout.width <= 0 || aLayout.height <= 0) {
        m_bActive = false;
        return false;
    }
    m_rowBytes = 4 * aLayout.width;
    m_rowBytesAligned = (m_rowBytes + 15) & ~15;
    static const Routine kRoutines[] = {VDDeinterlace_EdgeDirected, VDDeinterlace_LineAverage, VDDeinterlace_Blend};
    m_routine = kRoutines[m_mode];
    if (m_pWork == nullptr || m_pWork->width != aLayout.width || m_pWork->height != aLayout.height) {
        ZrPixmap_DestroyLinear(m_pWork);
        m_pWork = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, aLayout.width, aLayout.height, 4);
    }
    m_bActive = m_pWork != nullptr;
    return m_bActive;
}

bool VDDeinterlaceFilter::GetParamRange(void* aMin, void* aMax, void* aDefault)
{
    *static_cast<int32_t*>(aMin) = 0;
    *static_cast<int32_t*>(aMax) = 2;
    *static_cast<int32_t*>(aDefault) = 1;
    return false;
}

bool VDDeinterlaceFilter::SetParams(const void* aParams)
{
    int32_t mode = *static_cast<const int32_t*>(aParams);
    if (mode < 0 || mode > 2)
        return false;
    if (mode == m_mode)
        return true;
    m_mode = mode;
    if (m_bActive) {
        ZrPixmapLayout l{};
        l.width = m_pWork->width;
        l.height = m_pWork->height;
        l.pitch = m_pWork->pitch;
        l.format = ZR_PIXMAP_XRGB8888;
        Configure(l);
    }
    return true;
}

void VDDeinterlaceFilter::Process(ZrPixmap** aFrame, bool)
{
    if (!m_bActive || aFrame == nullptr || *aFrame == nullptr)
        return;
    ZrPixmap* frame = *aFrame;
    if (frame->data == nullptr || frame->format != ZR_PIXMAP_XRGB8888 || frame->width != m_pWork->width ||
        frame->height != m_pWork->height)
        return;
    VDDeinterlace_BlendInPlace(frame->data, frame->pitch, m_rowBytes, m_pWork->height, m_pWork->data, m_pWork->pitch);
}
