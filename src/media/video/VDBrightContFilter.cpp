/*
 * Changes brightness and contrast of video frames in place. SetParams stores the parameters,
 * rebuilds three lookup tables and decides whether the filter is enabled; Configure picks the
 * member routine for the pixel format. Process then calls that routine, so a frame is altered only
 * after both a successful Configure and a SetParams with non-neutral values. XRGB frames bypass
 * the tables and go row by row through the kernels from VDFilterKernels_Current.
 */
#include "VDBrightContFilter.h"

#include <cmath>
#include <cstdint>

#include "VDFilterKernels.h"
#include "ZrLog.h"

namespace {

// Entries (s + i d) in 16.16 fixed point with rounding, limited to 0..255.
void FillTable(uint8_t* aTable, float aStart, float aStep)
{
    // Adding 0.5 before floor rounds the start to the nearest 16.16 value; the extra 32768 is one
    // half, so that the later shift by 16 rounds instead of truncating.
    const int64_t start = static_cast<int64_t>(std::floor(aStart * 65536.0f + 0.5f)) + 32768;
    const int64_t step = static_cast<int64_t>(std::floor(aStep * 65536.0f + 0.5f));
    for (int i = 0; i < 256; ++i) {
        int64_t e = start + i * step;
        // 1 << 24 is 256.0 in 16.16, so anything from there on becomes 255. The 64-bit sum leaves
        // room for steep steps and negative starts before the limits apply.
        aTable[i] = static_cast<uint8_t>(e < 0 ? 0 : (e >= (int64_t{1} << 24) ? 255 : e >> 16));
    }
}

void MapPlane(uint8_t* aData, int32_t aPitch, int32_t aBytes, int32_t aRows, const uint8_t* aTable)
{
    if (aData == nullptr)
        return;
    for (int32_t y = 0; y < aRows; ++y) {
        // Widened before the multiplication so that a large frame cannot overflow 32 bits. Bytes
        // between aBytes and the pitch stay untouched.
        uint8_t* row = aData + static_cast<intptr_t>(y) * aPitch;
        for (int32_t x = 0; x < aBytes; ++x)
            row[x] = aTable[row[x]];
    }
}

} // namespace

void BrightCont_Process_32(const ZrPixmap* aFrame, int32_t aBrightness, int32_t aContrast)
{
    if (aFrame == nullptr || aFrame->data == nullptr || aFrame->width <= 0 || aFrame->height <= 0 ||
        aFrame->pitch <= 0) {
        ZR_LOG_WRITE_A(1, "BrightCont_Process_32: input parameter error, px:0x%.8x, data:0x%.8x, w:%d, h:%d, pitch:%d",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(aFrame)),
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(aFrame != nullptr ? aFrame->data : nullptr)),
                       aFrame != nullptr ? aFrame->width : 0, aFrame != nullptr ? aFrame->height : 0,
                       aFrame != nullptr ? aFrame->pitch : 0);
        return;
    }
    const VDFilterKernels* k = VDFilterKernels_Current();
    for (int32_t y = 0; y < aFrame->height; ++y) {
        uint8_t* row = aFrame->data + static_cast<intptr_t>(y) * aFrame->pitch;
        // The sign selects the kernel, which gets the magnitude: brightness -20 calls brightSub
        // with 20.
        if (aBrightness >= 0)
            k->brightAdd(row, aFrame->width, aContrast, aBrightness);
        else
            k->brightSub(row, aFrame->width, aContrast, -aBrightness);
    }
}

VDBrightContFilter::VDBrightContFilter()
{
    BuildTables();
}

void VDBrightContFilter::BuildTables()
{
    // Contrast counts in sixteenths, 16 being unity. Example for m_tableL: contrast 8 and
    // brightness 10 give g = 0.5 and a = 9.5, so entry 100 is 9.5 + 50 plus the rounding half,
    // which is 60.
    const float g = static_cast<float>(m_params.contrast) * 0.0625f;
    const float a = static_cast<float>(m_params.brightness) - 0.5f;
    FillTable(m_tableL, a, g);
    // Contrast pivots on luma 16 and on chroma 128, so these levels keep their place when contrast
    // changes. Brightness is scaled down for luma and left out for chroma, which would otherwise
    // shift in colour.
    FillTable(m_tableY, (1.0f - g) * 16.0f + a * 0.858824f, g);
    FillTable(m_tableC, (1.0f - g) * 128.0f, g);
}

bool VDBrightContFilter::GetParamRange(void* aMin, void* aMax, void* aDefault)
{
    *static_cast<VDBrightContParams*>(aMin) = {-255, 0};
    *static_cast<VDBrightContParams*>(aMax) = {255, 32};
    *static_cast<VDBrightContParams*>(aDefault) = {0, 16};
    return true;
}

bool VDBrightContFilter::SetParams(const void* aParams)
{
    const VDBrightContParams& p = *static_cast<const VDBrightContParams*>(aParams);
    // Equal parameters skip the rebuild of the tables.
    if (p.brightness == m_params.brightness && p.contrast == m_params.contrast)
        return true;
    m_params = p;
    BuildTables();
    m_bEnabled = p.brightness != 0 || p.contrast != 16;
    return true;
}

bool VDBrightContFilter::Configure(const ZrPixmapLayout& aLayout)
{
    switch (aLayout.format) {
    case ZR_PIXMAP_RGB888:
        m_routine = &VDBrightContFilter::ProcessRgb24;
        break;
    case ZR_PIXMAP_XRGB8888:
        m_routine = &VDBrightContFilter::ProcessXrgb;
        break;
    case ZR_PIXMAP_Y8:
        m_routine = &VDBrightContFilter::ProcessLuma;
        break;
    case ZR_PIXMAP_YUV444:
    case ZR_PIXMAP_YUV422:
    case ZR_PIXMAP_YUV420:
    case ZR_PIXMAP_YUV411:
    case ZR_PIXMAP_YUV410: {
        // Indexed by the distance from ZR_PIXMAP_YUV444, so the rows rely on the five format
        // values being consecutive and in the order of the case labels. A pair holds the
        // horizontal and vertical chroma shift.
        static const int kShifts[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}};
        const int* s = kShifts[aLayout.format - ZR_PIXMAP_YUV444];
        m_chromaShiftX = s[0];
        m_chromaShiftY = s[1];
        m_routine = &VDBrightContFilter::ProcessPlanar;
        break;
    }
    default:
        return false;
    }
    BuildTables();
    return true;
}

void VDBrightContFilter::Process(ZrPixmap** aFrame, bool)
{
    if (m_bEnabled && m_routine != nullptr && aFrame != nullptr && *aFrame != nullptr)
        (this->*m_routine)(**aFrame);
}

void VDBrightContFilter::ProcessRgb24(const ZrPixmap& aFrame)
{
    // Three bytes per pixel go through the same table, so the order of the colour channels does
    // not matter.
    MapPlane(aFrame.data, aFrame.pitch, 3 * aFrame.width, aFrame.height, m_tableL);
}

void VDBrightContFilter::ProcessXrgb(const ZrPixmap& aFrame)
{
    BrightCont_Process_32(&aFrame, m_params.brightness, m_params.contrast);
}

void VDBrightContFilter::ProcessLuma(const ZrPixmap& aFrame)
{
    MapPlane(aFrame.data, aFrame.pitch, aFrame.width, aFrame.height, m_tableY);
}

void VDBrightContFilter::ProcessPlanar(const ZrPixmap& aFrame)
{
    MapPlane(aFrame.data, aFrame.pitch, aFrame.width, aFrame.height, m_tableY);
    // With shifts {1, 1} a 640 x 480 frame has chroma planes of 320 x 240. A null chroma plane is
    // skipped by MapPlane.
    const int32_t w = aFrame.width >> m_chromaShiftX, h = aFrame.height >> m_chromaShiftY;
    MapPlane(aFrame.data2, aFrame.pitch2, w, h, m_tableC);
    MapPlane(aFrame.data3, aFrame.pitch3, w, h, m_tableC);
}
