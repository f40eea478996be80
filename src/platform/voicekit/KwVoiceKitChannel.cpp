#include "KwVoiceKitChannel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kStartDepth = 3; // packets buffered before playing starts
constexpr size_t kMaxDepth = 50; // packets kept at most: older ones are dropped
constexpr int kMaxConcealedInRow = 5; // then the channel waits for packets again
constexpr double kVadRms = 120.0;

} // namespace

CKwVoiceKitChannel::CKwVoiceKitChannel(int aId)
    : m_id(aId), m_sequence(static_cast<uint16_t>(0x1000 + 0x111 * aId)),
      m_timestamp(0x10000u * static_cast<uint32_t>(aId + 1)), m_ssrc(0x4B560000u + static_cast<uint32_t>(aId))
{
    SetSendCodec(CKwVoiceKitCodec::At(0));
}

CKwVoiceKitChannel::~CKwVoiceKitChannel() = default;

bool CKwVoiceKitChannel::SetSendCodec(const KwVoiceKitCodec& aCodec)
{
    std::unique_ptr<CKwVoiceKitCodec> encoder = CKwVoiceKitCodec::Create(aCodec.pltype);
    if (!encoder)
        return false;
    encoder->SetBitRate(aCodec.rate);
    m_encoder = std::move(encoder);
    m_sendCodec = *CKwVoiceKitCodec::Find(aCodec.pltype);
    m_sendCodec.rate = aCodec.rate;
    m_pending.clear();
    return true;
}

void CKwVoiceKitChannel::ResetSend()
{
    m_pending.clear();
}

std::vector<uint8_t> CKwVoiceKitChannel::MakePacket(const std::vector<uint8_t>& aPayload, uint32_t aSamples)
{
    std::vector<uint8_t> packet(12 + aPayload.size());
    packet[0] = 0x80;
    packet[1] = static_cast<uint8_t>(m_sendCodec.pltype & 0x7F);
    packet[2] = static_cast<uint8_t>(m_sequence >> 8);
    packet[3] = static_cast<uint8_t>(m_sequence);
    for (int i = 0; i < 4; ++i) {
        packet[4 + i] = static_cast<uint8_t>(m_timestamp >> (24 - 8 * i));
        packet[8 + i] = static_cast<uint8_t>(m_ssrc >> (24 - 8 * i));
    }
    std::copy(aPayload.begin(), aPayload.end(), packet.begin() + 12);
    ++m_sequence;
    m_timestamp += aSamples;
    ++m_stats.m_sent;
    return packet;
}

void CKwVoiceKitChannel::Capture(const int16_t* aFrame, bool aVad, std::vector<std::vector<uint8_t>>& aPackets)
{
    if (m_encoder->Rate() == 16000) {
        m_pending.insert(m_pending.end(), aFrame, aFrame + 160);
    } else {
        for (int i = 0; i < 160; i += 2)
            m_pending.push_back(static_cast<int16_t>((aFrame[i] + aFrame[i + 1]) / 2));
    }
    size_t samples = static_cast<size_t>(m_encoder->PacketSamples());
    while (m_pending.size() >= samples) {
        std::vector<uint8_t> payload;
        double energy = 0;
        for (size_t i = 0; i < samples; ++i)
            energy += static_cast<double>(m_pending[i]) * m_pending[i];
        int silence = CKwVoiceKitCodec::SilenceBytes(m_sendCodec.pltype);
        if (aVad && silence > 0 && std::sqrt(energy / static_cast<double>(samples)) < kVadRms)
            payload.assign(static_cast<size_t>(silence), 0);
        else
            m_encoder->Encode(m_pending.data(), payload);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(samples));
        aPackets.push_back(MakePacket(payload, static_cast<uint32_t>(samples)));
    }
}

CKwVoiceKitCodec* CKwVoiceKitChannel::DecoderFor(int aPayloadType)
{
    auto found = m_decoders.find(aPayloadType);
    if (found != m_decoders.end())
        return found->second.get();
    std::unique_ptr<CKwVoiceKitCodec> codec = CKwVoiceKitCodec::Create(aPayloadType);
    if (!codec)
        return nullptr;
    return m_decoders.emplace(aPayloadType, std::move(codec)).first->second.get();
}

bool CKwVoiceKitChannel::Receive(const uint8_t* aData, size_t aLength)
{
    m_log.emplace_back(aData, aData + aLength);
    if (aLength < 12 || (aData[0] >> 6) != 2) {
        ++m_stats.m_refused;
        return false;
    }
    size_t header = 12 + 4u * (aData[0] & 0x0F);
    if ((aData[0] & 0x10) && aLength >= header + 4)
        header += 4 + 4u * ((aData[header + 2] << 8) | aData[header + 3]);
    size_t end = aLength;
    if (aData[0] & 0x20) {
        // Padding: its count is the last byte.
        size_t pad = aData[aLength - 1];
        end = pad <= aLength ? aLength - pad : 0;
    }
    int payloadType = aData[1] & 0x7F;
    if (header >= end || !DecoderFor(payloadType)) {
        ++m_stats.m_refused;
        return false;
    }
    uint16_t sequence = static_cast<uint16_t>((aData[2] << 8) | aData[3]);
    int64_t extended = sequence;
    if (m_haveSequence) {
        int16_t delta = static_cast<int16_t>(sequence - static_cast<uint16_t>(m_highest));
        extended = m_highest + delta;
    }
    if (!m_haveSequence || extended > m_highest)
        m_highest = extended;
    m_haveSequence = true;
    if (m_started && extended < m_next) {
        ++m_stats.m_late;
        return true;
    }
    if (m_jitter.count(extended)) {
        ++m_stats.m_refused;
        return false;
    }
    ++m_stats.m_received;
    m_jitter[extended] = Packet{payloadType, std::vector<uint8_t>(aData + header, aData + end)};
    while (m_jitter.size() > kMaxDepth)
        m_jitter.erase(m_jitter.begin());
    if (m_started && m_jitter.begin()->first > m_next + static_cast<int64_t>(kMaxDepth))
        m_started = false; // far behind the stream: start again from what is there
    return true;
}

void CKwVoiceKitChannel::AppendDecoded(const std::vector<int16_t>& aSamples, int aRate)
{
    if (aRate == 16000) {
        m_pcm.insert(m_pcm.end(), aSamples.begin(), aSamples.end());
    } else {
        for (int16_t sample : aSamples) {
            m_pcm.push_back(static_cast<int16_t>((m_lastSample + sample) / 2));
            m_pcm.push_back(sample);
            m_lastSample = sample;
        }
    }
}

void CKwVoiceKitChannel::Play(int32_t* aMix)
{
    while (m_pcm.size() < 160) {
        if (!m_started) {
            if (m_jitter.size() < kStartDepth)
                break;
            m_started = true;
            m_next = m_jitter.begin()->first;
            m_underruns = 0;
        }
        std::vector<int16_t> samples;
        auto found = m_jitter.find(m_next);
        if (found != m_jitter.end()) {
            CKwVoiceKitCodec* codec = DecoderFor(found->second.m_payloadType);
            if (codec->Decode(found->second.m_payload.data(), found->second.m_payload.size(), samples))
                ++m_stats.m_decoded;
            m_lastPayloadType = found->second.m_payloadType;
            AppendDecoded(samples, codec->Rate());
            m_jitter.erase(found);
            m_underruns = 0;
        } else {
            if (m_lastPayloadType < 0 || m_underruns >= kMaxConcealedInRow) {
                // Nothing to stand in for, or the stream stopped: wait for packets again.
                m_started = false;
                if (m_lastPayloadType < 0 && !m_jitter.empty())
                    m_lastPayloadType = m_jitter.begin()->second.m_payloadType;
                continue;
            }
            CKwVoiceKitCodec* codec = DecoderFor(m_lastPayloadType);
            codec->Conceal(samples);
            AppendDecoded(samples, codec->Rate());
            ++m_stats.m_concealed;
            if (m_jitter.empty())
                ++m_underruns;
        }
        ++m_next;
    }
    size_t count = std::min<size_t>(160, m_pcm.size());
    for (size_t i = 0; i < count; ++i)
        aMix[i] += m_pcm[i];
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<long>(count));
}

void CKwVoiceKitChannel::ResetPlay()
{
    m_jitter.clear();
    m_pcm.clear();
    m_started = false;
    m_haveSequence = false;
    m_underruns = 0;
}
