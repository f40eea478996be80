#include "VDHueSatFilter.h"

#include <algorithm>
#include <cmath>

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
    for (uint32_t v = 0; v < 256; ++v)
        m_grey[v] = v * 0x010101u;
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
    for (int32_t i = 0; i < 512; ++i) {
        m_lightA[i] = darken ? (k * i + 128) >> 8 : 511 - ((k * (511 - i) + 128) >> 8);
        m_lightB[i] = m_lightA[i] < 256 ? m_lightA[i] : 511 - m_lightA[i];
    }
    for (int32_t c = 0; c < 256; ++c)
        m_sat[c] = static_cast<int32_t>((static_cast<int64_t>(c) * m_s16 + 32768) >> 16);
}

uint32_t VDHueSatFilter::MapPixel(uint32_t aPixel, int32_t aWheelSectors, int32_t aWheelRest) const
{
    const int32_t b = aPixel & 0xFF, g = (aPixel >> 8) & 0xFF, r = (aPixel >> 16) & 0xFF;
    const int32_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int32_t chroma = hi - lo, l2 = hi + lo;
    int32_t sector, pos, candidate;
    if (r >= g) {
        sector = 1;
        pos = g - b;
        candidate = r;
    } else {
        sector = 3;
        pos = b - r;
        candidate = g;
    }
    if (b > candidate) {
        sector = 5;
        pos = r - g;
    }
    if (pos < 0) {
        sector -= 1;
        pos += chroma;
    }
    const int32_t l2n = m_lightA[l2];
    const int32_t cn = std::min(m_sat[chroma], m_lightB[l2]);
    const int32_t newMin = (l2n - cn) >> 1;
    const int32_t c2 = ((l2n + cn) >> 1) - ((l2n - cn) >> 1);
    if (chroma == 0)
        return m_grey[newMin];
    int32_t q = static_cast<int32_t>((static_cast<uint32_t>(pos) * m_reciprocal[chroma] + 32768) >> 16) + aWheelRest;
    sector += aWheelSectors;
    if (q >= 255) {
        q -= 255;
        sector += 1;
    }
    const uint32_t ramp = static_cast<uint32_t>((c2 * q + 128) >> 8);
    const uint32_t full = m_grey[c2];
    const uint32_t base = m_grey[newMin];
    if (sector >= 6) // at most 5 + 5 + 1
        sector -= 6;
    switch (sector) {
    case 0:
        return base + (full & 0xFF00FFu) - ramp;
    case 1:
        return base + (full & 0xFF0000u) + (ramp << 8);
    case 2:
        return base + (full & 0xFFFF00u) - (ramp << 16);
    case 3:
        return base + (full & 0x00FF00u) + ramp;
    case 4:
        return base + (full & 0x00FFFFu) - (ramp << 8);
    default:
        return base + (full & 0x0000FFu) + (ramp << 16);
    }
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
    const int32_t sectors = wheel / 255, rest = wheel % 255;
    for (int32_t y = 0; y < px.height; ++y) {
        uint8_t* row = px.data + static_cast<intptr_t>(y) * px.pitch;
        for (int32_t x = 0; x < px.width; ++x) {
            uint8_t* p = row + 4 * x;
            uint32_t v = MapPixel(static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16), sectors, rest);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = 0;
        }
    }
}
