#include "VDSharpenFilter.h"

#include <algorithm>

#include "VDFilterKernels.h"
#include "ZrPixmapAccess.h"

VDSharpenFilter::~VDSharpenFilter()
{
    ZrPixmap_DestroyLinear(m_pOutput);
}

bool VDSharpenFilter::Configure(const ZrPixmapLayout& aLayout)
{
    if (m_pOutput != nullptr && m_pOutput->width == aLayout.width && m_pOutput->height == aLayout.height)
        return true;
    ZrPixmap_DestroyLinear(m_pOutput);
    m_pOutput = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, aLayout.width, aLayout.height, 4);
    return m_pOutput != nullptr;
}

bool VDSharpenFilter::GetParamRange(void* aMin, void* aMax, void* aDefault)
{
    *static_cast<int32_t*>(aMin) = 0;
    *static_cast<int32_t*>(aMax) = 64;
    *static_cast<int32_t*>(aDefault) = 0;
    return true;
}

bool VDSharpenFilter::SetParams(const void* aParams)
{
    int32_t strength = *static_cast<const int32_t*>(aParams);
    if (strength < 0 || strength > 64)
        return false;
    m_strength = strength;
    m_neighbourWeight = -strength;
    m_centreWeight = 8 * strength + 256;
    m_borderBias = -4 * strength;
    return true;
}

// A pixel of the outer ring: missing neighbours are the nearest ones inside the frame.
void VDSharpenFilter::BorderPixel(const ZrPixmap& aIn, int32_t aX, int32_t aY)
{
    auto at = [&](int32_t x, int32_t y) {
        x = std::clamp(x, 0, aIn.width - 1);
        y = std::clamp(y, 0, aIn.height - 1);
        return aIn.data + static_cast<intptr_t>(y) * aIn.pitch + 4 * x;
    };
    const uint8_t* centre = at(aX, aY);
    uint8_t* out = m_pOutput->data + static_cast<intptr_t>(aY) * m_pOutput->pitch + 4 * aX;
    for (int c = 0; c < 3; ++c) {
        int32_t sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    sum += at(aX + dx, aY + dy)[c];
        int32_t v = m_neighbourWeight * sum + m_centreWeight * centre[c] + m_borderBias;
        out[c] = static_cast<uint8_t>(v < 0 ? 0 : (v >= 65536 ? 255 : v >> 8));
    }
    out[3] = 0;
}

void VDSharpenFilter::Process(ZrPixmap** aFrame, bool)
{
    if (m_strength == 0 || m_pOutput == nullptr || aFrame == nullptr || *aFrame == nullptr)
        return;
    const ZrPixmap& in = **aFrame;
    if (in.data == nullptr || in.width != m_pOutput->width || in.height != m_pOutput->height || in.width < 3 ||
        in.height < 3)
        return;
    const VDFilterKernels* k = VDFilterKernels_Current();
    for (int32_t y = 0; y < in.height; ++y) {
        if (y == 0 || y == in.height - 1) {
            for (int32_t x = 0; x < in.width; ++x)
                BorderPixel(in, x, y);
            continue;
        }
        const uint8_t* row = in.data + static_cast<intptr_t>(y) * in.pitch;
        k->sharpenInterior(m_pOutput->data + static_cast<intptr_t>(y) * m_pOutput->pitch, row - in.pitch, row,
                           row + in.pitch, in.width, m_strength);
        BorderPixel(in, 0, y);
        BorderPixel(in, in.width - 1, y);
    }
    *aFrame = m_pOutput;
}
