#pragma once
// The capture driver of one camera of the camera layer: negotiates picture size, pixel format and frame period
// with the device (the device's formats as bitmap headers, the engine's size list with its probed and scaled
// entries), runs the capture graph (device -> frame callback -> sink) with its lock, rebuild and start rules, and
// reaches the device's controls.
// Every operation runs on the owning thread under the capture node's lock; frames come on the device's streaming
// thread through VDVideoGrabberCallback.
#include <functional>
#include <memory>
#include <vector>

#include "CKwCameraDevice.h"
#include "KwPlatformBitmap.h"
#include "VDCaptureSink.h"
#include "VDVideoGrabberCallback.h"
#include "ZrPixmap.h"

// A bitmap header with what follows it, as the driver hands formats out ({length, buffer} from pool 0).
struct VDFormatBuffer
{
    uint32_t length = 0;
    BITMAPINFOHEADER* header = nullptr;
};

// The media subtype a bitmap header stands for, and the sample rules that go with it.
struct VDMediaSubtype
{
    const char* name; // "RGB24", "ARGB32", "YUY2" ..., or the FOURCC's text
    uint32_t fourcc; // the FOURCC code for FOURCC subtypes, 0 for the RGB ones
    bool fixedSize;
    bool temporal;
    uint32_t sampleSize;
};

class VDCaptureDriverDS
{
public:
    explicit VDCaptureDriverDS(std::shared_ptr<CKwCameraDevice> aDevice);
    virtual ~VDCaptureDriverDS();

    bool Init(HWND aParentWindow, int aChannelIndex);
    bool IsInited() const { return m_inited; }
    void Shutdown();
    void SetCallback(VDCaptureSink* aSink);
    void LockUpdate();
    void UnlockUpdate();
    bool IsGraphActive() const { return m_graphActive; }
    void SetDisplayMode(int aMode);
    int GetDisplayMode() const { return m_displayMode; }
    void SetFramePeriod(int aPeriod);
    int GetFramePeriod() const;
    int GetSizeCount() const { return static_cast<int>(m_sizes.size()); }
    bool GetSize(int aIndex, int* aWidth, int* aHeight) const;
    bool MakeClosestResolution(int* aWidth, int* aHeight, VDFormatBuffer* aFormat);
    bool GetVideoFormat(VDFormatBuffer* aFormat) const;
    bool SetVideoFormat(const BITMAPINFOHEADER* aHeader, uint32_t aLength);
    void CaptureStop();
    void CaptureCancel() { CaptureStop(); }
    int GetCaptureRunOption() const { return m_captureRunOption; }
    void SetCaptureRunOption(int aOption) { m_captureRunOption = aOption; }

    // Video amplifier ids 1 (brightness) to 10 (gain).
    bool IsPropertySupported(int aId);
    int GetProperty(int aId, bool* aIsAuto);
    void SetProperty(int aId, int aValue, bool aAuto);
    void GetPropertyRange(int aId, int* aMin, int* aMax, int* aStep, int* aDefault, bool* aCanAuto, bool* aCanManual);

    // Told when the graph is torn down (the engine stops its frame-rate monitor).
    void SetTearDownHook(std::function<void()> aHook) { m_tearDownHook = std::move(aHook); }
    CKwCameraDevice& Device() { return *m_device; }
    VDVideoGrabberCallback& FrameCallback() { return m_videoCallback; }
    const ZrPixmapLayout& Layout() const { return m_layout; }

    struct MediaType
    {
        std::vector<uint8_t> m_header; // a BITMAPINFOHEADER and what follows it
        int64_t m_period;
        const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data()); }
    };
    struct SizeEntry
    {
        uint32_t key; // width << 16 | height, bit 31 for a scaled entry
        std::vector<const MediaType*> templates;
    };

    // Key order and lookup mask off the scaled bit.
    static constexpr uint32_t kScaled = 0x80000000u;

    // The graph operations the ones above share.
    bool Build();
    bool BuildGraph();
    void TearDownGraph();
    bool StartGraph();
    bool StopGraph();
    void Restart();
    void UpdateSourcesAndFormat();

private:
    HRESULT Step(const char* aStep) const;
    bool FailInit(const char* aText, HRESULT aResult);
    bool BuildSizes();
    void ProbeStandardSizes();
    void ProbeLargeSizes();
    SizeEntry* FindSize(uint32_t aKey);
    const MediaType* FirstOfCompression(uint32_t aCompression) const;
    const MediaType* FirstOfFormat(int aFormat) const;
    bool TrySize(const BITMAPINFOHEADER& aHeader, int aWidth, int aHeight);
    void SortSizes();
    bool ComputeLayout(const BITMAPINFOHEADER& aHeader);

    bool WaitForState(const char* aStep);

    std::shared_ptr<CKwCameraDevice> m_device;
    VDCaptureSink* m_captureSink = nullptr;
    int m_channelIndex = 0;
    bool m_inited = false;
    ZrPixmapLayout m_layout{};
    uint32_t m_layoutBytes = 0;
    std::vector<std::unique_ptr<MediaType>> m_mediaTypes;
    std::vector<int> m_otherFormats;
    std::vector<SizeEntry> m_sizes;
    std::vector<uint8_t> m_currentFormat;
    int m_currentPeriod = 0;
    bool m_graphBuilt = false;
    bool m_graphActive = false;
    int m_displayMode = 0;
    int m_lockCount = 0;
    bool m_rebuildPending = false;
    bool m_startPending = false;
    bool m_captureRun = false;
    int m_captureRunOption = 0;
    uint32_t m_startTime = 0;
    VDVideoGrabberCallback m_videoCallback;
    std::function<void()> m_tearDownHook;
};

// The subtype of a bitmap header (with aLength bytes of it readable), or, for a FOURCC of none of the known ones,
// the enumerated media type of that compression (null when there is none).
bool VDSubtypeOfHeader(const BITMAPINFOHEADER* aHeader, uint32_t aLength, VDMediaSubtype* aSubtype);
