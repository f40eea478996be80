#include "SenderArguments.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHead = 12;
// Addresses, object names and file names are short; a longer hand-over is not one of ours.
constexpr uint64_t kMaxText = 32768;

uint32_t Get32(const unsigned char* aIn)
{
    return static_cast<uint32_t>(aIn[0]) | (static_cast<uint32_t>(aIn[1]) << 8) |
           (static_cast<uint32_t>(aIn[2]) << 16) | (static_cast<uint32_t>(aIn[3]) << 24);
}

void Put32(std::vector<unsigned char>& aOut, uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aOut.push_back(static_cast<unsigned char>(aValue >> (8 * i)));
}

// A text of the payload: aLength bytes ending in its only NUL, no control characters.
bool TakeText(const unsigned char* aIn, uint64_t aLength, std::string& aOut)
{
    if (aLength == 0)
        return true;
    if (aIn[aLength - 1] != '\0')
        return false;
    for (uint64_t i = 0; i + 1 < aLength; ++i) {
        if (aIn[i] < 0x20 || aIn[i] == 0x7F)
            return false;
    }
    aOut.assign(reinterpret_cast<const char*>(aIn), static_cast<size_t>(aLength - 1));
    return true;
}

} // namespace

CSenderArguments CSenderArguments::Split(const std::string& aTail)
{
    CSenderArguments out;
    size_t first = aTail.find(' ');
    out.m_Url = aTail.substr(0, first);
    if (first == std::string::npos)
        return out;
    size_t second = aTail.find(' ', first + 1);
    out.m_Location = aTail.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) {
        out.m_LogFile = aTail.substr(second + 1);
        out.m_bHasLogFile = !out.m_LogFile.empty();
    }
    return out;
}

std::string CSenderArguments::TailOf(const char* aCommandLine)
{
    if (aCommandLine == nullptr)
        return std::string();
    const char* p = aCommandLine;
    if (*p == '"') {
        const char* close = strchr(p + 1, '"');
        p = close != nullptr ? close + 1 : p + strlen(p);
    } else {
        while (*p != '\0' && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    return p;
}

std::vector<unsigned char> CSenderArguments::HandOver() const
{
    std::vector<unsigned char> out;
    uint32_t log = m_bHasLogFile ? static_cast<uint32_t>(m_LogFile.size() + 1) : 0;
    Put32(out, static_cast<uint32_t>(m_Url.size() + 1));
    Put32(out, static_cast<uint32_t>(m_Location.size() + 1));
    Put32(out, log);
    for (const std::string* text : {&m_Url, &m_Location}) {
        out.insert(out.end(), text->begin(), text->end());
        out.push_back(0);
    }
    if (log != 0) {
        out.insert(out.end(), m_LogFile.begin(), m_LogFile.end());
        out.push_back(0);
    }
    return out;
}

bool CSenderArguments::FromHandOver(const void* aData, size_t aSize, CSenderArguments& aOut)
{
    aOut = CSenderArguments();
    if (aData == nullptr || aSize < kHead)
        return false;
    const auto* in = static_cast<const unsigned char*>(aData);
    uint64_t lengths[3] = {Get32(in), Get32(in + 4), Get32(in + 8)};
    if (lengths[0] > kMaxText || lengths[1] > kMaxText || lengths[2] > kMaxText ||
        kHead + lengths[0] + lengths[1] + lengths[2] != aSize)
        return false;
    const unsigned char* p = in + kHead;
    if (!TakeText(p, lengths[0], aOut.m_Url) || !TakeText(p + lengths[0], lengths[1], aOut.m_Location) ||
        !TakeText(p + lengths[0] + lengths[1], lengths[2], aOut.m_LogFile))
        return false;
    aOut.m_bHasLogFile = lengths[2] != 0;
    return true;
}
