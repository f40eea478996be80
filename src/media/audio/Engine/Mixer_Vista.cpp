#include "Mixer_Vista.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "AudioDev.h"
#include "KwPlatformCodePages.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "ZrLog.h"
#include "ZrMempool.h"

// One endpoint's change callback: its volume and mute kinds, its name, the mute it last reported.
class Mixer_Vista::Callback : public IAudioEndpointVolumeCallback
{
public:
    static void* operator new(size_t aSize) noexcept { return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize)); }
    static void operator delete(void* aBlock) { Zr_MempoolFree(nullptr, aBlock); }

    Callback(int aVolumeKind, int aMuteKind, std::string aName, const GUID* aContext)
        : m_volumeKind(aVolumeKind), m_muteKind(aMuteKind), m_name(std::move(aName)), m_context(aContext)
    {}
    ~Callback() override = default;

    HRESULT QueryInterface(REFIID, void** aObject) override
    {
        if (aObject != nullptr)
            *aObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; } // the mixer deletes it

    HRESULT OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA aNotify) override
    {
        if (aNotify == nullptr)
            return E_INVALIDARG;
        SoundEngine* engine = SoundEngine_GetInstance();
        if (engine == nullptr || !engine->IsInitialized() || aNotify->guidEventContext == *m_context)
            return S_OK;
        engine->TellSysVolume(m_volumeKind, static_cast<int>(aNotify->fMasterVolume * 100 + 0.5f));
        const int mute = aNotify->bMuted ? 1 : 0;
        if (mute != m_lastMute.exchange(mute)) {
            if (ISoundEngineSink* sink = engine->Sink())
                SoundEngine_Guard("ISoundEngineSink->OnSysMute",
                                  [&] { sink->OnSysMute(m_muteKind, m_name.c_str(), mute); });
        }
        return S_OK;
    }

private:
    int m_volumeKind;
    int m_muteKind;
    std::string m_name;
    const GUID* m_context;
    std::atomic<int> m_lastMute{0};
};

void* Mixer_Vista::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void Mixer_Vista::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

Mixer_Vista::~Mixer_Vista()
{
    Close();
}

namespace {

bool SameId(const std::u16string& aLeft, const char16_t* aRight)
{
    std::u16string right(aRight);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return aLeft.size() == right.size() && std::equal(aLeft.begin(), aLeft.end(), right.begin(),
                                                      [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

std::string FriendlyName(IMMDevice* aDevice)
{
    IPropertyStore* store = nullptr;
    if (FAILED(aDevice->OpenPropertyStore(STGM_READ, &store)))
        return std::string();
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR)
        name = KwUtf16ToUtf8(value.pwszVal, std::char_traits<char16_t>::length(value.pwszVal));
    PropVariantClear(&value);
    store->Release();
    return name;
}

} // namespace

bool Mixer_Vista::OpenEndpoint(bool aCapture, int aDeviceId, const std::u16string& aId, IMMDevice** aDevice,
                               std::string* aName)
{
    const EDataFlow flow = aCapture ? eCapture : eRender;
    if (aDeviceId == -1) {
        if (FAILED(m_enumerator->GetDefaultAudioEndpoint(flow, eMultimedia, aDevice))) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           aCapture ? "Mixer_Vista::Open: Failed to get default audio end point for input"
                                    : "Mixer_Vista::Open: Failed to get default audio end poiint for output");
            return false;
        }
    } else {
        IMMDeviceCollection* devices = nullptr;
        if (FAILED(m_enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &devices))) {
            ZR_LOG_WRITE_A(ZrLogLevelError, aCapture ? "Mixer_Vista::Open: Failed to enumate input device"
                                                     : "Mixer_Vista::Open: Failed to enumate output device");
            return false;
        }
        UINT count = 0;
        if (FAILED(devices->GetCount(&count))) {
            ZR_LOG_WRITE_A(ZrLogLevelError, aCapture ? "Mixer_Vista::Open: Failed to get input device count"
                                                     : "Mixer_Vista::Open: Failed to get output device count");
            devices->Release();
            return false;
        }
        for (UINT i = 0; i < count && *aDevice == nullptr; ++i) {
            IMMDevice* device = nullptr;
            LPWSTR id = nullptr;
            if (SUCCEEDED(devices->Item(i, &device)) && SUCCEEDED(device->GetId(&id)) && SameId(aId, id)) {
                *aDevice = device;
                device = nullptr;
            }
            CoTaskMemFree(id);
            if (device != nullptr)
                device->Release();
        }
        devices->Release();
        if (*aDevice == nullptr)
            return false; // no endpoint of that id: silent
    }
    *aName = FriendlyName(*aDevice);
    if (!aName->empty())
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Open: %s endpoint device(%d) \"%s\"",
                       aCapture ? "Input" : "Output", aDeviceId, aName->c_str());
    return true;
}

BOOL Mixer_Vista::Open(HWND, int aInputDeviceId, int aOutputDeviceId)
{
    Close();
    const std::u16string inputId = AudioDev_FunctionInstance(true, aInputDeviceId);
    const std::u16string outputId = AudioDev_FunctionInstance(false, aOutputDeviceId);
    if ((aInputDeviceId != -1 && inputId.empty()) || (aOutputDeviceId != -1 && outputId.empty()))
        return FALSE;
    const char* failure = nullptr;
    std::string outputName;
    std::string inputName;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&m_enumerator)))) {
        m_enumerator = nullptr;
        failure = "Mixer_Vista::Open: Failed to get IMMDeviceEnumerator";
    } else if (!OpenEndpoint(false, aOutputDeviceId, outputId, &m_outputDevice, &outputName) ||
               !OpenEndpoint(true, aInputDeviceId, inputId, &m_inputDevice, &inputName)) {
        Close();
        return FALSE;
    } else if ((m_outputCallback = new Callback(0, 2, outputName, &m_context)) == nullptr) {
        failure = "Mixer_Vista::Open: Failed to create output callback";
    } else if ((m_inputCallback = new Callback(1, 3, inputName, &m_context)) == nullptr) {
        failure = "Mixer_Vista::Open: Failed to create input callback";
    } else if (FAILED(CoCreateGuid(&m_context))) {
        failure = "Mixer_Vista::Open: Failed to create a GUID context";
    } else if (FAILED(m_outputDevice->Activate(IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr,
                                               reinterpret_cast<void**>(&m_outputVolume)))) {
        m_outputVolume = nullptr;
        failure = "Mixer_Vista::Open: Failed activate output volume ctrl";
    } else if (FAILED(m_outputVolume->RegisterControlChangeNotify(m_outputCallback))) {
        failure = "Mixer_Vista::Open: Failed RegisterControlChangeNotify for output device";
    } else if (FAILED(m_inputDevice->Activate(IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr,
                                              reinterpret_cast<void**>(&m_inputVolume)))) {
        m_inputVolume = nullptr;
        failure = "Mixer_Vista::Open: Failed activate input volume ctrl";
    } else if (FAILED(m_inputVolume->RegisterControlChangeNotify(m_inputCallback))) {
        failure = "Mixer_Vista::Open: Failed RegisterControlChangeNotify for input device";
    }
    if (failure != nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "%s", failure);
        Close();
        return FALSE;
    }
    if (SoundEngine* engine = SoundEngine_GetInstance()) {
        // The microphone starts near full scale; both levels are reported once.
        SetInputVolume(95);
        engine->TellSysVolume(0, GetOutputVolume());
        engine->TellSysVolume(1, GetInputVolume());
    }
    return TRUE;
}

void Mixer_Vista::Close()
{
    if (m_outputVolume != nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: UnregisterControlChangeNotify for Output");
        m_outputVolume->UnregisterControlChangeNotify(m_outputCallback);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Release m_pVistaOutputDevice");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Release m_pVistaOutputVolume");
        m_outputVolume->Release();
        m_outputVolume = nullptr;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: delete m_pOutputCallback");
    }
    if (m_inputVolume != nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: UnregisterControlChangeNotify for Input");
        m_inputVolume->UnregisterControlChangeNotify(m_inputCallback);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Release m_pVistaInputDevice");
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Release m_pVistaInputVolume");
        m_inputVolume->Release();
        m_inputVolume = nullptr;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: delete m_pInputCallback");
    }
    for (IMMDevice** device : {&m_outputDevice, &m_inputDevice}) {
        if (*device != nullptr) {
            (*device)->Release();
            *device = nullptr;
        }
    }
    delete m_outputCallback;
    m_outputCallback = nullptr;
    delete m_inputCallback;
    m_inputCallback = nullptr;
    if (m_enumerator != nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Safe release m_pVistaMMDeviceEnumerator");
        m_enumerator->Release();
        m_enumerator = nullptr;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "Mixer_Vista::Close: Finished.");
    }
}

int Mixer_Vista::Percent(IAudioEndpointVolume* aVolume)
{
    float level = 0;
    if (aVolume == nullptr || FAILED(aVolume->GetMasterVolumeLevelScalar(&level)))
        return -1;
    return static_cast<int>(level * 100 + 0.5f);
}

BOOL Mixer_Vista::SetPercent(IAudioEndpointVolume* aVolume, int aPercent)
{
    if (aVolume == nullptr)
        return FALSE;
    return SUCCEEDED(aVolume->SetMasterVolumeLevelScalar(aPercent / 100.0f, &m_context)) ? TRUE : FALSE;
}

int Mixer_Vista::GetOutputVolume()
{
    return Percent(m_outputVolume);
}

int Mixer_Vista::GetInputVolume()
{
    return Percent(m_inputVolume);
}

BOOL Mixer_Vista::SetOutputVolume(int aPercent)
{
    return SetPercent(m_outputVolume, std::clamp(aPercent, 0, 100));
}

BOOL Mixer_Vista::SetInputVolume(int aPercent)
{
    return SetPercent(m_inputVolume, std::clamp(aPercent, 5, 95));
}
