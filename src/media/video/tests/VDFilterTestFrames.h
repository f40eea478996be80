#pragma once
// XRGB frames for the filter tests, and the CPU feature words that select each form of the row routines.
#include <cstdint>
#include <cstring>
#include <vector>

#include "DrCpuInfo.h"
#include "VDFilterKernels.h"
#include "ZrPixmap.h"

struct VDTestForm
{
    const char* name;
    uint32_t features;
    bool packed; // the MMX routines of brightness and sharpen
    bool averaging; // the SSE blends
    uint32_t vectors = 0; // the AVX2 and AVX-512 forms, where the processor has them (else the ones below again)
};

inline const VDTestForm kVDTestForms[] = {
    {"plain", 0, false, false},
    {"mmx", ZR_CPU_MMX, true, false},
    {"sse", ZR_CPU_MMX | ZR_CPU_SSE, true, true},
    {"sse2", ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2, true, true},
    {"avx2", ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2, true, true, ZR_CPU_VECTOR_AVX2},
    {"avx512", ZR_CPU_MMX | ZR_CPU_SSE | ZR_CPU_SSE2, true, true, ZR_CPU_VECTOR_AVX2 | ZR_CPU_VECTOR_AVX512},
};

// Forces one form for the scope.
class VDTestUseForm
{
public:
    explicit VDTestUseForm(uint32_t aFeatures, uint32_t aVectors = 0) { VDFilterKernels_Use(aFeatures, aVectors); }
    explicit VDTestUseForm(const VDTestForm& aForm) : VDTestUseForm(aForm.features, aForm.vectors) {}
    ~VDTestUseForm() { VDFilterKernels_Use(Zr_GetCpuInfo()->features, Zr_GetCpuVectorRecord()); }
    VDTestUseForm(const VDTestUseForm&) = delete;
    VDTestUseForm& operator=(const VDTestUseForm&) = delete;
};

// A frame with rows padded beyond the width, so that a routine writing past a row shows.
struct VDTestFrame
{
    int32_t width, height, pitch;
    std::vector<uint8_t> bytes;
    ZrPixmap px{};

    VDTestFrame(int32_t aWidth, int32_t aHeight, uint32_t aFill = 0)
        : width(aWidth), height(aHeight), pitch(aWidth * 4 + 8), bytes(static_cast<size_t>(pitch) * aHeight, 0xEE)
    {
        for (int32_t y = 0; y < aHeight; ++y)
            for (int32_t x = 0; x < aWidth; ++x)
                Set(x, y, aFill);
        px.width = aWidth;
        px.height = aHeight;
        px.pitch = pitch;
        px.format = ZR_PIXMAP_XRGB8888;
        px.data = bytes.data();
    }
    VDTestFrame(const VDTestFrame& aOther) : VDTestFrame(aOther.width, aOther.height)
    {
        bytes = aOther.bytes;
        px.data = bytes.data();
    }
    uint8_t* At(int32_t aX, int32_t aY) { return bytes.data() + static_cast<size_t>(aY) * pitch + 4 * aX; }
    void Set(int32_t aX, int32_t aY, uint32_t aPixel) { std::memcpy(At(aX, aY), &aPixel, 4); }
    uint32_t Get(int32_t aX, int32_t aY)
    {
        uint32_t v;
        std::memcpy(&v, At(aX, aY), 4);
        return v;
    }
    // A reproducible camera-like scene: gradients, edges and noise, every byte in use.
    void FillScene(uint32_t aSeed)
    {
        uint32_t s = aSeed * 2654435761u + 1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                s = s * 1664525u + 1013904223u;
                uint8_t* p = At(x, y);
                int edge = ((x / 7) + (y / 5)) % 3 == 0 ? 90 : 0;
                p[0] = static_cast<uint8_t>((x * 3 + edge + (s >> 28)) & 0xFF);
                p[1] = static_cast<uint8_t>((y * 5 + x + edge + (s >> 27)) & 0xFF);
                p[2] = static_cast<uint8_t>((200 - x + y * 2 + (s >> 26)) & 0xFF);
                p[3] = static_cast<uint8_t>(s >> 8);
            }
    }
    ZrPixmapLayout Layout() const
    {
        ZrPixmapLayout l{};
        l.width = width;
        l.height = height;
        l.pitch = pitch;
        l.format = ZR_PIXMAP_XRGB8888;
        return l;
    }
};
