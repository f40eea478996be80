/*
 * Records pushed video frames and captured or pushed sound into one ASF file. Init() builds
 * encoders, writer, frame buffer and capture in that order and leaves the recorder paused; Start()
 * and Pause() then mostly switch m_state, which two workers follow. A self re-arming one-shot
 * timer encodes the latest picture in m_frame, and a capture thread reads whole blocks from a
 * DirectSound ring buffer. Both reach the file under m_writerLock, while m_frameLock guards the
 * picture and m_timerLock the timer's bookkeeping. The first write error sets the state to idle,
 * which ends both workers; UnInit() stops them before it frees what they use.
 */
#include "CAsfRecorder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformMmTimer.h"
#include "KwPlatformThreads.h"

namespace {

constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u); // E_ACCESSDENIED
// Milliseconds between two looks at the state while paused, used by the video tick and the capture
// thread alike.
constexpr UINT kPausedTick = 100;
constexpr DWORD kCaptureCopy = 400000; // the capture thread's own buffer

} // namespace

// Returns null when there is no memory; the caller owns the result and gives it back through
// DeleteAsfRecorder().
IAsfRecorder* CreateAsfRecorder()
{
    return new (std::nothrow) CAsfRecorder;
}

// The pointer must come from CreateAsfRecorder(), as the cast is not checked. The destructor runs
// UnInit(), so this blocks until the timer tick and the capture thread have ended.
void DeleteAsfRecorder(IAsfRecorder* aRecorder)
{
    delete static_cast<CAsfRecorder*>(aRecorder);
}

int IsCodecAvailable(_CodecType aType)
{
    return CVideoEncoder::IsCodecAvailable(aType);
}

CAsfRecorder::CAsfRecorder()
{
    KW_INFO_TRACE("CAsfRecorder::CAsfRecorder()");
    // Manual reset and set from the start: once signalled it stays so, and a thread that begins to
    // wait late still sees the stop. Init() clears it for each recording.
    m_stopEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR) {
        // The shortest delay the timer accepts, at least 1 ms; VideoTick() uses it when a frame
        // has overrun its time.
        m_minPeriod = std::max<UINT>(1, caps.wPeriodMin);
    }
}

CAsfRecorder::~CAsfRecorder()
{
    KW_INFO_TRACE("CAsfRecorder::~CAsfRecorder()");
    UnInit();
    CloseHandle(m_stopEvent);
}

// Each failing step goes through UnInit(), which copes with a half-built recorder, so the caller
// can try again after an error.
HRESULT CAsfRecorder::Init(const AsfRecordParam* aParam, void*)
{
    KW_INFO_TRACE("CAsfRecorder::Init() Enter");
    if (m_state != STATE_IDLE) {
        KW_INFO_TRACE("CAsfRecorder::Init() Already Running");
        // A second Init() does not just fail: it also ends the recording in progress and releases
        // everything.
        UnInit();
        return kAccessDenied;
    }
    if (aParam == nullptr) {
        UnInit();
        return kAccessDenied;
    }
    m_param = *aParam;
    // Ends the name in the last place of its array, in case the caller filled all 260 characters.
    m_param.szFileName[259] = 0;
    m_writeResult = 0;
    // The encoders come before the writer because InitAsfWriter() describes its streams with their
    // codec data and sound format.
    if (!CreateEncoder()) {
        KW_INFO_TRACE("CAsfRecorder::CreateEncoder() Failed");
        UnInit();
        return kAccessDenied;
    }
    if (!InitAsfWriter()) {
        KW_INFO_TRACE("CAsfRecorder::InitAsfWriter() Failed");
        UnInit();
        return kAccessDenied;
    }
    if (!CreateBuf()) {
        KW_INFO_TRACE("CAsfRecorder::CreateBuf() Failed");
        UnInit();
        return kAccessDenied;
    }
    // Set before the timer and the thread exist: a tick that finds the idle state does not re-arm
    // itself, and the capture loop would end at once.
    m_state = STATE_PAUSED;
    // Before the capture thread starts: it ends on this event.
    ResetEvent(m_stopEvent);
    KW_INFO_TRACE("CAsfRecorder::CreateCapModule()");
    if (!CreateCapModule()) {
        KW_INFO_TRACE("CAsfRecorder::InitAsfWriter() Create Cap Module Failed.");
        UnInit();
        return kAccessDenied;
    }
    KW_INFO_TRACE("CAsfRecorder::Init() Leave");
    return S_OK;
}

bool CAsfRecorder::CreateEncoder()
{
    KW_INFO_TRACE("CAsfRecorder::CreateEncoder()");
    // Anything other than CODEC_MSS2 is encoded as WMV2. InitAsfWriter() makes the same choice for
    // the FourCC, so a new codec has to be added in both places.
    _CodecType type = m_param.dwCodecType == CODEC_MSS2 ? CODEC_MSS2 : CODEC_WMV2;
    m_video.reset(new (std::nothrow) CVideoEncoder(type));
    if (!m_video) {
        KW_INFO_TRACE("CAsfRecorder::CreateEncoder(), new CVideoEncoder Error.");
        return false;
    }
    if (!m_video->Create(m_param.dwWidth, m_param.dwHeight, m_param.dwFrameRate)) {
        KW_INFO_TRACE("CAsfRecorder::CreateEncoder(), Create Video Encoder Error.");
        DestroyEncoders();
        return false;
    }
    // The audio encoder gets this recorder as its receiver; OnAudioData() is where the encoded
    // sound enters the file.
    m_audio.reset(new (std::nothrow) CAudioEncoder(this));
    if (!m_audio) {
        KW_INFO_TRACE("CAsfRecorder::CreateEncoder(), new CAudioEncoder Error.");
        DestroyEncoders();
        return false;
    }
    if (!m_audio->Create(static_cast<WORD>(m_param.dwChannels), static_cast<WORD>(m_param.dwBitsPerSample),
                         m_param.dwSampleRate)) {
        KW_INFO_TRACE("CAsfRecorder::CreateEncoder(), Create Audio Encoder Error.");
        DestroyEncoders();
        return false;
    }
    return true;
}

void CAsfRecorder::DestroyEncoders()
{
    m_video.reset();
    m_audio.reset();
}

bool CAsfRecorder::InitAsfWriter()
{
    KW_INFO_TRACE("CAsfRecorder::InitAsfWriter()");
    if (CreateAsfWriter(&m_writer) != ASF_OK) {
        KW_INFO_TRACE("CAsfRecorder::InitAsfWriter(), Create Asf Writer Error.");
        m_writer = nullptr;
        return false;
    }
    const char* failure = nullptr;
    AsfStreamDesc video{};
    video.dwType = ASF_STREAM_VIDEO;
    // These pointers lead into the encoders' own memory, so the encoders must stay alive while the
    // streams are added.
    video.pCodecData = m_video->CodecData().data();
    video.dwCodecDataSize = static_cast<DWORD>(m_video->CodecData().size());
    video.dwPreroll = 0;
    video.video.dwCompression =
        m_param.dwCodecType == CODEC_MSS2 ? KwMakeFourCC('M', 'S', 'S', '2') : KwMakeFourCC('W', 'M', 'V', '2');
    video.video.dwWidth = m_param.dwWidth;
    video.video.dwHeight = m_param.dwHeight;
    video.video.wBitCount = 32;
    const WAVEFORMATEX& format = m_audio->Format();
    AsfStreamDesc audio{};
    audio.dwType = ASF_STREAM_AUDIO;
    audio.pCodecData = m_audio->CodecData().data();
    audio.dwCodecDataSize = static_cast<DWORD>(m_audio->CodecData().size());
    audio.audio.wFormatTag = format.wFormatTag;
    audio.audio.nChannels = format.nChannels;
    audio.audio.nSamplesPerSec = format.nSamplesPerSec;
    audio.audio.wBitsPerSample = format.wBitsPerSample;
    audio.audio.nBlockAlign = format.nBlockAlign;
    audio.audio.nAvgBytesPerSec = format.nAvgBytesPerSec;
    // The chain stops at the first failing step, and one shared exit below destroys the writer,
    // leaving m_writer null for the other methods to test.
    if (m_writer->SetFileName(m_param.szFileName) != ASF_OK) {
        failure = "CAsfRecorder::InitAsfWriter(), AsfWriter SetFileName Error.";
    } else if (m_writer->AddStream(&video, &m_videoStream) != ASF_OK) {
        failure = "CAsfRecorder::InitAsfWriter(), AsfWriter Create Video Stream Error.";
    } else if (m_writer->AddStream(&audio, &m_audioStream) != ASF_OK) {
        failure = "CAsfRecorder::InitAsfWriter(), AsfWriter Create Audio Stream Error.";
    }
    if (failure != nullptr) {
        KW_INFO_TRACE(failure);
        DestroyAsfWriter(m_writer);
        m_writer = nullptr;
        return false;
    }
    return true;
}

bool CAsfRecorder::CreateBuf()
{
    KW_INFO_TRACE("CAsfRecorder::CreateBuf()");
    std::lock_guard<std::mutex> guard(m_frameLock);
    try {
        // Four bytes a pixel, widened to size_t before multiplying so that the product isn't cut
        // to 32 bits on a 64-bit build. The zero fill is what gets encoded until the first
        // PutVideoFrame().
        m_frame.assign(static_cast<size_t>(m_param.dwWidth) * m_param.dwHeight * 4, 0);
    } catch (const std::bad_alloc&) {
        KW_INFO_TRACE("CAsfRecorder::CreateVideoBuf(), new Video Buf Error.");
        return false;
    }
    return true;
}

// Called with m_timerLock held: a tick that fires at once must wait until its id is stored, or the
// old id would overwrite the 0 that VideoTick() writes. One shot at a time also keeps ticks from
// overlapping.
void CAsfRecorder::Arm(UINT aDelay)
{
    m_timerId = timeSetEvent(aDelay, m_minPeriod, &CAsfRecorder::OnTimer, reinterpret_cast<DWORD_PTR>(this),
                             TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
}

bool CAsfRecorder::CreateCapModule()
{
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        m_stopping = false;
        Arm(100);
        if (m_timerId == 0) {
            KW_INFO_TRACE("CAsfRecorder::CreateCapModule(), Create Video Cap Timer Failed.");
            return false;
        }
    }
    // Sound is optional: if the device can't be opened, the partly built capture is released and
    // Init() still succeeds with video. PutAudioData() can still feed the audio stream.
    if (m_param.dwCaptureSound != 0 && !CreateSoundCapture()) {
        KW_INFO_TRACE("CAsfRecorder::ASf Record ConnetFilter failed");
        ReleaseSoundCapture();
    }
    return true;
}

// Every failure just returns false and leaves the cleanup to ReleaseSoundCapture(). The thread is
// created last, so no failing step leaves one running on released objects.
bool CAsfRecorder::CreateSoundCapture()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(m_param.dwChannels);
    format.nSamplesPerSec = m_param.dwSampleRate;
    format.wBitsPerSample = static_cast<WORD>(m_param.dwBitsPerSample);
    format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    const DWORD blocks = std::max<DWORD>(1, m_param.dwBlocksPerSecond);
    if (format.nBlockAlign == 0) {
        return false;
    }
    // Auto reset, so one wait uses up the signal; several blocks may hide behind a single wake-up,
    // and CaptureLoop() works out the amount from the buffer position.
    m_soundReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Rounded down to whole sample frames. At 44100 Hz, 16-bit stereo and 8 blocks a second:
    // 176400 / 8 = 22050, which becomes 22048 with a block align of 4.
    m_blockSize = format.nAvgBytesPerSec / blocks / format.nBlockAlign * format.nBlockAlign;
    // Room for two seconds of sound, the time the capture thread may lag before unread data is
    // overwritten.
    m_bufferSize = m_blockSize * blocks * 2;
    // Each block's own length: 125 ms at 8 blocks a second.
    m_blockMs = format.nAvgBytesPerSec > 0 ? static_cast<DWORD>(1000ull * m_blockSize / format.nAvgBytesPerSec) : 0;
    m_readOffset = 0;
    if (m_blockSize == 0 || m_blockSize * 16 > m_bufferSize * 8) {
        return false;
    }
    HRESULT hr = DirectSoundCaptureCreate(&m_param.guidCaptureDevice, &m_capture, nullptr);
    if (FAILED(hr)) {
        KW_INFO_TRACE("CAsfRecorder::DirectSoundCaptureCreate failed hr = " << static_cast<DWORD>(hr));
        m_capture = nullptr;
        return false;
    }
    DSCBUFFERDESC desc{sizeof(DSCBUFFERDESC), 0, m_bufferSize, 0, &format, 0, nullptr};
    if (FAILED(m_capture->CreateCaptureBuffer(&desc, &m_captureBuffer, nullptr))) {
        KW_INFO_TRACE("CAsfRecorder::CreateCaptureBuffer failed");
        m_captureBuffer = nullptr;
        return false;
    }
    if (FAILED(m_captureBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_notify)))) {
        KW_INFO_TRACE("CAsfRecorder::QueryInterface IID_IDirectSoundNotify Failed");
        m_notify = nullptr;
        return false;
    }
    for (DWORD i = 0; i < 16; ++i) {
        // The last byte of each block, all on the same event. With 2000-byte blocks the positions
        // are 1999, 3999 and so on up to 31999, the end of the 32000-byte buffer that 8 blocks a
        // second give.
        m_positions[i] = {(i + 1) * m_blockSize - 1, m_soundReady};
    }
    if (FAILED(m_notify->SetNotificationPositions(16, m_positions))) {
        KW_INFO_TRACE("CAsfRecorder::DirectSoundNotify SetNotificationPositions Failed");
        return false;
    }
    m_captureThread = CreateThread(nullptr, 0, &CAsfRecorder::DataCaptureThread, this, 0, nullptr);
    if (m_captureThread == nullptr) {
        KW_INFO_TRACE("CAsfRecorder::CreateThread DataCaptureThread Failed");
        return false;
    }
    return true;
}

// Needs the capture thread to have ended, since CaptureLoop() uses the buffer without a lock. The
// event is closed last because the buffer signals it until released. Each pointer is nulled, so a
// repeated call does nothing.
void CAsfRecorder::ReleaseSoundCapture()
{
    if (m_notify != nullptr) {
        m_notify->Release();
        m_notify = nullptr;
    }
    if (m_captureBuffer != nullptr) {
        m_captureBuffer->Release();
        m_captureBuffer = nullptr;
    }
    if (m_capture != nullptr) {
        m_capture->Release();
        m_capture = nullptr;
    }
    if (m_soundReady != nullptr) {
        CloseHandle(m_soundReady);
        m_soundReady = nullptr;
    }
}

HRESULT CAsfRecorder::Start()
{
    KW_INFO_TRACE("CAsfRecorder::Start()");
    // Set before the sound starts, so an error below concerns the sound only: the ticks already
    // record video.
    m_state = STATE_RUNNING;
    if (m_captureBuffer != nullptr && FAILED(m_captureBuffer->Start(DSCBSTART_LOOPING))) {
        KW_INFO_TRACE("CAsfRecorder::DirectSoundCapture start failed");
        return E_NOTIMPL;
    }
    return S_OK;
}

// Keeps only the newest picture: frames that arrive faster than the ticks replace each other, and
// a tick without a new one encodes the old one again. Frames are taken while paused too, so the
// first picture after a resume is current.
HRESULT CAsfRecorder::PutVideoFrame(const BYTE* aFrame, DWORD aLength)
{
    if (m_state == STATE_IDLE) {
        return kAccessDenied;
    }
    if (aFrame == nullptr) {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(m_frameLock);
    // A longer frame is cut to the buffer; after a shorter one the rest of the previous picture
    // remains.
    std::memcpy(m_frame.data(), aFrame, std::min<size_t>(aLength, m_frame.size()));
    return S_OK;
}

HRESULT CAsfRecorder::PutAudioData(const BYTE* aData, DWORD aLength)
{
    if (m_state != STATE_RUNNING) {
        return kAccessDenied;
    }
    if (aData == nullptr || aLength == 0) {
        return E_INVALIDARG;
    }
    if (m_audio) {
        m_audio->Encode(aData, aLength, m_soundClock);
    }
    // Every accepted call moves the sound clock on by 100 ms, whatever aLength is.
    m_soundClock += 100;
    return S_OK;
}

// The video side needs no call here: the next tick sees the new state. m_readOffset is left alone,
// so after a resume the capture thread goes on where it stopped reading.
HRESULT CAsfRecorder::Pause(int aPause)
{
    KW_INFO_TRACE("CAsfRecorder::Pause()");
    if (aPause) {
        m_state = STATE_PAUSED;
        if (m_captureBuffer != nullptr) {
            m_captureBuffer->Stop();
        }
    } else {
        m_state = STATE_RUNNING;
        if (m_captureBuffer != nullptr) {
            m_captureBuffer->Start(DSCBSTART_LOOPING);
        }
    }
    return S_OK;
}

HRESULT CAsfRecorder::SetVolume(int bMute, DWORD dwVolume)
{
    KW_INFO_TRACE("CAsfRecorder::SetVolume() bMute = " << bMute << " dwVolume = " << dwVolume);
    if (bMute && !m_mute) {
        // EncodeSound() reads this flag for each block, so muting takes effect from the next
        // captured one.
        m_mute = true;
        KW_INFO_TRACE("CAsfRecorder::ASf Record No Sound Now");
        return S_OK;
    }
    if (!bMute && m_mute) {
        m_mute = false;
        KW_INFO_TRACE("CAsfRecorder::ASf Record Have Sound Now");
    }
    return E_FAIL;
}

// Waits for both workers, so it must not be called from a tick or from the capture thread, which
// would wait for itself. It may be repeated, and it is harmless before anything has been started.
HRESULT CAsfRecorder::Stop()
{
    KW_INFO_TRACE("CAsfRecorder::Stop()");
    m_state = STATE_IDLE;
    // The timer is not re-armed again, and no tick runs once this returns.
    UINT timer = 0;
    {
        std::unique_lock<std::mutex> guard(m_timerLock);
        m_stopping = true;
        // A tick in progress may still arm the next timer, so the id is read only after it has
        // finished.
        m_tickDone.wait(guard, [this] { return !m_inTick; });
        timer = m_timerId;
        m_timerId = 0;
    }
    // Outside the lock: a tick that has just begun waits for it, and the kill waits for that tick to end.
    if (timer != 0) {
        timeKillEvent(timer);
    }
    // Wakes a capture thread that waits without a timeout; the idle state then ends its loop.
    SetEvent(m_stopEvent);
    if (m_captureThread != nullptr) {
        if (m_captureBuffer != nullptr) {
            m_captureBuffer->Stop();
        }
        WaitForSingleObject(m_captureThread, INFINITE);
        CloseHandle(m_captureThread);
        m_captureThread = nullptr;
    }
    return S_OK;
}

HRESULT CAsfRecorder::UnInit()
{
    KW_INFO_TRACE("CAsfRecorder::UnInit()");
    // First of all, since the tick uses m_video and the capture thread uses m_audio and the
    // capture buffer.
    Stop();
    DestroyEncoders();
    {
        std::lock_guard<std::mutex> guard(m_writerLock);
        DestroyAsfWriter(m_writer);
        m_writer = nullptr;
    }
    // Back to zero so that the next recording's time stamps begin at 0 again.
    m_lastTick = m_baseTime = m_offset = m_nextFrameTime = 0;
    ReleaseSoundCapture();
    m_soundClock = 0;
    m_framesEncoded = 0;
    std::lock_guard<std::mutex> guard(m_frameLock);
    // The swap gives the memory back, which clear() would not do.
    std::vector<BYTE>().swap(m_frame);
    return S_OK;
}

namespace {

// Carries the caller's array through the enumeration callback; m_found may grow beyond m_capacity.
struct DeviceList
{
    AudioDeviceEntry* m_list;
    DWORD m_capacity;
    DWORD m_found;
};

BOOL CALLBACK OnDevice(GUID* aGuid, LPCWSTR aDescription, LPCWSTR, void* aContext)
{
    auto* list = static_cast<DeviceList*>(aContext);
    if (aGuid == nullptr) {
        return TRUE; // the primary device
    }
    // Devices beyond the capacity are counted but not stored. Descriptions are cut to 259
    // characters to leave room for the terminating zero.
    if (list->m_found < list->m_capacity && list->m_list != nullptr) {
        AudioDeviceEntry& entry = list->m_list[list->m_found];
        entry.guid = *aGuid;
        size_t length = std::min<size_t>(std::char_traits<char16_t>::length(aDescription), 259);
        std::memcpy(entry.szDescription, aDescription, length * sizeof(WCHAR));
        entry.szDescription[length] = 0;
    }
    ++list->m_found;
    return TRUE;
}

} // namespace

// aFound gets the number of devices present, not the number stored: with room for 2 and 5 devices
// it says 5. A call with a null list and a count of 0 therefore tells how much room is needed.
HRESULT CAsfRecorder::GetAudioDevices(AudioDeviceEntry* aList, DWORD aCount, DWORD* aFound)
{
    DeviceList list{aList, aCount, 0};
    if (FAILED(DirectSoundCaptureEnumerateW(&OnDevice, &list))) {
        return E_FAIL;
    }
    if (aFound != nullptr) {
        *aFound = list.m_found;
    }
    return S_OK;
}

// Both answers are 0, as the recorder keeps no queue: samples go straight from the encoders to the
// writer.
HRESULT CAsfRecorder::GetBufferRemain(DWORD* aAudio, DWORD* aVideo)
{
    if (aAudio != nullptr) {
        *aAudio = 0;
    }
    if (aVideo != nullptr) {
        *aVideo = 0;
    }
    return S_OK;
}

void CALLBACK CAsfRecorder::OnTimer(UINT, UINT, DWORD_PTR aUser, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<CAsfRecorder*>(aUser)->VideoTick();
}

// Runs once per timer shot on the timer's thread and arms the next shot itself. m_inTick marks the
// work done outside m_timerLock, so that Stop() can wait for it.
void CAsfRecorder::VideoTick()
{
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        if (m_stopping) {
            return;
        }
        m_inTick = true;
        // This one-shot has fired, so its id is spent and Stop() must not kill it.
        m_timerId = 0;
    }
    UINT delay = 0;
    // Read once, so that a Pause() or Stop() from another thread can't change the branch halfway.
    const int state = m_state;
    if (state == STATE_IDLE) {
        SetEvent(m_stopEvent);
    } else if (state == STATE_PAUSED) {
        delay = kPausedTick;
        // The first paused tick after running: 0 in m_lastTick marks the break, and m_offset keeps
        // the time at which the file has to go on.
        if (m_lastTick != 0) {
            m_lastTick = 0;
            m_offset = m_nextFrameTime;
        }
    } else {
        const DWORD now = timeGetTime();
        if (m_lastTick == 0) {
            m_baseTime = now;
        }
        m_lastTick = now;
        // Time in the file without the pauses. If the next frame was due at 5100 when the pause
        // was seen, m_offset is 5100; the first tick after the resume sets m_baseTime to now, so
        // its frame gets 5100 too.
        const DWORD frameTime = now + m_offset - m_baseTime;
        Encode(frameTime);
        const LONG interval = static_cast<LONG>(1000 / std::max<DWORD>(1, m_param.dwFrameRate));
        m_nextFrameTime = frameTime + interval;
        // The time spent encoding comes off the wait. At 15 frames a second the interval is 66 ms:
        // after 20 ms of work the delay is 46, after 80 ms it is m_minPeriod.
        LONG left = interval - static_cast<LONG>(timeGetTime() - m_lastTick);
        delay = left <= 0 ? m_minPeriod : static_cast<UINT>(left);
    }
    std::lock_guard<std::mutex> guard(m_timerLock);
    // The state is tested again because Encode() may have set it to idle after a write error, or
    // Stop() may have come in meanwhile. Arming and clearing m_inTick under one lock lets Stop()
    // see the new id.
    if (delay > 0 && !m_stopping && m_state != STATE_IDLE) {
        Arm(delay);
    } else if (m_state == STATE_IDLE) {
        // The capture thread may be waiting for sound without a timeout; this ends it after a
        // write error even if nobody has called Stop() yet.
        SetEvent(m_stopEvent);
    }
    m_inTick = false;
    ++m_ticks;
    m_tickDone.notify_all();
}

// The two locks are taken one after the other, never nested, so a slow disk write does not hold up
// PutVideoFrame(). A frame that fails to encode is dropped and the ticks go on.
void CAsfRecorder::Encode(DWORD aFrameTime)
{
    std::vector<CVideoEncoder::Output> outputs;
    bool encoded;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        encoded = m_video && m_frame.size() == m_video->InputSize() &&
                  m_video->Encode(m_frame.data(), static_cast<DWORD>(m_frame.size()), &outputs);
    }
    if (!encoded) {
        KW_INFO_TRACE("CAsfRecorder::Encode Video Failed.");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_writerLock);
        // One picture may yield several outputs or none; all of them carry the same frame time.
        for (const CVideoEncoder::Output& output : outputs) {
            if (m_writeResult != 0 || m_writer == nullptr) {
                break;
            }
            Written(m_writer->WriteSample(m_videoStream, output.m_bytes.data(),
                                          static_cast<DWORD>(output.m_bytes.size()), aFrameTime, 0,
                                          output.m_key ? 1 : 0),
                    "CAsfRecorder::Write Video Stream Failed.");
        }
    }
    ++m_framesEncoded;
}

// Runs on whichever thread fed the audio encoder, so it shares m_writerLock with the video tick.
// After a write error, or once the writer is gone, the data is dropped.
void CAsfRecorder::OnAudioData(const BYTE* aData, DWORD aLength, DWORD aTime)
{
    std::lock_guard<std::mutex> guard(m_writerLock);
    if (m_writeResult != 0 || m_writer == nullptr) {
        return;
    }
    Written(m_writer->WriteSample(m_audioStream, aData, aLength, aTime, 0, 0),
            "CAsfRecorder::Write Audio Stream Failed.");
}

bool CAsfRecorder::Written(int aResult, const char* aWhat)
{
    if (aResult == ASF_OK) {
        return true;
    }
    // Under the writer lock: the first failure is the only one.
    KW_INFO_TRACE(aWhat << " Result = " << aResult << ", recording stopped.");
    m_writeResult = aResult;
    // Only the state is changed: Stop() would wait for the very tick or capture thread that may be
    // running this.
    m_state = STATE_IDLE;
    return false;
}

DWORD WINAPI CAsfRecorder::DataCaptureThread(LPVOID aSelf)
{
    static_cast<CAsfRecorder*>(aSelf)->CaptureLoop();
    return 0;
}

void CAsfRecorder::CaptureLoop()
{
    KW_INFO_TRACE("CAsfRecorder::DirectSound Capture Thread Begin");
    std::vector<BYTE> copy(kCaptureCopy);
    while (m_state != STATE_IDLE) {
        // Paused, the state is looked at again every 100 ms; a block captured after the resume wakes the thread
        // at once, and whatever is there is read then.
        const bool paused = m_state == STATE_PAUSED;
        HANDLE events[2] = {m_stopEvent, m_soundReady};
        // The stop event comes first because the lowest signalled index is reported, so a stop
        // wins over waiting sound.
        DWORD woke = WaitForMultipleObjects(2, events, FALSE, paused ? kPausedTick : INFINITE);
        if (woke == WAIT_OBJECT_0 || m_state == STATE_IDLE) {
            break;
        }
        if (m_state != STATE_RUNNING) {
            continue;
        }
        DWORD position = 0;
        // The second value is the read position, up to which captured data is complete.
        m_captureBuffer->GetCurrentPosition(nullptr, &position);
        LONG available = static_cast<LONG>(position) - static_cast<LONG>(m_readOffset);
        if (available < 0) {
            // The position has wrapped past the end: at 1000 with m_readOffset 30000 in a
            // 32000-byte buffer, -29000 becomes 3000 bytes.
            available += static_cast<LONG>(m_bufferSize);
        }
        // Only whole blocks are taken, so 3000 bytes with 2000-byte blocks give 2000 and the rest
        // waits for a later wake-up. The next line limits this to what the copy can hold.
        DWORD whole = static_cast<DWORD>(available) / m_blockSize * m_blockSize;
        whole = std::min(whole, kCaptureCopy / m_blockSize * m_blockSize);
        if (whole == 0) {
            KW_INFO_TRACE("CAsfRecorder::Audio Capture lLockSize = " << 0);
            continue;
        }
        void* first = nullptr;
        DWORD firstBytes = 0;
        void* second = nullptr;
        DWORD secondBytes = 0;
        if (FAILED(m_captureBuffer->Lock(m_readOffset, whole, &first, &firstBytes, &second, &secondBytes, 0))) {
            continue;
        }
        std::memcpy(copy.data(), first, firstBytes);
        // A range that runs over the buffer's end comes in two parts; the copy joins them, so a
        // block is never split for the encoder.
        if (second != nullptr && secondBytes > 0) {
            std::memcpy(copy.data() + firstBytes, second, secondBytes);
        }
        m_readOffset = (m_readOffset + firstBytes + secondBytes) % m_bufferSize;
        // Released before encoding, so the ring buffer is locked only for the copying.
        m_captureBuffer->Unlock(first, firstBytes, second, secondBytes);
        const DWORD count = whole / m_blockSize;
        if (count != 1) {
            KW_INFO_TRACE("CAsfRecorder::We get Audio Frame Packets Num = " << count);
        }
        for (DWORD i = 0; i < count; ++i) {
            EncodeSound(copy.data() + static_cast<size_t>(i) * m_blockSize, m_blockSize);
        }
    }
    KW_INFO_TRACE("CAsfRecorder::DirectSound Capture Thread End");
}

void CAsfRecorder::EncodeSound(const BYTE* aData, DWORD aLength)
{
    if (m_audio) {
        if (m_mute) {
            // Muted sound is encoded as silence rather than skipped, which keeps the audio stream
            // without gaps. Unsigned 8-bit samples rest at 0x80, wider ones at 0.
            std::vector<BYTE> silence(aLength, m_param.dwBitsPerSample == 8 ? 0x80 : 0);
            m_audio->Encode(silence.data(), aLength, m_soundClock);
        } else {
            m_audio->Encode(aData, aLength, m_soundClock);
        }
    }
    // The clock counts encoded blocks, not real time, so it stands still during a pause, as the
    // video's frame time does.
    m_soundClock += m_blockMs;
}
