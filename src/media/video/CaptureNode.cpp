/*
 * Turns the properties of a capture channel into a chain of picture filters and runs that chain on
 * pictures. SetProperty records each filter twice, in the ordered chain that Preprocess walks and
 * in a slot indexed by property id, and both must change together. Flip is only an atomic flag and
 * has no filter. The methods that touch the chain or the slots hold the filter lock throughout, so
 * a property change waits until the picture in progress has left the chain.
 */
#include "CaptureNode.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "VDBrightContFilter.h"
#include "VDDeinterlaceFilter.h"
#include "VDHueSatFilter.h"
#include "VDNoiseFilter.h"
#include "VDSharpenFilter.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"

// Rows are indexed by property id, each holding minimum, maximum, step and default. While contrast
// has no filter, GetProperty answers 16 from row 2.
const CapturePropertyInfo kCapturePropertyInfo[kCapPropCount] = {{0, 64, 1, 16},    {-255, 255, 1, 0}, {0, 32, 1, 16},
                                                                 {-180, 180, 1, 0}, {-100, 100, 1, 0}, {0, 64, 1, 0},
                                                                 {0, 1, 1, 0},      {0, 2, 1, 0}};

namespace {
VDVideoFilter* NewPropertyFilter(int aId)
{
    // Paired properties share a class but get separate instances. Flip never gets here because
    // SetProperty handles it first, so the default branch serves deinterlacing.
    switch (aId) {
    case kCapPropNoise:
        return new VDNoiseFilter();
    case kCapPropBrightness:
    case kCapPropContrast:
        return new VDBrightContFilter();
    case kCapPropHue:
    case kCapPropSaturation:
        return new VDHueSatFilter();
    case kCapPropSharpen:
        return new VDSharpenFilter();
    default:
        return new VDDeinterlaceFilter();
    }
}

// The filter's record with the property's value in its place; a new filter starts from the neutral record.
void SetPropertyParams(VDVideoFilter* aFilter, int aId, int aValue, bool aNew)
{
    switch (aId) {
    case kCapPropBrightness:
    case kCapPropContrast: {
        // Setting brightness 40 on a new filter gives {40, 16}. The contrast half stays neutral,
        // because contrast is applied by its own filter.
        VDBrightContParams params{0, 16};
        if (!aNew)
            params = *static_cast<const VDBrightContParams*>(aFilter->GetParams());
        (aId == kCapPropBrightness ? params.brightness : params.contrast) = aValue;
        aFilter->SetParams(&params);
        break;
    }
    case kCapPropHue:
    case kCapPropSaturation: {
        VDHueSatParams params{0, 0, 0};
        if (!aNew)
            params = *static_cast<const VDHueSatParams*>(aFilter->GetParams());
        (aId == kCapPropHue ? params.hue : params.saturation) = aValue;
        params.lightness = 0;
        aFilter->SetParams(&params);
        break;
    }
    default: {
        const int32_t value = aValue;
        aFilter->SetParams(&value);
        break;
    }
    }
}

int PropertyValue(VDVideoFilter* aFilter, int aId)
{
    // Reads the parameter record as 32-bit words, so it depends on the field order of the records:
    // contrast and saturation are the second word, the other values the first.
    const auto* words = static_cast<const int32_t*>(aFilter->GetParams());
    return aId == kCapPropContrast || aId == kCapPropSaturation ? words[1] : words[0];
}

// Pictures of another size than the parameters' are zoomed before the filters see them.
ZrPixmapLayout FilterLayout(const ZrPixmapLayout& aCapture, const VIDEO_PARAMETER_SETTING& aParameters)
{
    // The capture height may be negative, so its absolute value is used: -480 gives a layout of
    // 480 rows.
    ZrPixmapLayout layout{};
    if (aParameters.width > 0 && aParameters.height > 0)
        ZrPixmap_CreateLinearLayout(&layout, ZR_PIXMAP_XRGB8888, aParameters.width, aParameters.height, 4);
    else
        ZrPixmap_CreateLinearLayout(&layout, ZR_PIXMAP_XRGB8888, aCapture.width, std::abs(aCapture.height), 4);
    return layout;
}
} // namespace

CaptureNode::~CaptureNode()
{
    DeleteFilters();
}

int CaptureNode::GetProperty(int aId)
{
    // The id must be within 0..7, as it indexes the slots and the table directly.
    std::lock_guard<std::mutex> guard(m_filterLock);
    if (aId == kCapPropFlip)
        return m_bFlip.load();
    if (VDVideoFilter* filter = m_propertyFilters[aId])
        return PropertyValue(filter, aId);
    return kCapturePropertyInfo[aId].m_default;
}

bool CaptureNode::SetProperty(int aId, int aValue, bool aEnable, bool aConfigure)
{
    std::lock_guard<std::mutex> guard(m_filterLock);
    if (aId == kCapPropFlip) {
        m_bFlip.store(aValue != 0 && aEnable ? 1 : 0);
        return true;
    }
    // A reference, so the assignments below change the table entry itself.
    VDVideoFilter*& slot = m_propertyFilters[aId];
    if (!aEnable) {
        // Every property has a filter of its own, so a disabled one leaves the chain whatever its partner does.
        if (slot != nullptr) {
            // Leaves the chain before it is deleted, otherwise Preprocess would call a freed
            // filter. The remaining filters keep their order.
            m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), slot), m_filters.end());
            delete slot;
            slot = nullptr;
        }
        return true;
    }
    // An existing filter is updated in place: it keeps its position in the chain and is not
    // configured again.
    if (slot != nullptr) {
        SetPropertyParams(slot, aId, aValue, false);
        return true;
    }
    VDVideoFilter* filter = nullptr;
    try {
        filter = NewPropertyFilter(aId);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (filter == nullptr)
        return false;
    try {
        // Noise reduction goes to the front, the others are appended in the order they are
        // enabled. Enabling sharpen, hue and then noise runs noise, sharpen, hue.
        if (aId == kCapPropNoise)
            m_filters.insert(m_filters.begin(), filter);
        else
            m_filters.push_back(filter);
    } catch (const std::bad_alloc&) {
        // Growing the chain failed, so neither the chain nor the slot holds the filter and it has
        // to be freed here.
        delete filter;
        return false;
    }
    if (aConfigure)
        filter->Configure(FilterLayout(m_captureImage, m_parameters));
    SetPropertyParams(filter, aId, aValue, true);
    slot = filter;
    return true;
}

void CaptureNode::ReinitFilters()
{
    std::lock_guard<std::mutex> guard(m_filterLock);
    const ZrPixmapLayout layout = FilterLayout(m_captureImage, m_parameters);
    for (VDVideoFilter* filter : m_filters)
        filter->Configure(layout);
}

ZrPixmap* CaptureNode::Preprocess(ZrPixmap* aPicture, ZrPixmap* aWork, bool aDiscontinuity)
{
    std::lock_guard<std::mutex> guard(m_filterLock);
    // With no filters the caller gets its own picture back and aWork is left unwritten, so only
    // the returned pointer may be used afterwards.
    if (m_filters.empty())
        return aPicture;
    ZrPixmap* picture = aPicture;
    if (aWork != nullptr) {
        ZrPixmap_BltEz(aWork, aPicture);
        picture = aWork;
    }
    // Each filter receives the address of the picture pointer and may replace it, and the next
    // filter works on whatever it finds there.
    for (VDVideoFilter* filter : m_filters)
        filter->Process(&picture, aDiscontinuity);
    return picture;
}

void CaptureNode::DeleteFilters()
{
    std::lock_guard<std::mutex> guard(m_filterLock);
    // The slots point to the same objects, so they are only cleared below; deleting through them
    // as well would free each filter twice.
    for (VDVideoFilter* filter : m_filters)
        delete filter;
    m_filters.clear();
    std::fill(std::begin(m_propertyFilters), std::end(m_propertyFilters), nullptr);
}

size_t CaptureNode::FilterCount()
{
    std::lock_guard<std::mutex> guard(m_filterLock);
    return m_filters.size();
}

VDVideoFilter* CaptureNode::PropertyFilter(int aId)
{
    // The lock covers only the lookup. The pointer stays valid until the property is disabled or
    // DeleteFilters runs.
    std::lock_guard<std::mutex> guard(m_filterLock);
    return aId >= 0 && aId < kCapPropCount ? m_propertyFilters[aId] : nullptr;
}
