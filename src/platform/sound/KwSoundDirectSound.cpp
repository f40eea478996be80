/*
 * Offers DirectSound capture on top of the wave back end: a GUID picks the device, a capture
 * object makes buffers, and a buffer is both the COM object the caller holds and the host its
 * stream delivers to. Data goes from the stream's thread through Captured into a ring, which the
 * caller reads through Lock. m_lock guards the write position, the flags and the notification list
 * that both threads use; events are set after it is released. Notification positions have to be
 * given before Start, as they are refused while capture runs.
 */
#include "KwSoundDirectSound.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "KwPlatformCodePages.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"

const GUID IID_IDirectSoundNotify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID DSDEVID_DefaultCapture = {0xDEF00001, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};
const GUID DSDEVID_DefaultVoiceCapture = {0xDEF00003, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

namespace {

const GUID kIidCaptureBuffer = {0xB0210782, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID kIidCapture = {0xB0210781, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

// A GUID that stays with the device: FNV-1a of its instance id spread over the 16 bytes.
GUID DeviceGuid(const KwSoundDeviceInfo& aDevice)
{
    // The name stands in when there is no instance id; such devices need distinct names, as
    // DeviceOf takes the first match.
    const std::u16string& id = aDevice.m_instanceId.empty() ? KwUtf8ToUtf16(aDevice.m_name) : aDevice.m_instanceId;
    // Two hashes with different seeds run over the same UTF-16 units, one for each half of the
    // GUID. Changing a seed or a step changes the GUIDs, and one that an application has saved
    // would no longer find its device.
    uint64_t a = 1469598103934665603ull;
    uint64_t b = 1099511628211ull * 31;
    for (char16_t c : id) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ (c + 0x5bd1)) * 1099511628211ull;
    }
    GUID guid;
    std::memcpy(&guid, &a, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&guid) + 8, &b, 8);
    // 0x3ABC becomes 0x8ABC, for example. The fixed top digit also keeps the result apart from the
    // null GUID (Data3 0) and the two default ids (Data3 0x47ED), which DeviceOf takes for the
    // mapper.
    guid.Data3 = static_cast<WORD>((guid.Data3 & 0x0FFF) | 0x8000); // not a version a generator makes
    return guid;
}

// The device for a GUID: an index of the back end's capture devices, -1 for the mapper, -2 for none.
int DeviceOf(const std::shared_ptr<IKwSoundBackend>& aBackend, const GUID* aDevice)
{
    static const GUID kNull{};
    if (aDevice == nullptr || *aDevice == kNull || *aDevice == DSDEVID_DefaultCapture ||
        *aDevice == DSDEVID_DefaultVoiceCapture) {
        return -1;
    }
    // No table of GUIDs is kept: they are computed again from the present list, so a GUID from an
    // earlier run still matches while the instance id is the same.
    std::vector<KwSoundDeviceInfo> devices = aBackend->Devices(true);
    for (size_t i = 0; i < devices.size(); ++i) {
        if (DeviceGuid(devices[i]) == *aDevice) {
            return static_cast<int>(i);
        }
    }
    return -2;
}

// One object with one reference count behind both COM interfaces. Open must have succeeded before
// Start or Stop is called, since they use m_stream unchecked; CreateCaptureBuffer hands out no
// buffer for which it failed.
class CKwCaptureBuffer : public IDirectSoundCaptureBuffer, public IDirectSoundNotify, public IKwSoundStreamHost
{
public:
    CKwCaptureBuffer(std::shared_ptr<IKwSoundBackend> aBackend, int aDevice, const WAVEFORMATEX& aFormat, DWORD aBytes)
        : m_backend(std::move(aBackend)), m_device(aDevice), m_format(aFormat), m_ring(aBytes)
    {
        // Just the fixed part of the format is copied, so no extra bytes follow it.
        m_format.cbSize = 0;
    }
    // Members are destroyed in reverse order, which would take the ring, the notification list and
    // the lock away before the stream. Resetting the stream first stops it while Captured can
    // still use them.
    ~CKwCaptureBuffer() override { m_stream.reset(); }

    HRESULT Open()
    {
        HRESULT hr = ToResult(m_backend->Query(true, m_device, m_format));
        return FAILED(hr) ? hr : ToResult(m_backend->Open(true, m_device, m_format, this, &m_stream));
    }

    static HRESULT ToResult(MMRESULT aResult)
    {
        switch (aResult) {
        case MMSYSERR_NOERROR:
            return DS_OK;
        case WAVERR_BADFORMAT:
            return DSERR_BADFORMAT;
        case MMSYSERR_ALLOCATED:
            return DSERR_ALLOCATED;
        default:
            return DSERR_NODRIVER;
        }
    }

    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        // IUnknown gets the same pointer as the capture buffer interface, so callers can compare
        // IUnknown pointers to tell whether two interfaces belong to one object.
        if (aIid == IID_IUnknown || aIid == kIidCaptureBuffer) {
            *aObject = static_cast<IDirectSoundCaptureBuffer*>(this);
        } else if (aIid == IID_IDirectSoundNotify) {
            *aObject = static_cast<IDirectSoundNotify*>(this);
        } else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local, because m_refs is gone once the object is deleted.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetCaps(void*) override { return DS_OK; }
    // Both positions are m_write. Captured copies the bytes before it moves m_write, under the
    // same lock, so what lies behind the position is complete.
    HRESULT GetCurrentPosition(DWORD* aCapturePosition, DWORD* aReadPosition) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (aCapturePosition != nullptr)
            *aCapturePosition = m_write;
        if (aReadPosition != nullptr)
            *aReadPosition = m_write;
        return DS_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* aFormat, DWORD aSize, DWORD* aWritten) override
    {
        // A null aFormat asks for the size needed, which goes to aWritten.
        if (aFormat == nullptr) {
            if (aWritten == nullptr)
                return DSERR_INVALIDPARAM;
            *aWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        if (aSize < sizeof(WAVEFORMATEX))
            return DSERR_INVALIDPARAM;
        *aFormat = m_format;
        if (aWritten != nullptr)
            *aWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* aStatus) override
    {
        if (aStatus == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_lock);
        *aStatus = m_capturing ? (DSCBSTATUS_CAPTURING | (m_looping ? DSCBSTATUS_LOOPING : 0)) : 0;
        return DS_OK;
    }
    HRESULT Initialize(IUnknown*, LPCDSCBUFFERDESC) override { return DSERR_INVALIDCALL; } // made initialised
    // Gives pointers into the ring and holds back no writes, so the caller has to keep to bytes
    // the write position has already passed. With DSCBLOCK_ENTIREBUFFER the range is the whole
    // ring, still beginning at aOffset.
    HRESULT Lock(DWORD aOffset, DWORD aBytes, void** aFirst, DWORD* aFirstBytes, void** aSecond, DWORD* aSecondBytes,
                 DWORD aFlags) override
    {
        const DWORD size = static_cast<DWORD>(m_ring.size());
        if (aFlags & DSCBLOCK_ENTIREBUFFER)
            aBytes = size;
        if (aFirst == nullptr || aFirstBytes == nullptr || aOffset >= size || aBytes > size || aBytes == 0)
            return DSERR_INVALIDPARAM;
        // A range past the end goes on at the ring's start: with 8000 bytes, offset 6000 and 4000
        // asked for, the first part is 2000 bytes at 6000 and the second 2000 bytes at 0.
        DWORD first = std::min(aBytes, size - aOffset);
        *aFirst = m_ring.data() + aOffset;
        *aFirstBytes = first;
        if (aSecond != nullptr)
            *aSecond = first < aBytes ? m_ring.data() : nullptr;
        if (aSecondBytes != nullptr)
            *aSecondBytes = aBytes - first;
        else if (first < aBytes)
            return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    HRESULT Start(DWORD aFlags) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // A second Start while capturing changes nothing, not even the looping flag.
            if (m_capturing)
                return DS_OK;
            m_looping = (aFlags & DSCBSTART_LOOPING) != 0;
            // Set before the stream starts, since Captured drops what comes while it is false. The
            // lock is released first so that the stream's thread can enter Captured. m_write is
            // left alone: capture goes on where it stopped.
            m_capturing = true;
        }
        if (m_stream->Start() != MMSYSERR_NOERROR) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_capturing = false;
            return DSERR_NODRIVER;
        }
        return DS_OK;
    }
    HRESULT Stop() override
    {
        // Called without m_lock: it returns once no host call runs, and a Captured waiting for the
        // lock could then never finish.
        m_stream->Stop();
        std::vector<HANDLE> stops;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Stop events are due just when capture was running, so a second Stop sets none.
            if (m_capturing)
                for (const DSBPOSITIONNOTIFY& n : m_notify)
                    if (n.dwOffset == DSBPN_OFFSETSTOP)
                        stops.push_back(n.hEventNotify);
            m_capturing = false;
        }
        for (HANDLE event : stops)
            SetEvent(event);
        return DS_OK;
    }
    HRESULT Unlock(void* aFirst, DWORD, void*, DWORD) override
    {
        return aFirst == nullptr ? DSERR_INVALIDPARAM : DS_OK;
    }

    HRESULT SetNotificationPositions(DWORD aCount, LPCDSBPOSITIONNOTIFY aPositions) override
    {
        if (aCount > 0 && aPositions == nullptr)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_capturing)
            return DSERR_INVALIDCALL;
        // The whole list is checked before it replaces the old one, so a bad offset leaves the old
        // positions in place. A count of 0 clears them.
        for (DWORD i = 0; i < aCount; ++i)
            if (aPositions[i].dwOffset != DSBPN_OFFSETSTOP && aPositions[i].dwOffset >= m_ring.size())
                return DSERR_INVALIDPARAM;
        m_notify.assign(aPositions, aPositions + aCount);
        return DS_OK;
    }

    // The device's thread: into the ring, the events of the positions passed set.
    size_t Captured(const BYTE* aData, size_t aBytes) override
    {
        std::vector<HANDLE> due;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Reported as taken, so the stream does not wait for room.
            if (!m_capturing)
                return aBytes;
            const size_t size = m_ring.size();
            size_t left = aBytes;
            while (left > 0 && m_capturing) {
                // At most up to the ring's end, so a block that wraps takes two rounds: with a
                // ring of 8000, m_write 7000 and 3000 bytes, 1000 go to 7000 and, when looping,
                // 2000 to 0. Without looping the 2000 are dropped, though aBytes is still
                // returned.
                size_t n = std::min(left, size - m_write);
                std::memcpy(m_ring.data() + m_write, aData + (aBytes - left), n);
                // The range is half open, so an offset is due in the round that writes its byte:
                // writing 1000 bytes at 7000 signals 7999, and offset 0 waits for the next round.
                for (const DSBPOSITIONNOTIFY& p : m_notify)
                    if (p.dwOffset != DSBPN_OFFSETSTOP && p.dwOffset >= m_write && p.dwOffset < m_write + n)
                        due.push_back(p.hEventNotify);
                m_write = static_cast<DWORD>((m_write + n) % size);
                left -= n;
                if (m_write == 0 && !m_looping)
                    m_capturing = false; // a single pass ends at the buffer's end
            }
        }
        for (HANDLE event : due)
            SetEvent(event);
        return aBytes;
    }
    // Part of the host interface; these streams are opened for capture, so nothing is taken.
    size_t Play(BYTE*, size_t) override { return 0; }

private:
    // Starts at 1, the reference the creator hands to the caller.
    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<IKwSoundBackend> m_backend;
    int m_device;
    WAVEFORMATEX m_format;
    std::unique_ptr<IKwSoundStream> m_stream;
    std::mutex m_lock;
    // Sized once and never resized, so pointers from Lock stay valid while the buffer lives and
    // size() can be read without m_lock.
    std::vector<BYTE> m_ring;
    // The next byte to write, below the ring's size at all times; the modulo in Captured keeps it
    // so.
    DWORD m_write = 0;
    bool m_capturing = false;
    bool m_looping = false;
    std::vector<DSBPOSITIONNOTIFY> m_notify;
};

// Passes its back end and device number to the buffers it makes. A buffer holds its own shared
// pointer to the back end and may outlive this object.
class CKwCapture : public IDirectSoundCapture
{
public:
    CKwCapture(std::shared_ptr<IKwSoundBackend> aBackend, int aDevice)
        : m_backend(std::move(aBackend)), m_device(aDevice)
    {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aIid != IID_IUnknown && aIid != kIidCapture) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateCaptureBuffer(LPCDSCBUFFERDESC aDesc, LPDIRECTSOUNDCAPTUREBUFFER* aBuffer, IUnknown* aOuter) override
    {
        if (aBuffer == nullptr || aDesc == nullptr || aOuter != nullptr || aDesc->lpwfxFormat == nullptr ||
            aDesc->dwBufferBytes < DSCBSIZE_MIN || aDesc->dwBufferBytes > DSCBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        *aBuffer = nullptr;
        const WAVEFORMATEX& format = *aDesc->lpwfxFormat;
        // Whole frames must fit the ring, or one would be split at the wrap: with nBlockAlign 4,
        // 8000 bytes pass and 8002 do not.
        if (format.wFormatTag != WAVE_FORMAT_PCM || format.nBlockAlign == 0 ||
            aDesc->dwBufferBytes % format.nBlockAlign != 0)
            return DSERR_BADFORMAT;
        auto* buffer = new (std::nothrow) CKwCaptureBuffer(m_backend, m_device, format, aDesc->dwBufferBytes);
        if (buffer == nullptr)
            return E_OUTOFMEMORY;
        HRESULT hr = buffer->Open();
        if (FAILED(hr)) {
            // Drops the one reference, which deletes the buffer.
            buffer->Release();
            return hr;
        }
        *aBuffer = buffer;
        return DS_OK;
    }
    HRESULT GetCaps(DSCCAPS* aCaps) override
    {
        if (aCaps == nullptr)
            return DSERR_INVALIDPARAM;
        KwSoundDeviceInfo info =
            m_device < 0 ? m_backend->Mapper(true) : m_backend->Devices(true).at(static_cast<size_t>(m_device));
        aCaps->dwFlags = 0;
        aCaps->dwFormats = info.m_formats;
        aCaps->dwChannels = info.m_channels;
        return DS_OK;
    }
    HRESULT Initialize(const GUID*) override { return DSERR_INVALIDCALL; } // made initialised

private:
    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<IKwSoundBackend> m_backend;
    int m_device;
};

} // namespace

HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW aCallback, void* aContext)
{
    if (aCallback == nullptr)
        return DSERR_INVALIDPARAM;
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    std::vector<KwSoundDeviceInfo> devices = backend ? backend->Devices(true) : std::vector<KwSoundDeviceInfo>();
    // Without a device not even the default entry is reported.
    if (devices.empty())
        return DS_OK;
    const std::u16string empty;
    // The default comes first, with a null GUID, which DirectSoundCaptureCreate takes for the
    // mapper. A callback that returns FALSE ends the listing, and the result is still DS_OK.
    if (!aCallback(nullptr, u"Primary Sound Capture Driver", empty.c_str(), aContext))
        return DS_OK;
    for (const KwSoundDeviceInfo& device : devices) {
        // The GUID and name live for one round, so the callback has to copy what it keeps.
        GUID guid = DeviceGuid(device);
        std::u16string name = KwUtf8ToUtf16(device.m_name);
        if (!aCallback(&guid, name.c_str(), empty.c_str(), aContext))
            break;
    }
    return DS_OK;
}

HRESULT DirectSoundCaptureCreate(const GUID* aDevice, LPDIRECTSOUNDCAPTURE* aCapture, IUnknown* aOuter)
{
    if (aCapture == nullptr || aOuter != nullptr)
        return DSERR_INVALIDPARAM;
    *aCapture = nullptr;
    // The object stays with this back end even if KwSoundSetBackend replaces it later.
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend || backend->Devices(true).empty())
        return DSERR_NODRIVER;
    int device = DeviceOf(backend, aDevice);
    // Only -2 is a failure; -1 goes on as the mapper.
    if (device == -2)
        return DSERR_NODRIVER;
    auto* capture = new (std::nothrow) CKwCapture(backend, device);
    if (capture == nullptr)
        return E_OUTOFMEMORY;
    *aCapture = capture;
    return DS_OK;
}
