// The test devices: sources, sinks and the echo path, paced by the platform clock.
#include "KwSoundTestDevices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "KwSoundDeviceNotify.h"
#include "KwSoundMixerModel.h"
#include "internal/KwSoundInternal.h"
#include "internal/KwSoundWaveFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// What a playback device keeps of its output for echo paths.
constexpr uint64_t kHistoryMs = 4000;

// Rounds to the nearest whole value first and limits after, so sums past 16 bits saturate instead
// of wrapping: 40000.0 becomes 32767.
int16_t Clip(double aValue)
{
    return static_cast<int16_t>(std::clamp(std::lround(aValue), -32768L, 32767L));
}

// One plugged device and what its streams share.
class CKwTestDevice
{
public:
    explicit CKwTestDevice(const KwSoundTestDevice& aSpec) : m_spec(aSpec) {}

    KwSoundTestDevice m_spec;
    KwSoundWaveData m_wave; // a WaveFile source
    std::atomic<uint64_t> m_frames{0};
    std::atomic<int> m_streams{0};
    // Set when the device is unplugged or replaced. Open streams look at it before each stretch
    // and then stop calling their host.
    std::atomic<bool> m_gone{false};
    // Both 16-bit halves at full, the left and right volumes as waveOutSetVolume packs them.
    std::atomic<DWORD> m_volume{0xFFFFFFFFu};

    // Playback output by absolute frame (frames of the platform clock's time at the stream's rate).
    void Remember(uint64_t aFrame, const int16_t* aMono, size_t aCount, DWORD aRate)
    {
        std::lock_guard<std::mutex> guard(m_historyLock);
        // One slot per frame of the history: 44100 Hz gives 176400 slots. A stream at another rate
        // makes the old frame numbers meaningless, so the ring is then emptied and sized anew.
        size_t size = static_cast<size_t>(aRate * kHistoryMs / 1000);
        if (m_historyRate != aRate || m_history.size() != size) {
            m_historyRate = aRate;
            m_history.assign(size, 0);
            m_stamps.assign(size, 0);
        }
        for (size_t i = 0; i < aCount; ++i) {
            size_t slot = static_cast<size_t>((aFrame + i) % size);
            m_history[slot] = aMono[i];
            // The stamp is the frame number plus one, so that 0 can mean a slot not written yet.
            // Since frame numbers wrap around the ring, the stamp also tells a fresh sample from
            // one left over from an earlier round.
            m_stamps[slot] = aFrame + i + 1;
        }
    }
    // What played at the time of capture frame aFrame (at aRate) less aDelayMs; 0 where nothing played.
    int16_t Recall(uint64_t aFrame, DWORD aRate, DWORD aDelayMs)
    {
        std::lock_guard<std::mutex> guard(m_historyLock);
        if (m_history.empty()) {
            return 0;
        }
        // Converts the capture frame to the playback rate, then goes back by the delay. Capture
        // frame 8000 at 8000 Hz against a 44100 Hz history is frame 44100; a delay of 40 ms takes
        // off 1764, so the slot must hold the stamp 42337.
        uint64_t at = aFrame * m_historyRate / aRate;
        uint64_t back = static_cast<uint64_t>(aDelayMs) * m_historyRate / 1000;
        // The numbers are unsigned: without this check a delay reaching before the clock's zero
        // would wrap to a huge frame.
        if (at < back) {
            return 0;
        }
        at -= back;
        size_t slot = static_cast<size_t>(at % m_history.size());
        return m_stamps[slot] == at + 1 ? m_history[slot] : 0;
    }

private:
    std::mutex m_historyLock;
    DWORD m_historyRate = 0;
    std::vector<int16_t> m_history;
    std::vector<uint64_t> m_stamps;
};

// One open stream with a thread of its own. Loop works out from the clock how many frames are due
// and Move passes them between device and host. Two locks split the state: m_lock guards the
// short-lived run state, m_work is held while frames move. Where both are needed m_work is taken
// first; the other order could deadlock with Loop.
class CKwTestStream : public IKwSoundStream
{
public:
    CKwTestStream(std::shared_ptr<CKwTestDevice> aDevice, std::shared_ptr<CKwTestDevice> aEcho,
                  const WAVEFORMATEX& aFormat, IKwSoundStreamHost* aHost)
        : m_device(std::move(aDevice)), m_echo(std::move(aEcho)), m_format(aFormat), m_host(aHost)
    {
        // Auto-reset: one wait uses up the signal. It is created before the hook and the thread,
        // which both use it.
        m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // A wait's time-out counts from when it begins: an advance just before would be missed until the next one.
        m_hook = KwPlatformClockAddHook(&CKwTestStream::Advanced, this);
        if (!m_device->m_spec.m_capture && !m_device->m_spec.m_file.empty()) {
            m_sink.Open(m_device->m_spec.m_file, aFormat);
        }
        // Started last, as Loop uses the event and the sink at once. It idles until Start sets
        // m_active.
        m_thread = std::thread([this] { Loop(); });
    }

    ~CKwTestStream() override
    {
        // The hook goes first because it sets this stream's event. The thread must then be joined
        // before the event is closed, as it may still be waiting on it.
        KwPlatformClockRemoveHook(m_hook);
        Stop();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        SetEvent(m_wake);
        m_thread.join();
        CloseHandle(m_wake);
    }

    MMRESULT Start() override
    {
        {
            // Waits for a stretch in progress to end, so that Move does not see m_t0 or the noise
            // state change halfway. As Move calls the host with m_work held, the host must not
            // call Start or Stop from within Play or Captured.
            std::lock_guard<std::mutex> work(m_work);
            // Seeding at every start makes a restarted stream record the same noise again.
            m_noise = m_device->m_spec.m_seed;
            std::lock_guard<std::mutex> guard(m_lock);
            m_t0 = GetTickCount64();
            m_done = 0;
            // Starting a stream that already runs begins again at frame 0 but counts it only once;
            // Stop mirrors this, so a second Stop takes nothing off.
            m_device->m_streams += m_active ? 0 : 1;
            m_active = true;
        }
        SetEvent(m_wake);
        return MMSYSERR_NOERROR;
    }

    void Stop() override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_device->m_streams -= m_active ? 1 : 0;
            m_active = false;
        }
        SetEvent(m_wake);
        // Taken only after m_lock is released, to wait out a stretch still moving. Once Stop
        // returns, the host gets no more calls until the next Start.
        std::lock_guard<std::mutex> work(m_work);
    }

    // Only makes Loop look at the clock early; when no whole period is due, nothing moves.
    void Wake() override { SetEvent(m_wake); }

private:
    static void Advanced(void* aStream) { SetEvent(static_cast<CKwTestStream*>(aStream)->m_wake); }

    void Loop()
    {
        const DWORD rate = m_format.nSamplesPerSec;
        const DWORD periodMs = std::max<DWORD>(1, m_device->m_spec.m_periodMs);
        for (;;) {
            // A stopped stream sleeps until its event is set, by Start, Wake, a clock advance or
            // the destructor.
            DWORD wait = INFINITE;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_quit) {
                    return;
                }
                if (m_active) {
                    ULONGLONG now = GetTickCount64();
                    ULONGLONG next = m_t0 + (m_done * 1000 / rate / periodMs + 1) * periodMs;
                    wait = next > now ? static_cast<DWORD>(next - now) : 0;
                }
            }
            if (wait != 0) {
                WaitForSingleObject(m_wake, wait);
            }
            // Held for the whole catch-up, while m_lock is taken only to pick the next stretch.
            // Stop can therefore clear m_active during a host call, and the catch-up ends before
            // the next stretch.
            std::lock_guard<std::mutex> work(m_work);
            for (;;) {
                uint64_t start;
                size_t count;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (!m_active || m_quit) {
                        break;
                    }
                    // Whole periods only, as a device hands them over.
                    uint64_t due = (GetTickCount64() - m_t0) / periodMs * periodMs * rate / 1000;
                    if (due <= m_done) {
                        break;
                    }
                    // A clock that jumped several periods is caught up one period at a time: at
                    // 8000 Hz with 10 ms periods, a 30 ms advance makes 240 frames due, moved as
                    // three stretches of 80.
                    count = static_cast<size_t>(std::min<uint64_t>(due - m_done, uint64_t(rate) * periodMs / 1000));
                    // A rate and period that give less than one frame, such as 500 Hz and 1 ms,
                    // would make the count 0, and this loop would then turn without getting
                    // anywhere.
                    count = std::max<size_t>(count, 1);
                    start = m_done;
                    m_done += count;
                }
                // Time still passes for an unplugged device: its frames are ticked off in m_done,
                // but the host is not called and m_frames stands still.
                if (m_device->m_gone) {
                    continue;
                }
                Move(start, count);
            }
        }
    }

    // One stretch of frames, from frame aStart of the stream on.
    void Move(uint64_t aStart, size_t aCount)
    {
        const WORD channels = m_format.nChannels;
        const DWORD rate = m_format.nSamplesPerSec;
        // Counts frames from the clock's zero instead of the stream's start, so streams started at
        // different times share one time line for the echo. With m_t0 at 2000 ms and 8000 Hz,
        // stream frame 80 is absolute frame 16080.
        const uint64_t absolute = m_t0 * rate / 1000 + aStart;
        m_samples.resize(aCount * channels);
        if (m_device->m_spec.m_capture) {
            Record(aStart, absolute, aCount);
            Deliver(aCount);
        } else {
            size_t bytes = aCount * m_format.nBlockAlign;
            m_bytes.resize(bytes);
            size_t taken = m_host->Play(m_bytes.data(), bytes);
            // The file gets only the bytes Play reports, while the history below takes the full
            // stretch so that each frame keeps its place in time.
            m_sink.Write(m_bytes.data(), taken);
            m_mono.resize(aCount);
            for (size_t i = 0; i < aCount; ++i) {
                // Summed as int because the channels together can pass 16 bits: 30000 and 30000
                // make 60000, averaged back to 30000.
                int sum = 0;
                for (WORD c = 0; c < channels; ++c) {
                    sum += SampleAt(i * channels + c);
                }
                m_mono[i] = static_cast<int16_t>(sum / channels);
            }
            m_device->Remember(absolute, m_mono.data(), aCount, rate);
        }
        // Added after the host call, so a test that sees the count grow knows the host has already
        // had those frames.
        m_device->m_frames += aCount;
    }

    int16_t SampleAt(size_t aIndex) const
    {
        // 8-bit PCM is unsigned around 128: a byte of 192 becomes 64 x 256 = 16384. 16-bit samples
        // are put together low byte first.
        if (m_format.wBitsPerSample == 8) {
            return static_cast<int16_t>((m_bytes[aIndex] - 128) << 8);
        }
        return static_cast<int16_t>(m_bytes[2 * aIndex] | (m_bytes[2 * aIndex + 1] << 8));
    }

    // Fills m_samples for Deliver. The source is worked out from the frame since Start, the echo
    // from the absolute frame.
    void Record(uint64_t aStart, uint64_t aAbsolute, size_t aCount)
    {
        const KwSoundTestDevice& spec = m_device->m_spec;
        const WORD channels = m_format.nChannels;
        const DWORD rate = m_format.nSamplesPerSec;
        for (size_t i = 0; i < aCount; ++i) {
            uint64_t n = aStart + i;
            double t = static_cast<double>(n) / rate;
            double value = 0.0;
            bool mono = true;
            switch (spec.m_source) {
            case KwSoundTestDevice::Source::Silence:
                break;
            case KwSoundTestDevice::Source::Tone:
                value = spec.m_amplitude * std::sin(2.0 * kPi * spec.m_frequency * t);
                break;
            case KwSoundTestDevice::Source::Noise: {
                // Unsigned arithmetic wraps at 32 bits by design. The top 24 bits are used, as the
                // low bits of such a generator repeat quickly; 0 .. 16777215 divided by 8388607.5,
                // less 1, gives -1 .. 1.
                m_noise = m_noise * 1664525u + 1013904223u;
                value = spec.m_amplitude * (static_cast<double>(m_noise >> 8) / 8388607.5 - 1.0);
                break;
            }
            case KwSoundTestDevice::Source::Bursts: {
                uint64_t ms = n * 1000 / rate;
                uint64_t cycle = uint64_t(spec.m_burstOnMs) + spec.m_burstOffMs;
                // With 200 ms on and 300 ms off, 450 ms falls in the gap and 520 ms, 20 ms into
                // the second cycle, sounds. When both lengths are 0 the tone is continuous, and
                // the remainder by zero is avoided. The sine runs on through the gaps instead of
                // restarting with each burst.
                if (cycle == 0 || ms % cycle < spec.m_burstOnMs) {
                    value = spec.m_amplitude * std::sin(2.0 * kPi * spec.m_frequency * t);
                }
                break;
            }
            case KwSoundTestDevice::Source::Function:
                value = spec.m_function ? spec.m_function(n, rate) : 0;
                break;
            case KwSoundTestDevice::Source::WaveFile:
                // A file can differ from channel to channel, so its samples are fetched in the
                // channel loop below.
                mono = false;
                break;
            }
            int16_t echo = 0;
            if (m_echo) {
                // Recall gives 0 for frames the playback thread has not stored yet. With a delay
                // shorter than a period, the result therefore depends on which of the two threads
                // ran first.
                echo = Clip(spec.m_echoGain * m_echo->Recall(aAbsolute + i, rate, spec.m_echoDelayMs));
            }
            for (WORD c = 0; c < channels; ++c) {
                double sample = mono ? std::round(value) : FileSample(n, c);
                m_samples[i * channels + c] = Clip(sample + echo);
            }
        }
    }

    double FileSample(uint64_t aFrame, WORD aChannel) const
    {
        const KwSoundWaveData& wave = m_device->m_wave;
        const WORD fileChannels = wave.m_format.nChannels;
        uint64_t frames = wave.m_samples.size() / fileChannels;
        // An empty file is silence even when looped; the remainder below needs at least one frame.
        if (frames == 0) {
            return 0;
        }
        if (aFrame >= frames) {
            if (!m_device->m_spec.m_loop) {
                return 0;
            }
            // A looped file of 100 frames gives its frame 50 for stream frame 250.
            aFrame %= frames;
        }
        const int16_t* frame = &wave.m_samples[aFrame * fileChannels];
        if (fileChannels == m_format.nChannels) {
            return frame[aChannel];
        }
        // A mono stream gets the average of the file's channels: 100 and 50 give 75.
        if (m_format.nChannels == 1) {
            int sum = 0;
            for (WORD c = 0; c < fileChannels; ++c) {
                sum += frame[c];
            }
            return sum / fileChannels;
        }
        // A mono file is repeated on both channels of a stereo stream; of a file with more
        // channels than the stream, the first ones are taken.
        return frame[std::min<WORD>(aChannel, fileChannels - 1)];
    }

    void Deliver(size_t aCount)
    {
        size_t values = aCount * m_format.nChannels;
        if (m_format.wBitsPerSample == 8) {
            m_bytes.resize(values);
            for (size_t i = 0; i < values; ++i) {
                // The reverse of SampleAt, keeping the high byte: -32768 becomes 0, 0 becomes 128
                // and 32767 becomes 255.
                m_bytes[i] = static_cast<BYTE>((m_samples[i] >> 8) + 128);
            }
        } else {
            m_bytes.resize(values * 2);
            for (size_t i = 0; i < values; ++i) {
                m_bytes[2 * i] = static_cast<BYTE>(m_samples[i]);
                m_bytes[2 * i + 1] = static_cast<BYTE>(static_cast<uint16_t>(m_samples[i]) >> 8);
            }
        }
        // m_bytes is filled again for the next stretch, so the host may use the pointer only
        // during this call.
        m_host->Captured(m_bytes.data(), m_bytes.size());
    }

    std::shared_ptr<CKwTestDevice> m_device;
    std::shared_ptr<CKwTestDevice> m_echo;
    const WAVEFORMATEX m_format;
    // Not owned: the host must outlive the stream, whose thread calls it.
    IKwSoundStreamHost* const m_host;
    HANDLE m_wake = nullptr;
    int m_hook = 0;
    CKwSoundWaveWriter m_sink;
    std::mutex m_lock; // the fields below up to m_done
    bool m_quit = false;
    bool m_active = false;
    ULONGLONG m_t0 = 0;
    uint64_t m_done = 0;
    std::mutex m_work; // held while frames move
    uint32_t m_noise = 0;
    // Buffers kept from one stretch to the next to save allocations; only the stream's thread
    // touches them.
    std::vector<int16_t> m_samples;
    std::vector<int16_t> m_mono;
    std::vector<BYTE> m_bytes;
    std::thread m_thread;
};

// Keeps the plugged devices in two ordered lists, where a device's number is its position. The
// calls work on copies of a list, so m_lock is not held while a stream is opened or a test's
// m_accepts runs.
class CKwTestBackend : public IKwSoundBackend
{
public:
    std::vector<KwSoundDeviceInfo> Devices(bool aCapture) override
    {
        std::vector<KwSoundDeviceInfo> out;
        for (const auto& device : List(aCapture)) {
            out.push_back(Info(*device));
        }
        return out;
    }

    // The first device marked preferred wins, else device 0. The -1 for an empty list makes Pick
    // return null.
    int Preferred(bool aCapture) override
    {
        std::vector<std::shared_ptr<CKwTestDevice>> list = List(aCapture);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->m_spec.m_preferred) {
                return static_cast<int>(i);
            }
        }
        return list.empty() ? -1 : 0;
    }

    KwSoundDeviceInfo Mapper(bool aCapture) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(aCapture, -1);
        KwSoundDeviceInfo info = device ? Info(*device) : KwSoundDeviceInfo{};
        info.m_name = "Sound Mapper";
        info.m_instanceId.clear();
        return info;
    }

    MMRESULT Query(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(aCapture, aDevice);
        if (!device) {
            // Device -1 finds nothing only when there is no device at all, which is a missing
            // driver and not a wrong number.
            return aDevice == -1 ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
        }
        const KwSoundTestDevice& spec = device->m_spec;
        bool fits;
        // A test's own check replaces the rules below altogether, including those for WAVE files.
        if (spec.m_accepts) {
            fits = spec.m_accepts(aFormat);
        } else {
            fits = aFormat.nChannels >= 1 && aFormat.nChannels <= std::max<WORD>(1, spec.m_channels) &&
                   aFormat.nSamplesPerSec >= 8000 && aFormat.nSamplesPerSec <= 192000;
            if (spec.m_capture && spec.m_source == KwSoundTestDevice::Source::WaveFile) {
                // FileSample converts channels but not rates, so the stream must run at the file's
                // rate.
                fits =
                    fits && aFormat.nSamplesPerSec == device->m_wave.m_format.nSamplesPerSec && aFormat.nChannels <= 2;
            }
        }
        return fits ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }

    // The format is not checked here. The stream divides by its rate and channel count, so neither
    // may be 0; Query is the place to ask first.
    MMRESULT Open(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat, IKwSoundStreamHost* aHost,
                  std::unique_ptr<IKwSoundStream>* aStream) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(aCapture, aDevice);
        if (!device) {
            return MMSYSERR_BADDEVICEID;
        }
        std::shared_ptr<CKwTestDevice> echo;
        if (aCapture && !device->m_spec.m_echoOf.empty()) {
            // Looked up once, at opening: a playback device plugged later under the same name is
            // not heard by this stream. If the device is gone by now the stream records without an
            // echo.
            echo = Named(false, device->m_spec.m_echoOf);
        }
        *aStream = std::make_unique<CKwTestStream>(device, echo, aFormat, aHost);
        return MMSYSERR_NOERROR;
    }

    std::vector<std::shared_ptr<CKwSoundMixerModel>> Mixers() override
    {
        std::vector<std::shared_ptr<CKwSoundMixerModel>> out;
        // Capture devices come first, and a mixer shared by several devices is listed once.
        // MixerOf searches this same list, so its numbers follow this order.
        for (bool capture : {true, false}) {
            for (const auto& device : List(capture)) {
                const auto& mixer = device->m_spec.m_mixer;
                if (mixer && std::find(out.begin(), out.end(), mixer) == out.end()) {
                    out.push_back(mixer);
                }
            }
        }
        return out;
    }

    int MixerOf(bool aCapture, int aDevice) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(aCapture, aDevice);
        if (!device || !device->m_spec.m_mixer) {
            return -1;
        }
        std::vector<std::shared_ptr<CKwSoundMixerModel>> mixers = Mixers();
        auto it = std::find(mixers.begin(), mixers.end(), device->m_spec.m_mixer);
        return static_cast<int>(it - mixers.begin());
    }

    MMRESULT GetVolume(int aDevice, DWORD* aVolume) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(false, aDevice);
        if (!device) {
            return MMSYSERR_BADDEVICEID;
        }
        *aVolume = device->m_volume;
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetVolume(int aDevice, DWORD aVolume) override
    {
        std::shared_ptr<CKwTestDevice> device = Pick(false, aDevice);
        if (!device) {
            return MMSYSERR_BADDEVICEID;
        }
        // Only kept for GetVolume and KwSoundTestVolume; the samples that Move passes on are not
        // scaled by it.
        device->m_volume = aVolume;
        return MMSYSERR_NOERROR;
    }

    bool Plug(const KwSoundTestDevice& aSpec)
    {
        auto device = std::make_shared<CKwTestDevice>(aSpec);
        if (device->m_spec.m_instanceId.empty()) {
            std::string id = "{kwsound.test}." + aSpec.m_name;
            device->m_spec.m_instanceId.assign(id.begin(), id.end());
        }
        // The file and the echo device are checked before the lists are touched, so a failed plug
        // leaves the device it would have replaced in place.
        if (aSpec.m_capture && aSpec.m_source == KwSoundTestDevice::Source::WaveFile &&
            !KwSoundReadWave(aSpec.m_file, &device->m_wave)) {
            return false;
        }
        // The playback device must be plugged before the capture device that echoes it. Named
        // takes m_lock itself, so this has to come before the guard below.
        if (aSpec.m_capture && !aSpec.m_echoOf.empty() && !Named(false, aSpec.m_echoOf)) {
            KwSoundLog("no playback device " + aSpec.m_echoOf + " for the echo of " + aSpec.m_name);
            return false;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        auto& list = aSpec.m_capture ? m_capture : m_playback;
        for (auto& entry : list) {
            if (entry->m_spec.m_name == aSpec.m_name) {
                // Streams still open on the old device go silent, while the new one takes over its
                // number with fresh counters and full volume.
                entry->m_gone = true;
                entry = device;
                return true;
            }
        }
        list.push_back(device);
        return true;
    }

    bool Unplug(const std::string& aName)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bool found = false;
        // A capture and a playback device may share a name; both are then removed.
        for (auto* list : {&m_capture, &m_playback}) {
            for (auto it = list->begin(); it != list->end();) {
                if ((*it)->m_spec.m_name == aName) {
                    (*it)->m_gone = true;
                    // The devices behind it move down by one number.
                    it = list->erase(it);
                    found = true;
                } else {
                    ++it;
                }
            }
        }
        return found;
    }

    std::shared_ptr<CKwTestDevice> Named(bool aCapture, const std::string& aName)
    {
        for (const auto& device : List(aCapture)) {
            if (device->m_spec.m_name == aName) {
                return device;
            }
        }
        return nullptr;
    }

private:
    static KwSoundDeviceInfo Info(const CKwTestDevice& aDevice)
    {
        KwSoundDeviceInfo info;
        info.m_name = aDevice.m_spec.m_name;
        info.m_instanceId = aDevice.m_spec.m_instanceId;
        info.m_formats = aDevice.m_spec.m_formats;
        info.m_channels = aDevice.m_spec.m_channels;
        info.m_maxChannels = aDevice.m_spec.m_maxChannels;
        return info;
    }

    // Returns a copy made under the lock, so callers can walk it while other threads plug and
    // unplug.
    std::vector<std::shared_ptr<CKwTestDevice>> List(bool aCapture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return aCapture ? m_capture : m_playback;
    }

    std::shared_ptr<CKwTestDevice> Pick(bool aCapture, int aDevice)
    {
        std::vector<std::shared_ptr<CKwTestDevice>> list = List(aCapture);
        // -1 stands for the mapper and becomes the preferred device's number; with no device it
        // stays -1 and gives null below.
        if (aDevice == -1) {
            aDevice = Preferred(aCapture);
        }
        if (aDevice < 0 || static_cast<size_t>(aDevice) >= list.size()) {
            return nullptr;
        }
        return list[aDevice];
    }

    std::mutex m_lock;
    std::vector<std::shared_ptr<CKwTestDevice>> m_capture;
    std::vector<std::shared_ptr<CKwTestDevice>> m_playback;
};

std::shared_ptr<CKwTestBackend> TestBackend()
{
    // Null when another back end is in use; the test calls then return false or 0.
    return std::dynamic_pointer_cast<CKwTestBackend>(KwSoundCurrentBackend());
}

// Uses nothing but the name from the description, which is why KwSoundTestUnplug can pass an
// otherwise default one.
void Announce(const KwSoundTestDevice& aSpec, UINT aEvent)
{
    std::string name = "\\\\?\\kwsound#" + aSpec.m_name;
    KwSoundAnnounceDeviceInterface(KSCATEGORY_AUDIO, aEvent, name.c_str());
}

std::shared_ptr<CKwTestDevice> NamedDevice(const std::string& aName)
{
    std::shared_ptr<CKwTestBackend> backend = TestBackend();
    if (!backend) {
        return nullptr;
    }
    // Capture devices are searched first, so of two devices sharing a name the capture one is
    // reported.
    for (bool capture : {true, false}) {
        if (auto device = backend->Named(capture, aName)) {
            return device;
        }
    }
    return nullptr;
}
} // namespace

std::shared_ptr<IKwSoundBackend> KwSoundMakeTestBackend()
{
    return std::make_shared<CKwTestBackend>();
}

void KwSoundUseTestDevices()
{
    KwSoundSetBackend(KwSoundMakeTestBackend());
}

bool KwSoundTestPlug(const KwSoundTestDevice& aDevice, bool aAnnounce)
{
    std::shared_ptr<CKwTestBackend> backend = TestBackend();
    if (!backend || !backend->Plug(aDevice)) {
        return false;
    }
    // Sent after the device is in its list and the lock is released, so a listener that lists the
    // devices in response finds it.
    if (aAnnounce) {
        Announce(aDevice, DBT_DEVICEARRIVAL);
    }
    return true;
}

bool KwSoundTestUnplug(const std::string& aName, bool aAnnounce)
{
    std::shared_ptr<CKwTestBackend> backend = TestBackend();
    if (!backend || !backend->Unplug(aName)) {
        return false;
    }
    if (aAnnounce) {
        KwSoundTestDevice spec;
        spec.m_name = aName;
        Announce(spec, DBT_DEVICEREMOVECOMPLETE);
    }
    return true;
}

uint64_t KwSoundTestFrames(const std::string& aName)
{
    auto device = NamedDevice(aName);
    // An unknown or unplugged name gives 0 as well, and a replaced device counts from 0 again.
    return device ? device->m_frames.load() : 0;
}

int KwSoundTestStreams(const std::string& aName)
{
    auto device = NamedDevice(aName);
    return device ? device->m_streams.load() : 0;
}

DWORD KwSoundTestVolume(const std::string& aName)
{
    std::shared_ptr<CKwTestBackend> backend = TestBackend();
    // Looks at playback devices only, so a capture device of the same name does not hide the
    // volume. The result 0 can mean no such device as well as a volume set to 0.
    auto device = backend ? backend->Named(false, aName) : nullptr;
    return device ? device->m_volume.load() : 0;
}
