// The ALSA back end: devices from ALSA's hints (the mapper is "default"), formats from the PCMs' hardware
// parameters, streams on threads of their own, mixers over ALSA's simple mixer elements, and card arrival and
// removal watched in the device folder.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "KwSoundBackend.h"
#include "KwSoundDeviceNotify.h"
#include "KwSoundMixerModel.h"
#include "internal/KwSoundInternal.h"

namespace {

// A device number in this back end is a position in the list of these that Hints builds; a
// negative number stands for "default".
struct CKwAlsaDevice
{
    std::string m_name; // the PCM's name, as aplay -L lists it
    std::string m_description; // the first line of its description
};

// ALSA's own rule for the lists of aplay -L / arecord -L: hints of either direction or of this one.
std::vector<CKwAlsaDevice> Hints(bool aCapture)
{
    std::vector<CKwAlsaDevice> out;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) {
        return out;
    }
    for (void** hint = hints; *hint != nullptr; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* description = snd_device_name_get_hint(*hint, "DESC");
        char* io = snd_device_name_get_hint(*hint, "IOID");
        if (name != nullptr && (io == nullptr || std::strcmp(io, aCapture ? "Input" : "Output") == 0)) {
            CKwAlsaDevice device{name, description != nullptr ? description : ""};
            device.m_description = device.m_description.substr(0, device.m_description.find('\n'));
            out.push_back(device);
        }
        std::free(name);
        std::free(description);
        std::free(io);
    }
    snd_device_name_free_hint(hints);
    return out;
}

snd_pcm_stream_t Direction(bool aCapture)
{
    return aCapture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

snd_pcm_format_t Format(const WAVEFORMATEX& aFormat)
{
    return aFormat.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// The PCMs are opened with SND_PCM_NONBLOCK, so a device in use answers -EBUSY at once instead of
// waiting, and that becomes MMSYSERR_ALLOCATED. Errors other than the two named are reported as a
// missing driver.
MMRESULT OpenError(int aError)
{
    switch (aError) {
    case -EBUSY:
        return MMSYSERR_ALLOCATED;
    case -ENOMEM:
        return MMSYSERR_NOMEM;
    default:
        return MMSYSERR_NODRIVER;
    }
}

// Whether the hardware parameters take the format (access, sample format, channels, exact rate).
bool Takes(snd_pcm_t* aPcm, const snd_pcm_hw_params_t* aAny, const WAVEFORMATEX& aFormat)
{
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    // Each set call narrows the configuration space for the calls after it, so the tests run on a
    // copy and aAny stays whole for the next format. The alloca memory goes away when this
    // function returns.
    snd_pcm_hw_params_copy(params, aAny);
    return snd_pcm_hw_params_set_access(aPcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
           snd_pcm_hw_params_set_format(aPcm, params, Format(aFormat)) == 0 &&
           snd_pcm_hw_params_set_channels(aPcm, params, aFormat.nChannels) == 0 &&
           snd_pcm_hw_params_test_rate(aPcm, params, aFormat.nSamplesPerSec, 0) == 0;
}

// The capabilities from the hardware parameters: the standard formats' bits and the channel counts.
KwSoundDeviceInfo Probe(const CKwAlsaDevice& aDevice, bool aCapture)
{
    KwSoundDeviceInfo info;
    info.m_name = aDevice.m_description.empty() ? aDevice.m_name : aDevice.m_description;
    info.m_instanceId.assign(aDevice.m_name.begin(), aDevice.m_name.end());
    snd_pcm_t* pcm = nullptr;
    // A device that cannot be opened still gets its name and id, so it stays in the list and the
    // numbers of the devices after it keep matching their positions in Hints.
    if (snd_pcm_open(&pcm, aDevice.m_name.c_str(), Direction(aCapture), SND_PCM_NONBLOCK) < 0) {
        return info;
    }
    snd_pcm_hw_params_t* any;
    snd_pcm_hw_params_alloca(&any);
    if (snd_pcm_hw_params_any(pcm, any) >= 0) {
        unsigned int most = 0;
        if (snd_pcm_hw_params_get_channels_max(any, &most) == 0) {
            // The maximum is kept when it is below 0xFFFF and given as 0 otherwise, while
            // m_channels is capped at 2, the mono and stereo that the standard format bits cover.
            // A PCM taking up to 8 channels gives 8 and 2.
            info.m_maxChannels = most < 0xFFFF ? most : 0;
            info.m_channels = static_cast<WORD>(std::min(most, 2u));
        }
        const DWORD rates[] = {11025, 22050, 44100, 48000, 96000};
        for (int group = 0; group < 5; ++group) {
            for (int bits = 0; bits < 2; ++bits) {
                for (int stereo = 0; stereo < 2; ++stereo) {
                    if (Takes(pcm, any,
                              KwSoundPcmFormat(static_cast<WORD>(1 + stereo), rates[group], bits != 0 ? 16 : 8))) {
                        // The bit number follows the order of the WAVE_FORMAT_ constants: four
                        // bits for each rate, in the order 8-bit mono, 8-bit stereo, 16-bit mono,
                        // 16-bit stereo. For 44100 Hz, 16-bit stereo it is 4 * 2 + 2 * 1 + 1 = 11,
                        // so 0x800, which is WAVE_FORMAT_4S16.
                        info.m_formats |= 1u << (4 * group + 2 * bits + stereo);
                    }
                }
            }
        }
    }
    snd_pcm_close(pcm);
    return info;
}

// One open PCM with a thread of its own that moves periods between the PCM and the host, through
// Captured or Play. Start and Stop leave a request, ring m_wake and wait for the thread's answer;
// Wake only rings. The stream owns the PCM and closes it, while the host is a plain pointer that
// has to outlive the stream.
class CKwAlsaStream : public IKwSoundStream
{
public:
    CKwAlsaStream(snd_pcm_t* aPcm, bool aCapture, const WAVEFORMATEX& aFormat, snd_pcm_uframes_t aPeriod,
                  IKwSoundStreamHost* aHost, std::shared_ptr<std::atomic<DWORD>> aVolume)
        : m_pcm(aPcm), m_capture(aCapture), m_format(aFormat), m_period(aPeriod), m_host(aHost),
          m_volume(std::move(aVolume))
    {
        // The event counter must exist before the thread starts, since Loop polls and drains it.
        // The thread is started in the body, when every member has its value, m_volume included,
        // although that is declared after m_thread.
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_thread = std::thread([this] { Loop(); });
    }

    ~CKwAlsaStream() override
    {
        // Stop first halts the PCM through the thread; then m_quit ends the loop. The PCM and the
        // event counter are closed only after the join, because the thread uses both until it
        // returns.
        Stop();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        Wake();
        m_thread.join();
        snd_pcm_close(m_pcm);
        close(m_wake);
    }

    MMRESULT Start() override { return Change(true); }
    void Stop() override { Change(false); }

    void Wake() override
    {
        // The counter keeps the wake until it is read, so one that comes while the thread is busy
        // makes its next poll return at once.
        uint64_t one = 1;
        ssize_t written = write(m_wake, &one, sizeof(one));
        (void)written;
    }

private:
    // The thread does what the PCM needs; the caller waits until it took the change.
    MMRESULT Change(bool aActive)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_active = aActive;
        // Each request gets a number, and the thread answers by setting m_taken to the latest one
        // it saw. Callers numbered 5 and 6 may be served in one round: m_taken becomes 6 and both
        // waits end, with the state the second one asked for. Start and Stop must not be called
        // from within Play or Captured: those run on the thread that has to answer, so the wait
        // would not end.
        ++m_asked;
        uint64_t asked = m_asked;
        guard.unlock();
        Wake();
        guard.lock();
        m_changed.wait(guard, [&] { return m_taken >= asked || m_quit; });
        return m_result;
    }

    void Drain()
    {
        uint64_t count;
        // An eventfd read gives the whole count and resets it to 0, so the next read fails with
        // EAGAIN and ends the loop. Without the reset, poll would return at once from then on.
        while (read(m_wake, &count, sizeof(count)) > 0) {
        }
    }

    // Waits for the PCM (when it runs) or a wake, aMs at most (-1 no limit).
    void WaitFor(bool aPcm, int aMs)
    {
        std::vector<pollfd> fds(1);
        fds[0] = {m_wake, POLLIN, 0};
        // The PCM's descriptors are left out when the stream is stopped or the host has nothing to
        // give: a playback PCM with room in its buffer would be ready all the time, and the wait
        // would turn into a busy loop.
        if (aPcm) {
            int count = snd_pcm_poll_descriptors_count(m_pcm);
            if (count > 0) {
                fds.resize(1 + count);
                snd_pcm_poll_descriptors(m_pcm, fds.data() + 1, count);
            }
        }
        poll(fds.data(), fds.size(), aMs);
        Drain();
    }

    // The thread's body. A round first takes pending requests under m_lock, then moves at most one
    // period with the lock released, so the host's callbacks run without it. m_quit is looked at
    // first in each round, and a PCM that still runs is dropped on the way out.
    void Loop()
    {
        const size_t bytes = m_period * m_format.nBlockAlign;
        std::vector<BYTE> buffer(bytes);
        bool running = false;
        // One period in milliseconds, at least 1 so that a timed wait is not zero: 441 frames at
        // 44100 Hz give 10, and 110 frames at 11025 Hz give 9.
        int periodMs = std::max(1, static_cast<int>(m_period * 1000 / m_format.nSamplesPerSec));
        bool idle = false; // the host had no buffer: wait for one
        for (;;) {
            bool active;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_quit) {
                    break;
                }
                active = m_active;
                if (m_taken < m_asked) {
                    m_result = MMSYSERR_NOERROR;
                    if (active && !running) {
                        int error = snd_pcm_prepare(m_pcm);
                        // A capture PCM has to be started by hand. A playback PCM is only prepared
                        // here and starts by itself once the first period is written, through the
                        // start threshold set in Open.
                        if (error == 0 && m_capture) {
                            error = snd_pcm_start(m_pcm);
                        }
                        running = error == 0;
                        if (!running) {
                            KwSoundLog(std::string("cannot start the PCM: ") + snd_strerror(error));
                            m_result = MMSYSERR_ERROR;
                            // The failed start is taken back in m_active too, or the next round
                            // would go on as active with a PCM that is not running. The caller
                            // reads m_result after its wait and gets MMSYSERR_ERROR.
                            m_active = active = false;
                        }
                    } else if (!active && running) {
                        snd_pcm_drop(m_pcm);
                        running = false;
                    }
                    // Acknowledged under the same lock as the change itself: once Stop returns,
                    // the loop is past its Play or Captured call and makes no other until the next
                    // Start.
                    m_taken = m_asked;
                    m_changed.notify_all();
                }
            }
            if (!active) {
                WaitFor(false, -1);
                continue;
            }
            if (idle) {
                WaitFor(false, periodMs);
                idle = false;
                continue;
            }
            snd_pcm_sframes_t avail = snd_pcm_avail_update(m_pcm);
            if (avail < 0) {
                // snd_pcm_recover prepares the PCM again after an overrun, an underrun or a
                // suspend. Capture then needs its explicit start, while playback starts with the
                // next write. If recovery fails, a wait of one period keeps the loop from
                // spinning.
                if (snd_pcm_recover(m_pcm, static_cast<int>(avail), 1) < 0) {
                    WaitFor(false, periodMs);
                } else if (m_capture) {
                    snd_pcm_start(m_pcm);
                }
                continue;
            }
            // A transfer waits until a whole period is available. The wait is limited to four
            // periods, 40 ms for a period of 10 ms, so the count is read again even if no event
            // comes.
            if (static_cast<snd_pcm_uframes_t>(avail) < m_period) {
                WaitFor(true, periodMs * 4);
                continue;
            }
            if (m_capture) {
                snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, buffer.data(), m_period);
                if (got < 0) {
                    if (snd_pcm_recover(m_pcm, static_cast<int>(got), 1) == 0) {
                        snd_pcm_start(m_pcm);
                    }
                    continue;
                }
                idle = m_host->Captured(buffer.data(), got * m_format.nBlockAlign) == 0;
            } else {
                size_t taken = m_host->Play(buffer.data(), bytes);
                if (taken == 0) {
                    // Nothing to play: silence would only run ahead of the next buffer.
                    idle = true;
                    continue;
                }
                Scale(buffer.data(), bytes);
                snd_pcm_sframes_t put = snd_pcm_writei(m_pcm, buffer.data(), m_period);
                // After a recovered underrun the same period is written a second time, so it is
                // not lost; the buffer still holds it, already scaled.
                if (put < 0 && snd_pcm_recover(m_pcm, static_cast<int>(put), 1) == 0) {
                    snd_pcm_writei(m_pcm, buffer.data(), m_period);
                }
            }
        }
        if (running) {
            snd_pcm_drop(m_pcm);
        }
    }

    snd_pcm_t* const m_pcm;
    const bool m_capture;
    const WAVEFORMATEX m_format;
    const snd_pcm_uframes_t m_period;
    IKwSoundStreamHost* const m_host;
    int m_wake = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_active = false;
    uint64_t m_asked = 0;
    uint64_t m_taken = 0;
    MMRESULT m_result = MMSYSERR_NOERROR;
    std::thread m_thread;
    std::shared_ptr<std::atomic<DWORD>> m_volume; // the device's, low word left, high word right

    // The device's volume (waveOutSetVolume) on what is played: left on channel 0, right on the others.
    void Scale(BYTE* aData, size_t aBytes)
    {
        // Read once for the whole block, so one period is scaled evenly even if SetVolume stores a
        // new value meanwhile. All bits set means both sides at full and skips the work; a stream
        // without a shared volume, as capture has, counts as full.
        const DWORD volume = m_volume ? m_volume->load() : 0xFFFFFFFFu;
        if (volume == 0xFFFFFFFFu) {
            return;
        }
        const DWORD gains[2] = {volume & 0xFFFFu, volume >> 16};
        const size_t channels = m_format.nChannels;
        if (m_format.wBitsPerSample == 8) {
            for (size_t i = 0; i < aBytes; ++i) {
                // 8-bit samples are unsigned around 128, so they are shifted to a signed value for
                // the scaling and back. 255 with a gain of 32768 gives 127 * 32768 / 65535 = 63,
                // stored as 191; silence, 128, stays 128.
                int sample = aData[i] - 128;
                aData[i] = static_cast<BYTE>(sample * static_cast<int>(gains[i % channels != 0]) / 65535 + 128);
            }
            return;
        }
        for (size_t i = 0; i + 1 < aBytes; i += 2) {
            int16_t sample;
            std::memcpy(&sample, aData + i, 2);
            // The byte position is turned into a sample number and that into a channel, so channel
            // 0 takes the left gain and the others the right. The product fits in an int even at
            // the limit: -32768 * 65535 = -2147450880. The memcpy calls avoid an unaligned access
            // through a cast pointer.
            sample = static_cast<int16_t>(sample * static_cast<int>(gains[(i / 2) % channels != 0]) / 65535);
            std::memcpy(aData + i, &sample, 2);
        }
    }
};

// Converts between ALSA's range and the mixer calls' 0 .. 65535.
DWORD ToLevel(long aRaw, long aMin, long aMax)
{
    if (aMax <= aMin) {
        return 0;
    }
    // Adding half the range rounds to the nearest level: raw 14 in 0 .. 31 gives (14 * 65535 + 15)
    // / 31 = 29596. The check above keeps an empty range from dividing by zero.
    return static_cast<DWORD>(((aRaw - aMin) * 65535 + (aMax - aMin) / 2) / (aMax - aMin));
}
long FromLevel(LONG aLevel, long aMin, long aMax)
{
    // Rounds to the nearest step: in 0 .. 31 the level 30000 gives (30000 * 31 + 32767) / 65535 =
    // 14. ToLevel turns 14 into 29596, so a round trip gives back the step but not always the
    // level, which Read allows for.
    return aMin + (static_cast<long>(aLevel) * (aMax - aMin) + 32767) / 65535;
}

// One ALSA mixer (a card's or "default"'s) as a mixer model, writes going to ALSA's elements.
class CKwAlsaMixer
{
public:
    // Gives nullptr when a step of the ALSA setup fails, with the handle closed. The object has to
    // be in its shared_ptr before Build, which keeps a weak_ptr to it in the write hook, and the
    // event counter has to exist before the watching thread starts. That thread gets a raw
    // pointer, which stays valid because the destructor joins it.
    static std::shared_ptr<CKwAlsaMixer> Open(const std::string& aDevice, const std::string& aName)
    {
        snd_mixer_t* mixer = nullptr;
        if (snd_mixer_open(&mixer, 0) < 0) {
            return nullptr;
        }
        if (snd_mixer_attach(mixer, aDevice.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
            snd_mixer_load(mixer) < 0) {
            snd_mixer_close(mixer);
            return nullptr;
        }
        std::shared_ptr<CKwAlsaMixer> out(new CKwAlsaMixer(mixer, aName));
        out->Build(out);
        out->m_quit = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        out->m_events = std::thread([raw = out.get()] { raw->Watch(); });
        return out;
    }

    ~CKwAlsaMixer()
    {
        // The watching thread is woken and joined before the mixer handle it uses is closed. A
        // model still held elsewhere lives on, and its writes then find the weak_ptr expired and
        // end with MMSYSERR_NODRIVER.
        uint64_t one = 1;
        ssize_t written = write(m_quit, &one, sizeof(one));
        (void)written;
        m_events.join();
        close(m_quit);
        snd_mixer_close(m_mixer);
    }

    std::shared_ptr<CKwSoundMixerModel> m_model;

private:
    enum class Kind
    {
        PlaybackVolume,
        PlaybackMute,
        CaptureVolume,
        CaptureSwitchList, // the items of a MIXER list: each source's capture switch
        ExclusiveSwitchList, // the items of a MUX over an exclusive group of capture switches
        EnumList, // a MUX over an enumerated element's items
        Boost,
    };
    // What a model control stands for in ALSA, looked up by the control's number. m_elem is null
    // for the two switch lists, whose elements are in m_items in the order of the control's
    // values.
    struct Binding
    {
        snd_mixer_elem_t* m_elem = nullptr;
        Kind m_kind = Kind::PlaybackVolume;
        std::vector<snd_mixer_elem_t*> m_items; // CaptureSwitchList: the sources' elements
    };

    CKwAlsaMixer(snd_mixer_t* aMixer, const std::string& aName)
        : m_model(std::make_shared<CKwSoundMixerModel>(aName)), m_mixer(aMixer)
    {}

    static DWORD SourceType(const std::string& aName)
    {
        if (aName.find("Mic") != std::string::npos) {
            return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
        }
        if (aName.find("Line") != std::string::npos) {
            return MIXERLINE_COMPONENTTYPE_SRC_LINE;
        }
        if (aName.find("CD") != std::string::npos) {
            return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
        }
        return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
    }

    LONG PlaybackLevel(snd_mixer_elem_t* aElem)
    {
        long min = 0, max = 0, raw = 0;
        snd_mixer_selem_get_playback_volume_range(aElem, &min, &max);
        snd_mixer_selem_get_playback_volume(aElem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        return static_cast<LONG>(ToLevel(raw, min, max));
    }
    LONG CaptureLevel(snd_mixer_elem_t* aElem)
    {
        long min = 0, max = 0, raw = 0;
        snd_mixer_selem_get_capture_volume_range(aElem, &min, &max);
        snd_mixer_selem_get_capture_volume(aElem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        return static_cast<LONG>(ToLevel(raw, min, max));
    }

    void Bind(DWORD aControl, Binding aBinding)
    {
        if (aControl != 0) {
            m_bindings[aControl] = std::move(aBinding);
        }
    }

    DWORD Volume(DWORD aLine, const std::string& aName, snd_mixer_elem_t* aElem, bool aCapture)
    {
        DWORD control = m_model->AddControl(aLine, MIXERCONTROL_CONTROLTYPE_VOLUME, aName + " Volume", 0, 65535,
                                            aCapture ? CaptureLevel(aElem) : PlaybackLevel(aElem), true);
        Bind(control, {aElem, aCapture ? Kind::CaptureVolume : Kind::PlaybackVolume, {}});
        return control;
    }

    // The model may outlive the mixer (a card that went while a handle was open): writes then find no device.
    void Build(const std::weak_ptr<CKwAlsaMixer>& aSelf)
    {
        // The hook holds the mixer weakly: a shared_ptr here would make the mixer and its model
        // keep each other alive, and the destructor that ends the watching thread would not run.
        m_model->SetWriteHook([aSelf](const CKwSoundMixerModel::Control& aControl, const std::vector<LONG>& aValues) {
            std::shared_ptr<CKwAlsaMixer> self = aSelf.lock();
            return self ? self->Write(aControl, aValues) : MMSYSERR_NODRIVER;
        });
        snd_mixer_elem_t* master = nullptr;
        snd_mixer_elem_t* pcm = nullptr;
        snd_mixer_elem_t* monitor = nullptr;
        snd_mixer_elem_t* capture = nullptr;
        snd_mixer_elem_t* source = nullptr;
        std::vector<snd_mixer_elem_t*> inputs;
        std::map<std::string, snd_mixer_elem_t*> boosts;
        // One pass sorts the elements before any line is made, since a boost may be listed before
        // or after the input it belongs to. "Mic Boost" is filed under "Mic", its name less the 6
        // characters of the ending. A later element that fits the same single role replaces the
        // earlier one.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e != nullptr; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_is_active(e)) {
                continue;
            }
            std::string name = snd_mixer_selem_get_name(e);
            if (name.size() > 6 && name.compare(name.size() - 6, 6, " Boost") == 0) {
                boosts[name.substr(0, name.size() - 6)] = e;
            } else if (snd_mixer_selem_is_enumerated(e) && (name == "Capture Source" || name == "Input Source")) {
                source = e;
            } else if (name == "Master" && snd_mixer_selem_has_playback_volume(e)) {
                master = e;
            } else if (name == "PCM" && snd_mixer_selem_has_playback_volume(e)) {
                pcm = e;
            } else if (name == "Capture" && snd_mixer_selem_has_capture_volume(e)) {
                capture = e;
            } else {
                if (name.find("Mic") != std::string::npos && snd_mixer_selem_has_playback_volume(e)) {
                    monitor = e;
                }
                if (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e)) {
                    inputs.push_back(e);
                }
            }
        }
        if (master == nullptr && pcm != nullptr) {
            // On a card without a Master the PCM volume takes that place. pcm is null after the
            // swap, so the same element does not get a Wave line as well.
            std::swap(master, pcm);
        }
        if (master != nullptr) {
            DWORD speakers = m_model->AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers", 1,
                                                     MIXERLINE_TARGETTYPE_WAVEOUT, 0);
            Volume(speakers, "Master", master, false);
            Mute(speakers, "Master", master);
            if (pcm != nullptr) {
                DWORD wave = m_model->AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", 1);
                Volume(wave, "Wave", pcm, false);
                Mute(wave, "Wave", pcm);
            }
            if (monitor != nullptr) {
                std::string name = snd_mixer_selem_get_name(monitor);
                DWORD line = m_model->AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, name, 1);
                Volume(line, name, monitor, false);
                Mute(line, name, monitor);
            }
        }
        if (capture == nullptr && inputs.empty()) {
            return;
        }
        DWORD recording = m_model->AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control", 1,
                                                  MIXERLINE_TARGETTYPE_WAVEIN, 0);
        std::vector<DWORD> lines;
        std::vector<bool> on;
        // lines and on grow in step with inputs, one entry for each, because the list control
        // below matches them by position. An input without a capture switch counts as off.
        for (snd_mixer_elem_t* e : inputs) {
            std::string name = snd_mixer_selem_get_name(e);
            DWORD line = m_model->AddSource(recording, SourceType(name), name, 1);
            lines.push_back(line);
            int value = 0;
            on.push_back(snd_mixer_selem_has_capture_switch(e) &&
                         snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &value) == 0 && value != 0);
            if (snd_mixer_selem_has_capture_volume(e)) {
                Volume(line, name, e, true);
            }
            auto boost = boosts.find(name);
            if (boost != boosts.end()) {
                DWORD control = m_model->AddControl(line, MIXERCONTROL_CONTROLTYPE_ONOFF, name + " Boost", 0, 1,
                                                    BoostOn(boost->second) ? 1 : 0, true);
                Bind(control, {boost->second, Kind::Boost, {}});
            }
        }
        if (capture != nullptr) {
            Volume(recording, "Capture", capture, true);
        }
        if (source != nullptr) {
            // A MUX over the enumerated items; items that name no source line get a line of their own.
            unsigned int items = std::max(0, snd_mixer_selem_get_enum_items(source));
            unsigned int current = 0;
            snd_mixer_selem_get_enum_item(source, SND_MIXER_SCHN_FRONT_LEFT, &current);
            std::vector<DWORD> itemLines;
            std::vector<bool> itemOn;
            for (unsigned int i = 0; i < items; ++i) {
                char text[64] = {};
                snd_mixer_selem_get_enum_item_name(source, i, sizeof(text), text);
                DWORD line = 0;
                for (size_t k = 0; k < inputs.size(); ++k) {
                    // An enumerated item with the name of an input, such as "Mic", points at the
                    // line already made for that input, so its volume and its place in the choice
                    // share one line.
                    if (std::string(snd_mixer_selem_get_name(inputs[k])) == text) {
                        line = lines[k];
                    }
                }
                if (line == 0) {
                    line = m_model->AddSource(recording, SourceType(text), text, 1);
                }
                itemLines.push_back(line);
                itemOn.push_back(i == current);
            }
            DWORD control =
                m_model->AddList(recording, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source", itemLines, itemOn);
            Bind(control, {source, Kind::EnumList, {}});
        } else if (!lines.empty()) {
            // Capture switches of one exclusive group (how ALSA shows a capture source) select one input.
            bool exclusive = std::all_of(inputs.begin(), inputs.end(), [](snd_mixer_elem_t* aElem) {
                return snd_mixer_selem_has_capture_switch_exclusive(aElem) != 0;
            });
            // A MUX has exactly one item on. If the switches read as none or several, the model
            // shows the first as chosen; nothing is written to ALSA here.
            if (exclusive && std::count(on.begin(), on.end(), true) != 1) {
                on.assign(on.size(), false);
                on[0] = true;
            }
            DWORD control =
                m_model->AddList(recording, exclusive ? MIXERCONTROL_CONTROLTYPE_MUX : MIXERCONTROL_CONTROLTYPE_MIXER,
                                 "Recording Source", lines, on);
            Bind(control, {nullptr, exclusive ? Kind::ExclusiveSwitchList : Kind::CaptureSwitchList, inputs});
        }
    }

    void Mute(DWORD aLine, const std::string& aName, snd_mixer_elem_t* aElem)
    {
        if (!snd_mixer_selem_has_playback_switch(aElem)) {
            return;
        }
        // ALSA's switch says that sound is on while the control says mute, so the value is turned
        // round here, in Read and in Write. Starting at 1 leaves the control unmuted if the call
        // fails.
        int value = 1;
        snd_mixer_selem_get_playback_switch(aElem, SND_MIXER_SCHN_FRONT_LEFT, &value);
        DWORD control =
            m_model->AddControl(aLine, MIXERCONTROL_CONTROLTYPE_MUTE, aName + " Mute", 0, 1, value != 0 ? 0 : 1, true);
        Bind(control, {aElem, Kind::PlaybackMute, {}});
    }

    // A boost comes as a switch or as a volume. The order, capture switch, playback switch,
    // capture volume, playback volume, has to match the one in Write, or a value would be written
    // to one part of the element and read from another.
    static bool BoostOn(snd_mixer_elem_t* aElem)
    {
        int value = 0;
        long raw = 0;
        if (snd_mixer_selem_has_capture_switch(aElem)) {
            snd_mixer_selem_get_capture_switch(aElem, SND_MIXER_SCHN_FRONT_LEFT, &value);
            return value != 0;
        }
        if (snd_mixer_selem_has_playback_switch(aElem)) {
            snd_mixer_selem_get_playback_switch(aElem, SND_MIXER_SCHN_FRONT_LEFT, &value);
            return value != 0;
        }
        if (snd_mixer_selem_has_capture_volume(aElem)) {
            snd_mixer_selem_get_capture_volume(aElem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        } else {
            snd_mixer_selem_get_playback_volume(aElem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        }
        return raw > 0;
    }

    // Changes made outside (another program, the card itself) come as ALSA's events: the values of the controls
    // they moved go into the model, which tells the open handles.
    void Watch()
    {
        for (;;) {
            // The descriptors are asked for in each round under m_lock, but the poll itself runs
            // without it, or no Write could get through while the thread waits.
            std::vector<pollfd> fds(1);
            fds[0] = {m_quit, POLLIN, 0};
            {
                std::lock_guard<std::mutex> guard(m_lock);
                int count = snd_mixer_poll_descriptors_count(m_mixer);
                if (count > 0) {
                    fds.resize(1 + count);
                    snd_mixer_poll_descriptors(m_mixer, fds.data() + 1, count);
                }
            }
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                return;
            }
            std::vector<std::pair<DWORD, std::vector<LONG>>> changes;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                snd_mixer_handle_events(m_mixer);
                for (const auto& [id, binding] : m_bindings) {
                    std::vector<LONG> now;
                    if (m_model->Get(id, &now) == MMSYSERR_NOERROR && Read(binding, &now)) {
                        changes.emplace_back(id, now);
                    }
                }
            }
            // Done after m_lock is released: telling the open handles may lead to a write, and
            // Write takes the same lock, which a thread cannot take twice.
            for (const auto& [id, values] : changes) {
                if (m_model->SetFromOutside(id, values) != MMSYSERR_NOERROR) {
                    KwSoundLog("an ALSA mixer value does not fit its control");
                }
            }
        }
    }

    // Puts the element's state into aValues (the model's values of its control); false when it is what they say.
    // Under m_lock.
    bool Read(const Binding& aBinding, std::vector<LONG>* aValues)
    {
        std::vector<LONG> values = *aValues;
        long min = 0, max = 0, raw = 0;
        int on = 0;
        switch (aBinding.m_kind) {
        case Kind::PlaybackVolume:
        case Kind::CaptureVolume: {
            bool playback = aBinding.m_kind == Kind::PlaybackVolume;
            if (playback) {
                snd_mixer_selem_get_playback_volume_range(aBinding.m_elem, &min, &max);
                snd_mixer_selem_get_playback_volume(aBinding.m_elem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
            } else {
                snd_mixer_selem_get_capture_volume_range(aBinding.m_elem, &min, &max);
                snd_mixer_selem_get_capture_volume(aBinding.m_elem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
            }
            // A level written here lands on the nearest step: that is no change.
            if (!values.empty() && FromLevel(values[0], min, max) == raw) {
                // Steps are compared, not levels. With a range of 0 .. 31 a written 30000 becomes
                // step 14, which reads as 29596; compared as levels, the control would jump from
                // 30000 to 29596 after the program's own write.
                return false;
            }
            values.assign(values.size(), static_cast<LONG>(ToLevel(raw, min, max)));
            break;
        }
        case Kind::PlaybackMute:
            snd_mixer_selem_get_playback_switch(aBinding.m_elem, SND_MIXER_SCHN_FRONT_LEFT, &on);
            values.assign(values.size(), on != 0 ? 0 : 1);
            break;
        case Kind::Boost:
            values.assign(values.size(), BoostOn(aBinding.m_elem) ? 1 : 0);
            break;
        case Kind::EnumList: {
            unsigned int item = 0;
            snd_mixer_selem_get_enum_item(aBinding.m_elem, SND_MIXER_SCHN_FRONT_LEFT, &item);
            for (size_t i = 0; i < values.size(); ++i) {
                values[i] = i == item ? 1 : 0;
            }
            break;
        }
        case Kind::ExclusiveSwitchList:
        case Kind::CaptureSwitchList:
            for (size_t i = 0; i < values.size() && i < aBinding.m_items.size(); ++i) {
                on = 0;
                snd_mixer_selem_get_capture_switch(aBinding.m_items[i], SND_MIXER_SCHN_FRONT_LEFT, &on);
                values[i] = on != 0 ? 1 : 0;
            }
            break;
        }
        if (values == *aValues) {
            return false;
        }
        *aValues = values;
        return true;
    }

    MMRESULT Write(const CKwSoundMixerModel::Control& aControl, const std::vector<LONG>& aValues)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_bindings.find(aControl.m_info.dwControlID);
        if (it == m_bindings.end() || aValues.empty()) {
            return MMSYSERR_NOTSUPPORTED;
        }
        const Binding& b = it->second;
        long min = 0, max = 0;
        int error = 0;
        switch (b.m_kind) {
        case Kind::PlaybackVolume:
            snd_mixer_selem_get_playback_volume_range(b.m_elem, &min, &max);
            error = snd_mixer_selem_set_playback_volume_all(b.m_elem, FromLevel(aValues[0], min, max));
            break;
        case Kind::CaptureVolume:
            snd_mixer_selem_get_capture_volume_range(b.m_elem, &min, &max);
            error = snd_mixer_selem_set_capture_volume_all(b.m_elem, FromLevel(aValues[0], min, max));
            break;
        case Kind::PlaybackMute:
            error = snd_mixer_selem_set_playback_switch_all(b.m_elem, aValues[0] != 0 ? 0 : 1);
            break;
        case Kind::Boost:
            if (snd_mixer_selem_has_capture_switch(b.m_elem)) {
                error = snd_mixer_selem_set_capture_switch_all(b.m_elem, aValues[0]);
            } else if (snd_mixer_selem_has_playback_switch(b.m_elem)) {
                error = snd_mixer_selem_set_playback_switch_all(b.m_elem, aValues[0]);
            } else if (snd_mixer_selem_has_capture_volume(b.m_elem)) {
                snd_mixer_selem_get_capture_volume_range(b.m_elem, &min, &max);
                error = snd_mixer_selem_set_capture_volume_all(b.m_elem, aValues[0] != 0 ? max : min);
            } else {
                snd_mixer_selem_get_playback_volume_range(b.m_elem, &min, &max);
                error = snd_mixer_selem_set_playback_volume_all(b.m_elem, aValues[0] != 0 ? max : min);
            }
            break;
        case Kind::EnumList:
            for (size_t i = 0; i < aValues.size(); ++i) {
                if (aValues[i] != 0) {
                    error =
                        snd_mixer_selem_set_enum_item(b.m_elem, SND_MIXER_SCHN_FRONT_LEFT, static_cast<unsigned>(i));
                }
            }
            break;
        case Kind::ExclusiveSwitchList:
            // Turning one on turns the others of its group off.
            for (size_t i = 0; i < aValues.size() && i < b.m_items.size(); ++i) {
                if (aValues[i] != 0) {
                    error = snd_mixer_selem_set_capture_switch_all(b.m_items[i], 1);
                }
            }
            break;
        case Kind::CaptureSwitchList:
            for (size_t i = 0; i < aValues.size() && i < b.m_items.size() && error == 0; ++i) {
                error = snd_mixer_selem_set_capture_switch_all(b.m_items[i], aValues[i] != 0 ? 1 : 0);
            }
            break;
        }
        if (error < 0) {
            KwSoundLog(std::string("cannot set the ALSA mixer control ") + aControl.m_info.szName + ": " +
                       snd_strerror(error));
            return MMSYSERR_ERROR;
        }
        return MMSYSERR_NOERROR;
    }

    snd_mixer_t* const m_mixer;
    std::mutex m_lock; // the ALSA mixer and the bindings
    std::map<DWORD, Binding> m_bindings;
    int m_quit = -1;
    std::thread m_events;
};

// Answers the device, stream, mixer and volume calls. Device lists are read from ALSA at each
// call; capabilities, mixers and volumes are kept under m_lock, and Watch drops the first two when
// a card's control device comes or goes. Volumes stay, by name, so a device that returns under its
// old name has its old volume.
class CKwAlsaBackend : public IKwSoundBackend
{
public:
    CKwAlsaBackend()
    {
        const char* folder = std::getenv("KW_SOUND_DEVICE_FOLDER");
        m_folder = folder != nullptr && *folder != '\0' ? folder : "/dev/snd";
        m_quit = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // The events cover files made, deleted and moved in or out. If the watch cannot be set up,
        // m_watch is -1 and no thread is started, so capabilities and mixers once loaded stay for
        // the back end's life.
        if (m_watch >= 0 &&
            inotify_add_watch(m_watch, m_folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
            KwSoundLog("cannot watch " + m_folder + " for sound cards; their arrival and removal go unseen");
            close(m_watch);
            m_watch = -1;
        }
        if (m_watch >= 0) {
            m_watcher = std::thread([this] { Watch(); });
        }
    }

    ~CKwAlsaBackend() override
    {
        uint64_t one = 1;
        ssize_t written = write(m_quit, &one, sizeof(one));
        (void)written;
        if (m_watcher.joinable()) {
            m_watcher.join();
        }
        if (m_watch >= 0) {
            close(m_watch);
        }
        close(m_quit);
    }

    std::vector<KwSoundDeviceInfo> Devices(bool aCapture) override
    {
        std::vector<KwSoundDeviceInfo> out;
        for (const CKwAlsaDevice& device : Hints(aCapture)) {
            out.push_back(Caps(device, aCapture));
        }
        return out;
    }

    int Preferred(bool aCapture) override
    {
        std::vector<CKwAlsaDevice> devices = Hints(aCapture);
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].m_name == "default") {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    KwSoundDeviceInfo Mapper(bool aCapture) override
    {
        CKwAlsaDevice device{"default", ""};
        for (const CKwAlsaDevice& hint : Hints(aCapture)) {
            if (hint.m_name == "default") {
                device = hint;
            }
        }
        return Caps(device, aCapture);
    }

    MMRESULT Query(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat) override
    {
        snd_pcm_t* pcm = nullptr;
        if (MMRESULT opened = OpenPcm(aCapture, aDevice, &pcm); opened != MMSYSERR_NOERROR) {
            return opened;
        }
        snd_pcm_hw_params_t* any;
        snd_pcm_hw_params_alloca(&any);
        // The device is open only for the question and closed before the answer, so a query keeps
        // nothing in use. A busy or missing device has already returned the error of the opening,
        // not WAVERR_BADFORMAT.
        bool takes = snd_pcm_hw_params_any(pcm, any) >= 0 && Takes(pcm, any, aFormat);
        snd_pcm_close(pcm);
        return takes ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }

    MMRESULT Open(bool aCapture, int aDevice, const WAVEFORMATEX& aFormat, IKwSoundStreamHost* aHost,
                  std::unique_ptr<IKwSoundStream>* aStream) override
    {
        snd_pcm_t* pcm = nullptr;
        if (MMRESULT opened = OpenPcm(aCapture, aDevice, &pcm); opened != MMSYSERR_NOERROR) {
            return opened;
        }
        snd_pcm_hw_params_t* params;
        snd_pcm_hw_params_alloca(&params);
        // Ten milliseconds to a period and eight periods to the buffer: 441 and 3528 frames at
        // 44100 Hz. The two near calls may change both to what the device takes, and the stream
        // gets the period that came back.
        snd_pcm_uframes_t period = std::max<snd_pcm_uframes_t>(1, aFormat.nSamplesPerSec / 100);
        snd_pcm_uframes_t buffer = period * 8;
        int direction = 0;
        bool set = snd_pcm_hw_params_any(pcm, params) >= 0 &&
                   snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                   snd_pcm_hw_params_set_format(pcm, params, Format(aFormat)) == 0 &&
                   snd_pcm_hw_params_set_channels(pcm, params, aFormat.nChannels) == 0 &&
                   snd_pcm_hw_params_set_rate(pcm, params, aFormat.nSamplesPerSec, 0) == 0 &&
                   snd_pcm_hw_params_set_period_size_near(pcm, params, &period, &direction) == 0 &&
                   snd_pcm_hw_params_set_buffer_size_near(pcm, params, &buffer) == 0 &&
                   snd_pcm_hw_params(pcm, params) == 0;
        if (!set) {
            snd_pcm_close(pcm);
            return WAVERR_BADFORMAT;
        }
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm, sw) == 0) {
            // avail_min makes poll report the PCM once a whole period can be moved, which is what
            // Loop waits for. Playback starts when one period is in the buffer; Loop relies on
            // that and never calls snd_pcm_start for it.
            snd_pcm_sw_params_set_avail_min(pcm, sw, period);
            snd_pcm_sw_params_set_start_threshold(pcm, sw, aCapture ? 1 : period);
            snd_pcm_sw_params(pcm, sw);
        }
        *aStream = std::make_unique<CKwAlsaStream>(pcm, aCapture, aFormat, period, aHost,
                                                   aCapture ? nullptr : VolumeOf(aDevice));
        return MMSYSERR_NOERROR;
    }

    std::vector<std::shared_ptr<CKwSoundMixerModel>> Mixers() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        LoadMixers();
        std::vector<std::shared_ptr<CKwSoundMixerModel>> out;
        for (const auto& mixer : m_mixers) {
            out.push_back(mixer.second->m_model);
        }
        return out;
    }

    int MixerOf(bool aCapture, int aDevice) override
    {
        std::string name;
        if (!NameOf(aCapture, aDevice, &name)) {
            return -1;
        }
        // A card's device has that card's mixer, any other the one of "default".
        std::string wanted = "default";
        size_t card = name.find("CARD=");
        if (card != std::string::npos) {
            // For "front:CARD=PCH,DEV=0" the part between CARD= and the comma is PCH; if that is
            // card 0, the mixer wanted is "hw:0". Without a comma the length runs past the end and
            // substr takes the rest.
            std::string id = name.substr(card + 5, name.find_first_of(",", card) - card - 5);
            int index = snd_card_get_index(id.c_str());
            if (index >= 0) {
                wanted = "hw:" + std::to_string(index);
            }
        }
        std::lock_guard<std::mutex> guard(m_lock);
        LoadMixers();
        for (size_t i = 0; i < m_mixers.size(); ++i) {
            if (m_mixers[i].first == wanted) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    MMRESULT GetVolume(int aDevice, DWORD* aVolume) override
    {
        std::shared_ptr<std::atomic<DWORD>> volume = VolumeOf(aDevice);
        if (!volume) {
            return MMSYSERR_BADDEVICEID;
        }
        *aVolume = volume->load();
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetVolume(int aDevice, DWORD aVolume) override
    {
        std::shared_ptr<std::atomic<DWORD>> volume = VolumeOf(aDevice);
        if (!volume) {
            return MMSYSERR_BADDEVICEID;
        }
        // The open playback streams of this device share this atomic, so a change is heard from
        // the next period that they scale.
        volume->store(aVolume);
        return MMSYSERR_NOERROR;
    }

private:
    KwSoundDeviceInfo Caps(const CKwAlsaDevice& aDevice, bool aCapture)
    {
        std::string key = (aCapture ? "in:" : "out:") + aDevice.m_name;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_caps.find(key);
            if (it != m_caps.end()) {
                return it->second;
            }
        }
        // The probe opens the device and runs without m_lock, so a slow one does not hold up the
        // other calls. Two threads may then probe the same device, and the later result replaces
        // the earlier.
        KwSoundDeviceInfo info = Probe(aDevice, aCapture);
        std::lock_guard<std::mutex> guard(m_lock);
        m_caps[key] = info;
        return info;
    }

    MMRESULT OpenPcm(bool aCapture, int aDevice, snd_pcm_t** aPcm)
    {
        std::string name;
        if (!NameOf(aCapture, aDevice, &name)) {
            return MMSYSERR_BADDEVICEID;
        }
        int error = snd_pcm_open(aPcm, name.c_str(), Direction(aCapture), SND_PCM_NONBLOCK);
        if (error < 0) {
            KwSoundLog("cannot open the ALSA device " + name + ": " + snd_strerror(error));
            return OpenError(error);
        }
        return MMSYSERR_NOERROR;
    }

    // A playback device's volume by its name (its number may change as devices come and go); full at first.
    std::shared_ptr<std::atomic<DWORD>> VolumeOf(int aDevice)
    {
        std::string name;
        if (!NameOf(false, aDevice, &name)) {
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        // The reference points into the map, so it is filled in and copied before m_lock is
        // released. Opening a stream and setting the volume of the same device thus end up with
        // the same atomic.
        std::shared_ptr<std::atomic<DWORD>>& volume = m_volumes[name];
        if (!volume) {
            volume = std::make_shared<std::atomic<DWORD>>(0xFFFFFFFFu);
        }
        return volume;
    }

    bool NameOf(bool aCapture, int aDevice, std::string* aName)
    {
        // A negative number needs no look at the list. For the others the list is read anew, so a
        // number holds only as long as no device before it comes or goes.
        if (aDevice < 0) {
            *aName = "default";
            return true;
        }
        std::vector<CKwAlsaDevice> devices = Hints(aCapture);
        if (static_cast<size_t>(aDevice) >= devices.size()) {
            return false;
        }
        *aName = devices[aDevice].m_name;
        return true;
    }

    // Under m_lock.
    void LoadMixers()
    {
        if (m_mixersLoaded) {
            return;
        }
        // Set before the work, so cards whose mixer cannot be opened are not tried again at each
        // call; the next try comes after a card change has reset the flag.
        m_mixersLoaded = true;
        if (auto mixer = CKwAlsaMixer::Open("default", "default")) {
            m_mixers.emplace_back("default", std::move(mixer));
        }
        int card = -1;
        while (snd_card_next(&card) == 0 && card >= 0) {
            char* name = nullptr;
            snd_card_get_name(card, &name);
            std::string device = "hw:" + std::to_string(card);
            if (auto mixer = CKwAlsaMixer::Open(device, name != nullptr ? name : device)) {
                m_mixers.emplace_back(device, std::move(mixer));
            }
            std::free(name);
        }
    }

    // Cards come and go as their control devices do.
    void Watch()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{m_watch, POLLIN, 0}, {m_quit, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
            ssize_t got = read(m_watch, buffer, sizeof(buffer));
            // One read may bring several events of different lengths: a header and event->len
            // bytes of padded name. The position moves on before the name is looked at, so the
            // continue for other files cannot stall the loop. A read with nothing waiting gives -1
            // and skips the loop.
            for (ssize_t at = 0; got > 0 && at < got;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                std::string name = event->len > 0 ? event->name : "";
                // A card has one control device, such as controlC1, beside its PCM devices;
                // looking at that one alone gives one notice for a card instead of several.
                if (name.rfind("controlC", 0) != 0) {
                    continue;
                }
                bool arrived = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                {
                    // The kept state goes before the announcement, so a listener that asks for the
                    // devices in response gets fresh answers, and the lock is released by then,
                    // since those calls take it. Clearing m_mixers drops the back end's hold on
                    // the mixers, while models held by open handles live on.
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_caps.clear();
                    m_mixers.clear();
                    m_mixersLoaded = false;
                }
                KwSoundLog("sound card " + name + (arrived ? " arrived" : " went"));
                std::string path = "\\\\?\\alsa#" + name;
                KwSoundAnnounceDeviceInterface(KSCATEGORY_AUDIO, arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                               path.c_str());
            }
        }
    }

    std::mutex m_lock;
    std::map<std::string, KwSoundDeviceInfo> m_caps;
    bool m_mixersLoaded = false;
    std::vector<std::pair<std::string, std::shared_ptr<CKwAlsaMixer>>> m_mixers;
    std::map<std::string, std::shared_ptr<std::atomic<DWORD>>> m_volumes;
    std::string m_folder;
    int m_quit = -1;
    int m_watch = -1;
    std::thread m_watcher;
};

} // namespace

std::shared_ptr<IKwSoundBackend> KwSoundMakeAlsaBackend()
{
    return std::make_shared<CKwAlsaBackend>();
}
