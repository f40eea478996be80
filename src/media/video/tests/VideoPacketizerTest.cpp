#include "VideoPacketizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

using namespace VideoPacketization;

namespace {

struct CSent
{
    VideoPacketSlot slot;
    int payloadType;
};

// A picture's payload lists as the encoders give them, ended by a size of 0.
struct CPicture
{
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t*> addresses;
    std::vector<int32_t> sizes;

    // A NAL unit of aTotal bytes with its four-byte start code, header byte aHeader, then counting bytes.
    void AddNal(uint32_t aTotal, uint8_t aHeader, uint32_t aSeed = 0)
    {
        std::vector<uint8_t> unit(aTotal);
        unit[3] = 1;
        unit[4] = aHeader;
        for (uint32_t i = 5; i < aTotal; ++i)
            unit[i] = static_cast<uint8_t>(i * 7 + aSeed);
        units.push_back(std::move(unit));
    }
    void AddPayload(uint32_t aSize, uint8_t aFill) { units.emplace_back(aSize, aFill); }
    void Finish()
    {
        addresses.clear();
        sizes.clear();
        for (auto& u : units) {
            addresses.push_back(u.data());
            sizes.push_back(static_cast<int32_t>(u.size()));
        }
        addresses.push_back(nullptr);
        sizes.push_back(0);
    }
};

struct CRun
{
    CVideoPacketizer packetizer;
    std::vector<CSent> sent;
    uint16_t sequence = 1000;

    int H264(CPicture& aPicture, uint32_t aTimestamp = 90000)
    {
        aPicture.Finish();
        return packetizer.PacketizeH264(aPicture.addresses.data(), aPicture.sizes.data(), aTimestamp, sequence,
                                        [&](const VideoPacketSlot& s, int pt) {
                                            sent.push_back({s, pt});
                                        });
    }
    int H263(CPicture& aPicture, uint32_t aTimestamp = 1000)
    {
        aPicture.Finish();
        return packetizer.PacketizeH263(aPicture.addresses.data(), aPicture.sizes.data(), aTimestamp, sequence,
                                        [&](const VideoPacketSlot& s, int pt) {
                                            sent.push_back({s, pt});
                                        });
    }
    std::vector<const VideoPacketSlot*> Fec() const
    {
        std::vector<const VideoPacketSlot*> out;
        for (const CSent& s : sent)
            if ((s.slot.payload[0] & 0x1F) == kFecPacketType)
                out.push_back(&s.slot);
        return out;
    }
};

// The NAL unit (without start code) an FU-A run or a single packet carries.
std::vector<uint8_t> Reassemble(const std::vector<CSent>& aSent, size_t aFirst, size_t aCount)
{
    const VideoPacketSlot& first = aSent[aFirst].slot;
    if ((first.payload[0] & 0x1F) != 28)
        return {first.payload, first.payload + first.nPayloadLength};
    std::vector<uint8_t> nal{static_cast<uint8_t>((first.payload[0] & 0xE0) | (first.payload[1] & 0x1F))};
    for (size_t i = aFirst; i < aFirst + aCount; ++i)
        nal.insert(nal.end(), aSent[i].slot.payload + 2, aSent[i].slot.payload + aSent[i].slot.nPayloadLength);
    return nal;
}

uint32_t Le(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

TEST(VideoPacketizerTest, NalUnitsGoWholeOrAsFuAFragmentsOfTheComputedSizes)
{
    struct Row
    {
        uint32_t total; // with the start code
        std::vector<uint32_t> fragments; // NAL bytes past the header; empty: one single-NAL packet
    };
    const Row rows[] = {
        {3000, {1002, 1002, 991}},
        {1067, {}}, // 1063 bytes without the start code
        {1068, {530, 533}},
        {5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.total);
        CRun run;
        CPicture picture;
        picture.AddNal(row.total, 0x65);
        ASSERT_EQ(run.H264(picture), row.fragments.empty() ? 1 : static_cast<int>(row.fragments.size()));
        if (row.fragments.empty()) {
            EXPECT_EQ(run.sent[0].slot.nPayloadLength, row.total - 4);
            EXPECT_EQ(std::memcmp(run.sent[0].slot.payload, picture.units[0].data() + 4, row.total - 4), 0);
        }
        for (size_t k = 0; k < row.fragments.size(); ++k) {
            const VideoPacketSlot& s = run.sent[k].slot;
            EXPECT_EQ(s.nPayloadLength, row.fragments[k] + 2);
            EXPECT_EQ(s.payload[0], 0x7C); // NRI of 0x65 and type 28
            const uint8_t fu = k == 0 ? 0x85 : k + 1 == row.fragments.size() ? 0x45 : 0x05;
            EXPECT_EQ(s.payload[1], fu);
        }
        for (size_t k = 0; k < run.sent.size(); ++k) {
            EXPECT_EQ(run.sent[k].payloadType, kH264PayloadType);
            EXPECT_EQ(run.sent[k].slot.nSequence, 1000 + k);
            EXPECT_EQ(run.sent[k].slot.nTimestamp, 90000u);
            EXPECT_EQ(run.sent[k].slot.bMarker, k + 1 == run.sent.size() ? 1u : 0u);
        }
        std::vector<uint8_t> nal = Reassemble(run.sent, 0, run.sent.size());
        EXPECT_EQ(nal, std::vector<uint8_t>(picture.units[0].begin() + 4, picture.units[0].end()));
    }
}

TEST(VideoPacketizerTest, AnyNalUnitComesBackWholeFromPacketsWithinTheLimit)
{
    std::mt19937 random(20261227);
    std::uniform_int_distribution<uint32_t> size(5, 70000);
    for (int round = 0; round < 200; ++round) {
        CRun run;
        CPicture picture;
        const uint32_t total = round < 20 ? 1060 + round : size(random);
        picture.AddNal(total, 0x41, round);
        const int sent = run.H264(picture);
        ASSERT_GT(sent, 0);
        for (const CSent& s : run.sent)
            ASSERT_LE(s.slot.nPayloadLength, kMediaPayloadLimit) << total;
        ASSERT_EQ(Reassemble(run.sent, 0, sent),
                  std::vector<uint8_t>(picture.units[0].begin() + 4, picture.units[0].end()))
            << total;
    }
}

TEST(VideoPacketizerTest, ShortStartCodesAndBrokenUnitsAreHandled)
{
    CRun run;
    CPicture picture;
    picture.AddNal(40, 0x65);
    picture.units.push_back({0, 0, 1, 0x41, 9, 9}); // a later slice with a three-byte start code
    picture.units.push_back({7, 7, 7, 7, 7}); // no start code: logged and left out
    ASSERT_EQ(run.H264(picture), 2);
    EXPECT_EQ(run.sent[1].slot.nPayloadLength, 3u);
    EXPECT_EQ(run.sent[1].slot.payload[0], 0x41);
    EXPECT_EQ(run.sent[1].slot.bMarker, 0u) << "the marker goes with the last entry of the list";
}

TEST(VideoPacketizerTest, PriorityFollowsTheReferenceIndicatorAndTheMode)
{
    struct Row
    {
        bool relayed;
        bool compatible;
        std::vector<uint8_t> headers; // first NAL header of each picture
        std::vector<uint16_t> priorities;
    };
    const Row rows[] = {
        {true, false, {0x65, 0x21, 0x21, 0x41, 0x21}, {3, 1, 0, 2, 1}},
        {false, false, {0x21, 0x21}, {1, 1}},
        {true, true, {0x65, 0x21, 0x21}, {5, 5, 5}},
    };
    for (const Row& row : rows) {
        CRun run;
        run.packetizer.SetRelayed(row.relayed);
        run.packetizer.SetCompatibilityMode(row.compatible);
        for (size_t i = 0; i < row.headers.size(); ++i) {
            CPicture picture;
            picture.AddNal(100, row.headers[i]);
            ASSERT_EQ(run.H264(picture), 1);
            EXPECT_EQ(run.sent.back().slot.nPriority, row.priorities[i]) << i;
        }
    }
}

TEST(VideoPacketizerTest, ParityPacketsPairTheProtectedPacketsAsTheRateSays)
{
    struct Row
    {
        int percent;
        int packets;
        std::vector<std::pair<int, int>> pairs; // second -1: a single-packet parity packet
    };
    const Row rows[] = {
        {50, 5, {{0, 1}, {2, 3}, {4, 0}}},  {50, 1, {}}, {100, 1, {{0, -1}}}, {100, 2, {{0, -1}, {0, 1}}},
        {100, 3, {{0, 1}, {1, 2}, {2, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.percent * 100 + row.packets);
        CRun run;
        run.packetizer.SetFecPercent(row.percent);
        CPicture picture;
        for (int i = 0; i < row.packets; ++i)
            picture.AddNal(20 + 10 * i, 0x65, i);
        ASSERT_EQ(run.H264(picture, 123456), row.packets);
        std::vector<const VideoPacketSlot*> fec = run.Fec();
        ASSERT_EQ(fec.size(), row.pairs.size());
        for (size_t k = 0; k < fec.size(); ++k) {
            const VideoPacketSlot& f = *fec[k];
            const VideoPacketSlot& a = run.sent[row.pairs[k].first].slot;
            const bool single = row.pairs[k].second < 0;
            const VideoPacketSlot& b = single ? a : run.sent[row.pairs[k].second].slot;
            const VideoPacketSlot& low = a.nSequence < b.nSequence ? a : b;
            const VideoPacketSlot& high = a.nSequence < b.nSequence ? b : a;
            EXPECT_EQ(f.payload[0], 3 * 32 - 2);
            EXPECT_EQ(Le(f.payload + 1, 2), low.nSequence);
            EXPECT_EQ(Le(f.payload + 3, 2), single ? a.nPayloadLength : a.nPayloadLength ^ b.nPayloadLength);
            EXPECT_EQ(f.payload[5], single ? 98 : 0);
            EXPECT_EQ(Le(f.payload + 6, 3), single ? 1u : 1u + (1u << (high.nSequence - low.nSequence)));
            EXPECT_EQ(Le(f.payload + 9, 4), single ? a.nTimestamp : 0u);
            EXPECT_EQ(f.nPayloadLength, 13 + std::max(a.nPayloadLength, b.nPayloadLength));
            EXPECT_EQ(f.nPriority, 2);
            EXPECT_EQ(f.bMarker, 0u);
            EXPECT_EQ(f.nTimestamp, 123456u);
        }
        for (size_t k = 0; k < run.sent.size(); ++k)
            EXPECT_EQ(run.sent[k].slot.nSequence, 1000 + k) << "media and parity packets share the numbering";
    }
}

TEST(VideoPacketizerTest, NoParityForPairsTooFarApartOrPicturesThatAreNoReference)
{
    CRun run;
    run.packetizer.SetFecPercent(100);
    CPicture picture;
    for (int i = 0; i < 30; ++i)
        picture.AddNal(30, 0x65, i);
    ASSERT_EQ(run.H264(picture), 30);
    EXPECT_EQ(run.Fec().size(), 29u) << "the pair (29, 0) is 29 apart";

    CPicture low;
    low.AddNal(30, 0x21);
    low.AddNal(30, 0x21);
    run.sent.clear();
    ASSERT_EQ(run.H264(low), 2);
    EXPECT_TRUE(run.Fec().empty()) << "nal_ref_idc 1 is not protected";
}

TEST(VideoPacketizerTest, OneLostPacketOfAPairIsRebuiltExactly)
{
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        CRun run;
        run.packetizer.SetFecPercent(round % 2 ? 50 : 100);
        run.sequence = static_cast<uint16_t>(65530 + round % 8); // across the wrap too
        CPicture picture;
        const int units = 2 + static_cast<int>(random() % 6);
        for (int i = 0; i < units; ++i)
            picture.AddNal(5 + random() % 3000, 0x65, random());
        const int media = run.H264(picture, random());
        const size_t lostIndex = random() % media;
        std::vector<VideoPacketSlot*> received;
        std::vector<VideoPacketSlot*> fec;
        for (size_t i = 0; i < run.sent.size(); ++i) {
            if (i < static_cast<size_t>(media)) {
                if (i != lostIndex)
                    received.push_back(&run.sent[i].slot);
            } else {
                fec.push_back(&run.sent[i].slot);
            }
        }
        std::deque<VideoPacketSlot> spare;
        const int rebuilt = RecoverPackets(received, fec, [&] { return &spare.emplace_back(); });
        ASSERT_EQ(rebuilt, 1) << round;
        ASSERT_EQ(received.size(), static_cast<size_t>(media));
        const VideoPacketSlot& lost = run.sent[lostIndex].slot;
        const VideoPacketSlot& back = *received[lostIndex];
        EXPECT_EQ(back.nSequence, lost.nSequence);
        EXPECT_EQ(back.nTimestamp, lost.nTimestamp);
        ASSERT_EQ(back.nPayloadLength, lost.nPayloadLength);
        EXPECT_EQ(std::memcmp(back.payload, lost.payload, lost.nPayloadLength), 0);
        EXPECT_TRUE(fec.empty()) << "every parity slot is used or done with";
    }
}

TEST(VideoPacketizerTest, ParitySlotsStayOnlyWhileBothOfTheirPacketsAreMissing)
{
    CRun run;
    run.packetizer.SetFecPercent(50);
    CPicture picture;
    for (int i = 0; i < 4; ++i)
        picture.AddNal(50 + i, 0x65, i);
    ASSERT_EQ(run.H264(picture), 4);
    ASSERT_EQ(run.Fec().size(), 2u);
    std::vector<VideoPacketSlot*> received{&run.sent[2].slot, &run.sent[3].slot};
    std::vector<VideoPacketSlot*> fec{&run.sent[4].slot, &run.sent[5].slot};
    std::deque<VideoPacketSlot> spare;
    EXPECT_EQ(RecoverPackets(received, fec, [&] { return &spare.emplace_back(); }), 0);
    ASSERT_EQ(fec.size(), 1u) << "(0, 1) both lost stays; (2, 3) both here goes";
    EXPECT_EQ(fec[0], &run.sent[4].slot);
    received.insert(received.begin(), &run.sent[1].slot);
    EXPECT_EQ(RecoverPackets(received, fec, [&] { return &spare.emplace_back(); }), 1);
    EXPECT_TRUE(fec.empty());
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0]->nSequence, run.sent[0].slot.nSequence);
}

TEST(VideoPacketizerTest, MalformedParitySlotsAreDroppedWithoutRebuilding)
{
    struct Row
    {
        const char* what;
        uint32_t length;
        uint32_t lengthRecovery;
        uint32_t mask;
    };
    const Row rows[] = {
        {"shorter than its header", 12, 0, 1},
        {"claims more bytes than it holds", 13 + 10, 11, 1},
        {"claims more than a slot", 13 + 10, 0xFFFF, 1},
        {"protects three", 13 + 10, 10, 7},
        {"protects nothing", 13 + 10, 10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VideoPacketSlot here{};
        here.nSequence = 500;
        here.nPayloadLength = 10;
        VideoPacketSlot bad{};
        bad.nPayloadLength = row.length;
        bad.payload[0] = 0x5E;
        bad.payload[1] = 501 & 0xFF; // base 501: the packet after the one here
        bad.payload[2] = 501 >> 8;
        bad.payload[3] = static_cast<uint8_t>(row.lengthRecovery);
        bad.payload[4] = static_cast<uint8_t>(row.lengthRecovery >> 8);
        bad.payload[6] = static_cast<uint8_t>(row.mask);
        std::vector<VideoPacketSlot*> media{&here};
        std::vector<VideoPacketSlot*> fec{&bad};
        std::deque<VideoPacketSlot> spare;
        EXPECT_EQ(RecoverPackets(media, fec, [&] { return &spare.emplace_back(); }), 0);
        EXPECT_TRUE(fec.empty());
        EXPECT_EQ(media.size(), 1u);
    }
}

TEST(VideoPacketizerTest, H263PayloadsGoAsTheyAreAndOnesNoSlotHoldsRefuseThePicture)
{
    CRun run;
    CPicture picture;
    picture.AddPayload(800, 1);
    picture.AddPayload(1500, 2); // over the media limit: a warning, sent anyway
    picture.AddPayload(30, 3);
    ASSERT_EQ(run.H263(picture), 3);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(run.sent[k].payloadType, kH263PayloadType);
        EXPECT_EQ(run.sent[k].slot.nPriority, kCompatiblePriority);
        EXPECT_EQ(run.sent[k].slot.nPayloadLength, picture.units[k].size());
        EXPECT_EQ(run.sent[k].slot.payload[0], k + 1);
        EXPECT_EQ(run.sent[k].slot.bMarker, k == 2 ? 1u : 0u);
    }
    EXPECT_EQ(run.packetizer.RingIndex(), 3);

    CPicture tooLarge;
    tooLarge.AddPayload(100, 1);
    tooLarge.AddPayload(2001, 2);
    run.sent.clear();
    EXPECT_EQ(run.H263(tooLarge), -1);
    EXPECT_TRUE(run.sent.empty());
    EXPECT_EQ(run.sequence, 1003) << "a refused picture takes no sequence numbers";
}

TEST(VideoPacketizerTest, TheSendRingWrapsAfterItsLastSlot)
{
    CRun run;
    for (int i = 0; i < 1001; ++i) {
        CPicture picture;
        picture.AddPayload(10, 1);
        ASSERT_EQ(run.H263(picture), 1);
    }
    EXPECT_EQ(run.packetizer.RingIndex(), 1);
}
