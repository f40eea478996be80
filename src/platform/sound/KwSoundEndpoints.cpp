/*
 * Serves Core Audio style COM objects over the sound backend's devices, with volume and mute kept
 * in this process. An enumerator turns the backend's device list into device objects, and a device
 * activates a volume object that knows its endpoint by id. The volume objects share one
 * process-wide table keyed by that id, so two objects for the same endpoint see the same state. A
 * setter updates the table and queues a notice per registered callback under one lock; a single
 * thread delivers the notices with the lock released. The table takes no reference on a callback,
 * so its owner keeps it alive until it is unregistered.
 */
#include "KwSoundEndpoints.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "KwPlatformComClasses.h"
#include "KwPlatformCodePages.h"
#include "KwSoundBackend.h"

const CLSID CLSID_MMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID IID_IMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID IID_IAudioEndpointVolume = {0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
const PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// Overwrites without freeing, so a value that still holds a string has to go through
// PropVariantClear or the string leaks.
void PropVariantInit(PROPVARIANT* aValue)
{
    std::memset(aValue, 0, sizeof(*aValue));
}

// Frees a string the value owns and then zeroes the whole value, so clearing it a second time
// finds no string and frees nothing.
HRESULT PropVariantClear(PROPVARIANT* aValue)
{
    if (aValue == nullptr) {
        return E_POINTER;
    }
    if (aValue->vt == VT_LPWSTR) {
        CoTaskMemFree(aValue->pwszVal);
    }
    PropVariantInit(aValue);
    return S_OK;
}

namespace {

// Level an endpoint reports until something changes it here.
constexpr float kDefaultLevel = 0.75f;

// Copies the text with its terminator into COM task memory, to be freed with CoTaskMemFree: "Mic"
// takes (3 + 1) * 2 = 8 bytes. Null when the allocation fails, which the callers turn into
// E_OUTOFMEMORY.
LPWSTR CopyText(const std::u16string& aText)
{
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((aText.size() + 1) * sizeof(char16_t)));
    if (copy != nullptr) {
        std::memcpy(copy, aText.c_str(), (aText.size() + 1) * sizeof(char16_t));
    }
    return copy;
}

// The volumes of every endpoint, their listeners and the thread that tells them.
class CKwEndpointVolumes
{
public:
    // An entry comes into being the first time its id is looked up, through operator[], and is not
    // removed, so the state outlives the COM objects that set it.
    struct Endpoint
    {
        float m_level = kDefaultLevel;
        bool m_mute = false;
        // Raw pointers, without AddRef. A callback registered twice is listed twice and gets two
        // notices per change.
        std::vector<IAudioEndpointVolumeCallback*> m_callbacks;
    };

    // The table is not destroyed at exit: that would destroy a joinable std::thread, which calls
    // std::terminate.
    static CKwEndpointVolumes& Instance()
    {
        static auto* s_volumes = new CKwEndpointVolumes; // its thread runs until the process ends
        return *s_volumes;
    }

    // Reads level and mute under one lock, so the pair belongs to the same moment. An id not seen
    // before gives the default level, unmuted.
    void Get(const std::u16string& aId, float* aLevel, bool* aMute)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Endpoint& endpoint = m_endpoints[aId];
        *aLevel = endpoint.m_level;
        *aMute = endpoint.m_mute;
    }

    // Applies whichever of level and mute is given, a null leaving that value as it is, and queues
    // the resulting state for each callback of the endpoint. Old and new values are not compared,
    // so setting the same level again still sends notices. Update and queueing share one hold of
    // the lock, which keeps the notices in the order of the changes.
    void Change(const std::u16string& aId, const float* aLevel, const bool* aMute, const GUID* aContext)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Endpoint& endpoint = m_endpoints[aId];
        if (aLevel != nullptr) {
            endpoint.m_level = *aLevel;
        }
        if (aMute != nullptr) {
            endpoint.m_mute = *aMute;
        }
        // The notice carries a copy of both values, so a later change does not alter what an
        // earlier notice reports. Muting an endpoint that stands at 0.75 sends 0.75 with bMuted
        // TRUE.
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        data.guidEventContext = aContext != nullptr ? *aContext : GUID{};
        data.bMuted = endpoint.m_mute ? TRUE : FALSE;
        data.fMasterVolume = endpoint.m_level;
        data.nChannels = 1;
        data.afChannelVolumes[0] = endpoint.m_level;
        for (IAudioEndpointVolumeCallback* callback : endpoint.m_callbacks) {
            m_queue.push_back({callback, data});
        }
        // Started by the first change. The new thread blocks on m_lock in Run until this call lets
        // go, so m_threadId is set before a callback can run, and Unregister depends on that.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
            m_threadId = m_thread.get_id();
        }
        m_wake.notify_all();
    }

    void Register(const std::u16string& aId, IAudioEndpointVolumeCallback* aCallback)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_endpoints[aId].m_callbacks.push_back(aCallback);
    }

    // Takes out one registration, then the callback's undelivered notices, then waits for a
    // delivery under way to end. False, without waiting, when the callback is not registered for
    // this endpoint.
    bool Unregister(const std::u16string& aId, IAudioEndpointVolumeCallback* aCallback)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        std::vector<IAudioEndpointVolumeCallback*>& callbacks = m_endpoints[aId].m_callbacks;
        auto it = std::find(callbacks.begin(), callbacks.end(), aCallback);
        if (it == callbacks.end()) {
            return false;
        }
        callbacks.erase(it);
        // A notice left in the queue would make Run call a pointer whose owner may have freed it
        // by then.
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [aCallback](const Notice& aNotice) { return aNotice.m_callback == aCallback; }),
                      m_queue.end());
        // On the notification thread the delivery under way is the one calling in here, and
        // waiting for it to end would deadlock. On another thread the wait releases m_lock, so Run
        // can take it and clear m_current.
        if (std::this_thread::get_id() != m_threadId) {
            m_idle.wait(guard, [this, aCallback] { return m_current != aCallback; });
        }
        return true;
    }

    // Raised after OnNotify has returned. It is atomic because both the increment and this read
    // happen outside m_lock.
    unsigned long long Notices() const { return m_notices.load(); }

private:
    struct Notice
    {
        IAudioEndpointVolumeCallback* m_callback;
        AUDIO_VOLUME_NOTIFICATION_DATA m_data;
    };

    // Takes notices from the front of the queue one at a time and does not return.
    void Run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return !m_queue.empty(); });
            Notice notice = m_queue.front();
            m_queue.pop_front();
            // Set before the lock is released, so that an Unregister arriving during the call sees
            // the delivery and waits for it.
            m_current = notice.m_callback;
            // The callback runs unlocked, so it can read or change volumes or unregister itself;
            // m_lock is not recursive and would deadlock.
            guard.unlock();
            notice.m_callback->OnNotify(&notice.m_data);
            ++m_notices;
            guard.lock();
            // Cleared under the lock and then announced; without the announcement a waiting
            // Unregister would sleep on.
            m_current = nullptr;
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<std::u16string, Endpoint> m_endpoints;
    std::deque<Notice> m_queue;
    // The callback being called now, null between deliveries. Guarded by m_lock.
    IAudioEndpointVolumeCallback* m_current = nullptr;
    std::thread m_thread;
    std::thread::id m_threadId;
    std::atomic<unsigned long long> m_notices{0};
};

// Reference count and interface lookup for the COM classes below. An object starts with one
// reference, which goes to whoever receives the new pointer, so the methods that create objects
// hand them out without a further AddRef.
template <class Interface>
class CKwCounted : public Interface
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Works from the decrement's own result: reading m_refs again could race with another
        // thread's Release or touch a deleted object.
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    // Succeeds for IUnknown and for the class's own interface, adding a reference for the caller.
    // Another id nulls the output and leaves the count alone.
    HRESULT Answer(REFIID aIid, const IID& aOwn, void** aObject)
    {
        if (aObject == nullptr) {
            return E_POINTER;
        }
        if (aIid != IID_IUnknown && aIid != aOwn) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Local to this file, for the QueryInterface answers of the classes below.
const IID kIidPropertyStore = {0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};
const IID kIidDevice = {0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
const IID kIidCollection = {0x0BD7A1BE, 0x7A1A, 0x44DB, {0x83, 0x97, 0xCC, 0x53, 0x92, 0x38, 0x7B, 0x5E}};

// Releasing this object does not unregister callbacks: they stay in the table under the id until
// UnregisterControlChangeNotify is called, on this object or another one for the same endpoint.
class CKwEndpointVolume : public CKwCounted<IAudioEndpointVolume>
{
public:
    explicit CKwEndpointVolume(std::u16string aId) : m_id(std::move(aId)) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        return Answer(aIid, IID_IAudioEndpointVolume, aObject);
    }
    HRESULT RegisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) override
    {
        if (aCallback == nullptr) {
            return E_POINTER;
        }
        CKwEndpointVolumes::Instance().Register(m_id, aCallback);
        return S_OK;
    }
    HRESULT UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* aCallback) override
    {
        if (aCallback == nullptr) {
            return E_POINTER;
        }
        return CKwEndpointVolumes::Instance().Unregister(m_id, aCallback) ? S_OK : E_INVALIDARG;
    }
    // Matches nChannels and the single channel volume that Change puts in a notice.
    HRESULT GetChannelCount(UINT* aCount) override
    {
        if (aCount == nullptr) {
            return E_POINTER;
        }
        *aCount = 1;
        return S_OK;
    }
    HRESULT SetMasterVolumeLevelScalar(float aLevel, const GUID* aEventContext) override
    {
        // Written as a negation so that NaN, which fails both comparisons, is refused as well.
        if (!(aLevel >= 0.0f && aLevel <= 1.0f)) {
            return E_INVALIDARG;
        }
        CKwEndpointVolumes::Instance().Change(m_id, &aLevel, nullptr, aEventContext);
        return S_OK;
    }
    HRESULT GetMasterVolumeLevelScalar(float* aLevel) override
    {
        if (aLevel == nullptr) {
            return E_POINTER;
        }
        bool mute = false;
        CKwEndpointVolumes::Instance().Get(m_id, aLevel, &mute);
        return S_OK;
    }
    // Compares with the current state first, which the level setter does not do. The BOOL is
    // reduced to a bool beforehand, so 1 and 5 both mean muted.
    HRESULT SetMute(BOOL aMute, const GUID* aEventContext) override
    {
        float level = 0;
        bool old = false;
        CKwEndpointVolumes::Instance().Get(m_id, &level, &old);
        bool mute = aMute != FALSE;
        if (old == mute) {
            return S_FALSE; // as Core Audio: no change, no notice
        }
        CKwEndpointVolumes::Instance().Change(m_id, nullptr, &mute, aEventContext);
        return S_OK;
    }
    HRESULT GetMute(BOOL* aMute) override
    {
        if (aMute == nullptr) {
            return E_POINTER;
        }
        float level = 0;
        bool mute = false;
        CKwEndpointVolumes::Instance().Get(m_id, &level, &mute);
        *aMute = mute ? TRUE : FALSE;
        return S_OK;
    }

private:
    std::u16string m_id;
};

class CKwPropertyStore : public CKwCounted<IPropertyStore>
{
public:
    explicit CKwPropertyStore(std::u16string aName) : m_name(std::move(aName)) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return Answer(aIid, kIidPropertyStore, aObject); }
    HRESULT GetCount(DWORD* aCount) override
    {
        if (aCount == nullptr) {
            return E_POINTER;
        }
        *aCount = 1;
        return S_OK;
    }
    // Empties aValue without freeing it, so an old string in it must be cleared beforehand. The
    // string of a successful answer belongs to the caller, who releases it with PropVariantClear.
    HRESULT GetValue(const PROPERTYKEY& aKey, PROPVARIANT* aValue) override
    {
        if (aValue == nullptr) {
            return E_POINTER;
        }
        PropVariantInit(aValue);
        if (aKey.fmtid != PKEY_Device_FriendlyName.fmtid || aKey.pid != PKEY_Device_FriendlyName.pid) {
            return S_OK; // VT_EMPTY, as for any key the store does not hold
        }
        aValue->pwszVal = CopyText(m_name);
        if (aValue->pwszVal == nullptr) {
            return E_OUTOFMEMORY;
        }
        // Set once the copy has succeeded; after E_OUTOFMEMORY the value is still empty and can be
        // cleared as usual.
        aValue->vt = VT_LPWSTR;
        return S_OK;
    }

private:
    std::u16string m_name;
};

class CKwEndpointDevice : public CKwCounted<IMMDevice>
{
public:
    CKwEndpointDevice(std::u16string aId, std::u16string aName) : m_id(std::move(aId)), m_name(std::move(aName)) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return Answer(aIid, kIidDevice, aObject); }
    // Creates a new volume object per call; context and parameters are ignored. The output is
    // nulled ahead of the interface check, so a refusal leaves no stale pointer.
    HRESULT Activate(REFIID aIid, DWORD, PROPVARIANT*, void** aInterface) override
    {
        if (aInterface == nullptr) {
            return E_POINTER;
        }
        *aInterface = nullptr;
        if (aIid != IID_IAudioEndpointVolume) {
            return E_NOINTERFACE;
        }
        auto* volume = new (std::nothrow) CKwEndpointVolume(m_id);
        *aInterface = static_cast<IAudioEndpointVolume*>(volume);
        return volume != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT OpenPropertyStore(DWORD, IPropertyStore** aStore) override
    {
        if (aStore == nullptr) {
            return E_POINTER;
        }
        *aStore = new (std::nothrow) CKwPropertyStore(m_name);
        return *aStore != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetId(LPWSTR* aId) override
    {
        if (aId == nullptr) {
            return E_POINTER;
        }
        *aId = CopyText(m_id);
        return *aId != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // A fixed answer: the object holds a copied id and name and does not go back to the backend.
    HRESULT GetState(DWORD* aState) override
    {
        if (aState == nullptr) {
            return E_POINTER;
        }
        *aState = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    std::u16string m_id;
    std::u16string m_name;
};

struct CKwEndpointInfo
{
    std::u16string m_id;
    std::u16string m_name;
};

// Takes a fresh snapshot of one direction's devices, with the names converted from UTF-8. Without
// a backend the list is empty and aPreferred stays untouched, so a caller that passes it sets it
// first.
std::vector<CKwEndpointInfo> Endpoints(bool aCapture, int* aPreferred)
{
    std::vector<CKwEndpointInfo> endpoints;
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend) {
        return endpoints;
    }
    for (const KwSoundDeviceInfo& device : backend->Devices(aCapture)) {
        endpoints.push_back({device.m_instanceId, KwUtf8ToUtf16(device.m_name)});
    }
    if (aPreferred != nullptr) {
        *aPreferred = backend->Preferred(aCapture);
    }
    return endpoints;
}

// Keeps the list as it was at enumeration, so indexes stay stable while devices come and go.
class CKwEndpointCollection : public CKwCounted<IMMDeviceCollection>
{
public:
    explicit CKwEndpointCollection(std::vector<CKwEndpointInfo> aEndpoints) : m_endpoints(std::move(aEndpoints)) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return Answer(aIid, kIidCollection, aObject); }
    HRESULT GetCount(UINT* aCount) override
    {
        if (aCount == nullptr) {
            return E_POINTER;
        }
        *aCount = static_cast<UINT>(m_endpoints.size());
        return S_OK;
    }
    // Asking for the same index twice gives two objects, each to be released on its own.
    HRESULT Item(UINT aIndex, IMMDevice** aDevice) override
    {
        if (aDevice == nullptr) {
            return E_POINTER;
        }
        *aDevice = nullptr;
        if (aIndex >= m_endpoints.size()) {
            return E_INVALIDARG;
        }
        *aDevice = new (std::nothrow) CKwEndpointDevice(m_endpoints[aIndex].m_id, m_endpoints[aIndex].m_name);
        return *aDevice != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<CKwEndpointInfo> m_endpoints;
};

class CKwDeviceEnumerator : public CKwCounted<IMMDeviceEnumerator>
{
public:
    static HRESULT Make(IUnknown** aObject)
    {
        *aObject = new (std::nothrow) CKwDeviceEnumerator;
        return *aObject != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        return Answer(aIid, IID_IMMDeviceEnumerator, aObject);
    }
    // Render endpoints come first: with two outputs and one input, eAll puts the input at index 2.
    // A mask without DEVICE_STATE_ACTIVE gives an empty collection and S_OK, not an error.
    HRESULT EnumAudioEndpoints(EDataFlow aFlow, DWORD aStateMask, IMMDeviceCollection** aDevices) override
    {
        if (aDevices == nullptr) {
            return E_POINTER;
        }
        std::vector<CKwEndpointInfo> endpoints;
        if (aStateMask & DEVICE_STATE_ACTIVE) {
            if (aFlow == eRender || aFlow == eAll) {
                endpoints = Endpoints(false, nullptr);
            }
            if (aFlow == eCapture || aFlow == eAll) {
                std::vector<CKwEndpointInfo> capture = Endpoints(true, nullptr);
                endpoints.insert(endpoints.end(), capture.begin(), capture.end());
            }
        }
        *aDevices = new (std::nothrow) CKwEndpointCollection(std::move(endpoints));
        return *aDevices != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // The role plays no part. eAll is refused because the default is looked up for one direction.
    HRESULT GetDefaultAudioEndpoint(EDataFlow aFlow, ERole, IMMDevice** aDevice) override
    {
        if (aDevice == nullptr) {
            return E_POINTER;
        }
        *aDevice = nullptr;
        if (aFlow != eRender && aFlow != eCapture) {
            return E_INVALIDARG;
        }
        int preferred = -1;
        std::vector<CKwEndpointInfo> endpoints = Endpoints(aFlow == eCapture, &preferred);
        if (endpoints.empty()) {
            return KW_E_NOTFOUND;
        }
        // With a negative preferred index the first device is taken; the empty list was ruled out
        // above, so index 0 exists.
        const CKwEndpointInfo& chosen = endpoints[preferred >= 0 ? static_cast<size_t>(preferred) : 0];
        *aDevice = new (std::nothrow) CKwEndpointDevice(chosen.m_id, chosen.m_name);
        return *aDevice != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // Searches render devices before capture ones for an exact match of the id. The lists are
    // fetched anew, so an id saved earlier is found as long as its device is present.
    HRESULT GetDevice(LPCWSTR aId, IMMDevice** aDevice) override
    {
        if (aId == nullptr || aDevice == nullptr) {
            return E_POINTER;
        }
        *aDevice = nullptr;
        for (bool capture : {false, true}) {
            for (const CKwEndpointInfo& endpoint : Endpoints(capture, nullptr)) {
                if (endpoint.m_id == aId) {
                    *aDevice = new (std::nothrow) CKwEndpointDevice(endpoint.m_id, endpoint.m_name);
                    return *aDevice != nullptr ? S_OK : E_OUTOFMEMORY;
                }
            }
        }
        return KW_E_NOTFOUND;
    }
};

// Ties the class registration to the lifetime of one static object.
struct CKwEndpointClass
{
    CKwEndpointClass() { KwPlatformRegisterClass(CLSID_MMDeviceEnumerator, CKwDeviceEnumerator::Make); }
    ~CKwEndpointClass() { KwPlatformUnregisterClass(CLSID_MMDeviceEnumerator); }
};

const CKwEndpointClass g_endpointClass;

} // namespace

// The id is looked up among the present devices first, because Change would create a table entry
// for any id. Level and mute go in together, so a registration gets one notice for both.
bool KwSoundTestChangeEndpoint(const std::u16string& aId, float aLevel, bool aMute)
{
    bool known = false;
    for (bool capture : {false, true}) {
        for (const CKwEndpointInfo& endpoint : Endpoints(capture, nullptr)) {
            known |= endpoint.m_id == aId;
        }
    }
    if (!known) {
        return false;
    }
    const GUID elsewhere{};
    CKwEndpointVolumes::Instance().Change(aId, &aLevel, &aMute, &elsewhere);
    return true;
}

unsigned long long KwSoundEndpointNotices()
{
    return CKwEndpointVolumes::Instance().Notices();
}
