/*
 * Checks the ASF writer's files down to single bytes by reading them back with AsfRead. A test
 * opens a writer with Open, feeds it with Write and gets the parsed file from Finish, which must
 * destroy the writer first because the last packet, the final counts and the index are written
 * then. The fixture holds one writer at a time. The sizes used throughout follow from packets of
 * 4,096 bytes: a head of 13 bytes, or 14 when the padding length is a word, and 17 bytes before
 * each payload, so a packet with one payload carries at most 4,066 bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsfFileReader.h"
#include "IAsfWriter.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

// The lengths of these two, 4 and 10 bytes, enter the expected header sizes as n and m. The
// descriptions below point into them, which works because they live as long as the program.
const std::vector<BYTE> kVideoCodecData = {0x4F, 0x33, 0x08, 0x40};
const std::vector<BYTE> kAudioCodecData = {0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0};

AsfStreamDesc VideoDesc()
{
    AsfStreamDesc desc{};
    desc.dwType = ASF_STREAM_VIDEO;
    desc.pCodecData = kVideoCodecData.data();
    desc.dwCodecDataSize = static_cast<DWORD>(kVideoCodecData.size());
    desc.dwPreroll = 0;
    desc.video.dwCompression = 0x32564D57; // "WMV2"
    desc.video.dwWidth = 320;
    desc.video.dwHeight = 240;
    desc.video.wBitCount = 32;
    return desc;
}

AsfStreamDesc AudioDesc()
{
    AsfStreamDesc desc{};
    desc.dwType = ASF_STREAM_AUDIO;
    desc.pCodecData = kAudioCodecData.data();
    desc.dwCodecDataSize = static_cast<DWORD>(kAudioCodecData.size());
    desc.audio.wFormatTag = 0x161;
    desc.audio.nChannels = 1;
    desc.audio.nSamplesPerSec = 16000;
    desc.audio.wBitsPerSample = 16;
    desc.audio.nBlockAlign = 512;
    desc.audio.nAvgBytesPerSec = 4000;
    return desc;
}

class AsfWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("asfwriter");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        // The same file as m_widePath names, in the form in which the test reads it back.
        m_path = m_dir + "/rec.asf";
        // The Windows form of the path: the folder the free space is asked for is the part before the last '\'.
        std::string windows = m_dir + "\\rec.asf";
        m_widePath.assign(windows.begin(), windows.end());
    }
    void TearDown() override
    {
        // Comes before the writer is destroyed, so that closing the file does not run under a free
        // space that a test set and left behind.
        KwPlatformSetDiskFreeSpace(m_dir.c_str(), -1);
        if (m_writer != nullptr)
            DestroyAsfWriter(m_writer);
        KwTestRemoveTree(m_dir);
    }

    // A writer on the test's file with the streams asked for.
    void Open(bool aVideo, bool aAudio)
    {
        // m_writer must be null here, because CreateAsfWriter refuses a pointer that is already
        // set. Finish sets it back to null, so a test may call Open again after it.
        ASSERT_EQ(ASF_OK, CreateAsfWriter(&m_writer));
        ASSERT_EQ(ASF_OK, m_writer->SetFileName(m_widePath.c_str()));
        int number = 0;
        if (aVideo) {
            AsfStreamDesc desc = VideoDesc();
            ASSERT_EQ(ASF_OK, m_writer->AddStream(&desc, &number));
            EXPECT_EQ(1, number);
        }
        if (aAudio) {
            AsfStreamDesc desc = AudioDesc();
            // Audio is number 2 even when there is no video stream: the number follows from the
            // type, not from the order of the calls.
            ASSERT_EQ(ASF_OK, m_writer->AddStream(&desc, &number));
            EXPECT_EQ(2, number);
        }
    }
    // Writes one sample of aLength equal bytes and returns the writer's result. The bytes are gone
    // when this returns, so the writer has to copy whatever it keeps for a packet that is not full
    // yet.
    int Write(int aStream, size_t aLength, DWORD aTime, bool aKey = false, BYTE aFill = 0xA5)
    {
        std::vector<BYTE> bytes(aLength, aFill);
        return m_writer->WriteSample(aStream, bytes.data(), static_cast<DWORD>(aLength), aTime, 0, aKey ? 1 : 0);
    }
    AsfFile Finish()
    {
        DestroyAsfWriter(m_writer);
        // Keeps TearDown from destroying the writer a second time.
        m_writer = nullptr;
        AsfFile file = AsfRead(KwTestReadFile(m_path));
        EXPECT_EQ("", file.m_error);
        return file;
    }

    std::string m_dir;
    std::string m_path;
    std::u16string m_widePath;
    IAsfWriter* m_writer = nullptr;
};

} // namespace

TEST_F(AsfWriterTest, TheHeaderHoldsItsObjectsAtTheirOffsetsWithBothStreams)
{
    Open(true, true);
    // The first packet takes 1,000 and 512 bytes and, after 13 bytes of head and three payload
    // heads of 17, has 2,520 left for the third sample. The other 3,480 go into a second packet,
    // hence the 2 packets expected below.
    ASSERT_EQ(ASF_OK, Write(1, 1000, 0, true));
    ASSERT_EQ(ASF_OK, Write(2, 512, 0));
    ASSERT_EQ(ASF_OK, Write(1, 6000, 4200, false));
    AsfFile file = Finish();
    const size_t n = kVideoCodecData.size();
    const size_t m = kAudioCodecData.size();
    // 30 + 104 + 2,070 + 129 + 96 is 2,429, to which the codec data adds 14 here, so the data
    // object begins at 2,443.
    ASSERT_EQ(2429 + n + m, file.m_headerSize);
    struct Field
    {
        size_t m_offset;
        int m_size;
        uint64_t m_value;
        const char* m_what;
    };
    const size_t video = 30 + 104 + 2070;
    const size_t audio = video + 129 + n;
    const size_t data = audio + 96 + m;
    // Identifiers are compared by their first four bytes only. The durations are 4,200 ms in units
    // of 100 ns, and the bit rate is the data object's 8,242 bytes times 8 over 4 whole seconds,
    // which is 16,484.
    const Field fields[] = {
        {0, 4, 0x75B22630, "header object id"},
        {24, 4, 4, "header objects"},
        {28, 1, 1, "reserved 1"},
        {29, 1, 2, "reserved 2"},
        {30, 4, 0x8CABDCA1, "file properties id"},
        {30 + 16, 8, 104, "file properties size"},
        {30 + 40, 8, 0, "file size"},
        {30 + 48, 8, 0, "creation date"},
        {30 + 56, 8, 2, "data packets"},
        {30 + 64, 8, 42000000, "play duration"},
        {30 + 72, 8, 42000000, "send duration"},
        {30 + 80, 8, 0, "preroll"},
        {30 + 88, 4, 2, "seekable"},
        {30 + 92, 4, 4096, "minimum packet size"},
        {30 + 96, 4, 4096, "maximum packet size"},
        {30 + 100, 4, (50 + 2 * 4096) * 8 / 4, "maximum bit rate"},
        {134, 4, 0x5FBF03B5, "header extension id"},
        {134 + 16, 8, 2070, "header extension size"},
        {134 + 24, 4, 0xABD3D211, "reserved 1 id"},
        {134 + 40, 2, 6, "reserved 2"},
        {134 + 42, 4, 2024, "extension data size"},
        {134 + 46, 4, 0x1806D474, "padding id"},
        {134 + 62, 8, 2024, "padding size"},
        {video, 4, 0xB7DC0791, "stream properties id"},
        {video + 16, 8, 129 + n, "video object size"},
        {video + 24, 4, 0xBC19EFC0, "video media"},
        {video + 40, 4, 0x20FB5700, "no error correction"},
        {video + 64, 4, 51 + n, "type-specific length"},
        {video + 72, 2, 1, "stream number 1"},
        {video + 78, 4, 320, "encoded width"},
        {video + 82, 4, 240, "encoded height"},
        {video + 86, 1, 2, "reserved flags"},
        {video + 87, 2, 40 + n, "format data size"},
        {video + 89, 4, 40 + n, "bitmap header size"},
        {video + 101, 2, 1, "planes"},
        {video + 103, 2, 32, "bit count"},
        {video + 105, 4, 0x32564D57, "compression"},
        {video + 129, 4, 0x4008334F, "codec data"},
        {audio, 4, 0xB7DC0791, "audio stream properties id"},
        {audio + 16, 8, 96 + m, "audio object size"},
        {audio + 24, 4, 0xF8699E40, "audio media"},
        {audio + 64, 4, 18 + m, "audio type-specific length"},
        {audio + 72, 2, 2, "stream number 2"},
        {audio + 78, 2, 0x161, "format tag"},
        {audio + 80, 2, 1, "channels"},
        {audio + 82, 4, 16000, "rate"},
        {audio + 86, 4, 4000, "bytes a second"},
        {audio + 90, 2, 512, "block align"},
        {audio + 92, 2, 16, "bits"},
        {audio + 94, 2, m, "codec data size"},
        {data, 4, 0x75B22636, "data object id"},
        {data + 16, 8, 50 + 2 * 4096, "data object size"},
        {data + 40, 8, 2, "total data packets"},
        {data + 48, 2, 0x0101, "reserved"},
    };
    for (const Field& f : fields) {
        uint64_t value = 0;
        // Copies one to eight bytes into a zeroed number, which gives the right value for the
        // file's little-endian fields on a little-endian machine.
        std::memcpy(&value, file.m_bytes.data() + f.m_offset, f.m_size);
        EXPECT_EQ(f.m_value, value) << f.m_what << " at " << f.m_offset;
    }
    // The first packet's head: error correction, length flags, property flags.
    const std::string head = file.m_bytes.substr(data + 50, 5);
    EXPECT_EQ(std::string("\x82\x00\x00\x09\x5D", 5), head);
    // The index follows the last packet directly, and its size field lies 16 bytes into it, after
    // the identifier. The sum shows that nothing comes after the index.
    EXPECT_EQ(file.m_bytes.size(), data + 50 + 2 * 4096 + file.At<uint64_t>(data + 50 + 2 * 4096 + 16));
}

TEST_F(AsfWriterTest, ASampleLongerThanAPacketIsSplitWithRisingOffsets)
{
    Open(true, false);
    ASSERT_EQ(ASF_OK, Write(1, 10000, 0, true));
    AsfFile file = Finish();
    ASSERT_EQ(3u, file.m_packets.size());
    // The 10,000 bytes are split into 4,066, 4,066 and 1,868; each piece must start where the one
    // before it ended, and each repeats the size of the whole sample.
    uint32_t expected = 0;
    for (size_t p = 0; p < file.m_packets.size(); ++p) {
        ASSERT_EQ(1u, file.m_packets[p].m_payloads.size());
        const AsfPayload& piece = file.m_packets[p].m_payloads[0];
        EXPECT_EQ(p, file.m_packets[p].m_sendTime); // the packet's number
        EXPECT_EQ(0, piece.m_objectNumber);
        EXPECT_EQ(expected, piece.m_offset);
        EXPECT_EQ(10000u, piece.m_objectSize);
        EXPECT_LE(piece.m_bytes.size(), 4066u);
        expected += static_cast<uint32_t>(piece.m_bytes.size());
    }
    EXPECT_EQ(4066u, file.m_packets[0].m_payloads[0].m_bytes.size());
    EXPECT_EQ(10000u, expected);
}

TEST_F(AsfWriterTest, EighteenFreeBytesTakeAOneBytePieceAndSeventeenArePadding)
{
    struct Case
    {
        size_t m_first; // fills the first packet up to 4096 - free
        size_t m_free;
        size_t m_firstPieceOfNext; // bytes of the second sample in the first packet
    };
    // A further payload needs its head of 17 bytes and at least one byte of data. With 18 bytes
    // free a one-byte piece fits exactly, with 17 only an empty one would, so the space is padded
    // and the second sample starts the next packet.
    const Case cases[] = {{4066 - 18, 18, 1}, {4066 - 17, 17, 0}, {4066 - 5, 5, 0}};
    for (const Case& c : cases) {
        // Run by hand so that each case has a folder and a file of its own.
        SetUp();
        Open(false, true);
        ASSERT_EQ(ASF_OK, Write(2, c.m_first, 0));
        ASSERT_EQ(ASF_OK, Write(2, 100, 10));
        AsfFile file = Finish();
        ASSERT_EQ(2u, file.m_packets.size()) << c.m_free;
        const AsfPacket& first = file.m_packets[0];
        if (c.m_firstPieceOfNext > 0) {
            ASSERT_EQ(2u, first.m_payloads.size());
            EXPECT_EQ(1u, first.m_payloads[1].m_bytes.size());
            EXPECT_EQ(0u, first.m_padding);
        } else {
            EXPECT_EQ(1u, first.m_payloads.size());
            EXPECT_EQ(c.m_free, first.m_padding);
            // Up to 255 bytes of padding the length is a single byte, as it is in a full packet.
            EXPECT_EQ(0x09, first.m_lengthFlags);
        }
        EXPECT_TRUE(first.m_paddingIsZero);
        TearDown();
    }
}

TEST_F(AsfWriterTest, The257thSampleOfAStreamHasObjectNumberZeroAgain)
{
    Open(true, true);
    for (int i = 0; i < 257; ++i) {
        ASSERT_EQ(ASF_OK, Write(2, 200, i * 10));
        // A few video samples in between show that each stream has its own counter; a shared one
        // would shift the audio numbers.
        if (i < 3)
            ASSERT_EQ(ASF_OK, Write(1, 300, i * 10, i == 0));
    }
    AsfFile file = Finish();
    std::vector<int> audioNumbers;
    // A sample may be split over two packets, so only the piece at offset 0 is counted. The number
    // is one byte: sample 255 has 255, and the next one has 0.
    for (const AsfPacket& packet : file.m_packets)
        for (const AsfPayload& payload : packet.m_payloads)
            if (payload.m_stream == 2 && payload.m_offset == 0)
                audioNumbers.push_back(payload.m_objectNumber);
    ASSERT_EQ(257u, audioNumbers.size());
    EXPECT_EQ(255, audioNumbers[255]);
    EXPECT_EQ(0, audioNumbers[256]);
}

// More than 63 payloads in a packet overflow the count's six bits into the length-type bits.
TEST_F(AsfWriterTest, PacketWithManySmallSamplesClosesAtSixtyThreePayloads)
{
    Open(true, false);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(ASF_OK, Write(1, 12, i * 200, i % 50 == 0));
    AsfFile file = Finish();
    ASSERT_FALSE(file.m_packets.empty());
    EXPECT_EQ(63, file.m_packets[0].m_payloadCount);
    for (const AsfPacket& packet : file.m_packets)
        EXPECT_LE(packet.m_payloadCount, 63);
    // Closing packets early must not lose samples: 500 of them fill seven packets with 63 each and
    // leave 59 for an eighth.
    EXPECT_EQ(500u, AsfSamples(file).size());
}

// Dropping the partly filled packet at close lost the end of every recording.
TEST_F(AsfWriterTest, LastPartlyFilledPacketIsPaddedAndWrittenAtClose)
{
    Open(true, true);
    ASSERT_EQ(ASF_OK, Write(1, 1000, 0, true, 0x11));
    ASSERT_EQ(ASF_OK, Write(2, 512, 0, false, 0x22));
    AsfFile file = Finish();
    EXPECT_EQ(1u, file.m_dataPackets);
    EXPECT_EQ(1u, file.m_fileDataPackets);
    ASSERT_EQ(1u, file.m_packets.size());
    // More than 255 bytes of padding: the length is a word.
    EXPECT_EQ(0x11, file.m_packets[0].m_lengthFlags);
    // This comes to 2,536 bytes; the head counts as 14 because of the longer padding length.
    EXPECT_EQ(4096u - 14 - 2 * 17 - 1000 - 512, file.m_packets[0].m_padding);
    std::vector<AsfSample> samples = AsfSamples(file);
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(std::vector<uint8_t>(1000, 0x11), samples[0].m_bytes);
    EXPECT_EQ(std::vector<uint8_t>(512, 0x22), samples[1].m_bytes);
    // The key frame's entry names the packet that holds it.
    ASSERT_EQ(1u, file.m_index.size());
    EXPECT_EQ(0u, file.m_index[0].m_packet);
}

// The index was one entry a key frame with an interval from the first two marks: seeks landed wrong.
TEST_F(AsfWriterTest, TheIndexHasAnEntryEverySecondForTheLatestKeyFrame)
{
    Open(true, false);
    // Entries stand for 0, 1, 2 and 3 seconds. The latest key frame is the one at 0 for the first,
    // the one at 300 ms for the next two and the one at 2,500 ms for the last.
    const DWORD keys[] = {0, 300, 2500};
    std::vector<size_t> packetOf;
    for (DWORD time = 0; time <= 3400; time += 100) {
        bool key = time == keys[0] || time == keys[1] || time == keys[2];
        ASSERT_EQ(ASF_OK, Write(1, key ? 3000 : 700, time, key));
    }
    AsfFile file = Finish();
    // One second in units of 100 ns.
    EXPECT_EQ(10000000u, file.m_indexInterval);
    // The packet where each key frame begins.
    std::vector<uint32_t> keyPackets;
    // A key frame may reach into a second packet; taking only offset 0 lists each of them once, in
    // file order.
    for (size_t p = 0; p < file.m_packets.size(); ++p)
        for (const AsfPayload& payload : file.m_packets[p].m_payloads)
            if (payload.m_key && payload.m_offset == 0)
                keyPackets.push_back(static_cast<uint32_t>(p));
    ASSERT_EQ(3u, keyPackets.size());
    ASSERT_EQ(4u, file.m_index.size()); // seconds 0 to 3
    EXPECT_EQ(keyPackets[0], file.m_index[0].m_packet);
    EXPECT_EQ(keyPackets[1], file.m_index[1].m_packet);
    EXPECT_EQ(keyPackets[1], file.m_index[2].m_packet);
    EXPECT_EQ(keyPackets[2], file.m_index[3].m_packet);
    // By these sizes the key frame at 2,500 ms has 1,871 bytes in one packet and 1,129 in the
    // next.
    EXPECT_EQ(2u, file.m_indexMaxCount); // 3,000 bytes span two packets at most
}

// A fixed buffer for the index held at most 17,057 key frames.
TEST_F(AsfWriterTest, AnIndexOfMoreKeyFramesThanTheOldBufferHeldIsWrittenWhole)
{
    Open(true, false);
    // One key frame a second gives one index entry each. The last time, 19,999,000 ms, no longer
    // fits 32 bits once it is turned into units of 100 ns.
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(ASF_OK, Write(1, 8, static_cast<DWORD>(i) * 1000, true));
    AsfFile file = Finish();
    ASSERT_EQ(static_cast<size_t>(count), file.m_index.size());
    EXPECT_EQ(file.m_packets.size(), file.m_dataPackets);
    EXPECT_EQ(50 + 4096 * file.m_dataPackets, file.m_dataSize);
}

// The entry named the packet closed by padding instead of the one the sample starts in.
TEST_F(AsfWriterTest, IndexEntryOfAKeyFrameAfterAPaddedCloseNamesTheNextPacket)
{
    Open(true, false);
    ASSERT_EQ(ASF_OK, Write(1, 4066 - 17, 0, false)); // leaves 17 bytes: the next sample starts a packet
    ASSERT_EQ(ASF_OK, Write(1, 100, 0, true));
    AsfFile file = Finish();
    ASSERT_EQ(2u, file.m_packets.size());
    ASSERT_EQ(1u, file.m_index.size());
    // Packets are numbered from 0, so 1 is the second one, where the key frame begins. It fits
    // there whole, hence the count of 1.
    EXPECT_EQ(1u, file.m_index[0].m_packet);
    EXPECT_EQ(1u, file.m_index[0].m_count);
}

TEST_F(AsfWriterTest, ResultsNameWhatWasWrong)
{
    // Only has to be something other than null: the call must refuse it, and nothing is read
    // through it.
    IAsfWriter* set = reinterpret_cast<IAsfWriter*>(this);
    EXPECT_EQ(ASF_E_ARGUMENT, CreateAsfWriter(&set));
    DestroyAsfWriter(nullptr);
    ASSERT_EQ(ASF_OK, CreateAsfWriter(&m_writer));
    BYTE byte = 1;
    // The order of the calls matters from here on, as each result depends on what the writer has
    // been given so far: no file yet, then a failed open that still allows another name, then a
    // file that is already open.
    EXPECT_EQ(ASF_E_NO_FILE, m_writer->WriteSample(1, &byte, 1, 0, 0, 0));
    const std::u16string missing = u"\\nonexistent-folder-of-asfwriter\\a.asf";
    EXPECT_EQ(ASF_E_OPEN, m_writer->SetFileName(missing.c_str()));
    ASSERT_EQ(ASF_OK, m_writer->SetFileName(m_widePath.c_str()));
    EXPECT_EQ(ASF_E_FILE_OPEN, m_writer->SetFileName(m_widePath.c_str()));
    int number = 0;
    AsfStreamDesc desc = VideoDesc();
    ASSERT_EQ(ASF_OK, m_writer->AddStream(&desc, &number));
    // A second stream of a type that is already there gets the same result as an unknown type.
    EXPECT_EQ(ASF_E_STREAM_TYPE, m_writer->AddStream(&desc, &number));
    desc.dwType = 2;
    EXPECT_EQ(ASF_E_STREAM_TYPE, m_writer->AddStream(&desc, &number));
    EXPECT_EQ(ASF_E_ARGUMENT, m_writer->WriteSample(2, &byte, 1, 0, 0, 0)); // audio not declared
    EXPECT_EQ(ASF_E_ARGUMENT, m_writer->WriteSample(1, &byte, 0, 0, 0, 0));
    EXPECT_EQ(ASF_E_ARGUMENT, m_writer->WriteSample(1, nullptr, 1, 0, 0, 0));
    EXPECT_EQ(ASF_E_ARGUMENT, m_writer->WriteSample(3, &byte, 1, 0, 0, 0));
    // The refused calls must leave the writer usable, so a correct sample still goes through.
    EXPECT_EQ(ASF_OK, m_writer->WriteSample(1, &byte, 1, 0, 0, 1));
}

TEST_F(AsfWriterTest, AFullDiskWritesNothingUntilThereIsRoomAgain)
{
    Open(true, false);
    // No room for the header: nothing is written, the next call builds it afresh.
    KwPlatformSetDiskFreeSpace(m_dir.c_str(), 100);
    EXPECT_EQ(ASF_E_DISK_FULL, Write(1, 100, 0, true));
    EXPECT_EQ(0u, KwTestReadFile(m_path).size());
    KwPlatformSetDiskFreeSpace(m_dir.c_str(), 1 << 30);
    EXPECT_EQ(ASF_OK, Write(1, 100, 0, true));
    // Room for the header but not for the packet that a sample completes.
    KwPlatformSetDiskFreeSpace(m_dir.c_str(), 4095);
    EXPECT_EQ(ASF_E_DISK_FULL, Write(1, 5000, 100, false));
    EXPECT_EQ(ASF_E_DISK_FULL, Write(1, 10, 200, false)); // the held packet still has no room
    KwPlatformSetDiskFreeSpace(m_dir.c_str(), 1 << 30);
    EXPECT_EQ(ASF_OK, Write(1, 10, 300, false));
    AsfFile file = Finish();
    std::vector<AsfSample> samples = AsfSamples(file);
    // The sample cut short is lost, the others read back.
    ASSERT_EQ(2u, samples.size());
    EXPECT_EQ(0u, samples[0].m_time);
    EXPECT_EQ(300u, samples[1].m_time);
}

TEST_F(AsfWriterTest, OnlyAudioMeansThreeHeaderObjectsAndAnEmptyRecordingIsAHeaderAlone)
{
    Open(false, true);
    ASSERT_EQ(ASF_OK, Write(2, 512, 0));
    AsfFile file = Finish();
    EXPECT_EQ(3u, file.m_headerObjects);
    // Without video the 129 bytes and the video codec data are gone, which leaves 2,310 bytes.
    // There are no key frames either, so the index is empty.
    EXPECT_EQ(30 + 104 + 2070 + 96 + kAudioCodecData.size(), file.m_headerSize);
    EXPECT_EQ(1u, file.m_packets.size());
    EXPECT_TRUE(file.m_index.empty());

    // A new folder for the second recording; Finish has already given up the first writer.
    SetUp();
    Open(true, true);
    file = Finish();
    // The header is written at close even though no sample ever came: 2,443 bytes and the 50 with
    // which the data object begins, with no packet and no index after them.
    EXPECT_EQ(2429 + kVideoCodecData.size() + kAudioCodecData.size() + 50, file.m_bytes.size());
    EXPECT_EQ(0u, file.m_dataPackets);
    EXPECT_EQ(50u, file.m_dataSize);
    EXPECT_FALSE(file.m_haveIndex);
}
