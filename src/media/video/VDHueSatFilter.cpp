#include "VDHueSatFilter.h"

#include <cmath>

#include "VDFilterKernels.h"

VDHueSatFilter::VDHueSatFilter()
{
    ZrPixmapLayout none{};
    Configure(none);
}

bool VDHueSatFilter::Configure(const ZrPixmapLayout&)
{
    m_reciprocal[0] = 0;
    for (uint32_t c = 1; c < 256; ++c)
        m_reciprocal[c] = 0xFF0000u / c;
    BuildLightnessTables();
    return false;
}

bool VDHueSatFilter::GetParamRange(void* aMin, void* aMax, void* aDefault)
{
    *static_cast<VDHueSatParams*>(aMin) = {-180, -100, -100};
    *static_cast<VDHueSatParams*>(aMax) = {180, 100, 100};
    *static_cast<VDHueSatParams*>(aDefault) = {0, 0, 0};
    return true;
}

bool VDHueSatFilter::SetParams(const void* aParams)
{
    const VDHueSatParams& p = *static_cast<const VDHueSatParams*>(aParams);
    if (p.hue == m_params.hue && p.saturation == m_params.saturation && p.lightness == m_params.lightness)
        return true;
    m_params = p;
    m_bEnabled = p.hue != 0 || p.saturation != 0 || p.lightness != 0;
    if (!m_bEnabled)
        return true;
    const int64_t turn = static_cast<int64_t>(std::floor(p.hue * 4096.0 / 360.0 + 2048.0)) - 2048;
    const uint32_t h16 = static_cast<uint32_t>(turn & 4095) * 16;
    const int32_t s16 = static_cast<int32_t>((p.saturation + 100) * 40.96) * 16;
    const int32_t l16 = (static_cast<int32_t>((p.lightness + 100) * 40.96) - 4096) * 16;
    if (h16 != m_h16 || s16 != m_s16 || l16 != m_l16) {
        m_h16 = h16;
        m_s16 = s16;
        m_l16 = l16;
        BuildLightnessTables();
    }
    return true;
}

void VDHueSatFilter::BuildLightnessTables()
{
    const bool darken = m_l16 <= 127;
    const int32_t k = darken ? ((m_l16 + 128) >> 8) + 256 : 256 - ((m_l16 + 128) >> 8);
    m_darken = darken;
    m_lightScale = k;
    for (int32_t i = 0; i < 512; ++i) {
        m_lightA[i] = darken ? (k * i + 128) >> 8 : 511 - ((k * (511 - i) + 128) >> 8);
        m_lightB[i] = m_lightA[i] < 256 ? m_lightA[i] : 511 - m_lightA[i];
    }
    for (int32_t c = 0; c < 256; ++c)
        m_sat[c] = static_cast<int32_t>((static_cast<int64_t>(c) * m_s16 + 32768) >> 16);
}

void VDHueSatFilter::Process(ZrPixmap** aFrame, bool)
{
    if (!m_bEnabled || aFrame == nullptr || *aFrame == nullptr || (*aFrame)->data == nullptr)
        return;
    const ZrPixmap& px = **aFrame;
    const int32_t h16s = static_cast<int16_t>(static_cast<uint16_t>(3 * m_h16));
    int32_t wheel = (h16s >> 7) + 510 * (((((6 * static_cast<int32_t>(m_h16)) >> 8) + 256) >> 9) % 3);
    if (wheel < 0)
        wheel += 1530;
    else if (wheel > 1529)
        wheel -= 1530;
    // The saturation table is (c * s16 + 32768) >> 16, and s16 is a multiple of 16.
    const VDHueSatRow map = {m_reciprocal, m_lightA,   m_lightB,     m_sat,   wheel / 255,
                             wheel % 255,  m_s16 >> 4, m_lightScale, m_darken};
    const VDFilterKernels* k = VDFilterKernels_Current();
    for (int32_t y = 0; y < px.height; ++y)
        k->hueSatRow(px.data + static_cast<intptr_t>(y) * px.pitch, px.width, map);
}
