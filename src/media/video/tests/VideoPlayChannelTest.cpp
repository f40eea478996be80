/*
 * Feeds hand-built RTP packets to a video play channel and checks what comes out at its two ends,
 * the bitstreams given to a decoder and the pictures given to a sink. Packets go in through
 * ReceivePacket and decoding is awaited, so the tests pump until a journal shared with the
 * substitute decoders holds enough entries, and then compare bytes. A picture is decoded once a
 * packet with another timestamp arrives, which is why the tests send one more picture than they
 * check. Display is stepped by hand with ShowNextPicture. A channel built with a null journal uses
 * its own decoders instead.
 */
#include "VideoPlayChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CRenderBase.h"
#include "H264Encoder.h"
#include "H264TestPictures.h"
#include "KwPlatformTestPump.h"
#include "VideoPacketizer.h"
#include "ZrTestLogCapture.h"

namespace playtest {
namespace {

constexpr DWORD kPlayPatienceMs = 20000;
// Goes into each packet that Rtp builds, high byte first as 11 22 33 44 in bytes 8 to 11, so a
// channel sees a single source.
constexpr uint32_t kSsrc = 0x11223344;

using Bytes = std::vector<uint8_t>;

// Writes the fixed 12-byte header and appends the payload. Tests that need another version or an
// extension patch byte 0 of the result.
Bytes Rtp(int aType, uint16_t aSequence, uint32_t aTimestamp, const Bytes& aPayload, bool aMarker = false)
{
    Bytes packet(12);
    // Version 2 in the top two bits; padding, extension and CSRC count are zero, so the payload
    // starts right at byte 12.
    packet[0] = 0x80;
    // The marker is the top bit above a 7-bit type: type 98 goes out as 0x62, or as 0xE2 with the
    // marker.
    packet[1] = static_cast<uint8_t>(aType | (aMarker ? 0x80 : 0));
    packet[2] = static_cast<uint8_t>(aSequence >> 8);
    packet[3] = static_cast<uint8_t>(aSequence);
    for (int i = 0; i < 4; ++i) {
        // Network byte order through shifts of 24, 16, 8 and 0: timestamp 9000 becomes 00 00 23
        // 28.
        packet[4 + i] = static_cast<uint8_t>(aTimestamp >> (24 - 8 * i));
        packet[8 + i] = static_cast<uint8_t>(kSsrc >> (24 - 8 * i));
    }
    packet.insert(packet.end(), aPayload.begin(), aPayload.end());
    return packet;
}

Bytes Rtp(const VideoPacketSlot& aSlot, int aType)
{
    return Rtp(aType, aSlot.nSequence, aSlot.nTimestamp, Bytes(aSlot.payload, aSlot.payload + aSlot.nPayloadLength),
               aSlot.bMarker != 0);
}

// What the decoders of a channel were given, across codec switches.
struct DecoderJournal
{
    // Held while DecodeFrame writes and while Count and Input read, so a test can poll as decoding
    // goes on.
    std::mutex lock;
    std::vector<std::pair<int, Bytes>> inputs; // codec, bitstream
    // The flag each picture came in with, pushed together with its input, so one index fits both
    // lists.
    std::vector<uint32_t> flags;
    uint32_t reportFlag = 0; // answered for every picture
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return inputs.size();
    }
    // Returns a copy, which stays valid when a later push moves the vector's storage. An index
    // past the end throws instead of reading stray memory.
    std::pair<int, Bytes> Input(size_t aIndex)
    {
        std::lock_guard<std::mutex> hold(lock);
        return inputs.at(aIndex);
    }
};

class RecordingDecoder : public IVideoDecoder
{
public:
    RecordingDecoder(DecoderJournal& aJournal, int aCodec) : m_journal(aJournal), m_nCodec(aCodec) {}
    int SetOutputFormat(int) override { return 0; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    bool DecodeFrame(const uint8_t* aData, int32_t& aLength, uint8_t** aOutput, int32_t* aOutputLength, int32_t* aWidth,
                     int32_t* aHeight, uint32_t& aFlag) override
    {
        std::lock_guard<std::mutex> hold(m_journal.lock);
        m_journal.inputs.emplace_back(m_nCodec, Bytes(aData, aData + aLength));
        // The flag is both input and output, so it must be saved before the next line overwrites
        // it with the answer.
        m_journal.flags.push_back(aFlag);
        aFlag = m_journal.reportFlag;
        // A 4 x 2 picture whose first luma byte counts the pictures.
        m_picture.assign(12, static_cast<uint8_t>(m_journal.inputs.size()));
        *aOutput = m_picture.data();
        *aOutputLength = 12;
        *aWidth = 4;
        *aHeight = 2;
        return true;
    }
    // Records nothing and reports failure, so the journal holds pictures from DecodeFrame alone.
    bool DecodeFrames(const VideoDecoderInput*, int, uint8_t**, int32_t*, int32_t*, int32_t*) override { return false; }

private:
    DecoderJournal& m_journal;
    int m_nCodec;
    // A member, because DecodeFrame hands out a pointer into it that must outlive the call; the
    // next decode overwrites it. The 12 bytes are 8 of luma and 2 for each chroma plane.
    Bytes m_picture;
};

struct Shown
{
    int channel;
    int width, height, pitch;
    uint8_t firstLuma;
    uint32_t timestamp;
};

// Takes no lock, which suits these tests because they call ShowNextPicture themselves and look at
// the results afterwards.
class RecordingSink : public ZrVideoEngineSink
{
public:
    void OnSendDataIndication(int, const uint8_t*, int, int) override {}
    void OnSendRtcpIndication(int, const uint8_t*, int) override {}
    void OnVideoSrcChanged(int, int) override {}
    void OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float, uint32_t aTimestamp) override
    {
        shown.push_back(
            {aChannelId, aPicture->width, aPicture->height, aPicture->pitch, aPicture->data[0], aTimestamp});
        Bytes luma;
        // Copies width bytes from each row and leaves out the padding up to the pitch, so the
        // result is a packed plane that can be compared with a source picture.
        for (int y = 0; y < aPicture->height; ++y) {
            // The cast keeps the step signed, so a negative pitch walks backwards through memory
            // from the first row.
            const uint8_t* row = aPicture->data + static_cast<ptrdiff_t>(aPicture->pitch) * y;
            luma.insert(luma.end(), row, row + aPicture->width);
        }
        lumas.push_back(std::move(luma));
    }
    std::vector<Shown> shown;
    std::vector<Bytes> lumas;
};

// Swaps the decoder through the two virtual factory methods, and leaves the rest of the channel as
// it is.
class TestPlayChannel : public VideoPlayChannel
{
public:
    TestPlayChannel(ZrVideoEngineSink* aSink, DecoderJournal* aJournal)
        : VideoPlayChannel(aSink, [] { return true; }), m_pJournal(aJournal)
    {}
    ~TestPlayChannel() override
    {
        // Stopping comes first, so the task is no longer using the decoder when it is released.
        StopTask();
        // Must happen in this destructor: once the base destructor runs, virtual calls no longer
        // reach this class, and a recording decoder would go to the base version of DeleteDecoder.
        ReleaseDecoder();
    }

protected:
    IVideoDecoder* NewDecoder(int aCodec) override
    {
        return m_pJournal != nullptr ? new RecordingDecoder(*m_pJournal, aCodec) : VideoPlayChannel::NewDecoder(aCodec);
    }
    void DeleteDecoder(int aCodec, IVideoDecoder* aDecoder) override
    {
        if (m_pJournal != nullptr)
            delete aDecoder;
        else
            VideoPlayChannel::DeleteDecoder(aCodec, aDecoder);
    }

private:
    // Not owned. Null selects the channel's own decoders; it is not changed after construction, so
    // NewDecoder and DeleteDecoder take the same branch for a given decoder.
    DecoderJournal* m_pJournal;
};

class VideoPlayChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_channel = std::make_unique<TestPlayChannel>(&m_sink, &m_journal);
        // The id 4 comes back in the log line and in the shown pictures that the tests compare.
        ASSERT_TRUE(m_channel->Init(4));
        m_channel->SetState(1);
    }
    void Send(const Bytes& aPacket) { m_channel->ReceivePacket(aPacket.data(), static_cast<int>(aPacket.size())); }
    // Waits for at least aCount decodes since the start of the test, not for new ones, and gives
    // false when the patience runs out.
    bool WaitForDecodes(size_t aCount)
    {
        return KwPlatformPumpUntil([&] { return m_journal.Count() >= aCount; }, kPlayPatienceMs, "decoded pictures");
    }

    ZrTestLogCapture m_log;
    RecordingSink m_sink;
    DecoderJournal m_journal;
    // Declared last so that it is destroyed first, while the journal, the sink and the log capture
    // it works with still exist.
    std::unique_ptr<TestPlayChannel> m_channel;
};

// A NAL unit of aTotal bytes with its start code.
Bytes Nal(uint32_t aTotal, uint8_t aHeader)
{
    // The vector starts out zeroed, so setting byte 3 completes the start code 00 00 00 01. aTotal
    // must be at least 5 to hold the header byte too.
    Bytes unit(aTotal);
    unit[3] = 1;
    unit[4] = aHeader;
    // Neighbouring bytes differ by 7 modulo 256, so a lost or swapped fragment shows up and two
    // zeros in a row, which could look like a start code, cannot occur. Byte 5 of a 20-byte unit
    // is 35 + 20 = 55.
    for (uint32_t i = 5; i < aTotal; ++i)
        unit[i] = static_cast<uint8_t>(i * 7 + aTotal);
    return unit;
}

// Returns the packets in sending order and appends their payload types to aTypes at the same
// indexes. aSequence moves on past the packets made, so the caller can continue the stream from
// it.
std::vector<VideoPacketSlot> Packetize(const std::vector<Bytes>& aUnits, uint32_t aTimestamp, uint16_t& aSequence,
                                       int aFecPercent, std::vector<int>* aTypes)
{
    CVideoPacketizer packetizer;
    packetizer.SetFecPercent(aFecPercent);
    std::vector<uint8_t*> addresses;
    std::vector<int32_t> sizes;
    for (const Bytes& unit : aUnits) {
        addresses.push_back(const_cast<uint8_t*>(unit.data()));
        sizes.push_back(static_cast<int32_t>(unit.size()));
    }
    // The packetizer is given no count; a null address with size 0 ends the lists.
    addresses.push_back(nullptr);
    sizes.push_back(0);
    std::vector<VideoPacketSlot> slots;
    packetizer.PacketizeH264(addresses.data(), sizes.data(), aTimestamp, aSequence,
                             [&](const VideoPacketSlot& aSlot, int aType) {
                                 slots.push_back(aSlot);
                                 aTypes->push_back(aType);
                             });
    return slots;
}

TEST_F(VideoPlayChannelTest, H264PicturesAreRebuiltFromTheirPacketsAndRecoveredOrCutAtALoss)
{
    // A parameter set as one packet and a 3000-byte unit as three FU-A fragments.
    const Bytes parameters = Nal(20, 0x67);
    const Bytes slice = Nal(3000, 0x65);
    const Bytes next = Nal(30, 0x41);
    struct Row
    {
        int fecPercent;
        // Counts the parameter set as 0 and the fragments of the slice as 1 to 3. Parity packets
        // are not counted.
        int dropped; // media packet index, -1 none
        bool whole; // else cut after the first fragment
    } rows[] = {{0, -1, true}, {50, 2, true}, {100, 3, true}, {0, 2, false}};
    // Sequence and timestamp run on through all rows because one channel receives them all;
    // starting again at 1000 would look like a loss or a reordering.
    uint16_t sequence = 1000;
    uint32_t timestamp = 9000;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(testing::Message() << "fec " << row.fecPercent << ", dropped " << row.dropped);
        std::vector<int> types;
        std::vector<VideoPacketSlot> slots =
            Packetize({parameters, slice}, timestamp, sequence, row.fecPercent, &types);
        Bytes expected = parameters;
        int media = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            const VideoPacketSlot& slot = slots[i];
            // A parity packet is told apart by the low five bits of its first byte, the place
            // where a media packet has its NAL unit type.
            bool parity = (slot.payload[0] & 0x1F) == VideoPacketization::kFecPacketType;
            // Type 28 is an FU-A fragment and 0x80 in its second byte is the start bit. When the
            // cut is expected, the first fragment gives the start code and unit header (5 bytes of
            // the slice) plus its data after the two FU bytes.
            if (!parity && (slot.payload[0] & 0x1F) == 28 && (slot.payload[1] & 0x80) != 0 && !row.whole) {
                expected.insert(expected.end(), slice.begin(), slice.begin() + 5);
                expected.insert(expected.end(), slot.payload + 2, slot.payload + slot.nPayloadLength);
            }
            // The short circuit leaves the counter alone for parity packets, so they do not shift
            // the dropped index. With -1 nothing matches and all packets go out.
            if (!parity && media++ == row.dropped)
                continue;
            Send(Rtp(slot, types[i]));
        }
        if (row.whole)
            expected.insert(expected.end(), slice.begin(), slice.end());
        // A picture is complete when the next one begins: here a one-packet picture, itself completed by the next
        // row's first packet.
        timestamp += 6000;
        // Skips the four start code bytes, since an RTP payload begins at the NAL unit header.
        Send(Rtp(98, sequence++, timestamp, Bytes(next.begin() + 4, next.end())));
        timestamp += 6000;
        // Each row adds two pictures, but its second stays open until the next row. In row 2 that
        // makes 2 * 2 + 1 = 5 decodes, with this row's large picture at index 4 and the previous
        // row's small one at index 3.
        ASSERT_TRUE(WaitForDecodes(2 * r + 1));
        EXPECT_EQ(m_journal.Input(2 * r).second, expected);
        if (r > 0) {
            EXPECT_EQ(m_journal.Input(2 * r - 1).second, next);
        }
    }
}

TEST_F(VideoPlayChannelTest, ALossInsideAPictureIsLoggedAndCounted)
{
    // One timestamp makes these three packets one picture, with sequence number 12 missing inside
    // it.
    for (uint16_t sequence : {10, 11, 13})
        Send(Rtp(98, sequence, 3000, {0x41, 1, 2, 3}));
    // The new timestamp closes the picture at 3000, and 14 follows 13, so no second loss is
    // counted.
    Send(Rtp(98, 14, 6000, {0x41, 4, 5, 6}));
    ASSERT_TRUE(WaitForDecodes(1));
    EXPECT_EQ(m_log.Count("DecodeH264: lost packet num: 1, first lost packet seq num: 12"), 1u);
    EXPECT_EQ(m_channel->GetLostPackets(), 1u);
    // The three packets went in as three units.
    EXPECT_EQ(m_journal.Input(0).second,
              (Bytes{0, 0, 0, 1, 0x41, 1, 2, 3, 0, 0, 0, 1, 0x41, 1, 2, 3, 0, 0, 0, 1, 0x41, 1, 2, 3}));
}

TEST_F(VideoPlayChannelTest, PayloadType34SwitchesToH263AndOtherTypesAreRefused)
{
    Send(Rtp(96, 1, 1000, {0x41, 1}));
    // The refusal is awaited through its log line; checking the codec straight after Send could
    // pass before the packet was looked at.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return m_log.Count("unsupported rtp type:96") == 1; }, kPlayPatienceMs,
                                    "refused type"));
    EXPECT_EQ(m_channel->GetCodec(), 0);
    // A mode A payload (4-byte header), then the next picture's.
    Send(Rtp(34, 2, 1000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x23}));
    Send(Rtp(34, 3, 1100, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x45}));
    ASSERT_TRUE(WaitForDecodes(1));
    EXPECT_EQ(m_channel->GetCodec(), 1);
    EXPECT_EQ(m_log.Count("changed rtp type:34, so change decoder"), 1u);
    // The first four bytes are the payload behind its 4-byte header. The closing 00 00 80 02 is in
    // neither packet: the channel adds it.
    EXPECT_EQ(m_journal.Input(0), (std::pair<int, Bytes>{1, {0x00, 0x00, 0x81, 0x23, 0x00, 0x00, 0x80, 0x02}}));
}

TEST_F(VideoPlayChannelTest, H263PayloadsAreMergedAtTheirSharedByteOnlyIntoAPictureThatHasOne)
{
    // Mode A ending 3 bits short (EBIT 3); mode B starting 5 bits in (SBIT 5): the shared byte is joined.
    Send(Rtp(34, 1, 1000, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0xA8}));
    // 0xAB holds SBIT 5 and EBIT 3. The earlier 0xA8 keeps its top five bits 10101 and 0xFD gives
    // its low three bits 101, which together make 0xAD.
    Send(Rtp(34, 2, 1000, {0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x11, 0x22}));
    // The next picture begins with SBIT 5 after that EBIT 3, but its buffer is empty: nothing to join.
    Send(Rtp(34, 3, 1100, {0xA8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x33}));
    Send(Rtp(34, 4, 1200, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81}));
    Send(Rtp(34, 5, 1300, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x82}));
    ASSERT_TRUE(WaitForDecodes(3));
    EXPECT_EQ(m_journal.Input(0).second, (Bytes{0x00, 0x00, 0x81, 0xAD, 0x11, 0x22, 0x00, 0x00, 0x80, 0x02}));
    // 0xFD is left out entirely, as only three of its bits belong to this picture, so the data
    // starts at 0x33.
    EXPECT_EQ(m_journal.Input(1).second, (Bytes{0x33, 0x00, 0x00, 0x80, 0x02}));
    EXPECT_EQ(m_journal.flags[0], 0u);
    EXPECT_EQ(m_journal.flags[1], 1u) << "a picture missing its first bits goes as lost";
    // The lost mark belongs to one picture; the next whole one goes in with 0 again.
    EXPECT_EQ(m_journal.flags[2], 0u);
}

TEST_F(VideoPlayChannelTest, HeaderExtensionsAreReadByTheirLengthAndBoundsChecked)
{
    // An RFC 8285 one-byte-header extension of one word: the payload follows its 4 + 4 bytes.
    Bytes extended = Rtp(98, 1, 1000, {0xBE, 0xDE, 0x00, 0x01, 0x10, 0xAA, 0x00, 0x00, 0x41, 0x07});
    // Sets the extension bit, turning 0x80 into 0x90. The length word 00 01 counts 32-bit words
    // after the extension's own four bytes, so the payload starts at 12 + 4 + 4 = 20.
    extended[0] |= 0x10;
    // An extension claiming 200 words in a short packet is dropped.
    Bytes overlong = Rtp(98, 2, 1000, {0xBE, 0xDE, 0x00, 0xC8, 0x41, 0x09});
    // 200 words would be 800 bytes in a packet of 18. It shares timestamp 1000 with the first
    // packet, so if it were accepted its bytes would show up in the first picture.
    overlong[0] |= 0x10;
    Send(extended);
    Send(overlong);
    Send(Rtp(98, 3, 2000, {0x41, 0x08}));
    Send(Rtp(98, 4, 3000, {0x41, 0x09}));
    ASSERT_TRUE(WaitForDecodes(2));
    EXPECT_EQ(m_journal.Input(0).second, (Bytes{0, 0, 0, 1, 0x41, 0x07}));
    EXPECT_EQ(m_journal.Input(1).second, (Bytes{0, 0, 0, 1, 0x41, 0x08}));
}

TEST_F(VideoPlayChannelTest, InvalidPacketsAreDroppedWithALine)
{
    Bytes version1 = Rtp(98, 1, 1000, {0x41});
    version1[0] = 0x40;
    // The first packet has 4 bytes, fewer than the 12 of the fixed header; the second is long
    // enough but carries version 1.
    for (const Bytes& packet : {Bytes{0x80, 98, 0, 1}, version1})
        Send(packet);
    // Counted without pumping, so the validity check has to run inside ReceivePacket itself.
    EXPECT_EQ(m_log.Count("VideoPlayChannel(ID:4)::ReceivePacket: rtp is not valid."), 2u);
}

TEST_F(VideoPlayChannelTest, TheDisplayQueueIsPacedByItsLength)
{
    // Up to 15 waiting pictures keep 90, from 16 on the ones behind the oldest play at 60, and
    // from 21 at 45. The 41st picture cuts the queue to 31, and the one then in front has 45 as
    // well.
    struct Row
    {
        int pictures;
        size_t left;
        int oldest;
        int others; // duration of every picture but the oldest (90: as decoded)
    } rows[] = {{15, 15, 90, 90}, {16, 16, 90, 60}, {17, 17, 90, 60}, {20, 20, 90, 60},
                {21, 21, 90, 45}, {40, 40, 90, 45}, {41, 31, 45, 45}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pictures);
        // A new channel for each row starts with an empty queue. AddDecodedPicture works on it
        // without Init or SetState.
        TestPlayChannel channel(&m_sink, &m_journal);
        uint8_t picture[12] = {};
        for (int i = 0; i < row.pictures; ++i)
            channel.AddDecodedPicture(picture, 4, 2, 100, static_cast<uint32_t>(i));
        std::vector<int> durations = channel.GetDisplayDurations();
        ASSERT_EQ(durations.size(), row.left);
        EXPECT_EQ(durations[0], row.oldest);
        for (size_t i = 1; i < durations.size(); ++i)
            EXPECT_EQ(durations[i], row.others) << i;
    }
}

TEST_F(VideoPlayChannelTest, PicturesShowWhenDueAndALastOneAtTheNextTick)
{
    uint8_t picture[12] = {7, 7, 7, 7, 7, 7, 7, 7, 1, 1, 2, 2};
    m_channel->AddDecodedPicture(picture, 4, 2, 100, 500);
    m_channel->AddDecodedPicture(picture, 4, 2, 100, 600);
    // 90 ms each: the first is due at the third tick, the last at the tick after.
    for (int tick = 1; tick <= 2; ++tick) {
        // The calls follow each other without a sleep, so a picture's waiting time is counted in
        // ticks and not by the clock.
        m_channel->ShowNextPicture();
        EXPECT_TRUE(m_sink.shown.empty()) << tick;
    }
    m_channel->ShowNextPicture();
    ASSERT_EQ(m_sink.shown.size(), 1u);
    // The second picture is now alone in the queue, so it does not wait out its own 90 ms.
    m_channel->ShowNextPicture();
    ASSERT_EQ(m_sink.shown.size(), 2u);
    // One waiting picture goes at once whatever its length.
    m_channel->AddDecodedPicture(picture, 4, 2, 5000, 700);
    m_channel->ShowNextPicture();
    ASSERT_EQ(m_sink.shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_sink.shown[i].channel, 4);
        EXPECT_EQ(m_sink.shown[i].width, 4);
        EXPECT_GT(m_sink.shown[i].pitch, 0) << "handed over upright";
        EXPECT_EQ(m_sink.shown[i].firstLuma, 7);
        EXPECT_EQ(m_sink.shown[i].timestamp, 500 + 100 * i);
    }
    EXPECT_EQ(m_channel->GetDisplayQueueLength(), 0u);
}

// What a view's renderer makes of a shown picture: its images are top-down, so the picture's top row must be the
// first one of the display image.
class ViewSink : public RecordingSink
{
public:
    // The 4 x 2 target equals the view's display rectangle and buffer, so each picture pixel has
    // its own display pixel.
    ViewSink() : m_render(m_view) { m_render.TargetRectChanged(4, 2); }
    void OnSendPicForLocalDisplay(int aChannelId, ZrPixmap* aPicture, float aLoss, uint32_t aTimestamp) override
    {
        m_render.Blt(aPicture);
        RecordingSink::OnSendPicForLocalDisplay(aChannelId, aPicture, aLoss, aTimestamp);
    }
    // The grey level of display pixel (0, aY).
    int Grey(int aY)
    {
        const ZrPixmap* image = m_render.GetDisplayImage();
        // Reads the second byte of the row's first pixel. With neutral chroma the colour bytes are
        // equal, so it does not matter which colour that byte is.
        return image->data[static_cast<ptrdiff_t>(image->pitch) * aY + 1];
    }

private:
    class View : public IRenderView
    {
    public:
        HWND GetRenderWindow() const override { return nullptr; }
        RECT GetDisplayRect() const override { return {0, 0, 4, 2}; }
        SIZE GetBufferSize() const override { return {4, 2}; }
        HRGN GetMarginRegion() const override { return nullptr; }
        COLORREF GetBackgroundColor() const override { return 0; }
        const VDTextAttributes& GetTextItems() const override { return m_items; }
        const tagBannerProperty& GetBannerProperty() const override { return m_banner; }
        void SetScreenCovered(BOOL) override {}

    private:
        VDTextAttributes m_items;
        tagBannerProperty m_banner{};
    } m_view;
    // Has to follow m_view, which is passed to its constructor and so must be built before it and
    // destroyed after it.
    CRenderBase m_render;
};

TEST(VideoPlayChannelViewTest, ARemotePictureShowsUprightInAView)
{
    ViewSink sink;
    TestPlayChannel channel(&sink, nullptr);
    ASSERT_TRUE(channel.Init(4));
    // White on top, black below, neutral chroma.
    const uint8_t picture[12] = {235, 235, 235, 235, 16, 16, 16, 16, 128, 128, 128, 128};
    channel.AddDecodedPicture(picture, 4, 2, 100, 500);
    // One tick is enough because a picture waiting alone is shown at once.
    channel.ShowNextPicture();
    ASSERT_EQ(sink.shown.size(), 1u);
    // 235 and 16 are the ends of video-range luma and convert to nearly 255 and 0; the limits 200
    // and 50 leave room for rounding.
    EXPECT_GT(sink.Grey(0), 200) << "the top row is at the top";
    EXPECT_LT(sink.Grey(1), 50);
}

TEST(VideoPlayChannelStreamTest, OurEncodedStreamWithLossesPlaysBackThroughTheRealDecoder)
{
    RecordingSink sink;
    TestPlayChannel channel(&sink, nullptr);
    ASSERT_TRUE(channel.Init(5));
    channel.SetState(1);
    IVideoEncoder* encoder = nullptr;
    ASSERT_EQ(CreateH264Encoder(&encoder), 1);
    VideoEncoderInitParam p = h264test::StreamParams(22);
    ASSERT_EQ(encoder->Init(&p, 0), 0);
    CVideoPacketizer packetizer;
    packetizer.SetFecPercent(100);
    uint16_t sequence = 1000;
    constexpr int kPictures = 6;
    for (int i = 0; i < kPictures; ++i) {
        // Zeroed again for each picture, so the entry after the last unit is null and ends the
        // list.
        uint8_t* payloads[1000] = {};
        int32_t sizes[1000] = {};
        uint8_t kind = 0;
        std::vector<uint8_t> picture = h264test::Picture(i);
        ASSERT_NE(encoder->Encode(picture.data(), payloads, sizes, &kind), 0);
        int media = 0;
        packetizer.PacketizeH264(payloads, sizes, 1000 + 6000u * i, sequence,
                                 [&](const VideoPacketSlot& aSlot, int aType) {
                                     bool parity = (aSlot.payload[0] & 0x1F) == VideoPacketization::kFecPacketType;
                                     // The parity rebuilds the first media packet of every picture.
                                     if (!parity && media++ == 0)
                                         return;
                                     Bytes packet = Rtp(aSlot, aType);
                                     channel.ReceivePacket(packet.data(), static_cast<int>(packet.size()));
                                 });
    }
    DestroyH264Encoder(encoder);
    // The last picture waits for a next one.
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return channel.GetDisplayQueueLength() == kPictures - 1; }, kPlayPatienceMs,
                                    "decoded pictures"));
    // The bound of 100 ticks ends the loop when a picture is missing, so the size check below can
    // report it.
    for (int tick = 0; tick < 100 && sink.lumas.size() < kPictures - 1; ++tick)
        channel.ShowNextPicture();
    ASSERT_EQ(sink.lumas.size(), static_cast<size_t>(kPictures - 1));
    for (int i = 0; i < kPictures - 1; ++i) {
        EXPECT_EQ(sink.shown[i].width, h264test::kWidth);
        EXPECT_EQ(sink.shown[i].timestamp, 1000 + 6000u * i);
        std::vector<uint8_t> source = h264test::Picture(i);
        // The coding is lossy, so the luma is compared by PSNR and not byte for byte. Picture i is
        // paired with source i, which also catches a lost or repeated picture.
        EXPECT_GT(h264test::Psnr(sink.lumas[i].data(), source.data(), h264test::kLuma), 35.0) << i;
    }
}

} // namespace
} // namespace playtest
