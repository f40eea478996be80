#pragma once
// What the engine keeps for one capture channel: the channel, its camera's driver and binding, the parameters the
// channel codes with, the picture layouts, and the preprocessing filters with the capture property each came from.
//
// Threads: the node lock guards the driver, the parameters and the channel's start and stop (client's thread, the
// processor-load check on the timer thread); the filter lock guards the filters, which the driver's streaming thread
// runs on every picture. The sink and channel pointers are swapped atomically for the streaming thread.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ZrPixmap.h"
#include "ZrVideoEngine.h"

class VDCaptureDriverDS;
class VDVideoFilter;
class VideoCaptureChannel;

// Capture property ids.
constexpr int kCapPropNoise = 0;
constexpr int kCapPropBrightness = 1;
constexpr int kCapPropContrast = 2;
constexpr int kCapPropHue = 3;
constexpr int kCapPropSaturation = 4;
constexpr int kCapPropSharpen = 5;
constexpr int kCapPropFlip = 6;
constexpr int kCapPropDeinterlace = 7;
constexpr int kCapPropCount = 8;

struct CapturePropertyInfo
{
    int m_min;
    int m_max;
    int m_step;
    int m_default;
};
extern const CapturePropertyInfo kCapturePropertyInfo[kCapPropCount];

class CaptureNode
{
public:
    CaptureNode() = default;
    ~CaptureNode();
    CaptureNode(const CaptureNode&) = delete;
    CaptureNode& operator=(const CaptureNode&) = delete;

    // The property's value: the flip flag, its filter's parameter or the property's default. Under the filter lock.
    int GetProperty(int aId);
    // Creates, sets or drops the property's filter (a new one configured when aConfigure: the camera runs). False
    // when a filter cannot be made.
    bool SetProperty(int aId, int aValue, bool aEnable, bool aConfigure);
    // Configures every filter for XRGB8888 pictures of the size preprocessing sees (the parameters' once set).
    void ReinitFilters();
    // Runs the chain on aPicture (first converted into aWork when given); the picture to use from here on.
    ZrPixmap* Preprocess(ZrPixmap* aPicture, ZrPixmap* aWork, bool aDiscontinuity);
    void DeleteFilters();
    size_t FilterCount();
    VDVideoFilter* PropertyFilter(int aId);

    std::atomic<ZrCaptureDataSink*> m_pCaptureDataSink{nullptr};
    std::atomic<VideoCaptureChannel*> m_pChannel{nullptr};
    VDCaptureDriverDS* m_pCapDriver = nullptr;
    std::recursive_mutex m_lock;
    int m_nDeviceIndex = -1;
    std::string m_deviceName;
    ZrPixmapLayout m_captureImage{};
    ZrPixmapLayout m_encoderImage{};
    uint32_t m_encoderImageBytes = 0;
    std::atomic<int> m_nActualFps{15};
    std::atomic<int> m_nRequestFps{15};
    std::atomic<int> m_bCapFormatChannged{1};
    VIDEO_PARAMETER_SETTING m_parameters{};
    std::atomic<int> m_bFlip{0};
    VIDEO_NETWORK_STATUS m_networkStatus{};
    int m_bH264Compatible = 0;

private:
    std::vector<VDVideoFilter*> m_filters;
    VDVideoFilter* m_propertyFilters[kCapPropCount]{};
    std::mutex m_filterLock;
};
