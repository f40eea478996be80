#pragma once
// A pixmap of the media runtime's own allocator, filled with seeded noise, for the pixmap benchmarks.
#include <cstdint>
#include <random>

#include "ZrPixmapAccess.h"

struct Frame
{
    ZrPixmap* p;
    Frame(int32_t aFormat, int aW, int aH) : p(ZrPixmap_CreateLinear(aFormat, aW, aH, 16))
    {
        std::mt19937 rng(7);
        ZrPixmapLayout l;
        const uint32_t bytes = ZrPixmap_CreateLinearLayout(&l, aFormat, aW, aH, 16);
        for (uint32_t i = 0; i < bytes; ++i) {
            p->data[i] = static_cast<uint8_t>(rng());
        }
    }
    ~Frame() { ZrPixmap_DestroyLinear(p); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ZrPixmap* operator->() const { return p; }
};
