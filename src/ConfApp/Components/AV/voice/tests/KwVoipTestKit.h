/*
 * Copies each packet sent into a list guarded by a mutex, which a test drains whole or filtered
 * and decodes with the big-endian readers. Both ways of draining empty the same list, so a packet
 * is handed out once.
 */
#pragma once
// What the voice engine's tests share: a transport that keeps what it is given, and the log's lines.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "IVoiceEngine.h"
#include "KwTestLogProbe.h"

class CKwVoipTestTransport : public IVETransport
{
public:
    struct Sent
    {
        int m_channel;
        std::vector<uint8_t> m_data;
        uint32_t m_level;
    };
    int SendPacket(int aChannel, const void* aData, int aLength, uint32_t aLevel) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const uint8_t* bytes = static_cast<const uint8_t*>(aData);
        m_sent.push_back({aChannel, std::vector<uint8_t>(bytes, bytes + aLength), aLevel});
        return 0;
    }
    std::vector<Sent> Taken()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Sent> sent;
        sent.swap(m_sent);
        return sent;
    }
    // Channel -1 packets are discarded, not kept for a later call: channels 0, -1, 1 give 0 and 1.
    // It must not hold m_lock itself, since Taken locks that non-recursive mutex.
    std::vector<Sent> RtpOnly()
    {
        std::vector<Sent> rtp;
        for (Sent& sent : Taken()) {
            if (sent.m_channel != -1)
                rtp.push_back(std::move(sent));
        }
        return rtp;
    }

private:
    std::mutex m_lock;
    std::vector<Sent> m_sent;
};

// Bytes 0x12, 0x34 give 0x1234; aAt + 1 must be inside aData, as the index is unchecked.
inline uint16_t KwVoipRead16(const std::vector<uint8_t>& aData, size_t aAt)
{
    return static_cast<uint16_t>((aData[aAt] << 8) | aData[aAt + 1]);
}

inline uint32_t KwVoipRead32(const std::vector<uint8_t>& aData, size_t aAt)
{
    // Widened before shifting, since a promoted 0x8000 shifted by 16 would not fit a signed int.
    return (static_cast<uint32_t>(KwVoipRead16(aData, aAt)) << 16) | KwVoipRead16(aData, aAt + 2);
}

// True when a line of the log holds aText.
inline bool KwVoipLogged(CKwTestLogProbe& aProbe, const std::string& aText)
{
    KwLogWaitWrittenForTest();
    for (const CKwTestLogProbe::Entry& entry : aProbe.Entries()) {
        if (entry.m_line.find(aText) != std::string::npos)
            return true;
    }
    return false;
}
