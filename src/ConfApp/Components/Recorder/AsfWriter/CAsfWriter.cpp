/*
 * Packs encoded video and audio samples into 4,096-byte ASF packets behind a header that is
 * written twice. WriteSample puts out the first header, splits each sample into payloads inside
 * m_packet and sends full packets through ClosePacket and FlushPacket to Write. A packet that
 * cannot be written stays in m_packet with m_packetHeld set, and the next WriteSample sends it
 * before taking new data. Destruction runs Finish, which pads the last packet, appends the key
 * frame index and overwrites the header with final counts. Streams must be declared before the
 * first sample, because the second header has to be as long as the first.
 */
#include "CAsfWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwPlatformCrtFiles.h"
#include "KwPlatformFiles.h"
#include "KwPlatformGuid.h"

namespace {

const GUID kHeaderObject = {0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
const GUID kFileProperties = {0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kHeaderExtension = {0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kReserved1 = {0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kPaddingObject = {0x1806D474, 0xCADF, 0x4509, {0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8}};
const GUID kStreamProperties = {0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
const GUID kVideoMedia = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kAudioMedia = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kNoErrorCorrection = {0x20FB5700, 0x5B55, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
const GUID kDataObject = {0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
const GUID kSimpleIndex = {0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}};

constexpr size_t kFilePropertiesSize = 104;
// 46 bytes of the object's own fields plus the 2,024-byte padding object inside it make 2,070.
constexpr size_t kHeaderExtensionSize = 2070;
// GUID 16, size 8, zeros 16, packet count 8 and a last word of 2. The packets start right behind
// these bytes, so BuildHeader must append exactly this many.
constexpr size_t kDataHeadSize = 50;
constexpr ULONGLONG kIndexInterval = 10000000; // one second in 100 ns

// Little-endian appends (the file's byte order is the machine's).
void Put(std::vector<BYTE>* aOut, const void* aData, size_t aSize)
{
    const BYTE* bytes = static_cast<const BYTE*>(aData);
    aOut->insert(aOut->end(), bytes, bytes + aSize);
}
void Put8(std::vector<BYTE>* aOut, BYTE aValue)
{
    aOut->push_back(aValue);
}
void Put16(std::vector<BYTE>* aOut, WORD aValue)
{
    Put(aOut, &aValue, 2);
}
void Put32(std::vector<BYTE>* aOut, DWORD aValue)
{
    Put(aOut, &aValue, 4);
}
void Put64(std::vector<BYTE>* aOut, ULONGLONG aValue)
{
    Put(aOut, &aValue, 8);
}
// The struct is copied as it lies in memory: three little-endian integers and eight single bytes,
// 16 bytes in all, which is the order ASF stores.
void PutGuid(std::vector<BYTE>* aOut, const GUID& aGuid)
{
    Put(aOut, &aGuid, sizeof(GUID));
}
void PutZeros(std::vector<BYTE>* aOut, size_t aCount)
{
    aOut->insert(aOut->end(), aCount, 0);
}

} // namespace

int CreateAsfWriter(IAsfWriter** aWriter)
{
    // A pointer that is already set is refused so that a live writer is not overwritten and
    // leaked.
    if (aWriter == nullptr || *aWriter != nullptr) {
        return ASF_E_ARGUMENT;
    }
    *aWriter = new (std::nothrow) CAsfWriter;
    return *aWriter != nullptr ? ASF_OK : ASF_E_MEMORY;
}

// The delete goes through the virtual destructor, so it also finishes and closes an open file and
// may write to the disk several times.
void DestroyAsfWriter(IAsfWriter* aWriter)
{
    delete aWriter;
}

CAsfWriter::~CAsfWriter()
{
    if (m_file != nullptr) {
        // Finish writes through m_file, so it has to run before the fclose.
        Finish();
        fclose(m_file);
    }
}

int CAsfWriter::SetFileName(const WCHAR* aPath)
{
    // m_file stays set until destruction, so one writer makes one file; after a failed open it is
    // still null and another path can be tried.
    if (m_file != nullptr) {
        return ASF_E_FILE_OPEN;
    }
    if (aPath == nullptr) {
        return ASF_E_OPEN;
    }
    const char16_t mode[] = u"w+b";
    m_file = _wfopen(aPath, mode);
    if (m_file == nullptr) {
        return ASF_E_OPEN;
    }
    setvbuf(m_file, nullptr, _IONBF, 0); // every write goes out whole at once
    m_position = 0;
    std::u16string path(aPath);
    // "rec/a.asf" gives "rec", "a.asf" gives an empty folder, and "/a.asf" has its cut at 0 and
    // keeps the one character "/" so that the root is not taken for the current folder.
    size_t cut = path.find_last_of(u"\\/");
    m_folder = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut == 0 ? 1 : cut);
    return ASF_OK;
}

int CAsfWriter::AddStream(const AsfStreamDesc* aDesc, int* aStreamNumber)
{
    if (aDesc == nullptr || aStreamNumber == nullptr) {
        return ASF_E_ARGUMENT;
    }
    if (aDesc->dwType != ASF_STREAM_VIDEO && aDesc->dwType != ASF_STREAM_AUDIO) {
        return ASF_E_STREAM_TYPE;
    }
    // The type doubles as the index into m_streams, and the stream number handed out is that index
    // plus one.
    Stream& stream = m_streams[aDesc->dwType];
    if (stream.m_declared) {
        return ASF_E_STREAM_TYPE;
    }
    // The sizes around the codec data are 16-bit in the file.
    if ((aDesc->dwCodecDataSize > 0 && aDesc->pCodecData == nullptr) || aDesc->dwCodecDataSize > 0xFFFF - 40) {
        return ASF_E_ARGUMENT;
    }
    try {
        // The copy comes before any other change to the slot, so running out of memory leaves the
        // stream undeclared and the call can be repeated.
        stream.m_codecData.assign(aDesc->pCodecData, aDesc->pCodecData + aDesc->dwCodecDataSize);
    } catch (const std::bad_alloc&) {
        return ASF_E_MEMORY;
    }
    stream.m_desc = *aDesc;
    // The caller may free its codec data after this call; the copy in m_codecData is the one to
    // use, so the borrowed pointer is dropped.
    stream.m_desc.pCodecData = nullptr;
    stream.m_declared = true;
    *aStreamNumber = static_cast<int>(aDesc->dwType) + 1;
    return ASF_OK;
}

// Builds the Header Object and the first 50 bytes of the Data Object in one buffer from the
// current counters. Before the first packet the counters are zero; Finish calls it again with the
// final ones. Every field has a fixed width, so the length depends on the declared streams and
// their codec data alone.
void CAsfWriter::BuildHeader(std::vector<BYTE>* aOut) const
{
    const Stream& video = m_streams[ASF_STREAM_VIDEO];
    const Stream& audio = m_streams[ASF_STREAM_AUDIO];
    const ULONGLONG dataSize = kDataHeadSize + kPacketSize * m_packets;
    const DWORD seconds = m_maxTime / 1000;
    // An average over whole seconds: 10 packets and a last time of 2,500 ms give 41,010 * 8 / 2 =
    // 164,040. Below one second it stays 0, which avoids a division by zero.
    const ULONGLONG bitRate = seconds > 0 ? dataSize * 8 / seconds : 0;
    aOut->clear();
    PutGuid(aOut, kHeaderObject);
    Put64(aOut, 0); // patched below
    // File properties and header extension are the two objects present in any case; each declared
    // stream adds one.
    Put32(aOut, 2 + (video.m_declared ? 1 : 0) + (audio.m_declared ? 1 : 0));
    Put8(aOut, 1);
    Put8(aOut, 2);

    PutGuid(aOut, kFileProperties);
    Put64(aOut, kFilePropertiesSize);
    PutZeros(aOut, 16); // file id
    Put64(aOut, 0); // file size
    Put64(aOut, 0); // creation date
    Put64(aOut, m_packets);
    // Milliseconds become 100 ns units. The cast comes first because a 32-bit product would
    // overflow beyond 429,496 ms, about seven minutes.
    Put64(aOut, static_cast<ULONGLONG>(m_maxTime) * 10000); // play duration
    Put64(aOut, static_cast<ULONGLONG>(m_maxTime) * 10000); // send duration
    Put64(aOut, video.m_declared ? video.m_desc.dwPreroll : 0);
    Put32(aOut, 2); // seekable
    Put32(aOut, kPacketSize);
    Put32(aOut, kPacketSize);
    Put32(aOut, static_cast<DWORD>(std::min<ULONGLONG>(bitRate, 0xFFFFFFFFu)));

    PutGuid(aOut, kHeaderExtension);
    Put64(aOut, kHeaderExtensionSize);
    PutGuid(aOut, kReserved1);
    Put16(aOut, 6);
    // Length of the data that follows, which is the padding object: 24 bytes of GUID and size plus
    // 2,000 zeros.
    Put32(aOut, 2024);
    PutGuid(aOut, kPaddingObject);
    Put64(aOut, 2024);
    PutZeros(aOut, 2000);

    if (video.m_declared) {
        const DWORD n = static_cast<DWORD>(video.m_codecData.size());
        PutGuid(aOut, kStreamProperties);
        // 78 bytes up to the type-specific data, 11 of video fields, the 40-byte bitmap header and
        // n bytes of codec data.
        Put64(aOut, 129 + n);
        PutGuid(aOut, kVideoMedia);
        PutGuid(aOut, kNoErrorCorrection);
        Put64(aOut, 0); // time offset
        Put32(aOut, 51 + n);
        Put32(aOut, 0);
        Put16(aOut, 1); // stream number 1
        Put32(aOut, 0);
        Put32(aOut, video.m_desc.video.dwWidth);
        Put32(aOut, video.m_desc.video.dwHeight);
        Put8(aOut, 2);
        // This 16-bit field is why AddStream limits the codec data to 65,495 bytes: 40 + 65,495 is
        // just 0xFFFF.
        Put16(aOut, static_cast<WORD>(40 + n));
        Put32(aOut, 40 + n);
        Put32(aOut, video.m_desc.video.dwWidth);
        Put32(aOut, video.m_desc.video.dwHeight);
        Put16(aOut, 1);
        Put16(aOut, video.m_desc.video.wBitCount);
        Put32(aOut, video.m_desc.video.dwCompression);
        PutZeros(aOut, 20);
        Put(aOut, video.m_codecData.data(), n);
    }
    if (audio.m_declared) {
        const DWORD m = static_cast<DWORD>(audio.m_codecData.size());
        PutGuid(aOut, kStreamProperties);
        // The same 78 bytes as for video, then the 18-byte wave format and m bytes of codec data.
        Put64(aOut, 96 + m);
        PutGuid(aOut, kAudioMedia);
        PutGuid(aOut, kNoErrorCorrection);
        Put64(aOut, 0);
        Put32(aOut, 18 + m);
        Put32(aOut, 0);
        Put16(aOut, 2); // stream number 2
        Put32(aOut, 0);
        Put16(aOut, audio.m_desc.audio.wFormatTag);
        Put16(aOut, audio.m_desc.audio.nChannels);
        Put32(aOut, audio.m_desc.audio.nSamplesPerSec);
        Put32(aOut, audio.m_desc.audio.nAvgBytesPerSec);
        Put16(aOut, audio.m_desc.audio.nBlockAlign);
        Put16(aOut, audio.m_desc.audio.wBitsPerSample);
        Put16(aOut, static_cast<WORD>(m));
        Put(aOut, audio.m_codecData.data(), m);
    }
    // Taken before the Data Object is appended, because the Header Object's size must not include
    // it. The size field sits at offset 16, behind the GUID.
    const ULONGLONG headerSize = aOut->size();
    std::memcpy(aOut->data() + 16, &headerSize, 8);

    PutGuid(aOut, kDataObject);
    Put64(aOut, dataSize);
    PutZeros(aOut, 16);
    Put64(aOut, m_packets);
    Put16(aOut, 0x0101);
}

// With key frames at 0 and 2,500 ms and a last time of 4,200 ms there are five entries: seconds 0,
// 1 and 2 point to the first key frame, 3 and 4 to the second. The single forward pass relies on
// m_keys being in time order. Without key frames the index is just its 56-byte head.
void CAsfWriter::BuildIndex(std::vector<BYTE>* aOut) const
{
    // One entry a second: the packet of the latest key frame at or before that second (the first one before it).
    std::vector<const KeyFrame*> entries;
    if (!m_keys.empty()) {
        size_t next = 0;
        const KeyFrame* current = &m_keys.front();
        // The 64-bit counter keeps second * 1000 from wrapping near the top of the 32-bit time
        // range.
        for (ULONGLONG second = 0; second <= m_maxTime / 1000; ++second) {
            while (next < m_keys.size() && m_keys[next].m_time <= second * 1000) {
                current = &m_keys[next++];
            }
            entries.push_back(current);
        }
    }
    ULONGLONG maxCount = 0;
    for (const KeyFrame* entry : entries) {
        maxCount = std::max(maxCount, entry->m_packets);
    }
    aOut->clear();
    PutGuid(aOut, kSimpleIndex);
    Put64(aOut, 56 + 6 * static_cast<ULONGLONG>(entries.size()));
    PutZeros(aOut, 16);
    Put64(aOut, kIndexInterval);
    Put32(aOut, static_cast<DWORD>(std::min<ULONGLONG>(maxCount, 0xFFFFFFFFu)));
    Put32(aOut, static_cast<DWORD>(entries.size()));
    for (const KeyFrame* entry : entries) {
        Put32(aOut, static_cast<DWORD>(entry->m_packet));
        Put16(aOut, static_cast<WORD>(std::min<ULONGLONG>(entry->m_packets, 0xFFFF)));
    }
}

// Writes one block at an absolute offset and flushes it. Seek, write and flush failures all come
// back as ASF_E_DISK_FULL, and a repeated call with the same offset overwrites whatever part got
// out.
int CAsfWriter::Write(const BYTE* aData, size_t aSize, ULONGLONG aOffset)
{
    ULARGE_INTEGER free{};
    // If the free space cannot be read, the check is skipped and the write itself decides.
    if (GetDiskFreeSpaceExW(m_folder.empty() ? nullptr : m_folder.c_str(), nullptr, nullptr, &free) &&
        free.QuadPart < aSize) {
        return ASF_E_DISK_FULL;
    }
    // Packets follow one another: a seek only for the header and after a failed write.
    if ((aOffset != m_position && fseeko(m_file, static_cast<off_t>(aOffset), SEEK_SET) != 0) ||
        fwrite(aData, 1, aSize, m_file) != aSize || fflush(m_file) != 0) {
        clearerr(m_file);
        // After a failure the file position is unknown; this value matches no real offset, so the
        // next call seeks.
        m_position = ~0ull;
        return ASF_E_DISK_FULL;
    }
    m_position = aOffset + aSize;
    return ASF_OK;
}

int CAsfWriter::WriteHeader()
{
    std::vector<BYTE> header;
    BuildHeader(&header);
    int result = Write(header.data(), header.size(), 0);
    if (result == ASF_OK) {
        // Includes the Data Object's 50 bytes, so this is also the offset of packet 0.
        m_headerSize = header.size();
    }
    return result;
}

// Byte 3 is first set for a one-byte padding length at byte 5; that puts the send time at 6, the
// duration at 10 and the payload count at 12. ClosePacket fills in the padding and the count.
void CAsfWriter::StartPacket(WORD aDuration)
{
    const DWORD sendTime = static_cast<DWORD>(m_packets); // the packet's number, not a time
    BYTE head[kPacketHead] = {0x82, 0, 0, 0x09, 0x5D, 0};
    std::memcpy(head + 6, &sendTime, 4);
    std::memcpy(head + 10, &aDuration, 2);
    std::memcpy(m_packet, head, kPacketHead);
    m_used = kPacketHead;
    m_payloads = 0;
}

// Fills the unused rest with zeros, records its length and the payload count, and sends the
// packet. With m_used at 1,000 the padding is 3,096; the wider length field takes one byte of it,
// leaving 1,001 used and 3,095 padding.
int CAsfWriter::ClosePacket()
{
    size_t padding = kPacketSize - m_used;
    size_t flagsAt = 12;
    if (padding > 255) {
        // A word for the padding length: the head grows by one byte.
        std::memmove(m_packet + 7, m_packet + 6, m_used - 6);
        ++m_used;
        --padding;
        m_packet[3] = 0x11;
        WORD word = static_cast<WORD>(padding);
        std::memcpy(m_packet + 5, &word, 2);
        flagsAt = 13;
    } else {
        m_packet[5] = static_cast<BYTE>(padding);
    }
    std::memset(m_packet + m_used, 0, padding);
    m_used = kPacketSize;
    m_packet[flagsAt] = static_cast<BYTE>(0x80 | m_payloads);
    return FlushPacket();
}

int CAsfWriter::FlushPacket()
{
    // The offset comes from the number of packets already written, so a held packet goes to the
    // same place when it is tried again.
    int result = Write(m_packet, kPacketSize, m_headerSize + kPacketSize * m_packets);
    if (result != ASF_OK) {
        m_packetHeld = true;
        return result;
    }
    m_packetHeld = false;
    ++m_packets;
    m_used = 0;
    m_payloads = 0;
    return ASF_OK;
}

// Cuts the sample into payloads of up to 4,066 bytes (4,096 less 13 and 17) and shares packets
// between streams. A 10,000-byte sample starting in a new packet becomes 4,066 + 4,066 + 1,868;
// the third packet stays open for the next sample.
int CAsfWriter::WriteSample(int aStreamNumber, const BYTE* aData, DWORD aLength, DWORD aTime, WORD aDuration,
                            int aKeyFrame)
{
    if (m_file == nullptr) {
        return ASF_E_NO_FILE;
    }
    if (!m_headerWritten) {
        int result = WriteHeader();
        if (result != ASF_OK) {
            return result;
        }
        // Set after success, so a header that failed is tried again by the next call.
        m_headerWritten = true;
    }
    if (aLength == 0 || aData == nullptr || aStreamNumber < 1 || aStreamNumber > 2 ||
        !m_streams[aStreamNumber - 1].m_declared) {
        return ASF_E_ARGUMENT;
    }
    // The held packet fills the whole buffer, so nothing can be added until it is out.
    if (m_packetHeld) {
        int result = FlushPacket();
        if (result != ASF_OK) {
            return result;
        }
    }
    Stream& stream = m_streams[aStreamNumber - 1];
    const bool key = aKeyFrame != 0;
    const BYTE streamByte = static_cast<BYTE>(aStreamNumber | (key ? 0x80 : 0));
    ULONGLONG firstPacket = 0;
    ULONGLONG lastPacket = 0;
    DWORD offset = 0;
    while (offset < aLength) {
        if (m_used == 0) {
            StartPacket(aDuration);
        }
        size_t room = kPacketSize - m_used;
        int result = ASF_OK;
        // A payload needs its 17-byte head and at least one byte of data.
        if (room <= kPayloadHead) {
            result = ClosePacket();
        } else {
            DWORD piece = static_cast<DWORD>(std::min<size_t>(room - kPayloadHead, aLength - offset));
            // Noted here and not before the loop, because a nearly full packet may be closed first
            // and the sample then starts in the next one.
            if (offset == 0) {
                firstPacket = m_packets;
            }
            BYTE* at = m_packet + m_used;
            at[0] = streamByte;
            at[1] = stream.m_objectNumber;
            std::memcpy(at + 2, &offset, 4);
            // Length of the two fields that follow: sample size and time, four bytes each.
            at[6] = 8;
            std::memcpy(at + 7, &aLength, 4);
            std::memcpy(at + 11, &aTime, 4);
            WORD pieceLength = static_cast<WORD>(piece);
            std::memcpy(at + 15, &pieceLength, 2);
            std::memcpy(at + kPayloadHead, aData + offset, piece);
            m_used += kPayloadHead + piece;
            ++m_payloads;
            offset += piece;
            // Must come before ClosePacket, which advances m_packets.
            lastPacket = m_packets;
            if (m_used == kPacketSize || m_payloads == kMaxPayloads) {
                result = ClosePacket();
            }
        }
        if (result != ASF_OK) {
            // The rest of this sample is given up; the packet waits for room.
            ++stream.m_objectNumber;
            return result;
        }
    }
    ++stream.m_objectNumber;
    m_maxTime = std::max(m_maxTime, aTime);
    if (aStreamNumber == 1 && key) {
        // First packet 0 and last packet 2 give a span of 3.
        m_keys.push_back({aTime, firstPacket, lastPacket - firstPacket + 1});
    }
    return ASF_OK;
}

void CAsfWriter::Finish()
{
    // Results of these writes cannot be reported: whatever reached the disk stays readable.
    if (!m_headerWritten) {
        WriteHeader();
        return;
    }
    if (m_packetHeld) {
        FlushPacket();
    }
    // If the held packet still cannot be written it is left out, and the index takes its place in
    // the file.
    if (!m_packetHeld && m_used > 0) {
        ClosePacket();
    }
    std::vector<BYTE> bytes;
    BuildIndex(&bytes);
    Write(bytes.data(), bytes.size(), m_headerSize + kPacketSize * m_packets);
    // The header goes last, so that its packet count and durations cover everything written before
    // it.
    BuildHeader(&bytes);
    Write(bytes.data(), bytes.size(), 0);
}
