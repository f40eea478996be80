#pragma once
// The capture driver of one camera of the camera layer: negotiates picture size, pixel format and frame period
// with the device (the device's formats as bitmap headers, the engine's size list with its probed and scaled
// entries), runs the capture graph (device -> frame callback -> sink) with its lock, rebuild and start rules, and
// reaches the device's controls.
// Every operation runs on the owning thread under the capture node's lock; frames come on the device's streaming
// thread through VDVideoGrabberCallback.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CKwCameraDevice.h"
#include "CKwDvDecoder.h"
#include "CKwDvSplitter.h"
#include "KwPlatformBitmap.h"
#include "VDCaptureSink.h"
#include "VDVideoGrabberCallback.h"
#include "ZrPixmap.h"
#include "ZrString.h"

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

    // Crossbar sources: the inputs that can reach the video (audio) decoder output, the current one -1 when none.
    int GetVideoSourceCount() const;
    const char* GetVideoSourceName(int aIndex) const;
    int GetVideoSource() const { return m_videoSource; }
    bool SetVideoSource(int aIndex);
    int GetAudioSourceCount() const;
    const char* GetAudioSourceName(int aIndex) const;
    int GetAudioSource() const { return m_audioSource; }
    bool SetAudioSource(int aIndex);
    int GetAudioSourceForVideoSource(int aIndex) const;
    // Audio devices: the capture filter's own sound first (integrated), then the audio input devices; built at Init
    // when audio is wanted. Selecting one rebuilds the graph.
    int GetAudioDeviceCount() const { return static_cast<int>(m_audioDevices.size()); }
    const char* GetAudioDeviceName(int aIndex) const;
    int GetAudioDevice() const { return m_audioDevice; }
    bool IsAudioDeviceIntegrated(int aIndex) const;
    bool SetAudioDevice(int aIndex);
    // The mixer inputs of the selected audio device; -1 disables them all.
    int GetAudioInputCount() const;
    const char* GetAudioInputName(int aIndex) const;
    int GetAudioInput() const;
    bool SetAudioInput(int aIndex);
    // The chosen audio format (a WAVEFORMATEX block), empty when none.
    const std::vector<uint8_t>& AudioFormat() const { return m_audioFormat; }
    // Every audio format the selected device lists, as kept (neighbouring equal ones once).
    const std::vector<std::vector<uint8_t>>& AudioFormats() const { return m_audioFormats; }
    // Audio stays off in this system; with one of these on at Init the audio crossbar is looked for too.
    void SetAudioCaptureOn(bool aOn);
    void SetAudioAnalysisOn(bool aOn);
    bool IsAudioCaptureOn() const { return false; }

    bool SetTunerChannel(long aChannel);
    long GetTunerChannel() const;
    bool GetTunerChannelRange(long* aMin, long* aMax) const;
    int GetTunerGranularity() const;
    int GetTunerFrequency() const;
    bool SetTunerFrequency(int aHz);
    int GetTunerInputType() const;
    void SetTunerInputType(int aType);

    // Dialog types 0-2 the VFW dialogs, 3-8 the property pages of the capture pin, preview pin, capture filter,
    // crossbar, upstream crossbar and TV tuner.
    bool IsDriverDialogSupported(int aType) const;
    void DisplayDriverDialog(HWND aWindow, int aType);
    // "Crossbar.ini" beside the program, section CROSSBAR, key VINPUTIDX; tests point it elsewhere.
    static std::string DefaultCrossbarFile();
    void SetCrossbarFile(std::string aPath) { m_crossbarFile = std::move(aPath); }

    // Told when the graph is torn down (the engine stops its frame-rate monitor).
    void SetTearDownHook(std::function<void()> aHook) { m_tearDownHook = std::move(aHook); }
    CKwCameraDevice& Device() { return *m_device; }
    // A DV camcorder's frames pass the splitter (null when it could not be made) and the decoder.
    bool IsDv() const { return m_isDv; }
    CKwDvSplitter* DvSplitter() const { return m_dvSplitter.get(); }
    CKwDvDecoder* DvDecoder() const { return m_dvDecoder.get(); }
    VDVideoGrabberCallback& FrameCallback() { return m_videoCallback; }
    const ZrPixmapLayout& Layout() const { return m_layout; }

    struct MediaType
    {
        std::vector<uint8_t> m_header; // a BITMAPINFOHEADER and what follows it
        int64_t m_period;
        const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data()); }
    };
    struct CrossbarSource
    {
        int m_pin;
        int m_type;
        ZrStringA m_name;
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
    void DiscoverCrossbars();
    int EnumerateCrossbarSources(std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar, int aOutput);
    int GetRoutedSourceIndex(const std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar, int aOutput);
    void RouteRememberedInput();
    bool SetSource(std::vector<CrossbarSource>& aList, CKwCameraCrossbar* aCrossbar, int aOutput, int* aCurrent,
                   int aIndex);
    std::vector<std::string> PagesOf(int aType) const;
    bool ShowPropertyPages(int aType, HWND aWindow);
    bool FailInit(const char* aText, HRESULT aResult);
    HRESULT InitDv();
    // The format frames reach the grabber in: the device's, or for DV the decoder's output.
    KwCameraFormat CaptureFormat() const;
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
    bool m_isDv = false;
    std::unique_ptr<CKwDvDecoder> m_dvDecoder; // feeds m_videoCallback
    std::unique_ptr<CKwDvSplitter> m_dvSplitter; // feeds m_dvDecoder
    std::function<void()> m_tearDownHook;
    std::string m_crossbarFile = DefaultCrossbarFile();
    CKwCameraCrossbar* m_videoCrossbar = nullptr;
    CKwCameraCrossbar* m_audioCrossbar = nullptr;
    int m_videoOutput = -1;
    int m_audioOutput = -1;
    std::vector<CrossbarSource> m_videoSources;
    std::vector<CrossbarSource> m_audioSources;
    int m_videoSource = -1;
    int m_audioSource = -1;
    struct AudioDevice
    {
        std::shared_ptr<CKwCameraAudio> m_device; // null: the capture filter's own sound
        std::string m_name;
    };
    void BuildAudioDevices();
    std::vector<AudioDevice> m_audioDevices;
    int m_audioDevice = -1;
    std::shared_ptr<CKwCameraAudio> m_audioFilter; // bound from the selected device
    CKwCameraAudio* m_audioPin = nullptr; // whose output is the selected audio pin
    std::vector<std::string> m_audioInputs;
    int m_audioInput = -1;
    std::vector<std::vector<uint8_t>> m_audioFormats;
    std::vector<uint8_t> m_audioFormat;
    bool m_audioCapture = false;
    bool m_audioAnalysis = false;
    bool m_audioPlayback = false;
};

// The subtype of a bitmap header (with aLength bytes of it readable), or, for a FOURCC of none of the known ones,
// the enumerated media type of that compression (null when there is none).
bool VDSubtypeOfHeader(const BITMAPINFOHEADER* aHeader, uint32_t aLength, VDMediaSubtype* aSubtype);
