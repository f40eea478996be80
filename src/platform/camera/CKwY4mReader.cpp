// YUV4MPEG2 reading.
#include "CKwY4mReader.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads a YUV4MPEG2 stream through a FILE handle, over either a disk file or a private copy of
// bytes in memory. Opening parses the header line into size and rate and notes where the first
// frame starts. ReadFrame then takes one frame line and one picture per call, and Rewind returns
// to the noted position. The handle's file position is the shared state, so these calls need a
// successful open first.
constexpr size_t kMaxHeaderLine = 4096;
constexpr int kMaxY4mSide = 8192;

// Takes digits only, so signs, spaces and an empty text fail. Nine digits at most keep the value,
// up to 999999999, inside an int.
bool ParseInt(const std::string& aText, int* aValue)
{
    if (aText.empty() || aText.size() > 9) {
        return false;
    }
    for (char c : aText) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    *aValue = std::atoi(aText.c_str());
    return true;
}

} // namespace

CKwY4mReader::~CKwY4mReader()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

int CKwY4mReader::Open(const std::string& aPath)
{
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    m_file = std::fopen(aPath.c_str(), "rb");
    if (m_file == nullptr) {
        return KW_Y4M_E_OPEN;
    }
    return ReadHeader();
}

int CKwY4mReader::OpenBytes(const uint8_t* aData, size_t aSize)
{
    // The old handle may still read from m_bytes, so it is closed before the copy is replaced.
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_bytes.assign(aData, aData + aSize);
    if (m_bytes.empty()) {
        return KW_Y4M_E_HEADER;
    }
    m_file = fmemopen(m_bytes.data(), m_bytes.size(), "rb");
    if (m_file == nullptr) {
        return KW_Y4M_E_OPEN;
    }
    return ReadHeader();
}

int CKwY4mReader::ReadLine(std::string& aLine, size_t aMax)
{
    aLine.clear();
    for (;;) {
        int c = std::fgetc(m_file);
        if (c == EOF) {
            // End of input is normal only before the first character of a line; "FRA" and then
            // nothing is a cut frame.
            return aLine.empty() ? KW_Y4M_END : KW_Y4M_E_FRAME;
        }
        if (c == '\n') {
            return KW_Y4M_OK;
        }
        if (aLine.size() >= aMax) {
            return KW_Y4M_E_FRAME;
        }
        aLine.push_back(static_cast<char>(c));
    }
}

int CKwY4mReader::ReadHeader()
{
    std::string line;
    if (ReadLine(line, kMaxHeaderLine) != KW_Y4M_OK || line.rfind("YUV4MPEG2", 0) != 0) {
        return KW_Y4M_E_HEADER;
    }
    m_width = m_height = 0;
    m_rateNum = 30;
    m_rateDen = 1;
    // Parsing starts after the nine characters of the signature. In "YUV4MPEG2 W640 H480" the
    // first pass skips the space at 9 and cuts "W640" from 10 up to 14.
    size_t at = 9;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        size_t end = line.find(' ', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        const std::string token = line.substr(at, end - at);
        at = end;
        if (token.empty()) {
            continue;
        }
        const std::string value = token.substr(1);
        switch (token[0]) {
        case 'W':
            if (!ParseInt(value, &m_width)) {
                return KW_Y4M_E_HEADER;
            }
            break;
        case 'H':
            if (!ParseInt(value, &m_height)) {
                return KW_Y4M_E_HEADER;
            }
            break;
        case 'F': {
            const size_t colon = value.find(':');
            int num = 0, den = 0;
            if (colon == std::string::npos || !ParseInt(value.substr(0, colon), &num) ||
                !ParseInt(value.substr(colon + 1), &den) || num <= 0 || den <= 0) {
                return KW_Y4M_E_HEADER;
            }
            m_rateNum = num;
            m_rateDen = den;
            break;
        }
        case 'C':
            if (value.rfind("420", 0) != 0) {
                return KW_Y4M_E_COLOUR;
            }
            break;
        default:
            break; // interlacing, aspect and extensions do not change the bytes
        }
    }
    // A missing W or H is still 0 and fails here. Both sides must be even because the chroma
    // planes halve them.
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxY4mSide || m_height > kMaxY4mSide || m_width % 2 != 0 ||
        m_height % 2 != 0) {
        return KW_Y4M_E_HEADER;
    }
    m_firstFrame = std::ftell(m_file);
    return KW_Y4M_OK;
}

int CKwY4mReader::ReadFrame(std::vector<uint8_t>& aPicture)
{
    if (m_file == nullptr || m_width == 0) {
        return KW_Y4M_E_OPEN;
    }
    std::string line;
    int result = ReadLine(line, kMaxHeaderLine);
    if (result != KW_Y4M_OK) {
        return result;
    }
    // "FRAME" may stand alone or be followed by a space and parameters; "FRAMES" is refused.
    if (line.rfind("FRAME", 0) != 0 || (line.size() > 5 && line[5] != ' ')) {
        return KW_Y4M_E_FRAME;
    }
    // 640x480 gives 460800 bytes: 307200 of luma and 76800 for each chroma plane.
    const size_t bytes = size_t(m_width) * size_t(m_height) * 3 / 2;
    aPicture.resize(bytes);
    if (std::fread(aPicture.data(), 1, bytes, m_file) != bytes) {
        return KW_Y4M_E_FRAME;
    }
    return KW_Y4M_OK;
}

int CKwY4mReader::Rewind()
{
    if (m_file == nullptr || m_width == 0) {
        return KW_Y4M_E_OPEN;
    }
    // A successful fseek also clears the end-of-file state, so ReadFrame works again after
    // KW_Y4M_END.
    return std::fseek(m_file, m_firstFrame, SEEK_SET) == 0 ? KW_Y4M_OK : KW_Y4M_E_OPEN;
}
