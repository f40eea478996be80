/*
 * Answers the MCI commands open, set, status and close for wave and MIDI files as far as their
 * length goes; nothing is played. MciOpen parses the file by its type, works out the length in
 * milliseconds and stores it under a new id in a table shared by all threads. The other commands
 * look that id up under the table's mutex, and status returns the stored length without going back
 * to the file. The parsers write their result just on success.
 */
#include "KwSoundMci.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"

namespace {
// A MIDI file is read whole; one larger than this is not taken as one.
constexpr uint64_t kMaxMidiBytes = 16u << 20;

struct CKwMciDevice
{
    DWORD lengthMs = 0;
};

struct CKwMciTable
{
    std::mutex m_Mutex;
    std::map<MCIDEVICEID, CKwMciDevice> m_Devices;
    // Counts up from 1, so the id of a closed device is not handed straight out again.
    MCIDEVICEID m_Next = 1;
};

CKwMciTable& MciTable()
{
    static CKwMciTable table;
    return table;
}

// RIFF sizes are little-endian, MIDI ones big-endian. Bytes are widened before the shift, as 0x80
// or more shifted left by 24 would overflow an int.
uint32_t MciLe32(const unsigned char* aData)
{
    return uint32_t(aData[0]) | (uint32_t(aData[1]) << 8) | (uint32_t(aData[2]) << 16) | (uint32_t(aData[3]) << 24);
}

uint32_t MciBe32(const unsigned char* aData)
{
    return (uint32_t(aData[0]) << 24) | (uint32_t(aData[1]) << 16) | (uint32_t(aData[2]) << 8) | uint32_t(aData[3]);
}

uint16_t MciBe16(const unsigned char* aData)
{
    return uint16_t((aData[0] << 8) | aData[1]);
}

// The chunks of a RIFF WAVE file, walked by seeking: the format's bytes per second and the data's size.
MCIERROR MciWaveLength(std::ifstream& aIn, uint64_t aFileSize, DWORD* aOut)
{
    unsigned char riff[12];
    if (!aIn.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return MCIERR_INVALID_FILE;
    uint64_t at = 12;
    uint32_t bytesPerSecond = 0;
    while (at + 8 <= aFileSize) {
        unsigned char head[8];
        aIn.seekg(std::streamoff(at));
        if (!aIn.read(reinterpret_cast<char*>(head), 8))
            break;
        const uint64_t size = MciLe32(head + 4);
        // A format chunk under 16 bytes is too short for the fields read here and is passed over
        // like an unknown chunk.
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16];
            if (!aIn.read(reinterpret_cast<char*>(format), 16))
                break;
            bytesPerSecond = MciLe32(format + 8);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The byte rate has to come before the data, as the walk ends at the first data chunk.
            // At 176400 bytes per second, 352800 bytes give 352800 * 1000 / 176400 = 2000 ms; the
            // 64-bit product cannot overflow with a 32-bit chunk size.
            if (bytesPerSecond == 0)
                return MCIERR_INVALID_FILE;
            // A data chunk cut short by the file's end counts what is there.
            const uint64_t bytes = std::min<uint64_t>(size, aFileSize - (at + 8));
            *aOut = DWORD(std::min<uint64_t>(bytes * 1000 / bytesPerSecond, 0xFFFFFFFFu));
            return MMSYSERR_NOERROR;
        }
        // Chunks are padded to an even length and the size leaves the pad byte out: a 5-byte chunk
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return MCIERR_INVALID_FILE;
}

// A variable-length quantity of at most four bytes within [aAt, aEnd).
bool MciReadVlq(const std::vector<unsigned char>& aData, size_t& aAt, size_t aEnd, uint32_t* aOut)
{
    // Seven bits per byte, with the high bit set while more follow: 0x81 0x48 gives (1 << 7) |
    // 0x48 = 200. aAt moves past the bytes read; a fourth byte that still has its high bit set
    // fails.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (aAt >= aEnd)
            return false;
        const unsigned char b = aData[aAt++];
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *aOut = value;
            return true;
        }
    }
    return false;
}

// The tempo changes and the last event's tick of one track; false for a track that does not parse.
bool MciReadTrack(const std::vector<unsigned char>& aData, size_t aAt, size_t aEnd,
                  std::vector<std::pair<uint64_t, uint32_t>>* aTempos, uint64_t* aLastTick)
{
    uint64_t tick = 0;
    unsigned char status = 0;
    while (aAt < aEnd) {
        uint32_t delta;
        if (!MciReadVlq(aData, aAt, aEnd, &delta) || aAt >= aEnd)
            return false;
        tick += delta;
        unsigned char b = aData[aAt];
        if (b >= 0x80) {
            ++aAt;
            // Channel messages, 0x80 to 0xEF, are remembered for running status. A data byte
            // before the first of them has no status to use and fails the track.
            if (b < 0xF0)
                status = b;
        } else if (status == 0) {
            return false;
        } else {
            b = status; // running status: b is the first data byte still at aAt
        }
        if (b == 0xFF) {
            if (aAt >= aEnd)
                return false;
            const unsigned char type = aData[aAt++];
            uint32_t length;
            // Compared with the bytes left, not added to aAt, so a huge length cannot wrap around
            // or lead past the track.
            if (!MciReadVlq(aData, aAt, aEnd, &length) || length > aEnd - aAt)
                return false;
            // Microseconds per quarter note in three big-endian bytes: 07 A1 20 is 500000. The
            // absolute tick is stored with it because the changes of all tracks are merged later.
            if (type == 0x51 && length == 3)
                aTempos->emplace_back(tick,
                                      (uint32_t(aData[aAt]) << 16) | (uint32_t(aData[aAt + 1]) << 8) | aData[aAt + 2]);
            aAt += length;
            if (type == 0x2F)
                break;
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t length;
            if (!MciReadVlq(aData, aAt, aEnd, &length) || length > aEnd - aAt)
                return false;
            aAt += length;
        } else if (b >= 0xF1) {
            // System common and real-time messages have no place in a file; take them as damage.
            return false;
        } else {
            const unsigned kind = b & 0xF0u;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two. Under running status aAt still stands on the first of them, so the same skip
            // fits both cases.
            const size_t bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (bytes > aEnd - aAt)
                return false;
            aAt += bytes;
        }
        *aLastTick = std::max(*aLastTick, tick);
    }
    return true;
}

MCIERROR MciMidiLength(std::ifstream& aIn, uint64_t aFileSize, DWORD* aOut)
{
    // An 8-byte chunk head and 6 bytes of header data make 14, which keeps the fixed offsets used
    // below in range.
    if (aFileSize < 14 || aFileSize > kMaxMidiBytes)
        return MCIERR_INVALID_FILE;
    std::vector<unsigned char> data(static_cast<size_t>(aFileSize));
    if (!aIn.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
        return MCIERR_INVALID_FILE;
    if (std::memcmp(data.data(), "MThd", 4) != 0 || MciBe32(&data[4]) < 6)
        return MCIERR_INVALID_FILE;
    const uint16_t tracks = MciBe16(&data[10]);
    const uint16_t division = MciBe16(&data[12]);
    if (division == 0)
        return MCIERR_INVALID_FILE;
    // Goes by the stored header length, so a header longer than 6 bytes is stepped over whole.
    size_t at = 8 + size_t(MciBe32(&data[4]));
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    uint64_t lastTick = 0;
    int read = 0;
    // The test of at comes before the subtraction, which would wrap in size_t. Chunks of other
    // kinds are skipped and not counted, and a file with fewer tracks than announced is accepted
    // if it has at least one.
    while (read < tracks && at <= data.size() && data.size() - at >= 8) {
        const uint64_t size = MciBe32(&data[at + 4]);
        const size_t body = at + 8;
        if (size > data.size() - body)
            return MCIERR_INVALID_FILE;
        if (std::memcmp(&data[at], "MTrk", 4) == 0) {
            // The tracks share one tempo list and one last tick: they are taken as running side by
            // side, so the one reaching furthest decides the length.
            if (!MciReadTrack(data, body, body + size_t(size), &tempos, &lastTick))
                return MCIERR_INVALID_FILE;
            ++read;
        }
        at = body + size_t(size);
    }
    if (read == 0)
        return MCIERR_INVALID_FILE;
    double ms;
    if ((division & 0x8000) != 0) {
        // The high byte is the negated frame rate, the low byte the ticks per frame. 0xE728 means
        // 25 frames of 40 ticks, or 1000 ticks a second, so 2500 ticks last 2500 ms.
        const int fps = -int(int8_t(division >> 8));
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0)
            return MCIERR_INVALID_FILE;
        ms = double(lastTick) * 1000.0 / (double(fps == 29 ? 29.97 : fps) * perFrame);
    } else {
        // Quarter notes of 500000 us until the first tempo change.
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const auto& aA, const auto& aB) { return aA.first < aB.first; });
        // Adds up stretches of constant tempo. With division 480, 960 ticks at 500000 give 1000 ms
        // and 960 more at 250000 give 500 ms, 1500 in all. Of two changes on one tick the later in
        // the list wins, as the stretch between them is empty.
        ms = 0;
        uint64_t from = 0;
        uint32_t tempo = 500000;
        for (const auto& change : tempos) {
            // A change at or past the last tick cannot affect the length, and stopping here keeps
            // lastTick - from from wrapping.
            if (change.first >= lastTick)
                break;
            ms += double(change.first - from) * tempo / 1000.0 / division;
            from = change.first;
            tempo = change.second;
        }
        // The rest runs at the last tempo reached. The sum is capped before the cast, since
        // converting a double too large for DWORD is undefined.
        ms += double(lastTick - from) * tempo / 1000.0 / division;
    }
    *aOut = DWORD(std::min(ms, 4294967295.0));
    return MMSYSERR_NOERROR;
}

// Parses before it takes the table's lock, so reading a file does not hold up commands on other
// devices. The file is closed on return, and aParams gets an id just when parsing succeeded.
MCIERROR MciOpen(DWORD_PTR aFlags, MCI_OPEN_PARMSA* aParams)
{
    if (aParams == nullptr)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if ((aFlags & MCI_OPEN_TYPE) == 0 || (aFlags & MCI_OPEN_ELEMENT) == 0 || aParams->lpstrDeviceType == nullptr ||
        aParams->lpstrElementName == nullptr)
        return MCIERR_MISSING_PARAMETER;
    const bool wave = strcasecmp(aParams->lpstrDeviceType, "waveaudio") == 0;
    const bool midi = strcasecmp(aParams->lpstrDeviceType, "sequencer") == 0;
    if (!wave && !midi)
        return MCIERR_INVALID_DEVICE_NAME;
    const std::string path = KwPlatformToNativePath(aParams->lpstrElementName);
    // Opened at its end so that tellg gives the size; the parsers read from the start, hence the
    // seek back before they run.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return MCIERR_FILE_NOT_FOUND;
    const std::streamoff end = in.tellg();
    if (end < 0)
        return MCIERR_INVALID_FILE;
    in.seekg(0);
    CKwMciDevice device;
    const MCIERROR result =
        wave ? MciWaveLength(in, uint64_t(end), &device.lengthMs) : MciMidiLength(in, uint64_t(end), &device.lengthMs);
    if (result != MMSYSERR_NOERROR) {
        OutputDebugStringA(
            ("mciSendCommand: not a playable " + std::string(aParams->lpstrDeviceType) + " file\n").c_str());
        return result;
    }
    CKwMciTable& table = MciTable();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    const MCIDEVICEID id = table.m_Next++;
    table.m_Devices[id] = device;
    aParams->wDeviceID = id;
    return MMSYSERR_NOERROR;
}
} // namespace

MCIERROR mciSendCommandA(MCIDEVICEID aDevice, UINT aMessage, DWORD_PTR aFlags, DWORD_PTR aParams)
{
    // Handled ahead of the lookup: there is no device yet, and MciOpen locks the same
    // non-recursive mutex itself.
    if (aMessage == MCI_OPEN)
        return MciOpen(aFlags, reinterpret_cast<MCI_OPEN_PARMSA*>(aParams));
    CKwMciTable& table = MciTable();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    // The lock is held until the call returns, so a close on another thread cannot invalidate the
    // iterator. An unknown id is reported ahead of an unknown command.
    auto it = table.m_Devices.find(aDevice);
    if (it == table.m_Devices.end())
        return MCIERR_INVALID_DEVICE_ID;
    switch (aMessage) {
    case MCI_CLOSE:
        table.m_Devices.erase(it);
        return MMSYSERR_NOERROR;
    case MCI_SET: {
        const auto* set = reinterpret_cast<const MCI_SET_PARMS*>(aParams);
        if (set == nullptr)
            return MCIERR_NULL_PARAMETER_BLOCK;
        // Lengths are stored in milliseconds already, so accepting that format changes nothing in
        // the table.
        if ((aFlags & MCI_SET_TIME_FORMAT) != 0 && set->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
            return MCIERR_BAD_TIME_FORMAT;
        return MMSYSERR_NOERROR;
    }
    case MCI_STATUS: {
        auto* status = reinterpret_cast<MCI_STATUS_PARMS*>(aParams);
        if (status == nullptr)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if ((aFlags & MCI_STATUS_ITEM) == 0)
            return MCIERR_MISSING_PARAMETER;
        if (status->dwItem != MCI_STATUS_LENGTH)
            return MCIERR_UNSUPPORTED_FUNCTION;
        status->dwReturn = it->second.lengthMs;
        return MMSYSERR_NOERROR;
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
