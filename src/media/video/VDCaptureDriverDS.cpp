// The capture driver: initialisation, the size list and format negotiation.
#include "VDCaptureDriverDS.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "KwPlatformErrors.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPixmapAccess.h"

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr int64_t kDefaultPeriod = 666666;
constexpr int kStandardSizes[][2] = {{352, 288}, {320, 240}, {640, 480}, {720, 576}, {176, 144}};
constexpr int kLargeSizes[][2] = {{1024, 768}, {1280, 1024}, {1920, 1080}};

uint32_t KeyOf(int aWidth, int aHeight)
{
    return uint32_t(aWidth) << 16 | (uint32_t(std::abs(aHeight)) & 0xFFFFu);
}

uint32_t Masked(uint32_t aKey)
{
    return aKey & ~VDCaptureDriverDS::kScaled;
}

int WidthOf(uint32_t aKey)
{
    return int(Masked(aKey) >> 16);
}

int HeightOf(uint32_t aKey)
{
    return int(aKey & 0xFFFFu);
}

int FormatOfHeader(const BITMAPINFOHEADER* aHeader, int* aVariant = nullptr)
{
    int variant = 0;
    const int format = ZrPixmap_GetFormatFromBitmapInfo(aHeader, &variant);
    if (aVariant != nullptr) {
        *aVariant = variant;
    }
    return format;
}

uint32_t ImageSize(const BITMAPINFOHEADER& aHeader, int aWidth, int aHeight)
{
    return uint32_t(aHeader.biPlanes) * uint32_t((aWidth * aHeader.biBitCount + 31) / 32) *
           uint32_t(std::abs(aHeight)) * 4;
}

std::vector<uint8_t> HeaderOf(const KwCameraFormat& aFormat)
{
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = aFormat.m_width;
    header->biHeight = aFormat.m_height;
    header->biPlanes = 1;
    header->biBitCount = WORD(KwCameraBitCount(aFormat.m_pixel));
    header->biCompression = KwCameraCompression(aFormat.m_pixel);
    header->biSizeImage = uint32_t(KwCameraFrameBytes(aFormat.m_pixel, aFormat.m_width, aFormat.m_height));
    return bytes;
}

KwCameraPixel PixelOfSubtype(const VDMediaSubtype& aSubtype)
{
    if (std::strcmp(aSubtype.name, "RGB24") == 0) {
        return KwCameraPixel::Rgb24;
    }
    if (std::strcmp(aSubtype.name, "RGB32") == 0) {
        return KwCameraPixel::Rgb32;
    }
    return aSubtype.fourcc != 0 ? KwCameraPixelOf(aSubtype.fourcc, 0) : KwCameraPixel::None;
}

} // namespace

bool VDSubtypeOfHeader(const BITMAPINFOHEADER* aHeader, uint32_t aLength, VDMediaSubtype* aSubtype)
{
    static const uint32_t kYuv[] = {
        KwMakeFourCC('I', 'Y', 'U', 'V'), KwMakeFourCC('Y', 'U', 'Y', 'V'), KwMakeFourCC('U', 'Y', 'V', 'Y'),
        KwMakeFourCC('Y', 'V', 'U', '9'), KwMakeFourCC('Y', '4', '1', 'P'), KwMakeFourCC('A', 'Y', 'U', 'V'),
        KwMakeFourCC('Y', 'V', 'Y', 'U'), KwMakeFourCC('I', 'F', '0', '9'), KwMakeFourCC('Y', 'V', '1', '2'),
        KwMakeFourCC('Y', 'U', 'Y', '2'), KwMakeFourCC('Y', 'V', '1', '6'), KwMakeFourCC('Y', '4', '1', '1'),
        KwMakeFourCC('Y', '2', '1', '1')};
    static thread_local char fourccText[5];
    const uint32_t compression = aHeader->biCompression;
    const char* name = nullptr;
    uint32_t fourcc = 0;
    if (compression == kBiRgb && aHeader->biPlanes == 1) {
        switch (aHeader->biBitCount) {
        case 1:
            name = "RGB1";
            break;
        case 4:
            name = "RGB4";
            break;
        case 8:
            name = "RGB8";
            break;
        case 16:
            name = "RGB555";
            break;
        case 24:
            name = "RGB24";
            break;
        case 32:
            name = "RGB32";
            break;
        default:
            break;
        }
    } else if (compression == kBiBitfields && aLength >= sizeof(BITMAPINFOHEADER) + 12) {
        uint32_t masks[4] = {0, 0, 0, 0};
        std::memcpy(masks, reinterpret_cast<const uint8_t*>(aHeader) + sizeof(BITMAPINFOHEADER), 12);
        // A header longer than 107 bytes carries an alpha mask too.
        if (aLength > 107) {
            std::memcpy(&masks[3], reinterpret_cast<const uint8_t*>(aHeader) + 52, 4);
        }
        const int bits = aHeader->biBitCount;
        if (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) {
            name = masks[3] == 0 ? "RGB555" : masks[3] == 0x8000 ? "ARGB1555" : nullptr;
        } else if (bits == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F && masks[3] == 0) {
            name = "RGB565";
        } else if (bits == 24 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF && masks[3] == 0) {
            name = "RGB24";
        } else if (bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
            name = masks[3] == 0 ? "RGB32" : masks[3] == 0xFF000000u ? "ARGB32" : nullptr;
        }
    } else if (std::find(std::begin(kYuv), std::end(kYuv), compression) != std::end(kYuv)) {
        std::memcpy(fourccText, &compression, 4);
        fourccText[4] = 0;
        name = fourccText;
        fourcc = compression;
    }
    if (name == nullptr) {
        return false;
    }
    *aSubtype = {name, fourcc, true, false, aHeader->biSizeImage};
    return true;
}

VDCaptureDriverDS::VDCaptureDriverDS(std::shared_ptr<CKwCameraDevice> aDevice) : m_device(std::move(aDevice)) {}

VDCaptureDriverDS::~VDCaptureDriverDS()
{
    Shutdown();
    // A frame period set outside a lock runs the device without a built graph; it must not outlive the callback.
    if (m_graphActive) {
        StopGraph();
    }
}

HRESULT VDCaptureDriverDS::Step(const char* aStep) const
{
    return m_device->Faults().Check(aStep);
}

bool VDCaptureDriverDS::FailInit(const char* aText, HRESULT aResult)
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShowFailed while Init: %s: [%08lx]", aText,
                   static_cast<unsigned long>(aResult));
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow Filter graph %p:", static_cast<void*>(this));
    TearDownGraph();
    m_inited = false;
    return false;
}

bool VDCaptureDriverDS::Init(HWND aParentWindow, int aChannelIndex)
{
    (void)aParentWindow;
    m_channelIndex = aChannelIndex;
    m_videoCallback.SetChannelIndex(aChannelIndex);
    m_mediaTypes.clear();
    m_sizes.clear();
    m_otherFormats.clear();
    HRESULT hr = Step("CreateInstance(CLSID_FilterGraph)");
    if (FAILED(hr)) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "DShow: FAILED(CreateInstance(CLSID_FilterGraph) ) with error: %08lx",
                       static_cast<unsigned long>(hr));
        return false;
    }
    m_inited = true;
    if (FAILED(hr = Step("find graph builder if"))) {
        return FailInit("find graph builder if", hr);
    }
    if (FAILED(hr = Step("create filter graph builder"))) {
        return FailInit("create filter graph builder", hr);
    }
    hr = m_device->Identity().m_bindable ? Step("create capture filter") : E_FAIL;
    if (FAILED(hr)) {
        return FailInit("create capture filter", hr);
    }
    if (FAILED(hr = Step("add capture filter"))) {
        return FailInit("add capture filter", hr);
    }
    m_isDv = false;
    const bool dvDevice = m_device->IsDv() && m_device->CurrentFormat().m_pixel == KwCameraPixel::Dv;
    if (dvDevice) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::GetDevType, this is DV device.");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow::Init: detect DV device.");
        if (FAILED(hr = InitDv())) {
            return false;
        }
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::GetDevType, not dv format type.");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::GetDevType, unknow device type.");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, " It is normal device. this=%p", static_cast<void*>(this));
        if (FAILED(hr = Step("find WDM capture pin"))) {
            return FailInit("find WDM capture pin", hr);
        }
    }
    if (m_isDv) {
        // The decoder's output is the one media type; the camcorder's own size and period.
        auto type = std::make_unique<MediaType>();
        type->m_header = HeaderOf(CaptureFormat());
        type->m_period = GetFramePeriod();
        m_mediaTypes.push_back(std::move(type));
    } else if (!dvDevice) {
        for (const KwCameraFormat& format : m_device->Formats()) {
            auto type = std::make_unique<MediaType>();
            type->m_header = HeaderOf(format);
            type->m_period = format.m_framePeriod;
            m_mediaTypes.push_back(std::move(type));
        }
    }
    if (!BuildSizes()) {
        return false; // the objects made so far stay, as with a device that gives no period
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow Init: Supported pic size formats = %d, nSupportOtherFmtNum:%d",
                   static_cast<int>(m_sizes.size()), static_cast<int>(m_otherFormats.size()));
    if (FAILED(hr = Step("find video format config if"))) {
        return FailInit("find video format config if", hr);
    }
    DiscoverCrossbars();
    if (FAILED(hr = Step("find graph control interface"))) {
        return FailInit("find graph control interface", hr);
    }
    if (m_sizes.empty()) {
        return false;
    }
    ProbeStandardSizes();
    SortSizes();
    ProbeLargeSizes();
    // Only sizes the engine can code: multiples of 8 within 1920x1088.
    m_sizes.erase(std::remove_if(m_sizes.begin(), m_sizes.end(),
                                 [](const SizeEntry& aEntry) {
                                     const int w = WidthOf(aEntry.key), h = HeightOf(aEntry.key);
                                     return w % 8 != 0 || h % 8 != 0 || w > 1920 || h > 1088;
                                 }),
                  m_sizes.end());
    SortSizes();
    if (m_audioCapture || m_audioAnalysis) {
        BuildAudioDevices();
        SetAudioDevice(0);
    }
    RouteRememberedInput();
    return true;
}

HRESULT VDCaptureDriverDS::InitDv()
{
    HRESULT hr = Step("create DV splitter");
    if (FAILED(hr)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShow::Init: can't create DVSplitter.");
    }
    if (FAILED(Step("create DV decoder"))) {
        // No capture pin: no media type is found and Init fails on its empty size list.
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow::Init: can't create DVDecoder.");
        return S_OK;
    }
    m_dvDecoder = std::make_unique<CKwDvDecoder>(&m_videoCallback);
    if (SUCCEEDED(hr)) {
        m_dvSplitter = std::make_unique<CKwDvSplitter>(m_dvDecoder.get());
    }
    if (FAILED(hr = Step("connect capture -> dv decoder."))) {
        FailInit("connect capture -> dv decoder.", hr);
        return hr;
    }
    if (FAILED(hr = Step("find DV decoder video output."))) {
        FailInit("find DV decoder video output.", hr);
        return hr;
    }
    m_isDv = true;
    return S_OK;
}

KwCameraFormat VDCaptureDriverDS::CaptureFormat() const
{
    const KwCameraFormat current = m_device->CurrentFormat();
    if (!m_isDv || current.m_pixel != KwCameraPixel::Dv) {
        return current;
    }
    KwCameraFormat output = m_dvDecoder->OutputFormat(current);
    output.m_framePeriod = GetFramePeriod();
    return output;
}

bool VDCaptureDriverDS::BuildSizes()
{
    for (const auto& type : m_mediaTypes) {
        const BITMAPINFOHEADER* header = type->Header();
        if (type->m_period == 0) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "VDCaptureDriverDS::Init, AvgTimePerFrame=0!");
            return false;
        }
        const int format = FormatOfHeader(header);
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VDCaptureDriverDS::Init: original  supported video format, w:%d, h:%d, fps:%d, pxfmt:%d.",
                       static_cast<int>(header->biWidth), static_cast<int>(header->biHeight),
                       static_cast<int>(10000000 / type->m_period), format);
        if ((format == ZR_PIXMAP_XRGB1555 || format == ZR_PIXMAP_RGB888 || format == ZR_PIXMAP_XRGB8888 ||
             format == ZR_PIXMAP_YUV420) &&
            std::find(m_otherFormats.begin(), m_otherFormats.end(), format) == m_otherFormats.end()) {
            m_otherFormats.push_back(format);
        }
        const uint32_t key = KeyOf(header->biWidth, header->biHeight);
        if (SizeEntry* entry = FindSize(key)) {
            if (format != 0) {
                entry->templates.insert(entry->templates.begin(), type.get());
            } else {
                entry->templates.push_back(type.get());
            }
        } else {
            m_sizes.push_back({key, {type.get()}});
        }
    }
    return true;
}

VDCaptureDriverDS::SizeEntry* VDCaptureDriverDS::FindSize(uint32_t aKey)
{
    for (SizeEntry& entry : m_sizes) {
        if (Masked(entry.key) == Masked(aKey)) {
            return &entry;
        }
    }
    return nullptr;
}

const VDCaptureDriverDS::MediaType* VDCaptureDriverDS::FirstOfCompression(uint32_t aCompression) const
{
    for (const auto& type : m_mediaTypes) {
        if (type->Header()->biCompression == aCompression) {
            return type.get();
        }
    }
    return nullptr;
}

const VDCaptureDriverDS::MediaType* VDCaptureDriverDS::FirstOfFormat(int aFormat) const
{
    for (const auto& type : m_mediaTypes) {
        if (FormatOfHeader(type->Header()) == aFormat) {
            return type.get();
        }
    }
    return nullptr;
}

bool VDCaptureDriverDS::TrySize(const BITMAPINFOHEADER& aHeader, int aWidth, int aHeight)
{
    BITMAPINFOHEADER copy = aHeader;
    copy.biWidth = aWidth;
    copy.biHeight = aHeight;
    copy.biSizeImage = ImageSize(aHeader, aWidth, aHeight);
    return SetVideoFormat(&copy, sizeof(copy));
}

void VDCaptureDriverDS::ProbeStandardSizes()
{
    VDFormatBuffer current;
    if (!GetVideoFormat(&current)) {
        return;
    }
    const BITMAPINFOHEADER header = *current.header;
    Zr_MempoolFree(nullptr, current.header);
    const int currentFormat = FormatOfHeader(&header);
    for (const auto& size : kStandardSizes) {
        const uint32_t key = KeyOf(size[0], size[1]);
        if (FindSize(key) != nullptr || !TrySize(header, size[0], size[1])) {
            continue;
        }
        const MediaType* same = FirstOfCompression(header.biCompression);
        if (same == nullptr) {
            continue;
        }
        SizeEntry entry{key, {}};
        for (int other : m_otherFormats) {
            const MediaType* type = other == currentFormat ? nullptr : FirstOfFormat(other);
            if (type != nullptr && TrySize(*type->Header(), size[0], size[1])) {
                entry.templates.insert(entry.templates.begin(), type);
            }
        }
        entry.templates.push_back(same);
        m_sizes.push_back(entry);
    }
}

void VDCaptureDriverDS::ProbeLargeSizes()
{
    VDFormatBuffer current;
    if (!GetVideoFormat(&current)) {
        return;
    }
    const BITMAPINFOHEADER header = *current.header;
    Zr_MempoolFree(nullptr, current.header);
    for (const auto& size : kLargeSizes) {
        const uint32_t key = KeyOf(size[0], size[1]);
        if (FindSize(key) != nullptr) {
            continue;
        }
        if (TrySize(header, size[0], size[1])) {
            if (const MediaType* same = FirstOfCompression(header.biCompression)) {
                m_sizes.push_back({key, {same}});
            }
            continue;
        }
        // Taken from a larger native size: every known template of every larger entry.
        SizeEntry scaled{key | kScaled, {}};
        for (const SizeEntry& entry : m_sizes) {
            if (Masked(entry.key) <= key) {
                continue;
            }
            for (const MediaType* type : entry.templates) {
                if (FormatOfHeader(type->Header()) != 0) {
                    if (scaled.templates.empty()) {
                        scaled.templates.push_back(type);
                    } else {
                        scaled.templates.insert(scaled.templates.begin(), type);
                    }
                }
            }
        }
        if (!scaled.templates.empty()) {
            m_sizes.push_back(scaled);
        }
    }
}

void VDCaptureDriverDS::SortSizes()
{
    std::stable_sort(m_sizes.begin(), m_sizes.end(),
                     [](const SizeEntry& aA, const SizeEntry& aB) { return Masked(aA.key) < Masked(aB.key); });
}

bool VDCaptureDriverDS::GetSize(int aIndex, int* aWidth, int* aHeight) const
{
    if (aIndex < 0 || aIndex >= static_cast<int>(m_sizes.size())) {
        return false;
    }
    *aWidth = WidthOf(m_sizes[aIndex].key);
    *aHeight = HeightOf(m_sizes[aIndex].key);
    return true;
}

bool VDCaptureDriverDS::MakeClosestResolution(int* aWidth, int* aHeight, VDFormatBuffer* aFormat)
{
    if (m_sizes.empty()) {
        return false;
    }
    const uint32_t key = KeyOf(*aWidth, *aHeight);
    const SizeEntry* chosen = FindSize(key);
    if (chosen == nullptr) {
        if (key < Masked(m_sizes.front().key)) {
            chosen = &m_sizes.front();
        } else if (key > Masked(m_sizes.back().key)) {
            chosen = &m_sizes.back();
        } else {
            for (const SizeEntry& entry : m_sizes) {
                if (Masked(entry.key) < key) {
                    chosen = &entry;
                }
            }
        }
    }
    *aWidth = WidthOf(chosen->key);
    *aHeight = HeightOf(chosen->key);
    if (!GetVideoFormat(aFormat)) {
        return false;
    }
    const int cur = FormatOfHeader(aFormat->header);
    const auto known = [](const MediaType* aType) { return FormatOfHeader(aType->Header()) != 0; };
    const auto ofFormat = [](const MediaType* aType, int aFormat) {
        return FormatOfHeader(aType->Header()) == aFormat;
    };
    const auto rgb = [](const MediaType* aType) {
        const int format = FormatOfHeader(aType->Header());
        return format == ZR_PIXMAP_RGB888 || format == ZR_PIXMAP_XRGB8888;
    };
    const MediaType* pick = nullptr;
    const auto& templates = chosen->templates;
    const bool curIsRgb = cur == ZR_PIXMAP_RGB888 || cur == ZR_PIXMAP_XRGB8888;
    if ((chosen->key & kScaled) != 0) {
        for (const MediaType* type : templates) {
            if (pick == nullptr && !curIsRgb && rgb(type)) {
                pick = type;
            }
        }
        for (const MediaType* type : templates) {
            if (pick == nullptr && cur > 0 && ofFormat(type, cur)) {
                pick = type;
            }
        }
        for (const MediaType* type : templates) {
            if (pick == nullptr && known(type)) {
                pick = type;
            }
        }
        if (pick != nullptr) {
            // The native size of the template stays: frames are taken at it.
            std::memcpy(aFormat->header, pick->Header(), std::min<size_t>(pick->Header()->biSize, aFormat->length));
        }
        return true;
    }
    if (cur == 0) {
        for (auto it = templates.rbegin(); it != templates.rend() && pick == nullptr; ++it) {
            if (known(*it)) {
                pick = *it;
            }
        }
    } else {
        if (!curIsRgb) {
            for (const MediaType* type : templates) {
                if (pick == nullptr && rgb(type)) {
                    pick = type;
                }
            }
        }
        for (const MediaType* type : templates) {
            if (pick == nullptr && ofFormat(type, cur)) {
                pick = type;
            }
        }
        for (const MediaType* type : templates) {
            if (pick == nullptr && known(type)) {
                pick = type;
            }
        }
    }
    if (pick != nullptr) {
        std::memcpy(aFormat->header, pick->Header(), std::min<size_t>(pick->Header()->biSize, aFormat->length));
    }
    BITMAPINFOHEADER* header = aFormat->header;
    header->biWidth = *aWidth;
    header->biHeight = *aHeight;
    header->biSizeImage =
        uint32_t((*aWidth * header->biBitCount + 31) / 32) * header->biPlanes * uint32_t(*aHeight) * 4;
    return true;
}

bool VDCaptureDriverDS::GetVideoFormat(VDFormatBuffer* aFormat) const
{
    const KwCameraFormat current = CaptureFormat();
    if (current.m_pixel == KwCameraPixel::None) {
        Zr_MempoolFree(nullptr, aFormat->header);
        *aFormat = {};
        return false;
    }
    const std::vector<uint8_t> header = HeaderOf(current);
    void* block = Zr_MempoolRealloc(nullptr, aFormat->header, static_cast<uint32_t>(header.size()));
    if (block == nullptr) {
        Zr_MempoolFree(nullptr, aFormat->header);
        *aFormat = {};
        return false;
    }
    std::memcpy(block, header.data(), header.size());
    aFormat->header = static_cast<BITMAPINFOHEADER*>(block);
    aFormat->length = static_cast<uint32_t>(header.size());
    return true;
}

bool VDCaptureDriverDS::SetVideoFormat(const BITMAPINFOHEADER* aHeader, uint32_t aLength)
{
    if (aHeader == nullptr || aLength < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    if (m_isDv) {
        // The camcorder's format stays; the decoder's display resolution follows the width asked for.
        const long level = aHeader->biWidth >= 640  ? KW_DV_DISPLAY_FULL
                           : aHeader->biWidth > 180 ? KW_DV_DISPLAY_HALF
                                                    : KW_DV_DISPLAY_QUARTER;
        TearDownGraph();
        m_dvDecoder->put_IPDisplay(level);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoLog_DV capture level: %ld this=0x%p", level, static_cast<void*>(this));
        const std::vector<uint8_t> output = HeaderOf(CaptureFormat());
        ComputeLayout(*reinterpret_cast<const BITMAPINFOHEADER*>(output.data()));
        return true;
    }
    int64_t period = GetFramePeriod();
    VDMediaSubtype subtype{};
    KwCameraPixel pixel = KwCameraPixel::None;
    if (VDSubtypeOfHeader(aHeader, aLength, &subtype)) {
        pixel = PixelOfSubtype(subtype);
    } else if (const MediaType* type = FirstOfCompression(aHeader->biCompression)) {
        // Another FOURCC: the enumerated type's subtype, and its period when it is within 2 us of ours.
        pixel = KwCameraPixelOf(aHeader->biCompression, aHeader->biBitCount);
        if (std::llabs(period - type->m_period) < 20) {
            period = type->m_period;
        }
    }
    TearDownGraph();
    HRESULT hr = pixel == KwCameraPixel::None
                     ? E_FAIL
                     : m_device->SetFormat({pixel, int(aHeader->biWidth), std::abs(int(aHeader->biHeight)), period});
    if (FAILED(hr)) {
        ZR_LOG_WRITE_A(
            ZrLogLevelError,
            "DShow::SetVideoFormat: Unable to set video format: %d, Compression = %d, Width = %d, Height = %d",
            static_cast<int>(hr), static_cast<int>(aHeader->biCompression), static_cast<int>(aHeader->biWidth),
            static_cast<int>(aHeader->biHeight));
        return false;
    }
    const int format = ComputeLayout(*aHeader) ? m_layout.format : 0;
    ZR_LOG_WRITE_A(ZrLogLevelInfo,
                   "DShow::SetVideoFormat: successfully set video format: Compression = %d, Width = %d, Height = %d, "
                   "pxformat:%d",
                   static_cast<int>(aHeader->biCompression), static_cast<int>(aHeader->biWidth),
                   static_cast<int>(aHeader->biHeight), format);
    return true;
}

bool VDCaptureDriverDS::ComputeLayout(const BITMAPINFOHEADER& aHeader)
{
    int variant = 0;
    int format = FormatOfHeader(&aHeader, &variant);
    const bool known = format != 0;
    if (!known) {
        format = ZR_PIXMAP_RGB888;
    }
    m_layoutBytes = ZrPixmap_CreateBitmapLayout(&m_layout, aHeader.biWidth, -std::abs(int(aHeader.biHeight)), format,
                                                variant, nullptr);
    return known;
}

int VDCaptureDriverDS::GetFramePeriod() const
{
    const KwCameraFormat current = m_device->CurrentFormat();
    if (current.m_pixel == KwCameraPixel::Dv) {
        return current.m_height == 576 ? 400000 : 333667; // the 50-Hz systems' frames are 576 rows
    }
    if (current.m_pixel == KwCameraPixel::None || current.m_framePeriod <= 0) {
        return int(kDefaultPeriod);
    }
    return int(std::min<int64_t>(current.m_framePeriod, INT_MAX));
}

bool VDCaptureDriverDS::IsPropertySupported(int aId)
{
    CKwCameraAmplifier* amplifier = m_device->Amplifier();
    long min, max, step, def, caps;
    return amplifier != nullptr && aId >= 1 && aId <= 10 &&
           SUCCEEDED(amplifier->Range(aId, &min, &max, &step, &def, &caps));
}

int VDCaptureDriverDS::GetProperty(int aId, bool* aIsAuto)
{
    CKwCameraAmplifier* amplifier = m_device->Amplifier();
    long value = 0, flags = 0;
    if (amplifier == nullptr || aId < 1 || aId > 10 || FAILED(amplifier->Get(aId, &value, &flags))) {
        return 0;
    }
    *aIsAuto = flags == CKwCameraAmplifier::kFlagAuto;
    return int(value);
}

void VDCaptureDriverDS::SetProperty(int aId, int aValue, bool aAuto)
{
    CKwCameraAmplifier* amplifier = m_device->Amplifier();
    if (amplifier != nullptr && aId >= 1 && aId <= 10) {
        amplifier->Set(aId, aValue, aAuto ? CKwCameraAmplifier::kFlagAuto : CKwCameraAmplifier::kFlagManual);
    }
}

void VDCaptureDriverDS::GetPropertyRange(int aId, int* aMin, int* aMax, int* aStep, int* aDefault, bool* aCanAuto,
                                         bool* aCanManual)
{
    *aMin = 0;
    *aMax = 0;
    *aStep = 1;
    *aDefault = 0;
    *aCanAuto = false;
    *aCanManual = false;
    CKwCameraAmplifier* amplifier = m_device->Amplifier();
    long min, max, step, def, caps;
    if (amplifier == nullptr || aId < 1 || aId > 10 || FAILED(amplifier->Range(aId, &min, &max, &step, &def, &caps))) {
        return;
    }
    *aMin = int(min);
    *aMax = int(max);
    *aStep = int(step);
    *aDefault = int(def);
    *aCanAuto = (caps & 1) != 0;
    *aCanManual = (caps & 2) != 0;
}
