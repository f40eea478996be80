#include "ZrPxNoiseReduction.h"

#include <cstring>

#include "ZrMempool.h"
#include "ZrPxKernels.h"

namespace {

// Words per row of a supported format, 0 for the others.
uint32_t WordsPerRow(const ZrPixmap& aPixmap)
{
    const int64_t w = aPixmap.width < 0 ? 0 : aPixmap.width;
    switch (aPixmap.format) {
    case ZR_PIXMAP_RGB888:
        return static_cast<uint32_t>((3 * w + 3) / 4);
    case ZR_PIXMAP_XRGB8888:
        return static_cast<uint32_t>(w);
    case ZR_PIXMAP_UYVY:
    case ZR_PIXMAP_YUYV:
        return static_cast<uint32_t>((2 * w + 3) / 4);
    default:
        return 0;
    }
}

int64_t Rows(const ZrPixmap& aPixmap)
{
    const int64_t h = aPixmap.height < 0 ? -int64_t{aPixmap.height} : aPixmap.height;
    return ZrPxGeometry::PrimaryRows(*ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aPixmap.format)), h);
}

// Whole words of every row. RGB888 rows are filtered over their own 3 x width bytes only: the last word of a row
// would otherwise reach past the pixels (and past a buffer whose pitch is the row).
template <bool Rgb888>
void Filter(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap)
{
    const uint32_t words = WordsPerRow(*aPixmap);
    const int32_t bytes = Rgb888 ? 3 * aPixmap->width : static_cast<int32_t>(4 * words);
    const ZrPxNoiseKernel row = ZrPx_ActiveKernels().pfnNoiseRow;
    for (int32_t r = 0; r < aPixmap->height; ++r) {
        row(aPixmap->data + static_cast<int64_t>(aPixmap->pitch) * r,
            reinterpret_cast<uint8_t*>(aState->history + static_cast<int64_t>(words) * r), bytes,
            aState->lowThreshold[0], aState->highThreshold[0]);
    }
}

auto FilterFor(int32_t aFormat)
{
    return aFormat == ZR_PIXMAP_RGB888 ? &Filter<true> : &Filter<false>;
}

// History words of the pixmap; false for an unsupported format or a history beyond a 32-bit block.
bool HistoryWords(const ZrPixmap& aPixmap, uint32_t& aWords)
{
    const bool format = aPixmap.format == ZR_PIXMAP_RGB888 || aPixmap.format == ZR_PIXMAP_XRGB8888 ||
                        aPixmap.format == ZR_PIXMAP_UYVY || aPixmap.format == ZR_PIXMAP_YUYV;
    const uint64_t words = uint64_t{WordsPerRow(aPixmap)} * static_cast<uint64_t>(Rows(aPixmap));
    if (!format || aPixmap.width < 0 || words * 4 > UINT32_MAX - 64) {
        return false;
    }
    aWords = static_cast<uint32_t>(words);
    return true;
}

} // namespace

ZrPxNoiseReduction* ZrPixmap_CreateNoiseReduction(const ZrPixmap* aPixmap)
{
    if (aPixmap == nullptr) {
        return nullptr;
    }
    uint32_t words = 0;
    if (!HistoryWords(*aPixmap, words)) {
        return nullptr;
    }
    auto* state = static_cast<ZrPxNoiseReduction*>(Zr_MempoolAlloc(nullptr, sizeof(ZrPxNoiseReduction)));
    if (state == nullptr) {
        return nullptr;
    }
    std::memset(state, 0, sizeof(*state));
    state->history = static_cast<uint32_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, 4 * words + 4));
    if (state->history == nullptr) {
        Zr_MempoolFree(nullptr, state);
        return nullptr;
    }
    std::memset(state->history, 0, 4 * size_t{words});
    state->historyWords = words;
    state->filter = FilterFor(aPixmap->format);
    return state;
}

void ZrPixmap_DestroyNoiseReduction(ZrPxNoiseReduction* aState)
{
    if (aState == nullptr) {
        return;
    }
    Zr_MempoolFree(nullptr, aState->history);
    Zr_MempoolFree(nullptr, aState);
}

int ZrPixmap_ResetNoiseReduction(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap)
{
    uint32_t words = 0;
    if (aPixmap == nullptr || !HistoryWords(*aPixmap, words)) {
        Zr_MempoolFree(nullptr, aState->history);
        aState->history = nullptr;
        aState->historyWords = 0;
        return 0;
    }
    // A fresh aligned block: a resize could lose the alignment, and a failure keeps the old block (freed by Destroy).
    auto* history = static_cast<uint32_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, 4 * words + 4));
    if (history == nullptr) {
        return 0;
    }
    std::memset(history, 0, 4 * size_t{words});
    Zr_MempoolFree(nullptr, aState->history);
    aState->history = history;
    aState->historyWords = words;
    aState->filter = FilterFor(aPixmap->format);
    return 1;
}

void ZrPixmap_SetThresholdToNR(ZrPxNoiseReduction* aState, int32_t aThreshold)
{
    const int16_t low = aThreshold == 0 ? 0 : static_cast<int16_t>((aThreshold >> 1) + 1);
    const int16_t high = static_cast<int16_t>(aThreshold);
    for (int i = 0; i < 4; ++i) {
        aState->lowThreshold[i] = low;
        aState->highThreshold[i] = high;
    }
}

void ZrPixmap_RunNoiseReduction(ZrPxNoiseReduction* aState, const ZrPixmap* aPixmap)
{
    aState->filter(aState, aPixmap);
}
