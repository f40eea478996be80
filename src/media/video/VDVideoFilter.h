#pragma once
// The capture-side filter: configured for one frame layout, given its parameter record, then run on every frame.
// Filters are not thread-safe; the engine calls every operation of a channel's filters under its filter lock.
// Objects live in the media runtime's pool 0.
#include <cstddef>
#include <cstdint>

#include "ZrMempool.h"
#include "ZrPixmap.h"

class VDVideoFilter
{
public:
    virtual ~VDVideoFilter() = default;
    // Prepares for frames of the layout; false for a format the filter cannot take or no memory.
    virtual bool Configure(const ZrPixmapLayout& aLayout) = 0;
    // Limits of the parameter record, one record each.
    virtual bool GetParamRange(void* aMin, void* aMax, void* aDefault) = 0;
    virtual bool SetParams(const void* aParams) = 0;
    virtual const void* GetParams() = 0;
    // Filters *aFrame; a filter may point aFrame at a pixmap of its own.
    virtual void Process(ZrPixmap** aFrame, bool aDiscontinuity) = 0;

    static void* operator new(size_t aSize) { return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize)); }
    static void operator delete(void* aBlock) { Zr_MempoolFree(nullptr, aBlock); }

protected:
    VDVideoFilter() = default;
    VDVideoFilter(const VDVideoFilter&) = delete;
    VDVideoFilter& operator=(const VDVideoFilter&) = delete;
};

// The pixmap a layout describes over a buffer (null for none: the plane offsets become addresses from 0).
inline ZrPixmap VDLayoutPixmap(const ZrPixmapLayout& aLayout, uint8_t* aBase = nullptr)
{
    ZrPixmap px{};
    px.width = aLayout.width;
    px.height = aLayout.height;
    px.pitch = aLayout.pitch;
    px.format = aLayout.format;
    const intptr_t base = reinterpret_cast<intptr_t>(aBase);
    px.data = reinterpret_cast<uint8_t*>(base + aLayout.data);
    px.palette = aLayout.palette;
    px.data2 = reinterpret_cast<uint8_t*>(base + aLayout.data2);
    px.pitch2 = aLayout.pitch2;
    px.data3 = reinterpret_cast<uint8_t*>(base + aLayout.data3);
    px.pitch3 = aLayout.pitch3;
    return px;
}
