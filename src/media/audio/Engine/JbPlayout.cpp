/*
 * Turns stored packets into a steady stream of 10 ms blocks. Output serves blocks from m_sync and
 * calls Decide whenever less than one block is left. Decide takes the next decoded packet, from
 * the look-ahead or through FetchPacket and Decode, and plays it as it is, shortens it when too
 * much is buffered, or covers a gap by repeating recent sound. m_timestamp names the next packet
 * wanted, while m_expansions and m_mute carry the length and level of a running gap from one
 * decision to the next. SetCodec has to supply a plugin before packets yield samples.
 */
#include "JbPlayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "JbPacketStore.h"

namespace {

constexpr int kQ14 = 16384;
// Below this the buffer holds no surplus worth removing (39.8 ms in 100 ns units).
constexpr int kAccelerateLevel = 398000;
// 0.81 in Q26: halves correlated at 0.9 or better.
constexpr int64_t kAccelerateThreshold = 54358180;
constexpr int64_t kAlwaysAccept = -32768;
// Q14 level at the end of each repetition in a row: 13926 is 0.85 after the first, and from the
// eleventh on the output is silent.
constexpr int kFadeTargets[11] = {13926, 11796, 9994, 8192, 6717, 5439, 4194, 3080, 1999, 819, 0};

const std::array<int16_t, 256>& SineSquared()
{
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (int k = 0; k < 256; ++k) {
            // A quarter wave squared: entry 127 is 8192 and entry 255 is 16384. Entries k and 254
            // - k add up to about one, so a rising and a falling ramp together keep the level.
            const double v = std::sin(3.14159265358979323846 * (k + 1) / 512.0);
            t[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(16384.0 * v * v));
        }
        return t;
    }();
    return table;
}

// Point i of a rising ramp of n points, Q14.
int RampPoint(int aIndex, int aPoints)
{
    // Maps the point to a table index, rounding by half an entry up to 512 points. With 80 points,
    // index 39 reaches entry 127, which is half level, and index 79 reaches entry 255. aPoints
    // must not be zero.
    const int64_t step = (int64_t{1} << 30) / aPoints;
    const int64_t bias = aPoints > 512 ? (int64_t{1} << 20) : (int64_t{1} << 21);
    int64_t k = ((aIndex + 1) * step - bias) >> 22;
    k = std::clamp<int64_t>(k, 0, 255);
    return SineSquared()[static_cast<size_t>(k)];
}

int16_t Saturate(int64_t aValue)
{
    return static_cast<int16_t>(std::clamp<int64_t>(aValue, -32768, 32767));
}

// x then y, the last n samples of x faded into the first n of y; returns nx + ny - n.
int CrossFade(const int16_t* aX, int aNx, const int16_t* aY, int aNy, int aN, int16_t* aOut)
{
    // The overlap cannot exceed either part. With 80 samples each and an overlap of 40 the result
    // is 40 of x, 40 mixed and 40 of y, 120 in all.
    aN = std::clamp(aN, 0, std::min(aNx, aNy));
    std::memmove(aOut, aX, static_cast<size_t>(aNx - aN) * sizeof(int16_t));
    for (int i = 0; i < aN; ++i) {
        const int rise = i == 0 ? 0 : RampPoint(i - 1, aN + 1);
        const int fall = RampPoint(aN - i - 1, aN + 1);
        aOut[aNx - aN + i] = Saturate((int64_t{rise} * aY[i] + int64_t{fall} * aX[aNx - aN + i]) >> 14);
    }
    std::memmove(aOut + aNx, aY + aN, static_cast<size_t>(aNy - aN) * sizeof(int16_t));
    return aNx + aNy - aN;
}

// Normalised correlation squared, Q26, with the sign of the correlation.
int64_t Score(const int16_t* aA, const int16_t* aB, int aLength)
{
    double e = 0, ea = 0, eb = 0;
    for (int i = 0; i < aLength; ++i) {
        e += double(aA[i]) * aB[i];
        ea += double(aA[i]) * aA[i];
        eb += double(aB[i]) * aB[i];
    }
    // Silence on either side has no correlation to normalise. The value is below any real match of
    // positive sign, yet above the -10000 that Splice starts from.
    if (ea * eb <= 0)
        return -5000;
    // Squaring loses the sign, so it is put back below. A correlation of 0.5 scores 0.25 × 2^26 =
    // 16777216.
    const double score = e * e / (ea * eb) * double(int64_t{1} << 26);
    return static_cast<int64_t>(e < 0 ? -score : score);
}

} // namespace

int JbPlayout::Init(int aRate, uint32_t aStartTimestamp, bool aFull)
{
    if (aRate != 8000 && aRate != 16000) {
        m_error = 1030;
        return -1;
    }
    if (aFull) {
        // Back to the start values without a copy of the buffers on the stack.
        this->~JbPlayout();
        // Rebuilding in place resets every member, so the fields below must be set after it.
        // Without aFull, members not named below keep their values.
        new (this) JbPlayout();
    }
    m_rate = aRate;
    // Sample counts are written for 8 kHz and shifted left by m_shift, so 80 becomes 160 at 16 kHz
    // and still lasts 10 ms.
    m_shift = aRate == 16000 ? 1 : 0;
    m_block = 80 << m_shift;
    m_samplesPerFrame = 480 << m_shift;
    m_pitchLag = 50 << m_shift;
    m_timestamp = aStartTimestamp;
    std::memset(m_history, 0, sizeof(m_history));
    return 0;
}

void JbPlayout::SetCodec(const AudioDecoderPlugin* aPlugin, void* aInstance, int aRate, uint32_t aFirstTimestamp)
{
    // The change is only noted here and takes effect in the next FetchPacket. A second call before
    // then replaces the first, and the instance must stay valid as long as Decode may use it.
    m_pendingPlugin = aPlugin;
    m_pendingInstance = aInstance;
    m_pendingRate = aRate;
    m_pendingTimestamp = aFirstTimestamp;
    m_codecChanged = true;
}

int JbPlayout::OutputType() const
{
    if (m_mode == kModeExpand)
        return 1;
    if (m_mode == kModeExpandLong)
        return 2;
    return 0;
}

JbPlayout::Fetch JbPlayout::FetchPacket(JbPacketStore& aStore, bool aJumpAllowed)
{
    bool afterChange = false;
    if (m_codecChanged) {
        Init(m_pendingRate, m_pendingTimestamp, false);
        m_plugin = m_pendingPlugin;
        m_instance = m_pendingInstance;
        m_codecChanged = false;
        m_buffered = 0;
        m_aheadLength = 0;
        m_expansions = 0;
        afterChange = true;
    }
    Fetch fetch;
    // One or two frames late: their place in the output is taken already.
    aStore.DropSpeech(m_timestamp - static_cast<uint32_t>(m_samplesPerFrame));
    aStore.DropSpeech(m_timestamp - 2 * static_cast<uint32_t>(m_samplesPerFrame));
    // A length of -1 means no packet, while 0 is a packet with an empty payload, which Decode
    // answers with concealment.
    fetch.length = aStore.TakeSpeech(m_timestamp, m_payload);
    uint32_t latest = 0;
    // A jump leaves m_timestamp alone and reports the distance, which Merge adds later: wanted 960
    // and found 1280 give a gap of 320. After a codec change there is nothing to bridge, so the
    // timestamp simply moves to the packet.
    if (fetch.length < 0 && (aJumpAllowed || afterChange) && aStore.LatestTimestamp(&latest)) {
        fetch.length = aStore.TakeSpeech(latest, m_payload);
        if (afterChange)
            m_timestamp = latest;
        else
            fetch.gap = latest - m_timestamp;
    } else if (fetch.length < 0 && aStore.HasOnlyComfortNoise()) {
        // Comfort noise is not decoded; one packet is discarded per fetch so that it does not hold
        // slots.
        aStore.DropComfortNoise();
    }
    if (fetch.length > 0 && (!m_firstPacket || afterChange)) {
        // The first packet of a stream plays at once at full level.
        m_firstPacket = true;
        m_mute = kQ14;
    }
    // Output computes its buffer level from this count, as of the latest fetch.
    m_storeCount = aStore.Count();
    fetch.more = m_storeCount > 0;
    return fetch;
}

int JbPlayout::Decode(const uint8_t* aPayload, int aLength, int16_t* aOut)
{
    if (!m_plugin)
        return 0;
    int16_t speechType = 0;
    // Without payload the decoder is asked to conceal one frame, which also keeps its internal
    // state moving.
    const int result = aLength > 0 ? m_plugin->decode(m_instance, aPayload, aLength, aOut, &speechType)
                                   : m_plugin->conceal(m_instance, aOut, 1);
    if (result == -1) {
        // A pending error code is not overwritten; the next successful call clears it.
        if (m_error == 0)
            m_error = 1060;
        return -1;
    }
    m_error = 0;
    // The frame size follows what the decoder really delivers, and the expansion limits, gap
    // counts and level estimate depend on it.
    if (result > 0)
        m_samplesPerFrame = std::min(result, kAudioDecoderMaxSamples);
    return std::clamp(result, 0, kAudioDecoderMaxSamples);
}

int JbPlayout::Output(JbPacketStore& aStore, int16_t* aOut, int* aLength)
{
    const int64_t perSample = m_shift ? 625 : 1250;
    // The level is in 100 ns units. At 8 kHz, two stored packets of 160 samples plus 40 buffered
    // give 360 × 1250 = 450000, or 45 ms.
    const int64_t level =
        (int64_t{m_samplesPerFrame} * (m_storeCount + (m_aheadLength > 0 ? 1 : 0)) + m_buffered) * perSample;
    // The estimate drops at once but rises by at most 0.5 ms per call, so a short burst of packets
    // does not trigger acceleration.
    m_minLevel = static_cast<int>(std::min<int64_t>(int64_t{m_minLevel} + 5000, level));

    // With one to two blocks in hand the next packet is decoded early. No jump is allowed here,
    // because a missing packet may still arrive in time.
    if (m_buffered >= m_block && m_aheadLength == 0) {
        if (m_buffered < 2 * m_block) {
            const Fetch fetch = FetchPacket(aStore, false);
            if (fetch.length >= 0 && fetch.gap == 0) {
                const int n = Decode(m_payload, fetch.length, m_ahead);
                if (n < 0)
                    return -1;
                m_aheadLength = n;
                m_timestamp += static_cast<uint32_t>(n);
            }
        }
    }
    // One decision may yield less or more than a block, so this repeats until a block is complete,
    // and the surplus moves to the front for the next call.
    while (m_buffered < m_block) {
        const int n = Decide(aStore, m_sync + m_buffered);
        if (n < 0)
            return -1;
        m_buffered += n;
    }
    std::memcpy(aOut, m_sync, static_cast<size_t>(m_block) * sizeof(int16_t));
    m_buffered -= m_block;
    std::memmove(m_sync, m_sync + m_block, static_cast<size_t>(m_buffered) * sizeof(int16_t));
    *aLength = m_block;
    return 0;
}

int JbPlayout::Decide(JbPacketStore& aStore, int16_t* aOut)
{
    const int s = m_shift;
    ++m_decisions;
    // Number of repetitions before a later packet may be jumped to: 1 for frames up to 20 ms, 2 up
    // to 30 ms and 3 beyond, which gives late packets time to arrive.
    int minExpansions = 2;
    if (m_samplesPerFrame <= (160 << s) || m_onset)
        minExpansions = 1;
    else if (m_samplesPerFrame > (240 << s))
        minExpansions = 3;
    m_sameFill = m_buffered == m_lastBuffered ? m_sameFill + 1 : 0;
    m_lastBuffered = m_buffered;

    int decoded = 0;
    bool fromAhead = false;
    Fetch fetch;
    // The look-ahead was fetched earlier and m_timestamp already points past it, so it must be
    // played before anything new is fetched.
    if (m_aheadLength > 0) {
        std::memcpy(m_decoded, m_ahead, static_cast<size_t>(m_aheadLength) * sizeof(int16_t));
        decoded = m_aheadLength;
        m_aheadLength = 0;
        fromAhead = true;
    } else {
        fetch = FetchPacket(aStore, m_expansions >= minExpansions);
        if (fetch.length >= 0 && fetch.gap == 0) {
            decoded = Decode(m_payload, fetch.length, m_decoded);
            if (decoded < 0)
                return -1;
            m_timestamp += static_cast<uint32_t>(decoded);
        }
    }

    int n = 0;
    if (decoded > 0) {
        // Shortening needs a lasting surplus and no gap in progress; after a gap the packet goes
        // to Normal, which fades the level back up.
        if (m_minLevel > kAccelerateLevel && m_expansions == 0 && (fromAhead || m_samplesPerFrame < (160 << s))) {
            n = Accelerate(aStore, aOut, decoded);
            if (n < 0)
                return -1;
        } else {
            std::memcpy(aOut, m_decoded, static_cast<size_t>(decoded) * sizeof(int16_t));
            n = Normal(aOut, decoded);
        }
    } else if (m_expansions < minExpansions || fetch.length < 0 || fetch.gap == 0) {
        // Also reached when the wanted packet was there but decoded to no samples.
        n = Expand(aOut);
        m_mode = m_expansions > 12 ? kModeExpandLong : kModeExpand;
    } else {
        n = Merge(aStore, fetch, aOut);
        if (n < 0)
            return -1;
    }
    // Repeated sound is kept out of the history, so each further repetition draws on the same real
    // signal.
    if (m_expansions == 0)
        AppendHistory(aOut, n);
    return n;
}

void JbPlayout::UpdateVoiceActivity(const int16_t* aSamples, int aLength)
{
    if (aLength <= 0)
        return;
    int64_t power = 0;
    for (int i = 0; i < aLength; ++i)
        power += int64_t{aSamples[i]} * aSamples[i];
    power /= aLength;
    // Both averages move once per call, whatever its length. The long one takes about 0.5% of the
    // new power and the short one about 70%.
    m_longPower = m_longPower * 1019 / 1024 + power * 5 / 1024;
    m_shortPower = m_shortPower * 307 / 1024 + power * 717 / 1024;
    // The floor of about 5% of the short average lets the long one catch up quickly when sound
    // starts after silence.
    m_longPower = std::max(m_longPower, (m_shortPower / 1024) * 50);
    // Active while the short average exceeds about 1/53 of the long one. With a long average of
    // 25600, a short one of 256 gives 100 against 53, so inactive. Pure silence compares 0 with 0
    // and is inactive too.
    m_active = m_longPower / 256 < (m_shortPower / 256) * 53;
}

void JbPlayout::FadeIn(int16_t* aSamples, int aLength)
{
    if (m_mute >= kQ14 || aLength <= 0)
        return;
    // From below 0.3 the level climbs to 0.3 in this frame and to full in the next, so sound
    // returning after a long gap does not jump in.
    const int end = m_mute < 4915 ? 4915 : kQ14;
    for (int i = 0; i < aLength; ++i) {
        const int gain = m_mute + (end - m_mute) * RampPoint(i, aLength) / kQ14;
        aSamples[i] = Saturate((int64_t{gain} * aSamples[i]) >> 14);
    }
    m_mute = end;
}

int JbPlayout::Normal(int16_t* aSamples, int aLength)
{
    // The power is measured before the fade, so a reduced level does not pass for a pause.
    UpdateVoiceActivity(aSamples, aLength);
    FadeIn(aSamples, aLength);
    m_mode = kModeNormal;
    m_expansions = 0;
    return aLength;
}

void JbPlayout::AppendHistory(const int16_t* aSamples, int aLength)
{
    // The newest sample sits at the end of the history; input at least as long as the history
    // replaces it entirely with its tail.
    if (aLength >= kHistory) {
        std::memcpy(m_history, aSamples + aLength - kHistory, sizeof(m_history));
        return;
    }
    std::memmove(m_history, m_history + aLength, static_cast<size_t>(kHistory - aLength) * sizeof(int16_t));
    std::memcpy(m_history + kHistory - aLength, aSamples, static_cast<size_t>(aLength) * sizeof(int16_t));
}

// The shortest lag that repeats the recent history about as well as the best one.
int JbPlayout::PitchLag() const
{
    const int s = m_shift;
    const int window = 160 << s;
    // The history must hold the window plus the longest lag, 280 samples at 8 kHz, since tail -
    // lag reaches back that far.
    const int16_t* tail = m_history + kHistory - window;
    int64_t scores[241] = {};
    int64_t best = 0;
    for (int lag = 20 << s; lag <= (120 << s); ++lag) {
        scores[lag] = Score(tail, tail - lag, window);
        best = std::max(best, scores[lag]);
    }
    if (best <= 0)
        return 50 << s;
    for (int lag = 20 << s; lag <= (120 << s); ++lag) {
        // A period of 40 samples also matches at 80 and 120. Taking the first lag within 5% of the
        // best score picks the single period rather than a multiple.
        if (scores[lag] >= best - best / 20)
            return lag;
    }
    return 50 << s;
}

int JbPlayout::Expand(int16_t* aOut)
{
    const int s = m_shift;
    // Before the first packet there is nothing to repeat, so 5 ms of silence goes out.
    if (!m_firstPacket) {
        std::memset(aOut, 0, static_cast<size_t>(40 << s) * sizeof(int16_t));
        m_mute = 0;
        m_expansions = std::min(m_expansions + 1, 1000);
        return 40 << s;
    }
    const int c = m_expansions;
    // The lag is searched once per gap, and later repetitions reuse it.
    if (c == 0) {
        m_pitchLag = PitchLag();
        m_onset = false;
    }
    // After about 700 ms of gap the old sound is forgotten: with a lag of 50 at 8 kHz this starts
    // at the 113th repetition. The level reached zero long before, so nothing audible changes.
    if (c > 15 && int64_t{m_pitchLag} * c > (5600 << s))
        std::memset(m_history, 0, sizeof(m_history));
    const int lag = m_pitchLag;
    const int16_t* period = m_history + kHistory - lag;
    // The limit by m_mute keeps a gap that begins during a fade-in from getting louder: at level
    // 4915 the first target stays 4915 instead of 13926.
    const int target = std::min(kFadeTargets[std::min(c, 10)], m_mute);
    for (int i = 0; i < lag; ++i) {
        const int gain = m_mute + (target - m_mute) * RampPoint(i, lag) / kQ14;
        aOut[i] = Saturate((int64_t{gain} * period[i]) >> 14);
    }
    m_mute = target;
    m_expansions = std::min(c + 1, 1000);
    return lag;
}

int JbPlayout::Merge(JbPacketStore& aStore, const Fetch& aFetch, int16_t* aOut)
{
    (void)aStore;
    // One more repetition supplies the sound that the new packet is faded into.
    const int m = Expand(aOut);
    // The count is taken before the loop, as Decode may change the frame size. A gap of 320 with
    // frames of 160 gives 2; a packet behind m_timestamp wraps to a huge gap and is held to 3.
    uint32_t frames = m_samplesPerFrame > 0 ? aFetch.gap / static_cast<uint32_t>(m_samplesPerFrame) : 3;
    if (frames < 1 || frames > 3)
        frames = 3;
    // The decoder learns of the lost frames; what it conceals is not played.
    for (uint32_t i = 0; i < frames; ++i) {
        if (Decode(nullptr, 0, m_scratch) < 0)
            return -1;
    }
    m_timestamp += aFetch.gap;
    const int decoded = Decode(m_payload, aFetch.length, m_decoded);
    if (decoded < 0)
        return -1;
    // Without new samples the repetition plays alone and the gap continues, since m_expansions is
    // not reset.
    if (decoded == 0) {
        m_mode = m_expansions > 12 ? kModeExpandLong : kModeExpand;
        return m;
    }
    m_timestamp += static_cast<uint32_t>(decoded);
    FadeIn(m_decoded, decoded);
    // The overlap is bounded by the repeated period: 50 samples faded into 160 give 160 out. The
    // mix is built in m_scratch because aOut holds one of its inputs.
    const int n = CrossFade(aOut, m, m_decoded, decoded, std::min(m, 242), m_scratch);
    std::memcpy(aOut, m_scratch, static_cast<size_t>(n) * sizeof(int16_t));
    m_expansions = 0;
    m_mode = kModeMerge;
    return n;
}

int JbPlayout::Accelerate(JbPacketStore& aStore, int16_t* aOut, int aLength)
{
    const int s = m_shift;
    int16_t* x = m_decoded;
    int nx = aLength;
    const int16_t* y = nullptr;
    int ny = 0;
    // Frames up to 30 ms are joined with the following packet; longer ones are cut in two and the
    // halves overlapped. At 8 kHz, halves of 240 with a lag of 60 leave 420 samples, 7.5 ms
    // shorter.
    if (m_samplesPerFrame <= (240 << s)) {
        const Fetch fetch = FetchPacket(aStore, false);
        if (fetch.length < 0 || fetch.gap != 0) {
            std::memcpy(aOut, x, static_cast<size_t>(nx) * sizeof(int16_t));
            return Normal(aOut, nx);
        }
        ny = Decode(m_payload, fetch.length, m_scratch);
        if (ny < 0)
            return -1;
        m_timestamp += static_cast<uint32_t>(ny);
        y = m_scratch;
        if (ny == 0) {
            std::memcpy(aOut, x, static_cast<size_t>(nx) * sizeof(int16_t));
            m_mode = kModeNormal;
            return nx;
        }
    } else {
        ny = nx - nx / 2;
        nx = nx / 2;
        y = x + nx;
    }
    // Splice reads m_active, so both parts are measured first.
    UpdateVoiceActivity(x, nx);
    UpdateVoiceActivity(y, ny);
    int mode = kModeAccelerateRefused;
    const int n = Splice(x, nx, y, ny, kAccelerateThreshold, 20 << s, aOut, &mode);
    m_expansions = 0;
    m_mute = kQ14;
    m_mode = mode;
    return n;
}

int JbPlayout::Splice(const int16_t* aX, int aNx, const int16_t* aY, int aNy, int64_t aThreshold, int aMinLag,
                      int16_t* aOut, int* aMode) const
{
    // A lag cannot exceed either part; if both are too short for aMinLag, no lag is tried and best
    // stays at -10000.
    const int maxLag = std::min({120 << m_shift, aNx, aNy});
    int64_t best = -10000;
    int bestLag = aMinLag;
    for (int lag = aMinLag; lag <= maxLag; ++lag) {
        const int64_t score = Score(aY, aX + aNx - lag, lag);
        // Strictly greater keeps the shortest lag on a tie, so silence, with equal scores
        // throughout, is shortened by aMinLag.
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    bool yZero = true;
    for (int i = 0; i < aNy && yZero; ++i)
        yZero = aY[i] == 0;
    // In a pause a bad join is hardly heard, so a score above 1790880, a correlation of about
    // 0.16, is enough, and a silent second part needs no match.
    if (!m_active && (best * 3 / 2 > 2686320 || yZero)) {
        *aMode = kModeCrossFaded;
        return CrossFade(aX, aNx, aY, aNy, std::min(bestLag, 242), aOut);
    }
    // Active speech without a close match is joined end to end, and nothing is removed.
    if (best < aThreshold || maxLag < aMinLag) {
        std::memmove(aOut, aX, static_cast<size_t>(aNx) * sizeof(int16_t));
        std::memmove(aOut + aNx, aY, static_cast<size_t>(aNy) * sizeof(int16_t));
        *aMode = kModeAccelerateRefused;
        return aNx + aNy;
    }
    *aMode = kModeAccelerated;
    return CrossFade(aX, aNx, aY, aNy, std::min(bestLag, 242), aOut);
}
