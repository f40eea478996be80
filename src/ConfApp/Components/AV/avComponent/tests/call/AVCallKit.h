#pragma once
// A kwcomphost process of a two-process meeting test and the lines it said so far.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KwTestChild.h"

namespace avcall {

constexpr uint32_t kMicroBit = 0x08000000u;
// The voice panel's microphone button.
constexpr int kMicrophoneButton = 13019;
// A host's seconds past which nothing more is waited for.
constexpr long long kMostTicks = 25;

inline long long Field(const std::string& aLine, const std::string& aName)
{
    const size_t at = aLine.find(aName + "=");
    return at == std::string::npos ? -1 : std::atoll(aLine.c_str() + at + aName.size() + 1);
}

// One kwcomphost and what it said so far.
struct CHostEnd
{
    CKwTestProcess m_process;
    std::vector<std::string> m_lines;
    uint32_t m_node = 0;
    uint32_t m_id = 0; // its identifier in the voice session
    long long m_mostTicks = kMostTicks;

    // One line if it comes within aMs; false once the host ended or ran too long.
    bool Poll(int aMs)
    {
        std::string line;
        if (!m_process.ReadLine(line, aMs)) {
            return m_process.IsRunning();
        }
        m_lines.push_back(line);
        return line.rfind("TICK ", 0) != 0 || std::atoll(line.c_str() + 5) <= m_mostTicks;
    }
    // Reads lines until one satisfies aDone; false at the end of its output or once the host ran too long.
    template <class Done>
    bool Until(Done aDone)
    {
        std::string line;
        while (m_process.ReadLine(line, 30000)) {
            m_lines.push_back(line);
            if (aDone(line)) {
                return true;
            }
            if (line.rfind("TICK ", 0) == 0 && std::atoll(line.c_str() + 5) > m_mostTicks) {
                return false;
            }
        }
        return false;
    }
    bool UntilPrefix(const std::string& aPrefix)
    {
        return Until([&](const std::string& aLine) { return aLine.rfind(aPrefix, 0) == 0; });
    }
    // Until the device status of aNode's user says its microphone is open (or closed).
    bool UntilMicro(uint32_t aNode, bool aOpen)
    {
        return Until([&](const std::string& aLine) {
            if (aLine.rfind("STATUS ", 0) != 0 ||
                (static_cast<uint32_t>(Field(aLine, "user")) & 0xFFFFFF00u) != aNode) {
                return false;
            }
            const uint32_t status =
                static_cast<uint32_t>(std::stoul(aLine.substr(aLine.find("status=") + 7), nullptr, 16));
            return ((status & kMicroBit) != 0) == aOpen;
        });
    }
    std::string Last(const std::string& aPrefix) const
    {
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
            if (it->rfind(aPrefix, 0) == 0) {
                return *it;
            }
        }
        return std::string();
    }
};

} // namespace avcall
