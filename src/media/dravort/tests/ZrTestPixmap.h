#pragma once
// A pixmap for tests whose planes are separate heap blocks of exactly the bytes the geometry spans, so that the
// address sanitizer sees any read or write past a plane. Rows may be padded (pitch beyond the row bytes) and run
// bottom-up; the padding holds a sentinel that PaddingIntact() checks afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ZrPixmap.h"

class CZrTestPixmap
{
public:
    static constexpr uint8_t kSentinel = 0xE7;

    // aPad bytes of padding after each row; aBottomUp makes every pitch negative.
    CZrTestPixmap(int32_t aFormat, int32_t aWidth, int32_t aHeight, int32_t aPad = 0, bool aBottomUp = false)
    {
        const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aFormat));
        m_pixmap.width = aWidth;
        m_pixmap.height = aHeight;
        m_pixmap.format = aFormat;
        Plane(0, ZrPxGeometry::PrimaryRowBytes(info, aWidth), ZrPxGeometry::PrimaryRows(info, aHeight), aPad, aBottomUp,
              m_pixmap.data, m_pixmap.pitch);
        if (info.chromaPlanes >= 1) {
            Plane(1, ZrPxGeometry::ChromaRowBytes(info, aWidth), ZrPxGeometry::ChromaRows(info, aHeight), aPad,
                  aBottomUp, m_pixmap.data2, m_pixmap.pitch2);
        }
        if (info.chromaPlanes == 2) {
            Plane(2, ZrPxGeometry::ChromaRowBytes(info, aWidth), ZrPxGeometry::ChromaRows(info, aHeight), aPad,
                  aBottomUp, m_pixmap.data3, m_pixmap.pitch3);
        }
        if (info.paletteSize) {
            m_palette.resize(static_cast<size_t>(info.paletteSize));
            m_pixmap.palette = m_palette.data();
        }
    }

    ZrPixmap* operator->() { return &m_pixmap; }
    ZrPixmap* Get() { return &m_pixmap; }

    int64_t RowBytes(int aPlane) const { return m_planes[aPlane].rowBytes; }
    int64_t Rows(int aPlane) const { return m_planes[aPlane].rows; }
    // Row aRow of plane aPlane (0 primary, 1 Cb or interleaved chroma, 2 Cr), counted from the top.
    uint8_t* Row(int aPlane, int64_t aRow)
    {
        const PlaneData& p = m_planes[aPlane];
        return p.top + p.pitch * aRow;
    }

    // Every pixel byte from aSeed; padding keeps its sentinel.
    void FillRandom(uint32_t aSeed)
    {
        std::mt19937 rng(aSeed);
        ForEachPixelByte([&](uint8_t& b, int, int64_t, int64_t) { b = static_cast<uint8_t>(rng()); });
    }
    // Pixel bytes from a function of (plane, row, byte in the row).
    template <class F>
    void Fill(F aValue)
    {
        ForEachPixelByte([&](uint8_t& b, int aPlane, int64_t aRow, int64_t aByte) {
            b = static_cast<uint8_t>(aValue(aPlane, aRow, aByte));
        });
    }
    bool PaddingIntact() const
    {
        for (const PlaneData& p : m_planes) {
            // In memory order: every row but the highest is followed by its padding.
            const int64_t step = p.pitch < 0 ? -p.pitch : p.pitch;
            for (int64_t r = 0; r + 1 < p.rows; ++r) {
                const uint8_t* row = p.block.get() + step * r;
                for (int64_t b = p.rowBytes; b < step; ++b) {
                    if (row[b] != kSentinel) {
                        return false;
                    }
                }
            }
        }
        return true;
    }
    std::vector<uint8_t> PlaneBytes(int aPlane)
    {
        std::vector<uint8_t> out;
        for (int64_t r = 0; r < m_planes[aPlane].rows; ++r) {
            out.insert(out.end(), Row(aPlane, r), Row(aPlane, r) + m_planes[aPlane].rowBytes);
        }
        return out;
    }

private:
    struct PlaneData
    {
        std::unique_ptr<uint8_t[]> block;
        uint8_t* top = nullptr;
        int64_t pitch = 0;
        int64_t rowBytes = 0;
        int64_t rows = 0;
    };

    void Plane(int aIndex, int64_t aRowBytes, int64_t aRows, int32_t aPad, bool aBottomUp, uint8_t*& aData,
               int32_t& aPitch)
    {
        PlaneData& p = m_planes[aIndex];
        p.rowBytes = aRowBytes;
        p.rows = aRows;
        const int64_t step = aRowBytes + aPad;
        // The last row ends the block: no padding after it.
        const int64_t size = aRows > 0 ? (aRows - 1) * step + aRowBytes : 0;
        p.block.reset(new uint8_t[static_cast<size_t>(size > 0 ? size : 1)]);
        std::memset(p.block.get(), kSentinel, static_cast<size_t>(size > 0 ? size : 1));
        p.pitch = aBottomUp ? -step : step;
        p.top = aBottomUp && aRows > 0 ? p.block.get() + (aRows - 1) * step : p.block.get();
        aData = p.top;
        aPitch = static_cast<int32_t>(p.pitch);
        m_nPlanes = aIndex + 1;
    }
    template <class F>
    void ForEachPixelByte(F aF)
    {
        for (int i = 0; i < m_nPlanes; ++i) {
            for (int64_t r = 0; r < m_planes[i].rows; ++r) {
                uint8_t* row = Row(i, r);
                for (int64_t b = 0; b < m_planes[i].rowBytes; ++b) {
                    aF(row[b], i, r, b);
                }
            }
        }
    }

    ZrPixmap m_pixmap{};
    PlaneData m_planes[3];
    int m_nPlanes = 0;
    std::vector<uint32_t> m_palette;
};
