// The wave layer: buffers, flags and notifications of the wave calls over a back end's streams.
#include "KwSoundWave.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "internal/KwSoundInternal.h"

namespace {

// Carries the waveIn and waveOut calls over to the streams of the current back end. The exported
// functions of both directions share helpers that take a capture flag; those that act on an open
// stream find it in a table by its handle. A caller's header is prepared, queued, filled or played
// when the back end calls Captured or Play, then marked done and announced. A stream's m_control
// puts its start, stop, reset and close in a row, while m_lock guards the queue and is released
// before anyone is notified. Tests can plan failures by call name in a second table, which has its
// own lock.
struct CKwInjected
{
    // What the call returns in place of its work while the entry is due.
    MMRESULT m_result = MMSYSERR_NOERROR;
    // Calls still let through before the first failure.
    int m_after = 0;
    // Failures still to come; the entry is erased when this runs out.
    int m_times = 0;
};

// Held around each use of Injected(). As a local static it is built on first use, so it is ready
// even for a call made during static initialization.
std::mutex& InjectLock()
{
    static std::mutex lock;
    return lock;
}
// Keyed by the name of the call. "WIM_DATA" and "WOM_DONE" serve as keys too, for the event of a
// returned buffer.
std::map<std::string, CKwInjected>& Injected()
{
    static std::map<std::string, CKwInjected> table;
    return table;
}

// Accepts 8 or 16 bit PCM whose block size fits the rest: two channels of 16 bits need nBlockAlign
// = 2 * (16 / 8) = 4. The average byte rate is not looked at.
bool UsableFormat(const WAVEFORMATEX* aFormat)
{
    return aFormat != nullptr && aFormat->wFormatTag == WAVE_FORMAT_PCM && aFormat->nChannels >= 1 &&
           (aFormat->wBitsPerSample == 8 || aFormat->wBitsPerSample == 16) && aFormat->nSamplesPerSec > 0 &&
           aFormat->nBlockAlign == aFormat->nChannels * (aFormat->wBitsPerSample / 8);
}

// One open handle. The table and the calls in progress share ownership, so a call that has found
// the stream can finish after Close took it out of the table. The back end holds only a plain
// pointer to it as its host.
class CKwWaveStream : public IKwSoundStreamHost
{
public:
    CKwWaveStream(bool aCapture, UINT aDevice, const WAVEFORMATEX& aFormat, DWORD_PTR aCallback, DWORD_PTR aInstance,
                  DWORD aFlags)
        : m_capture(aCapture), m_device(aDevice), m_format(aFormat), m_callback(aCallback), m_instance(aInstance),
          m_kind(aFlags & CALLBACK_TYPEMASK)
    {}

    // The handle as a number, passed along with window messages and function callbacks. Open sets
    // it before the back end sees the stream.
    UINT_PTR m_id = 0;
    const bool m_capture;
    const UINT m_device;
    const WAVEFORMATEX m_format;
    // Keeps the back end alive while the stream is open, even if another becomes current. Members
    // are destroyed in reverse order, so m_stream goes before the back end it came from.
    std::shared_ptr<IKwSoundBackend> m_backend;
    std::unique_ptr<IKwSoundStream> m_stream;

    // Tells the owner in the way chosen at open; CALLBACK_NULL ends in the default case and does
    // nothing. Callers must not hold m_lock, since a callback function may queue a buffer from
    // here and Queue takes that lock. The header is null for the open and close messages.
    void Notify(UINT aMessage, WAVEHDR* aHeader)
    {
        switch (m_kind) {
        // Open and close leave the event alone. The message is tested before the injection table
        // is asked, so they don't use up a planned loss either.
        case CALLBACK_EVENT:
            // A test may lose the event of a returned buffer (the buffer is still done).
            if ((aMessage == WIM_DATA || aMessage == WOM_DONE) &&
                KwSoundInjected(aMessage == WIM_DATA ? "WIM_DATA" : "WOM_DONE") == MMSYSERR_NOERROR) {
                SetEvent(reinterpret_cast<HANDLE>(m_callback));
            }
            break;
        case CALLBACK_WINDOW:
            // Posted, not sent, so the stream's thread doesn't wait for the window to handle it.
            PostMessageA(reinterpret_cast<HWND>(m_callback), aMessage, static_cast<WPARAM>(m_id),
                         reinterpret_cast<LPARAM>(aHeader));
            break;
        case CALLBACK_FUNCTION:
            if (m_capture) {
                reinterpret_cast<KwWaveInProc>(m_callback)(reinterpret_cast<HWAVEIN>(m_id), aMessage, m_instance,
                                                           reinterpret_cast<DWORD_PTR>(aHeader), 0);
            } else {
                reinterpret_cast<KwWaveOutProc>(m_callback)(reinterpret_cast<HWAVEOUT>(m_id), aMessage, m_instance,
                                                            reinterpret_cast<DWORD_PTR>(aHeader), 0);
            }
            break;
        default:
            break;
        }
    }

    // Spreads captured bytes over the queued buffers in order and returns how many found room.
    // With two empty buffers of 1000 bytes, a first 1500 fill one and half of the other; of a
    // second 1500 only 500 are kept and 500 is returned.
    size_t Captured(const BYTE* aData, size_t aBytes) override
    {
        // Collects the full buffers so that they can be announced after the lock is released.
        std::vector<WAVEHDR*> done;
        size_t kept = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            while (aBytes > 0 && !m_queue.empty()) {
                WAVEHDR* header = m_queue.front();
                size_t room = header->dwBufferLength - header->dwBytesRecorded;
                size_t take = std::min(room, aBytes);
                std::memcpy(header->lpData + header->dwBytesRecorded, aData, take);
                // The count lives in the header itself, so a buffer left partly filled goes on
                // from here at the next call, and ReturnQueued can tell that it was started.
                header->dwBytesRecorded += static_cast<DWORD>(take);
                aData += take;
                aBytes -= take;
                kept += take;
                if (header->dwBytesRecorded == header->dwBufferLength) {
                    m_queue.pop_front();
                    Finish(header);
                    done.push_back(header);
                }
            }
        }
        for (WAVEHDR* header : done) {
            Notify(WIM_DATA, header);
        }
        return kept;
    }

    // Fills all of aOut and returns how much of it came from buffers. With two buffers of 600
    // bytes and requests of 1000, the first call plays one buffer and 400 bytes of the next; the
    // second call copies the last 200, adds 800 bytes of silence and returns 200.
    size_t Play(BYTE* aOut, size_t aBytes) override
    {
        std::vector<WAVEHDR*> done;
        size_t taken = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            while (taken < aBytes && !m_queue.empty()) {
                WAVEHDR* header = m_queue.front();
                size_t left = header->dwBufferLength - m_offset;
                size_t take = std::min(left, aBytes - taken);
                std::memcpy(aOut + taken, header->lpData + m_offset, take);
                taken += take;
                m_offset += take;
                // The offset belongs to the front buffer alone, so it goes back to 0 together with
                // the pop.
                if (m_offset == header->dwBufferLength) {
                    m_queue.pop_front();
                    m_offset = 0;
                    Finish(header);
                    done.push_back(header);
                }
            }
        }
        // Silence is the middle of the range: 0x80 for 8 bit samples, which are unsigned, and 0
        // for signed 16 bit ones.
        std::memset(aOut + taken, m_format.wBitsPerSample == 8 ? 0x80 : 0, aBytes - taken);
        for (WAVEHDR* header : done) {
            Notify(WOM_DONE, header);
        }
        return taken;
    }

    // Queues a prepared header; an empty playback buffer is done at once.
    MMRESULT Queue(WAVEHDR* aHeader)
    {
        {
            // The flags are tested and set under the same lock that Finish runs under, so a header
            // can't be returned between the test and the push.
            std::lock_guard<std::mutex> guard(m_lock);
            if ((aHeader->dwFlags & WHDR_PREPARED) == 0) {
                return WAVERR_UNPREPARED;
            }
            if ((aHeader->dwFlags & WHDR_INQUEUE) != 0) {
                return WAVERR_STILLPLAYING;
            }
            // WHDR_DONE from an earlier round is cleared, or a caller polling the flags would take
            // the buffer for finished at once.
            aHeader->dwFlags = (aHeader->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            if (m_capture) {
                // Captured appends at this count, so a buffer used again has to start from 0.
                aHeader->dwBytesRecorded = 0;
            }
            if (m_capture || aHeader->dwBufferLength > 0) {
                m_queue.push_back(aHeader);
                // Null from here on means the header is in the queue; a pointer that is still set
                // marks the empty playback buffer to announce below.
                aHeader = nullptr;
            } else {
                Finish(aHeader);
            }
        }
        if (aHeader != nullptr) {
            Notify(WOM_DONE, aHeader);
        } else if (m_stream) {
            // Called after the lock is released, so a stream that asks for data right away can get
            // into Play.
            m_stream->Wake();
        }
        return MMSYSERR_NOERROR;
    }

    // Returns the buffers: every one, or (a capture's stop) the one partly filled.
    void ReturnQueued(bool aOnlyStarted)
    {
        std::vector<WAVEHDR*> done;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            while (!m_queue.empty()) {
                WAVEHDR* header = m_queue.front();
                // Captured fills the queue in order, so only the front buffer can be partly
                // filled. If it is untouched, nothing is returned and the buffers wait for the
                // next start.
                if (aOnlyStarted && header->dwBytesRecorded == 0) {
                    break;
                }
                m_queue.pop_front();
                Finish(header);
                done.push_back(header);
                if (aOnlyStarted) {
                    break;
                }
            }
            // The half-played front buffer is gone, and the next one written must play from its
            // first byte.
            m_offset = 0;
        }
        for (WAVEHDR* header : done) {
            Notify(m_capture ? WIM_DATA : WOM_DONE, header);
        }
    }

    // Reads the flag under m_lock because Queue and Finish change it there.
    bool IsQueued(const WAVEHDR* aHeader)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return (aHeader->dwFlags & WHDR_INQUEUE) != 0;
    }

    // Close asks this, as a stream with buffers in its queue may not be closed.
    bool AnyQueued()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_queue.empty();
    }

    // Open sets it before the stream is in the table; after that Run, Halt and Reset use it under
    // m_control.
    bool m_started = false; // capture started, or playback not paused
    // Taken before m_lock where both are needed: Halt and Reset hold it while ReturnQueued takes
    // the other. Taking them the other way round could deadlock.
    std::mutex m_control; // one control call at a time

private:
    // Called with m_lock held. WHDR_PREPARED stays set, so the caller can queue the header again
    // without preparing it anew.
    static void Finish(WAVEHDR* aHeader) { aHeader->dwFlags = (aHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE; }

    // An event handle, a window or a function, depending on m_kind.
    const DWORD_PTR m_callback;
    const DWORD_PTR m_instance;
    const DWORD m_kind;
    // Guards m_queue, m_offset and the flags and counts of queued headers.
    std::mutex m_lock;
    // The headers and their data belong to the caller, who must keep them in place until they are
    // returned.
    std::deque<WAVEHDR*> m_queue;
    // Bytes of the front buffer already played; capture counts in the header instead.
    size_t m_offset = 0;
};

// Held just for a lookup, an insert or an erase, not while a stream works.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}
// The open streams of both directions by handle; they share one run of ids.
std::map<UINT_PTR, std::shared_ptr<CKwWaveStream>>& Table()
{
    static std::map<UINT_PTR, std::shared_ptr<CKwWaveStream>> table;
    return table;
}

// A handle of the other direction counts as unknown, so a waveOut handle given to a waveIn call is
// refused. The returned pointer keeps the stream alive after the lock is released.
std::shared_ptr<CKwWaveStream> Find(UINT_PTR aId, bool aCapture)
{
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find(aId);
    if (it == Table().end() || it->second->m_capture != aCapture) {
        return nullptr;
    }
    return it->second;
}

// What every call on a stream does first: a failure a test injected, then the handle.
MMRESULT Enter(const char* aCall, bool aCapture, UINT_PTR aId, std::shared_ptr<CKwWaveStream>* aStream)
{
    // Asked before the handle is looked at, so a planned failure is returned, and counted, for a
    // bad handle too.
    if (MMRESULT injected = KwSoundInjected(aCall); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    *aStream = Find(aId, aCapture);
    return *aStream ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Takes a device number, either form of the mapper or an open handle, and gives the device's
// description.
MMRESULT GetCaps(bool aCapture, UINT_PTR aDeviceId, KwSoundDeviceInfo* aInfo)
{
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend) {
        return MMSYSERR_NODRIVER;
    }
    // WAVE_MAPPER is a 32 bit -1, which differs from a UINT_PTR of -1 in a 64 bit build, so both
    // forms are tested. This has to come before the handle test, as both are above 0x1000.
    if (aDeviceId == WAVE_MAPPER || aDeviceId == static_cast<UINT_PTR>(-1)) {
        *aInfo = backend->Mapper(aCapture);
        return MMSYSERR_NOERROR;
    }
    // Handles are counted up from 0x1000 and smaller values are device numbers.
    if (aDeviceId >= 0x1000) {
        // A handle: its device.
        std::shared_ptr<CKwWaveStream> stream = Find(aDeviceId, aCapture);
        if (!stream) {
            return MMSYSERR_INVALHANDLE;
        }
        // Goes one level deep, because m_device holds what the stream was opened with: a number or
        // the mapper.
        return GetCaps(aCapture, stream->m_device == WAVE_MAPPER ? WAVE_MAPPER : stream->m_device, aInfo);
    }
    std::vector<KwSoundDeviceInfo> devices = backend->Devices(aCapture);
    if (aDeviceId >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    *aInfo = devices[aDeviceId];
    return MMSYSERR_NOERROR;
}

// The back end knows the mapper as index -1.
int DeviceIndex(UINT aDeviceId)
{
    return aDeviceId == WAVE_MAPPER ? -1 : static_cast<int>(aDeviceId);
}

// The order of the checks decides which error a caller sees: a bad device is reported before a bad
// format, and both before bad flags or a bad callback. A stream enters the table only when it is
// open and, for playback, running, so the failure paths have no entry to take back.
MMRESULT Open(bool aCapture, UINT_PTR* aHandle, UINT aDeviceId, const WAVEFORMATEX* aFormat, DWORD_PTR aCallback,
              DWORD_PTR aInstance, DWORD aFlags)
{
    const char* call = aCapture ? "waveInOpen" : "waveOutOpen";
    if (MMRESULT injected = KwSoundInjected(call); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    if (aFormat == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend) {
        return MMSYSERR_NODRIVER;
    }
    if (aDeviceId != WAVE_MAPPER && aDeviceId >= backend->Devices(aCapture).size()) {
        return MMSYSERR_BADDEVICEID;
    }
    if (!UsableFormat(aFormat)) {
        return WAVERR_BADFORMAT;
    }
    MMRESULT query = backend->Query(aCapture, DeviceIndex(aDeviceId), *aFormat);
    // A query ends here with the back end's answer; its callback and callback flags are not
    // checked.
    if ((aFlags & WAVE_FORMAT_QUERY) != 0 || query != MMSYSERR_NOERROR) {
        return query;
    }
    DWORD kind = aFlags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_EVENT && kind != CALLBACK_WINDOW && kind != CALLBACK_FUNCTION) {
        return MMSYSERR_INVALFLAG;
    }
    // A window callback of 0 is let through, but a function callback must not be null.
    if ((kind == CALLBACK_WINDOW && aCallback != 0 && !IsWindow(reinterpret_cast<HWND>(aCallback))) ||
        (kind == CALLBACK_FUNCTION && aCallback == 0) || aHandle == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    auto stream = std::make_shared<CKwWaveStream>(aCapture, aDeviceId, *aFormat, aCallback, aInstance, aFlags);
    // Set before the back end's Open, because from then on the stream can be called back and its
    // messages carry the id.
    stream->m_id = KwSoundNextHandleId();
    stream->m_backend = backend;
    MMRESULT opened = backend->Open(aCapture, DeviceIndex(aDeviceId), *aFormat, stream.get(), &stream->m_stream);
    if (opened != MMSYSERR_NOERROR) {
        return opened;
    }
    if (!aCapture) {
        // Playback runs from the open on: it plays what is written.
        if (MMRESULT started = stream->m_stream->Start(); started != MMSYSERR_NOERROR) {
            return started;
        }
        stream->m_started = true;
    }
    {
        // Other calls can find the handle from here on.
        std::lock_guard<std::mutex> guard(TableLock());
        Table()[stream->m_id] = stream;
    }
    *aHandle = stream->m_id;
    // Sent after the insert, so a callback can already use the handle it is given. The caller's
    // own variable is written later, once this function has returned.
    stream->Notify(aCapture ? WIM_OPEN : WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

// Refuses while buffers are queued, so an owner with buffers outstanding calls reset first; a
// capture's stop returns one buffer at most.
MMRESULT Close(bool aCapture, UINT_PTR aId)
{
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(aCapture ? "waveInClose" : "waveOutClose", aCapture, aId, &stream);
        entered != MMSYSERR_NOERROR) {
        return entered;
    }
    {
        std::lock_guard<std::mutex> control(stream->m_control);
        if (stream->AnyQueued()) {
            return WAVERR_STILLPLAYING;
        }
        // Ended under m_control, so a Run, Halt or Reset that found the stream earlier sees a null
        // m_stream and leaves it alone.
        stream->m_stream.reset();
    }
    {
        std::lock_guard<std::mutex> guard(TableLock());
        Table().erase(aId);
    }
    // The handle is already unknown to other calls at this point; the local pointer keeps the
    // object alive for its last message.
    stream->Notify(aCapture ? WIM_CLOSE : WOM_CLOSE, nullptr);
    return MMSYSERR_NOERROR;
}

// Preparing just sets a flag, which Queue demands later; doing it twice changes nothing.
// Unpreparing is refused while the header is in the queue.
MMRESULT Prepare(bool aCapture, UINT_PTR aId, LPWAVEHDR aHeader, UINT aSize, bool aPrepare)
{
    const char* call = aCapture ? (aPrepare ? "waveInPrepareHeader" : "waveInUnprepareHeader")
                                : (aPrepare ? "waveOutPrepareHeader" : "waveOutUnprepareHeader");
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(call, aCapture, aId, &stream); entered != MMSYSERR_NOERROR) {
        return entered;
    }
    // A larger size is accepted, a smaller one is not.
    if (aHeader == nullptr || aSize < sizeof(WAVEHDR) || aHeader->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    if (aPrepare) {
        aHeader->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    if (stream->IsQueued(aHeader)) {
        return WAVERR_STILLPLAYING;
    }
    aHeader->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT AddBuffer(bool aCapture, UINT_PTR aId, LPWAVEHDR aHeader, UINT aSize)
{
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(aCapture ? "waveInAddBuffer" : "waveOutWrite", aCapture, aId, &stream);
        entered != MMSYSERR_NOERROR) {
        return entered;
    }
    if (aHeader == nullptr || aSize < sizeof(WAVEHDR) || aHeader->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    // An empty capture buffer could take no data. An empty playback buffer is allowed, and Queue
    // returns it at once.
    if (aCapture && aHeader->dwBufferLength == 0) {
        return MMSYSERR_INVALPARAM;
    }
    return stream->Queue(aHeader);
}

// Capture start and playback restart.
MMRESULT Run(bool aCapture, UINT_PTR aId)
{
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(aCapture ? "waveInStart" : "waveOutRestart", aCapture, aId, &stream);
        entered != MMSYSERR_NOERROR) {
        return entered;
    }
    std::lock_guard<std::mutex> control(stream->m_control);
    // Starting a running stream succeeds without effect. Since Open already starts playback,
    // waveOutRestart has work to do only after a pause or a failed start.
    if (stream->m_started || !stream->m_stream) {
        return MMSYSERR_NOERROR;
    }
    if (MMRESULT started = stream->m_stream->Start(); started != MMSYSERR_NOERROR) {
        return started;
    }
    // Set only after success, so a failed start can be tried again.
    stream->m_started = true;
    return MMSYSERR_NOERROR;
}

// Capture stop and playback pause.
MMRESULT Halt(bool aCapture, UINT_PTR aId)
{
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(aCapture ? "waveInStop" : "waveOutPause", aCapture, aId, &stream);
        entered != MMSYSERR_NOERROR) {
        return entered;
    }
    std::lock_guard<std::mutex> control(stream->m_control);
    // The stream is stopped before a buffer is given back, so that the data comes to rest first.
    if (stream->m_started && stream->m_stream) {
        stream->m_stream->Stop();
        stream->m_started = false;
    }
    // A playback pause leaves the queue and m_offset as they are, and restart goes on in the
    // middle of the buffer.
    if (aCapture) {
        stream->ReturnQueued(true);
    }
    return MMSYSERR_NOERROR;
}

// Stops the stream and returns every buffer, filled or not. Capture stays stopped afterwards and
// needs a new start.
MMRESULT Reset(bool aCapture, UINT_PTR aId)
{
    std::shared_ptr<CKwWaveStream> stream;
    if (MMRESULT entered = Enter(aCapture ? "waveInReset" : "waveOutReset", aCapture, aId, &stream);
        entered != MMSYSERR_NOERROR) {
        return entered;
    }
    std::lock_guard<std::mutex> control(stream->m_control);
    // Noted before m_started is cleared below; playback that was paused stays paused after the
    // reset.
    bool wasPlaying = !aCapture && stream->m_started;
    if (stream->m_started && stream->m_stream) {
        stream->m_stream->Stop();
        stream->m_started = false;
    }
    stream->ReturnQueued(false);
    if (wasPlaying && stream->m_stream) {
        // Playback goes on from the start, as it was (not paused).
        if (stream->m_stream->Start() == MMSYSERR_NOERROR) {
            // If the start fails the flag stays false, and a later waveOutRestart tries again.
            stream->m_started = true;
        }
    }
    return MMSYSERR_NOERROR;
}

// Gives the number used at open, so a stream opened on the mapper answers WAVE_MAPPER and not the
// device behind it.
MMRESULT GetId(bool aCapture, UINT_PTR aId, UINT* aDeviceId)
{
    std::shared_ptr<CKwWaveStream> stream = Find(aId, aCapture);
    if (!stream) {
        return MMSYSERR_INVALHANDLE;
    }
    if (aDeviceId == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *aDeviceId = stream->m_device;
    return MMSYSERR_NOERROR;
}

// The device a message is for: a handle's device, or a number (WAVE_MAPPER among them).
MMRESULT MessageDevice(bool aCapture, UINT_PTR aDevice, int* aIndex)
{
    // Both forms of the mapper are above 0x1000 and must be kept out of the handle lookup. A plain
    // number is passed on without a range check; Message makes its own.
    if (aDevice >= 0x1000 && aDevice != static_cast<UINT_PTR>(-1) && aDevice != WAVE_MAPPER) {
        std::shared_ptr<CKwWaveStream> stream = Find(aDevice, aCapture);
        if (!stream) {
            return MMSYSERR_INVALHANDLE;
        }
        *aIndex = DeviceIndex(stream->m_device);
        return MMSYSERR_NOERROR;
    }
    *aIndex = (aDevice == WAVE_MAPPER || aDevice == static_cast<UINT_PTR>(-1)) ? -1 : static_cast<int>(aDevice);
    return MMSYSERR_NOERROR;
}

// Copies the text with its terminator or nothing at all: "abc" needs (3 + 1) * 2 = 8 bytes, and a
// buffer of 6 gets MMSYSERR_MOREDATA.
MMRESULT CopyWide(const std::u16string& aText, DWORD_PTR aBuffer, DWORD_PTR aBytes)
{
    size_t need = (aText.size() + 1) * sizeof(WCHAR);
    if (aBuffer == 0) {
        return MMSYSERR_INVALPARAM;
    }
    if (aBytes < need) {
        return MMSYSERR_MOREDATA;
    }
    std::memcpy(reinterpret_cast<void*>(aBuffer), aText.c_str(), need);
    return MMSYSERR_NOERROR;
}

// Answers the driver messages listed here from the back end's device descriptions and refuses the
// rest.
MMRESULT Message(bool aCapture, UINT_PTR aDevice, UINT aMessage, DWORD_PTR aParam1, DWORD_PTR aParam2)
{
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    if (!backend) {
        return MMSYSERR_NODRIVER;
    }
    int index = -1;
    if (MMRESULT found = MessageDevice(aCapture, aDevice, &index); found != MMSYSERR_NOERROR) {
        return found;
    }
    if (aMessage == DRVM_MAPPER_PREFERRED_GET) {
        // Only the mapper, or a handle opened on it, can be asked for the preferred device.
        if (index != -1) {
            return MMSYSERR_NOTSUPPORTED;
        }
        if (aParam1 == 0 || aParam2 == 0) {
            return MMSYSERR_INVALPARAM;
        }
        *reinterpret_cast<DWORD*>(aParam1) = static_cast<DWORD>(backend->Preferred(aCapture));
        *reinterpret_cast<DWORD*>(aParam2) = 0;
        return MMSYSERR_NOERROR;
    }
    KwSoundDeviceInfo info;
    if (index == -1) {
        // For the mapper the preferred device answers; if there is none, the mapper's own
        // description does.
        int preferred = backend->Preferred(aCapture);
        if (preferred < 0) {
            info = backend->Mapper(aCapture);
        } else {
            index = preferred;
        }
    }
    if (index >= 0) {
        std::vector<KwSoundDeviceInfo> devices = backend->Devices(aCapture);
        // Covers the caller's number as well as the preferred index.
        if (static_cast<size_t>(index) >= devices.size()) {
            return MMSYSERR_BADDEVICEID;
        }
        info = devices[index];
    }
    switch (aMessage) {
    // The size is in bytes with the terminator, just what CopyWide asks for, so a caller can ask,
    // allocate and fetch. Both pairs of messages give the same id.
    case DRV_QUERYFUNCTIONINSTANCEIDSIZE:
    case DRV_QUERYDEVICEINTERFACESIZE:
        if (aParam1 == 0) {
            return MMSYSERR_INVALPARAM;
        }
        *reinterpret_cast<ULONG*>(aParam1) = static_cast<ULONG>((info.m_instanceId.size() + 1) * sizeof(WCHAR));
        return MMSYSERR_NOERROR;
    case DRV_QUERYFUNCTIONINSTANCEID:
    case DRV_QUERYDEVICEINTERFACE:
        return CopyWide(info.m_instanceId, aParam1, aParam2);
    case KW_DRV_QUERYMAXCHANNELS:
        if (aParam1 == 0) {
            return MMSYSERR_INVALPARAM;
        }
        *reinterpret_cast<DWORD*>(aParam1) = info.m_maxChannels;
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

// A handle is a number in a pointer's type and is not dereferenced here.
UINT_PTR WaveId(const void* aHandle)
{
    return reinterpret_cast<UINT_PTR>(aHandle);
}

// The playback device a volume call is for (a handle or a number).
MMRESULT VolumeDevice(const char* aCall, HWAVEOUT aWaveOut, std::shared_ptr<IKwSoundBackend>* aBackend, int* aIndex)
{
    if (MMRESULT injected = KwSoundInjected(aCall); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    *aBackend = KwSoundCurrentBackend();
    if (!*aBackend) {
        return MMSYSERR_NODRIVER;
    }
    // The false asks for playback, so a capture handle is refused. The mapper comes out as -1.
    return MessageDevice(false, WaveId(aWaveOut), aIndex);
}

// The capabilities both directions share.
template <class Caps>
MMRESULT FillCaps(bool aCapture, UINT_PTR aDeviceId, Caps* aCaps, UINT aSize)
{
    if (MMRESULT injected = KwSoundInjected(aCapture ? "waveInGetDevCapsA" : "waveOutGetDevCapsA");
        injected != MMSYSERR_NOERROR) {
        return injected;
    }
    // Checked before the device, so a null or short structure is reported even for a bad number.
    if (aCaps == nullptr || aSize < sizeof(Caps)) {
        return MMSYSERR_INVALPARAM;
    }
    KwSoundDeviceInfo info;
    if (MMRESULT found = GetCaps(aCapture, aDeviceId, &info); found != MMSYSERR_NOERROR) {
        return found;
    }
    *aCaps = Caps{};
    aCaps->wMid = 1;
    aCaps->wPid = aCapture ? 1 : 2;
    aCaps->vDriverVersion = 0x0100;
    // A name longer than the field is cut, not refused.
    KwSoundCopyName(aCaps->szPname, sizeof(aCaps->szPname), info.m_name);
    aCaps->dwFormats = info.m_formats;
    aCaps->wChannels = info.m_channels;
    return MMSYSERR_NOERROR;
}

} // namespace

void KwSoundLog(const std::string& aText)
{
    // OutputDebugStringA adds no line end, so it is appended here.
    OutputDebugStringA(("kwsound: " + aText + "\n").c_str());
}

// Called once per attempt, as each call moves the counts. With m_after = 1 and m_times = 2 the
// first call passes, the second and third fail, and the fourth passes because the entry is gone.
MMRESULT KwSoundInjected(const char* aCall)
{
    std::lock_guard<std::mutex> guard(InjectLock());
    auto it = Injected().find(aCall);
    if (it == Injected().end()) {
        return MMSYSERR_NOERROR;
    }
    CKwInjected& entry = it->second;
    if (entry.m_after > 0) {
        --entry.m_after;
        return MMSYSERR_NOERROR;
    }
    // Copied out first, since the erase below destroys the entry.
    MMRESULT result = entry.m_result;
    if (--entry.m_times <= 0) {
        Injected().erase(it);
    }
    return result;
}

// Atomic, so opens on different threads get different ids. The start value keeps handles apart
// from device numbers.
UINT_PTR KwSoundNextHandleId()
{
    static std::atomic<UINT_PTR> next{0x1000};
    return next++;
}

// Needs aSize of at least 1 for the terminator; 32 bytes hold up to 31 characters.
void KwSoundCopyName(char* aOut, size_t aSize, const std::string& aText)
{
    size_t n = std::min(aText.size(), aSize - 1);
    std::memcpy(aOut, aText.data(), n);
    aOut[n] = '\0';
}

// A second plan for the same call replaces the first, counts and all; aTimes of 0 or less removes
// it.
void KwSoundInjectFailure(const char* aCall, MMRESULT aResult, int aTimes, int aAfter)
{
    std::lock_guard<std::mutex> guard(InjectLock());
    if (aCall == nullptr) {
        return;
    }
    if (aTimes <= 0) {
        Injected().erase(aCall);
        return;
    }
    Injected()[aCall] = CKwInjected{aResult, aAfter, aTimes};
}

void KwSoundClearFailures()
{
    std::lock_guard<std::mutex> guard(InjectLock());
    Injected().clear();
}

extern "C" {

// Without a back end there are no devices, which is an answer and not an error.
UINT waveInGetNumDevs()
{
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    return backend ? static_cast<UINT>(backend->Devices(true).size()) : 0;
}

UINT waveOutGetNumDevs()
{
    std::shared_ptr<IKwSoundBackend> backend = KwSoundCurrentBackend();
    return backend ? static_cast<UINT>(backend->Devices(false).size()) : 0;
}

MMRESULT waveInGetDevCapsA(UINT_PTR aDeviceId, LPWAVEINCAPSA aCaps, UINT aSize)
{
    return FillCaps(true, aDeviceId, aCaps, aSize);
}

MMRESULT waveOutGetDevCapsA(UINT_PTR aDeviceId, LPWAVEOUTCAPSA aCaps, UINT aSize)
{
    MMRESULT result = FillCaps(false, aDeviceId, aCaps, aSize);
    if (result == MMSYSERR_NOERROR) {
        // Playback alone has this field, so it is filled in here and not in FillCaps.
        aCaps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    }
    return result;
}

MMRESULT waveInOpen(LPHWAVEIN aWaveIn, UINT aDeviceId, const WAVEFORMATEX* aFormat, DWORD_PTR aCallback,
                    DWORD_PTR aInstance, DWORD aFlags)
{
    UINT_PTR id = 0;
    MMRESULT result = Open(true, &id, aDeviceId, aFormat, aCallback, aInstance, aFlags);
    // A query opens nothing, so the caller's handle variable is left as it was.
    if (result == MMSYSERR_NOERROR && aWaveIn != nullptr && (aFlags & WAVE_FORMAT_QUERY) == 0) {
        *aWaveIn = reinterpret_cast<HWAVEIN>(id);
    }
    return result;
}

MMRESULT waveOutOpen(LPHWAVEOUT aWaveOut, UINT aDeviceId, const WAVEFORMATEX* aFormat, DWORD_PTR aCallback,
                     DWORD_PTR aInstance, DWORD aFlags)
{
    UINT_PTR id = 0;
    MMRESULT result = Open(false, &id, aDeviceId, aFormat, aCallback, aInstance, aFlags);
    // As for capture, the handle is written only after a real open.
    if (result == MMSYSERR_NOERROR && aWaveOut != nullptr && (aFlags & WAVE_FORMAT_QUERY) == 0) {
        *aWaveOut = reinterpret_cast<HWAVEOUT>(id);
    }
    return result;
}

MMRESULT waveInClose(HWAVEIN aWaveIn)
{
    return Close(true, WaveId(aWaveIn));
}
MMRESULT waveOutClose(HWAVEOUT aWaveOut)
{
    return Close(false, WaveId(aWaveOut));
}
MMRESULT waveInPrepareHeader(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize)
{
    return Prepare(true, WaveId(aWaveIn), aHeader, aSize, true);
}
MMRESULT waveInUnprepareHeader(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize)
{
    return Prepare(true, WaveId(aWaveIn), aHeader, aSize, false);
}
MMRESULT waveOutPrepareHeader(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize)
{
    return Prepare(false, WaveId(aWaveOut), aHeader, aSize, true);
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize)
{
    return Prepare(false, WaveId(aWaveOut), aHeader, aSize, false);
}
MMRESULT waveInAddBuffer(HWAVEIN aWaveIn, LPWAVEHDR aHeader, UINT aSize)
{
    return AddBuffer(true, WaveId(aWaveIn), aHeader, aSize);
}
MMRESULT waveOutWrite(HWAVEOUT aWaveOut, LPWAVEHDR aHeader, UINT aSize)
{
    // The buffer plays after those already queued; on a paused stream it waits for the restart.
    return AddBuffer(false, WaveId(aWaveOut), aHeader, aSize);
}
MMRESULT waveInStart(HWAVEIN aWaveIn)
{
    return Run(true, WaveId(aWaveIn));
}
MMRESULT waveOutRestart(HWAVEOUT aWaveOut)
{
    return Run(false, WaveId(aWaveOut));
}
MMRESULT waveInStop(HWAVEIN aWaveIn)
{
    return Halt(true, WaveId(aWaveIn));
}
MMRESULT waveOutPause(HWAVEOUT aWaveOut)
{
    return Halt(false, WaveId(aWaveOut));
}
MMRESULT waveInReset(HWAVEIN aWaveIn)
{
    // Buffers come back with WIM_DATA even when nothing was recorded in them, so the owner should
    // go by dwBytesRecorded.
    return Reset(true, WaveId(aWaveIn));
}
MMRESULT waveOutReset(HWAVEOUT aWaveOut)
{
    return Reset(false, WaveId(aWaveOut));
}
MMRESULT waveInGetID(HWAVEIN aWaveIn, UINT* aDeviceId)
{
    return GetId(true, WaveId(aWaveIn), aDeviceId);
}
MMRESULT waveOutGetID(HWAVEOUT aWaveOut, UINT* aDeviceId)
{
    return GetId(false, WaveId(aWaveOut), aDeviceId);
}
MMRESULT waveInMessage(HWAVEIN aDevice, UINT aMessage, DWORD_PTR aParam1, DWORD_PTR aParam2)
{
    // Asked here because Message serves both directions and doesn't look at the table itself.
    if (MMRESULT injected = KwSoundInjected("waveInMessage"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    return Message(true, WaveId(aDevice), aMessage, aParam1, aParam2);
}
MMRESULT waveOutMessage(HWAVEOUT aDevice, UINT aMessage, DWORD_PTR aParam1, DWORD_PTR aParam2)
{
    if (MMRESULT injected = KwSoundInjected("waveOutMessage"); injected != MMSYSERR_NOERROR) {
        return injected;
    }
    return Message(false, WaveId(aDevice), aMessage, aParam1, aParam2);
}

MMRESULT waveOutGetVolume(HWAVEOUT aWaveOut, LPDWORD aVolume)
{
    std::shared_ptr<IKwSoundBackend> backend;
    int index = -1;
    if (MMRESULT found = VolumeDevice("waveOutGetVolume", aWaveOut, &backend, &index); found != MMSYSERR_NOERROR) {
        return found;
    }
    // Comes after the device lookup, so a bad handle is reported before a null pointer.
    if (aVolume == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    return backend->GetVolume(index, aVolume);
}

MMRESULT waveOutSetVolume(HWAVEOUT aWaveOut, DWORD aVolume)
{
    std::shared_ptr<IKwSoundBackend> backend;
    int index = -1;
    if (MMRESULT found = VolumeDevice("waveOutSetVolume", aWaveOut, &backend, &index); found != MMSYSERR_NOERROR) {
        return found;
    }
    // Set by device index, so a volume given through one handle is addressed to the device and not
    // to that stream alone.
    return backend->SetVolume(index, aVolume);
}

} // extern "C"
