/*
 * Drives the receive queues for video, sharing and player data by pushing hand-built units and
 * checking which packages stay, in what order and with what frame counts. Helpers write the
 * payload bytes, and CreatePackage turns a unit into a package whose raw pointer goes to Push. Get
 * returns the oldest package and Erase removes it, so Flush plays a client that has sent
 * everything. Video buffers belong to a CVideoBufferMgt, which must outlive the references a test
 * holds. A log probe covers the steps whose lines are checked and has to exist before them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ASBuffer.h"
#include "MPBuffer.h"
#include "QscTestLog.h"
#include "VideoBuffer.h"
#include "VideoBufferMgt.h"

namespace {

constexpr DWORD kHead = 32; // header of a session application data unit

// A whole unit: 32 header bytes, then the payload.
std::string Unit(const std::string& aPayload)
{
    return std::string(kHead, '\x11') + aPayload;
}

// Payload: one leading byte, then an RTP header (V=2, payload type 96).
std::string RtpPayload(WORD aSeq, DWORD aTs, bool aMarker)
{
    // 13 bytes: the leading byte, two bytes of RTP flags, the sequence, the timestamp and the
    // SSRC. Sequence and timestamp go high byte first, as RTP lays them down.
    std::string p;
    p.push_back('\x07');
    p.push_back('\x80');
    // The top bit is the RTP marker, so type 96 becomes 0xE0 on the last packet of a frame and
    // stays 0x60 on the others.
    p.push_back(static_cast<char>((aMarker ? 0x80 : 0x00) | 96));
    p.push_back(static_cast<char>(aSeq >> 8));
    p.push_back(static_cast<char>(aSeq & 0xFF));
    for (int shift = 24; shift >= 0; shift -= 8) {
        p.push_back(static_cast<char>((aTs >> shift) & 0xFF));
    }
    p.append(4, '\x55'); // SSRC
    return p;
}

// Builds a package of type P from raw unit bytes. The block lends them for the length of this
// call, which is enough because the package takes its own copy. A unit that is too short gives a
// null pointer; otherwise the caller holds the package until it is pushed or wrapped in a
// unique_ptr.
template <class P>
P* Make(const std::string& aUnit, DWORD aFlag)
{
    CKwMessageBlock block(static_cast<DWORD>(aUnit.size()), aUnit.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aUnit.size()));
    return P::CreatePackage(DATA_PRIORITY_HIGH, aFlag, block);
}

// Sends video frames with rising timestamps and RTP sequence numbers.
class CVideoSource
{
public:
    // Uses up one sequence number per call, even if the buffer then refuses the packet. The
    // timestamp comes from the caller and m_dwTs does not move, so a test can build streams that
    // break the frame rules.
    CVideoPackage* Packet(DWORD aFlag, DWORD aTs, bool aMarker)
    {
        return Make<CVideoPackage>(Unit(RtpPayload(m_wSeq++, aTs, aMarker)), aFlag);
    }
    // One frame of aPackets packets with a new timestamp; returns the sequence of its first packet.
    WORD Frame(CDropBuffer& aBuffer, DWORD aFlag, int aPackets = 1)
    {
        // The buffer tells a new frame by its changed timestamp, so each frame needs a fresh one,
        // shared by its packets.
        m_dwTs += 3000;
        const WORD first = m_wSeq;
        for (int i = 0; i < aPackets; ++i) {
            // The marker goes on the last packet alone and closes the frame: for three packets it
            // is false, false, true.
            aBuffer.Push(Packet(aFlag, m_dwTs, i == aPackets - 1));
        }
        return first;
    }
    DWORD LastTs() const { return m_dwTs; }

private:
    WORD m_wSeq = 100;
    // Not 0, because a fresh video buffer has 0 as its previous timestamp and would not take such
    // a packet for a frame start. The first Frame call sends 93000.
    DWORD m_dwTs = 90000;
};

// Data flags in queue order, one per package and not per frame.
std::vector<DWORD> Flags(const CDropBuffer& aBuffer)
{
    std::vector<DWORD> flags;
    for (const CDataPackage* pkg : aBuffer.GetPackages()) {
        flags.push_back(pkg->GetDataFlag());
    }
    return flags;
}

// Sequence numbers in queue order. They serve as the identity of packages, so a test can tell
// which ones a drop left behind.
std::vector<WORD> Sequences(const CDropBuffer& aBuffer)
{
    std::vector<WORD> seqs;
    for (const CDataPackage* pkg : aBuffer.GetPackages()) {
        seqs.push_back(pkg->GetSequence());
    }
    return seqs;
}

// Sends what is queued, as the session client does: Get, send, Erase.
int Flush(CDropBuffer& aBuffer)
{
    // Get leaves the package in the queue and Erase accepts just the oldest one, so the two must
    // alternate. Without the Erase, Get would return the same package again and the loop would not
    // end.
    int sent = 0;
    while (CDataPackage* pkg = aBuffer.Get()) {
        aBuffer.Erase(pkg);
        ++sent;
    }
    return sent;
}

std::string AsPayload(BYTE aCount, BYTE aIndex)
{
    // The packet count of the frame sits at offset 8 and the index of this packet at offset 9. The
    // index starts at 0, so the last of 3 packets has index 2.
    std::string p(8, '\0');
    p.push_back(static_cast<char>(aCount));
    p.push_back(static_cast<char>(aIndex));
    return p;
}

CASPackage* AsPacket(DWORD aFlag, BYTE aCount, BYTE aIndex)
{
    return Make<CASPackage>(Unit(AsPayload(aCount, aIndex)), aFlag);
}

std::string MpPayload(DWORD aSeqId, DWORD aIndex, DWORD aMark)
{
    // Sequence id at offset 4, index at offset 20 and end mark at offset 24, each four bytes with
    // the low byte first. The other bytes stay zero.
    std::string p(28, '\0');
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<char>((aSeqId >> (8 * i)) & 0xFF);
        p[20 + i] = static_cast<char>((aIndex >> (8 * i)) & 0xFF);
        p[24 + i] = static_cast<char>((aMark >> (8 * i)) & 0xFF);
    }
    return p;
}

CMPPackage* MpFrame(DWORD aFlag)
{
    return Make<CMPPackage>(Unit(MpPayload(1, 0, 1)), aFlag);
}

// A frame end whose start never came.
CMPPackage* MpHeadless(DWORD aFlag)
{
    // Index 1 means that it does not start a frame, while the end mark still makes it count as
    // one.
    return Make<CMPPackage>(Unit(MpPayload(1, 1, 1)), aFlag);
}

// Counts the frames afresh from the queued packages, so a test can hold the buffer's running
// counter against it. A frame is counted by its last package.
DWORD FrameEnds(const CDropBuffer& aBuffer)
{
    DWORD ends = 0;
    for (const CDataPackage* pkg : aBuffer.GetPackages()) {
        ends += pkg->IsTheLastPackage() ? 1 : 0;
    }
    return ends;
}

} // namespace

TEST(ReceiveBufferTest, DropBufferCountsFramesAndRefusesMisuse)
{
    CDropBuffer buffer;
    EXPECT_TRUE(buffer.IsWaitingForIFrame());
    CKwMessageBlock data(4);
    CDataPackage* first = new CDataPackage(DATA_PRIORITY_HIGH, 1, data);
    CDataPackage* second = new CDataPackage(DATA_PRIORITY_HIGH, 1, data);
    buffer.Push(first);
    buffer.Push(second);
    buffer.Push(new CDataPackage());
    EXPECT_EQ(buffer.GetFrameSize(), 3);
    EXPECT_EQ(buffer.GetIFrameSize(), 3);
    EXPECT_EQ(buffer.DumpInfo(), " Buff: f-3 i-3 pkg=3");
    EXPECT_EQ(CDataPackage().GetPriority(), DATA_PRIORITY_NORMAL);

    {
        CQscLogProbe probe;
        // Erase takes nothing but the front of the queue. Both misuses here log an assertion and
        // leave the three packages in place.
        buffer.Erase(second); // not the oldest
        buffer.Push(nullptr);
        EXPECT_EQ(buffer.GetPackageCount(), 3u);
        EXPECT_EQ(probe.CountContaining("Assert failed: *m_buffPackages.begin() == package"), 1u);
        EXPECT_EQ(probe.CountContaining("Assert failed: package"), 1u);
    }
    // Get only peeks, so the Flush that follows still finds three packages.
    EXPECT_EQ(buffer.Get(), first);
    EXPECT_EQ(Flush(buffer), 3);
    EXPECT_EQ(buffer.DumpInfo(), " Buff: f-0 i-0 pkg=0");
    {
        CQscLogProbe probe;
        // The check for an empty queue has to come before the comparison with the front package,
        // which an empty queue does not have.
        buffer.Erase(first);
        EXPECT_EQ(probe.CountContaining("Assert failed: !m_buffPackages.empty()"), 1u);
    }
    {
        CQscLogProbe probe;
        // Clear logs even when there is nothing to remove, with the number of packages it found.
        buffer.Clear();
        EXPECT_EQ(probe.Count("info: CDropBuffer::Clear, m_buffPackages=0" + CQscLogProbe::This(&buffer)), 1u);
        EXPECT_TRUE(buffer.IsWaitingForIFrame());
    }
}

TEST(ReceiveBufferTest, PackageCopiesOwnTheirChains)
{
    std::string bytes = "unit-bytes";
    CKwMessageBlock lent(static_cast<DWORD>(bytes.size()), bytes.data(), CKwMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(bytes.size()));
    auto source = std::make_unique<CDataPackage>(DATA_PRIORITY_LOW, 9, lent);
    // The length stays the same, so the characters change under the lent block. A package that
    // still pointed at them would now show x.
    bytes.assign(bytes.size(), 'x'); // the caller reuses its buffer at once
    CDataPackage copy(*source);
    CDataPackage assigned;
    assigned = *source;
    CDataPackage& self = assigned;
    assigned = self; // self-assignment keeps the chain
    // The source goes away before the checks, so a chain shared with it would be gone as well.
    source.reset();
    EXPECT_EQ(copy.GetData()->FlattenChained(), "unit-bytes");
    EXPECT_EQ(assigned.GetData()->FlattenChained(), "unit-bytes");
    EXPECT_EQ(assigned.GetPriority(), DATA_PRIORITY_LOW);
    EXPECT_EQ(assigned.GetDataFlag(), 9u);
    EXPECT_NE(copy.GetData(), assigned.GetData());
}

TEST(ReceiveBufferTest, PackagesReadTheirFieldsAndRefuseShortUnits)
{
    struct Case
    {
        const char* family;
        size_t minimum;
        const char* assertText;
    };
    // Each minimum ends with the last byte the package reads: for video 1 + 2 + 2 + 4 = 9 bytes
    // behind the header. dwHeadLen in the assertion texts counts more than the 32 header bytes: 41
    // - 2 - 4 = 35 for video, 40 for sharing and 36 for the player.
    const Case cases[] = {
        {"video", kHead + 9, "aData.GetChainedLength() >= (dwHeadLen + sizeof(WORD) + sizeof(UINT))"},
        {"sharing", kHead + 10, "aData.GetChainedLength() >= (dwHeadLen + sizeof(BYTE) + sizeof(BYTE))"},
        {"player", kHead + 28,
         "aData.GetChainedLength() >= (dwHeadLen + sizeof(DWORD)*3 + sizeof(LONGLONG) + sizeof(BOOL))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const std::string family = c.family;
        std::string full = family == "video"     ? Unit(RtpPayload(0x1234, 0xA1B2C3D4, true))
                           : family == "sharing" ? Unit(AsPayload(3, 2))
                                                 : Unit(MpPayload(0x01020304, 5, 1));
        // One byte below the minimum, against exact below with just enough; the pair fixes the
        // limit from both sides.
        const std::string tooShort = full.substr(0, c.minimum - 1);
        CQscLogProbe probe;
        // The three factories return different pointer types, so each result is cast to the common
        // base to fit one conditional expression.
        std::unique_ptr<CDataPackage> none(
            family == "video"     ? static_cast<CDataPackage*>(Make<CVideoPackage>(tooShort, 5))
            : family == "sharing" ? static_cast<CDataPackage*>(Make<CASPackage>(tooShort, 50))
                                  : static_cast<CDataPackage*>(Make<CMPPackage>(tooShort, 66)));
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(probe.CountContaining(std::string("Assert failed: ") + c.assertText), 1u);

        // For video this cuts off the SSRC, so a package must be accepted without it.
        const std::string exact = full.substr(0, c.minimum);
        CKwMessageBlock block(static_cast<DWORD>(exact.size()), exact.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(exact.size()));
        std::unique_ptr<CDataPackage> pkg;
        if (family == "video") {
            CVideoPackage* v = CVideoPackage::CreatePackage(DATA_PRIORITY_HIGH, 5, block);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->GetSequence(), 0x1234);
            EXPECT_EQ(v->GetTimestamp(), 0xA1B2C3D4u);
            EXPECT_TRUE(v->IsTheLastPackage());
            pkg.reset(v);
        } else if (family == "sharing") {
            CASPackage* a = CASPackage::CreatePackage(DATA_PRIORITY_HIGH, 50, block);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetCount(), 3);
            EXPECT_EQ(a->GetIndex(), 2);
            EXPECT_TRUE(a->IsTheLastPackage());
            EXPECT_FALSE(a->IsTheFirstPackage());
            EXPECT_EQ(a->GetSequence(), 0); // only frame starts are numbered
            pkg.reset(a);
        } else {
            CMPPackage* m = CMPPackage::CreatePackage(DATA_PRIORITY_HIGH, 66, block);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->GetSequenceId(), 0x01020304u);
            EXPECT_EQ(m->GetIndex(), 5u);
            // The count is the index plus one: the player payload has no total, so a package at
            // index 5 is the sixth.
            EXPECT_EQ(m->GetFrameCount(), 6);
            EXPECT_TRUE(m->IsTheLastPackage());
            pkg.reset(m);
        }
        // Peeking moved nothing, and the package holds its own copy of the lent bytes.
        EXPECT_EQ(block.GetChainedLength(), exact.size());
        EXPECT_EQ(pkg->GetData()->FlattenChained(), exact);
        EXPECT_EQ(pkg->GetPriority(), DATA_PRIORITY_HIGH);
    }
}

TEST(ReceiveBufferTest, VideoWaitsForAKeyFrameAndCountsFrames)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& fresh = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src2;
    {
        CQscLogProbe probe;
        // Flags 8 and 4 do not mark a key frame, so a fresh buffer refuses both frames.
        src2.Frame(fresh, 8);
        src2.Frame(fresh, 4);
        // An I-frame packet that does not start a frame (its timestamp is the previous one, 0).
        fresh.Push(src2.Packet(5, 0, true));
        EXPECT_EQ(fresh.GetPackageCount(), 0u);
        EXPECT_TRUE(fresh.IsWaitingForIFrame());
        EXPECT_EQ(probe.CountContaining("info: CVideoBuffer Push, not expect first i frame, cur pkg: "), 3u);
    }
    src2.Frame(fresh, 5, 3);
    EXPECT_FALSE(fresh.IsWaitingForIFrame());
    EXPECT_EQ(fresh.GetPackageCount(), 3u);
    EXPECT_EQ(fresh.GetFrameSize(), 1);
    EXPECT_EQ(fresh.GetIFrameSize(), 1);
    const CVideoPackage* last = static_cast<const CVideoPackage*>(fresh.GetPackages().back());
    // The last packet knows that it is the third of its frame, counted while the packets were
    // pushed.
    EXPECT_EQ(last->GetFrameCount(), 3);
    EXPECT_EQ(last->DumpInfo(TRUE),
              " " + std::to_string(last->GetSequence()) + " f-5 c-3 m=1 ts=" + std::to_string(src2.LastTs()));
    EXPECT_EQ(last->DumpInfo(FALSE), " " + std::to_string(last->GetSequence()));
    src2.Frame(fresh, 8, 2);
    EXPECT_EQ(fresh.GetFrameSize(), 2);
    EXPECT_EQ(fresh.GetIFrameSize(), 1);
    // The marker closed the frame, so the packet counter is back at 0 and the next packet must
    // start a frame. 3 + 2 packets give pkg=5.
    EXPECT_EQ(fresh.DumpInfo(), " Video: prevTimestamp-" + std::to_string(src2.LastTs()) +
                                    " countOneFrame-0 congestion=0 congestionFrameCount=0 drop=1 siPackageCount=0"
                                    " pushPackage= nextIsFirst=1 Buff: f-2 i-1 pkg=5");
}

TEST(ReceiveBufferTest, VideoClearsABrokenStream)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    src.Frame(buffer, 5);
    src.Frame(buffer, 8);
    ASSERT_EQ(buffer.GetFrameSize(), 2);
    CQscLogProbe probe;
    // A packet with the previous timestamp while a new frame is expected.
    buffer.Push(src.Packet(8, src.LastTs(), true));
    EXPECT_EQ(buffer.GetPackageCount(), 0u);
    EXPECT_EQ(buffer.GetFrameSize(), 0);
    EXPECT_TRUE(buffer.IsWaitingForIFrame());
    EXPECT_EQ(probe.CountContaining("WARN: CVideoBuffer Push, clear, check error.  Video: prevTimestamp-"), 1u);

    // And a new frame that starts while the previous one is still open.
    src.Frame(buffer, 5);
    // Opens a frame and, without the marker, leaves it open. The packet after it brings a new
    // timestamp too early, which counts as the same kind of break.
    buffer.Push(src.Packet(8, src.LastTs() + 3000, false));
    buffer.Push(src.Packet(8, src.LastTs() + 6000, true));
    EXPECT_EQ(buffer.GetPackageCount(), 0u);
    EXPECT_TRUE(buffer.IsWaitingForIFrame());
    // The reset leaves dropping switched on.
    EXPECT_TRUE(buffer.IsDrop());
}

TEST(ReceiveBufferTest, VideoWithoutDropFlagNeverDrops)
{
    CVideoBufferMgt mgt;
    // Set before the buffer is created; this test does not show what a later call does to a buffer
    // that already exists.
    mgt.SetDropFrame(false);
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    src.Frame(buffer, 5);
    for (int i = 0; i < 40; ++i) {
        src.Frame(buffer, i % 2 ? 4 : 8);
    }
    // 1 + 40 frames, well past the 31 at which a dropping buffer enters congestion.
    EXPECT_EQ(buffer.GetFrameSize(), 41);
    EXPECT_FALSE(buffer.IsCongestion());
}

TEST(ReceiveBufferTest, VideoDropsP0P1FramesOnOverflowAndEntersCongestion)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    src.Frame(buffer, 5);
    for (int i = 1; i <= 29; ++i) {
        src.Frame(buffer, i % 2 ? 4 : 8, 2);
    }
    EXPECT_EQ(buffer.GetFrameSize(), 30);
    EXPECT_FALSE(buffer.IsCongestion());
    // The 31st frame starts the drop. The fifteen frames with flag 4 go, which leaves 1 + 15 = 16.
    src.Frame(buffer, 8, 2); // the 31st frame
    EXPECT_TRUE(buffer.IsCongestion());
    EXPECT_EQ(buffer.GetFrameSize(), 16); // the I frame and 15 P frames
    EXPECT_EQ(buffer.GetIFrameSize(), 1);
    for (DWORD flag : Flags(buffer)) {
        EXPECT_NE(flag, 4u);
    }
    // In congestion new P0/P1 packets are refused at once.
    src.Frame(buffer, 7, 2);
    EXPECT_EQ(buffer.GetPackageCount(), 31u);
}

TEST(ReceiveBufferTest, VideoCongestionDropsPFramesBeforeTheNewestKeyFrame)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    // The sequence of the first packet names the frame; with one packet per frame it names the
    // whole of it.
    const WORD i0 = src.Frame(buffer, 5);
    std::vector<WORD> p;
    for (int i = 1; i <= 30; ++i) {
        p.push_back(src.Frame(buffer, 8));
    }
    // The 31st frame sets congestion although the P0/P1 drop finds nothing, so the queue can stay
    // above the limit.
    ASSERT_TRUE(buffer.IsCongestion()); // nothing to drop: no P0/P1 frames
    ASSERT_EQ(buffer.GetFrameSize(), 31);
    // This frame makes 32. The drop takes p[29] back to p[6], 24 frames, and keeps the oldest P
    // frames, which directly follow i0.
    const WORD i1 = src.Frame(buffer, 5);
    // P frames between the two I frames go, newest first, until 8 frames are left.
    EXPECT_EQ(Sequences(buffer), (std::vector<WORD>{i0, p[0], p[1], p[2], p[3], p[4], p[5], i1}));
    EXPECT_EQ(buffer.GetFrameSize(), 8);
    EXPECT_EQ(buffer.GetIFrameSize(), 2);

    // Three or more I frames at 13 frames: everything but the newest I frame goes.
    for (int i = 0; i < 4; ++i) {
        src.Frame(buffer, 5);
    }
    EXPECT_EQ(buffer.GetFrameSize(), 12);
    CQscLogProbe probe;
    const WORD i6 = src.Frame(buffer, 5);
    EXPECT_EQ(Sequences(buffer), (std::vector<WORD>{i6}));
    EXPECT_EQ(buffer.GetFrameSize(), 1);
    EXPECT_EQ(buffer.GetIFrameSize(), 1);
    EXPECT_EQ(probe.Count(
                  "WARN: CVideoBuffer DropAllFrame, drop all frame until 1 i frame: frame=13, iFrames=7, pdu=13 buff[" +
                  std::to_string(i0) + " " + std::to_string(i6) + "]" + CQscLogProbe::This(&buffer)),
              1u);
}

TEST(ReceiveBufferTest, VideoKeepsThePartialKeyFrameAtTheFront)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    // Two packets, so that the frame can be sent in part.
    src.Frame(buffer, 5, 2);
    for (int i = 0; i < 30; ++i) {
        src.Frame(buffer, 8);
    }
    ASSERT_TRUE(buffer.IsCongestion());
    // The first packet of the front I frame has been sent.
    buffer.Erase(buffer.Get());
    // The sent packet was not the end of its frame, so the rest still counts as one: 31 frames
    // plus this one, cut down to 8.
    const WORD i1 = src.Frame(buffer, 5); // P drop: 8 frames left
    ASSERT_EQ(buffer.GetFrameSize(), 8);
    WORD newest = 0;
    for (int i = 0; i < 5; ++i) {
        newest = src.Frame(buffer, 5);
    }
    // The rest of the front I frame stays and counts as one of the kept I frames.
    ASSERT_EQ(buffer.GetFrameSize(), 1 + 1);
    EXPECT_EQ(buffer.GetIFrameSize(), 2);
    const std::vector<WORD> seqs = Sequences(buffer);
    ASSERT_EQ(seqs.size(), 2u);
    EXPECT_EQ(seqs[1], newest);
    EXPECT_NE(seqs[0], i1);
    EXPECT_FALSE(buffer.GetPackages().front()->IsTheFirstPackage());
}

TEST(ReceiveBufferTest, VideoCongestionEndsAfterASteadyRunAndAKeyFrame)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    src.Frame(buffer, 5);
    for (int i = 0; i < 30; ++i) {
        src.Frame(buffer, 8);
    }
    ASSERT_TRUE(buffer.IsCongestion());
    // Congestion outlives the queue that caused it; emptying the buffer does not end it.
    Flush(buffer);
    // Each frame is sent before the next arrives, so the queue stays short and the steady count
    // rises by one per frame.
    for (int i = 0; i < 11; ++i) {
        src.Frame(buffer, 8);
        Flush(buffer);
    }
    EXPECT_TRUE(buffer.IsCongestion()); // P frames never end it
    EXPECT_EQ(buffer.GetCongestionFrameCount(), 11);
    CQscLogProbe probe;
    src.Frame(buffer, 5);
    EXPECT_FALSE(buffer.IsCongestion());
    EXPECT_EQ(buffer.GetCongestionFrameCount(), 0);
    EXPECT_EQ(probe.Count("info: CVideoBuffer Congestion, cancel in push!" + CQscLogProbe::This(&buffer)), 1u);
}

TEST(ReceiveBufferTest, VideoSiFramesSwitchDroppingOffAndOn)
{
    CVideoBufferMgt mgt;
    CVideoBuffer& buffer = *mgt.GetBuffer(CQuenSID(0x00200100u));
    CVideoSource src;
    CQscLogProbe probe;
    // Flag 6 is accepted by a fresh buffer and switches dropping off, with one log line for the
    // change.
    src.Frame(buffer, 6);
    EXPECT_FALSE(buffer.IsDrop());
    EXPECT_EQ(probe.CountContaining("CVideoBuffer Push, buffer if fill with si other frame, stop drop frame!"), 1u);
    // The first frame of another type switches dropping on again, and the log line names its flag.
    src.Frame(buffer, 8);
    EXPECT_TRUE(buffer.IsDrop());
    EXPECT_EQ(probe.CountContaining("CVideoBuffer Push, receive si other frame, begin drop frame! frameType=8"), 1u);
}

TEST(ReceiveBufferTest, SharingKeyFrameDropsCompleteFramesQueuedBeforeIt)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<BYTE, BYTE>> queued; // (count, index) of P packets
        size_t left; // packets left in front of the new I frame
    };
    // In the second case {2, 1} is the end of a frame whose start has left the queue, so it stays
    // while the complete frame behind it goes. In the third, {2, 0} still waits for its second
    // packet and stays as well.
    const Case cases[] = {
        {"two complete frames", {{2, 0}, {2, 1}, {1, 0}}, 0},
        {"partial frame at the front stays", {{2, 1}, {2, 0}, {2, 1}}, 1},
        {"partial frame behind the last complete frame stays", {{2, 0}, {2, 1}, {2, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CASBuffer buffer;
        for (const auto& [count, index] : c.queued) {
            buffer.Push(AsPacket(51, count, index));
        }
        CASPackage* key = AsPacket(50, 1, 0);
        buffer.Push(key);
        EXPECT_EQ(buffer.GetPackageCount(), c.left + 1);
        EXPECT_EQ(buffer.GetPackages().back(), key);
    }
    // Frame starts take rising sequence numbers.
    std::unique_ptr<CASPackage> a(AsPacket(51, 2, 0));
    std::unique_ptr<CASPackage> b(AsPacket(51, 2, 0));
    // The sum is an int, so the cast brings 0xFFFF + 1 back to 0 and the check also holds when the
    // counter wraps.
    EXPECT_EQ(static_cast<WORD>(a->GetSequence() + 1), b->GetSequence());
}

TEST(ReceiveBufferTest, PlayerWaitsDropsAndRefusesPFramesInCongestion)
{
    CMPBuffer buffer;
    {
        CQscLogProbe probe;
        buffer.Push(MpFrame(67));
        EXPECT_EQ(buffer.GetPackageCount(), 0u);
        EXPECT_EQ(probe.CountContaining("CMPBuffer Push, not expect first i frame, cur pkg: "), 1u);
    }
    buffer.Push(MpFrame(66));
    Flush(buffer); // the first I frame has been sent: the oldest queued package now starts a P frame

    std::vector<WORD> tail;
    for (int i = 0; i < 10; ++i) {
        buffer.Push(MpFrame(67));
    }
    CMPPackage* i1 = MpFrame(66);
    buffer.Push(i1);
    for (int i = 0; i < 9; ++i) {
        buffer.Push(MpFrame(67));
        // Reads the number from the back of the queue right after the push, which also shows that
        // the frame was accepted.
        tail.push_back(buffer.GetPackages().back()->GetSequence());
    }
    ASSERT_EQ(buffer.GetFrameSize(), 20);
    EXPECT_FALSE(buffer.IsCongestion());
    buffer.Push(MpFrame(67)); // 21 frames
    tail.push_back(buffer.GetPackages().back()->GetSequence());
    EXPECT_TRUE(buffer.IsCongestion());
    // No stop sequence: every P frame before the I frame went, the oldest one included.
    std::vector<WORD> expected{i1->GetSequence()};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Sequences(buffer), expected);
    // The ten P frames before i1 are gone: 21 - 10 = 11.
    EXPECT_EQ(buffer.GetFrameSize(), 11);

    buffer.Push(MpFrame(67));
    EXPECT_EQ(buffer.GetPackageCount(), 11u); // refused in congestion
    buffer.Push(MpFrame(66));
    EXPECT_EQ(buffer.GetIFrameSize(), 2);
    CQscLogProbe probe;
    CMPPackage* i3 = MpFrame(66);
    buffer.Push(i3);
    EXPECT_EQ(Sequences(buffer), (std::vector<WORD>{i3->GetSequence()}));
    EXPECT_EQ(
        probe.CountContaining("CMPBuffer DropAllFrame, drop i frame until 1 i frame: frame=13, iFrames=3, pdu=13"), 1u);
}

TEST(ReceiveBufferTest, PlayerStopSequenceKeepsTheFrontAndCongestionEnds)
{
    CMPBuffer buffer;
    // Kept just to compare with the front later. The pointer stays valid because the package is
    // not dropped; Push takes a non-const pointer, hence the cast.
    const CMPPackage* i0 = MpFrame(66);
    buffer.Push(const_cast<CMPPackage*>(i0));
    for (int i = 0; i < 20; ++i) {
        buffer.Push(MpFrame(67));
    }
    // The only I frame is the oldest package: the drop stops at once and the queue stays whole.
    EXPECT_TRUE(buffer.IsCongestion());
    EXPECT_EQ(buffer.GetFrameSize(), 21);
    EXPECT_EQ(buffer.GetPackages().front(), i0);

    Flush(buffer);
    for (int i = 0; i < 10; ++i) {
        buffer.Push(MpFrame(66));
        Flush(buffer);
        EXPECT_TRUE(buffer.IsCongestion());
    }
    buffer.Push(MpFrame(66)); // the 11th steady frame, an I frame
    EXPECT_FALSE(buffer.IsCongestion());
    EXPECT_EQ(buffer.GetCongestionFrameCount(), 0);
}

TEST(ReceiveBufferTest, PlayerCountsStayThoseOfTheQueueWhenFramesLackTheirStart)
{
    CMPBuffer buffer;
    const CMPPackage* i0 = MpFrame(66);
    buffer.Push(const_cast<CMPPackage*>(i0));
    buffer.Push(MpFrame(67));
    // Each of these counts as a frame by its end mark but has no start package, so a drop cannot
    // rely on finding one start per counted frame.
    for (int i = 0; i < 18; ++i) {
        buffer.Push(MpHeadless(67));
    }
    ASSERT_EQ(buffer.GetFrameSize(), 20);
    buffer.Push(MpFrame(66)); // 21 frames: the P drop walks back over the frame ends without starts
    EXPECT_TRUE(buffer.IsCongestion());
    // The running counter must match a fresh count of the frame ends, whatever the walk back
    // removed.
    EXPECT_EQ(buffer.GetFrameSize(), FrameEnds(buffer));
    EXPECT_EQ(buffer.GetFrameSize(), 11);
    EXPECT_EQ(buffer.GetPackages().front(), i0);

    // Later drops and sends keep the counts those of the queue, down to an empty queue.
    buffer.Push(MpFrame(66));
    buffer.Push(MpFrame(66));
    EXPECT_EQ(buffer.GetFrameSize(), FrameEnds(buffer));
    EXPECT_LE(buffer.GetIFrameSize(), buffer.GetFrameSize());
    // Each Erase lowers the counts. Had the drops miscounted, they would not end at exactly 0.
    Flush(buffer);
    EXPECT_EQ(buffer.GetFrameSize(), 0);
    EXPECT_EQ(buffer.GetIFrameSize(), 0);
}

TEST(ReceiveBufferTest, VideoBufferManagerKeepsOneBufferPerDestination)
{
    // Created before the manager and alive after it, so the lines of construction and destruction
    // are both caught.
    CQscLogProbe probe;
    auto mgt = std::make_unique<CVideoBufferMgt>();
    CQuenSID dest(CQuenSID::SID_TYPE_SERVICE, 0, 3, 0, static_cast<LONGLONG>(0xFFFFFFFFFFFFC001ull));
    CVideoBuffer* a = mgt->GetBuffer(dest);
    CQuenSID sameId = dest;
    // The lookup goes by the id alone, so an identifier without its address still finds the
    // buffer.
    sameId.SetVirtualIP(0);
    EXPECT_EQ(mgt->GetBuffer(sameId), a);
    CVideoBuffer* b = mgt->GetBuffer(CQuenSID(0x00200100u));
    EXPECT_NE(a, b);
    EXPECT_EQ(mgt->GetBufferCount(), 2u);
    EXPECT_EQ(probe.CountContaining("info: CVideoBufferMgt::GetBuffer, create buffer: bufID=6292224[S:0 T:6 "
                                    "N:6292224 V:1023.1023.1023.1023.1023.1], bufPtr="),
              1u);
    EXPECT_EQ(probe.CountContaining("info: CVideoBuffer::CVideoBuffer, "), 2u);
    mgt->DeleteBuffer(dest);
    // Deleting a second time does nothing and logs nothing, as the count of one line below shows.
    // The pointer a must not be used from here on.
    mgt->DeleteBuffer(dest);
    EXPECT_EQ(mgt->GetBufferCount(), 1u);
    EXPECT_EQ(probe.CountContaining("info: CVideoBufferMgt::DeleteBuffer, delete buffer: bufID=6292224["), 1u);
    EXPECT_EQ(probe.CountContaining("info: CVideoBuffer::~CVideoBuffer, pdu=0"), 1u);
    // The manager takes its remaining buffer with it, which raises the number of destructor lines
    // from 1 to 2.
    mgt.reset();
    EXPECT_EQ(probe.CountContaining("info: CVideoBuffer::~CVideoBuffer, pdu=0"), 2u);
}
