#pragma once
// Models of what a capture device offers besides its pictures: a crossbar of physical inputs, a tuner, a video
// amplifier (brightness, contrast ...), its dialogs and property pages. The engine's drivers read and set them; tests
// describe them. Dialogs are not shown: each one is recorded and answered by the script a test gives.
// All calls may come from any thread (each model has its own lock).
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KwCameraExport.h"
#include "KwPlatformTypes.h"

// Results of the capture calls besides the common ones.
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = static_cast<HRESULT>(0x80070490u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = static_cast<HRESULT>(0x00040237u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT KW_CAMERA_E_GONE = static_cast<HRESULT>(0x8007048Fu); // the device was unplugged

// Physical connector types, as the crossbar's pins report them.
inline constexpr int KW_CAMERA_VIDEO_TUNER = 1;
inline constexpr int KW_CAMERA_VIDEO_COMPOSITE = 2;
inline constexpr int KW_CAMERA_VIDEO_SVIDEO = 3;
inline constexpr int KW_CAMERA_VIDEO_DECODER = 12;
inline constexpr int KW_CAMERA_AUDIO_TUNER = 4096;
inline constexpr int KW_CAMERA_AUDIO_LINE = 4097;
inline constexpr int KW_CAMERA_AUDIO_DECODER = 4105;

// A crossbar: input and output pins with their physical types; which input each output takes (-1: none).
class KW_CAMERA_EXPORT CKwCameraCrossbar
{
public:
    struct Pin
    {
        int m_type = 0;
        bool m_routable = true; // an input that may be routed at all
    };

    CKwCameraCrossbar(std::vector<Pin> aInputs, std::vector<int> aOutputTypes);
    virtual ~CKwCameraCrossbar() = default;

    int InputCount() const;
    int OutputCount() const;
    // False for an index out of range.
    bool InputType(int aInput, int* aType) const;
    bool OutputType(int aOutput, int* aType) const;
    // A routable input of the output's kind (video inputs to video outputs, audio to audio).
    bool CanRoute(int aOutput, int aInput) const;
    // aInput -1 disconnects the output; E_INVALIDARG for an index out of range or an input that cannot be routed.
    // A back end over a real device overrides it.
    virtual HRESULT Route(int aOutput, int aInput);
    // The input routed to the output, -1 when none; E_INVALIDARG for an output out of range.
    HRESULT Routed(int aOutput, int* aInput) const;
    // A crossbar in front of this one, null when none (not owned).
    void SetUpstream(CKwCameraCrossbar* aUpstream);
    CKwCameraCrossbar* Upstream() const;

private:
    mutable std::mutex m_lock;
    std::vector<Pin> m_inputs;
    std::vector<int> m_outputTypes;
    std::vector<int> m_routing;
    CKwCameraCrossbar* m_upstream = nullptr;
};

// A tuner: channels and the TV mode's frequency range.
class KW_CAMERA_EXPORT CKwCameraTuner
{
public:
    struct Setup
    {
        bool m_tv = true; // a TV tuner (with an input type) rather than a plain one
        long m_minChannel = 2;
        long m_maxChannel = 69;
        long m_minFrequency = 44000000;
        long m_maxFrequency = 958000000;
        long m_granularity = 62500;
    };

    explicit CKwCameraTuner(const Setup& aSetup);
    virtual ~CKwCameraTuner() = default;

    const Setup& Describe() const { return m_setup; }
    HRESULT SetChannel(long aChannel);
    long Channel() const;
    // E_INVALIDARG outside the range. A back end over a real device overrides it.
    virtual HRESULT SetFrequency(long aHz);
    long Frequency() const;
    void SetCable(bool aCable);
    bool Cable() const;
    int Writes() const; // how many channel or frequency changes reached the tuner

private:
    mutable std::mutex m_lock;
    Setup m_setup;
    long m_channel;
    long m_frequency;
    bool m_cable = false;
    int m_writes = 0;
};

// A video amplifier: properties by id (1 brightness .. 10 gain) with their ranges and values.
class KW_CAMERA_EXPORT CKwCameraAmplifier
{
public:
    inline static constexpr long kFlagAuto = 1;
    inline static constexpr long kFlagManual = 2;
    struct Property
    {
        long m_min = 0;
        long m_max = 255;
        long m_step = 1;
        long m_default = 128;
        long m_caps = kFlagManual;
        long m_value = 128;
        long m_flags = kFlagManual;
    };

    virtual ~CKwCameraAmplifier() = default;
    void Add(int aId, const Property& aProperty);
    // E_PROP_ID_UNSUPPORTED for an id the device does not have. A back end over a real device overrides them.
    virtual HRESULT Range(int aId, long* aMin, long* aMax, long* aStep, long* aDefault, long* aCaps) const;
    virtual HRESULT Get(int aId, long* aValue, long* aFlags) const;
    // E_INVALIDARG for a value outside the range (a device clamps nothing).
    virtual HRESULT Set(int aId, long aValue, long aFlags);

private:
    mutable std::mutex m_lock;
    std::map<int, Property> m_properties;
};

// Dialogs and property pages: which exist, and a record of every one shown.
class KW_CAMERA_EXPORT CKwCameraDialogs
{
public:
    // VFW dialogs: bit 0 source, bit 1 format, bit 2 display.
    void SetVfwDialogs(unsigned aMask);
    bool HasVfwDialog(int aDialog) const;
    // Property pages by object ("capture pin", "preview pin", "capture filter", "crossbar", "upstream crossbar",
    // "tuner"), each a list of page ids.
    void SetPages(const std::string& aObject, std::vector<std::string> aPages);
    std::vector<std::string> Pages(const std::string& aObject) const;
    // Shows a dialog (named "vfw source", "pages of crossbar" ...): records it and returns what the script gives
    // (S_OK without one). The script runs on the calling thread and may change the device, as a user would.
    HRESULT Show(const std::string& aDialog);
    void SetScript(std::function<HRESULT(const std::string& aDialog)> aScript);
    std::vector<std::string> Shown() const;

private:
    mutable std::mutex m_lock;
    unsigned m_vfw = 0;
    std::map<std::string, std::vector<std::string>> m_pages;
    std::function<HRESULT(const std::string&)> m_script;
    std::vector<std::string> m_shown;
};

// Failures a test injects by the name of the step that meets them; each answers its result a number of times.
class KW_CAMERA_EXPORT CKwCameraFaults
{
public:
    // aTimes < 0: for ever.
    void Inject(const std::string& aStep, HRESULT aResult, int aTimes = -1);
    void Clear();
    // S_OK, or the injected result for the step (one use of it counted).
    HRESULT Check(const std::string& aStep);

private:
    struct Fault
    {
        HRESULT m_result;
        int m_times;
    };
    std::mutex m_lock;
    std::map<std::string, Fault> m_faults;
};
