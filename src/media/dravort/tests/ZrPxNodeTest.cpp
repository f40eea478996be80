/*
 * Checks the pull side of the pixel graph, where a consumer asks a node for a row and gets a
 * pointer back. Plane sources answer straight from bound memory, while stages render into a ring
 * of rows and answer repeats from it. CCountingStage logs what it renders, which lets a test tell
 * a fresh row from one found in the ring. For a stage to give rows the order matters: link the
 * source, state the window with RequestRows, call Prepare, then GetRow. The window decides how
 * many rows the ring holds.
 */
#include "ZrPxNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZrTestStageGraph.h"

namespace {

const ZrPxCode kNodeTestGrey = ZrPxCode_Make(ZR_PX_LAYOUT_BYTE, 1, ZR_PX_SPACE_GREY);

// A stage that records the rows it renders; each port's row is filled with (row + port) & 0xFF.
class CCountingStage final : public ZrPxStage
{
public:
    // aForward goes to the base class and decides whether a window asked of this stage is passed
    // on to its source.
    CCountingStage(int32_t aWidth, int32_t aHeight, int32_t aPorts = 1, bool aForward = true)
        : ZrPxStage(aPorts, aForward)
    {
        width = aWidth;
        height = aHeight;
    }
    void Link(ZrPxNode* aSource)
    {
        source = aSource;
        // The window (0, 0) is enough here because RenderRow asks the source for the very row it
        // renders and no neighbours.
        aSource->RequestRows(0, 0);
    }
    ZrPxCode GetFormatCode(int32_t) override { return kNodeTestGrey; }
    void RenderRow(uint8_t* aBuffer, int32_t aRow) override
    {
        rendered.push_back(aRow);
        // An unlinked stage has no source and still renders, so ring behaviour can be tested
        // without a graph.
        if (source) {
            source->GetRow(aRow, sourcePort);
        }
        for (int32_t p = 0; p < Ports(); ++p) {
            // Ports lie LineStride() apart but only width bytes are set. Row 3 of port 2 holds 5,
            // and row -1 of port 0 holds 0xFF.
            std::memset(aBuffer + p * LineStride(), (aRow + p) & 0xFF, static_cast<size_t>(width));
        }
    }
    std::vector<int32_t> rendered;

protected:
    // Unpadded bytes of one port's row; Prepare rounds them up to 16, so a width of 21 gives a
    // stride of 32.
    int64_t LineBytes() const override { return width; }
};

TEST(ZrPxPlaneSourceTest, RowsOutsideThePlaneRepeatItsEdgeRowsInEitherPitch)
{
    // Ten rows of four bytes; row r holds r in every byte.
    std::vector<uint8_t> rows(40);
    for (int r = 0; r < 10; ++r) {
        std::memset(rows.data() + 4 * r, r, 4);
    }
    struct Case
    {
        int32_t asked, expected;
    };
    // Rows below 0 answer as row 0 and rows above 9 as row 9, so a filter window may run over
    // either edge.
    const Case cases[] = {{-3, 0}, {-1, 0}, {0, 0}, {5, 5}, {9, 9}, {10, 9}, {14, 9}};
    ZrPxPlaneSource down(4, 10, kNodeTestGrey), up(4, 10, kNodeTestGrey);
    down.Bind(rows.data(), 4, nullptr);
    // Bottom-up: the top row is the last in memory.
    std::vector<uint8_t> flipped(40);
    for (int r = 0; r < 10; ++r) {
        std::memcpy(flipped.data() + 4 * (9 - r), rows.data() + 4 * r, 4);
    }
    // Byte 36 is where the last row in memory starts, and the pitch of -4 walks back from there:
    // row 5 lies at 36 - 20 = 16.
    up.Bind(flipped.data() + 36, -4, nullptr);
    for (const Case& c : cases) {
        // Pointers are compared, not bytes: the source must hand out the bound memory itself and
        // not a copy.
        EXPECT_EQ(down.GetRow(c.asked, 0), rows.data() + 4 * c.expected) << c.asked;
        EXPECT_EQ(up.GetRow(c.asked, 0), flipped.data() + 4 * (9 - c.expected)) << c.asked;
        EXPECT_EQ(up.GetRow(c.asked, 0)[0], c.expected);
    }
    uint8_t buffer[8];
    // The last four bytes act as a guard, since ReadRow may write just the four bytes of the row.
    std::memset(buffer, 0xEE, sizeof buffer);
    up.ReadRow(buffer, 14);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{9, 9, 9, 9, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_FALSE(up.HasRowRing());
    EXPECT_EQ(up.GetFormatCode(0), kNodeTestGrey);
}

TEST(ZrPxPlaneSourceTest, AnUnboundOrEmptyPlaneGivesNoRow)
{
    ZrPxPlaneSource unbound(4, 10, kNodeTestGrey);
    EXPECT_EQ(unbound.GetRow(0, 0), nullptr);
    uint8_t row[4] = {};
    ZrPxPlaneSource empty(4, 0, kNodeTestGrey);
    // Real memory is bound here, so the null row can come only from the height of zero.
    empty.Bind(row, 4, nullptr);
    EXPECT_EQ(empty.GetRow(0, 0), nullptr);
}

TEST(ZrPxConstPlaneTest, OneRowForEveryRowAndReadRowFillsExactlyTheRowBytes)
{
    CZrTestStageGraph graph;
    ZrPxConstPlane* plane = ZrPxConstPlane::Create(7, 3, ZrPxCode_Make(ZR_PX_LAYOUT_UYVY, 2, 7), 128);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->RowBytes(), 16); // 7 samples of UYVY: four groups
    const uint8_t* row = plane->GetRow(0, 0);
    // Rows outside 0 .. 2 are asked as well, and all of them must give the same pointer.
    for (int32_t y : {-5, 1, 2, 100}) {
        EXPECT_EQ(plane->GetRow(y, 0), row);
    }
    EXPECT_EQ(std::vector<uint8_t>(row, row + 16), std::vector<uint8_t>(16, 128));
    // Four bytes more than the row; they must still be zero after ReadRow.
    std::vector<uint8_t> buffer(20, 0);
    plane->ReadRow(buffer.data(), 9);
    EXPECT_EQ(buffer, [] {
        std::vector<uint8_t> v(16, 128);
        v.resize(20, 0);
        return v;
    }());
    plane->Destroy(1);
}

TEST(ZrPxStageTest, PrepareSizesADoubledTableOverOneRingOfSixteenByteRows)
{
    CCountingStage stage(21, 8, 3);
    // The two windows join to -2 .. 1, which needs 1 + 2 + 1 = 4 ring rows. With three ports of 32
    // bytes each ring row takes 96 bytes.
    stage.RequestRows(-2, 1);
    stage.RequestRows(0, 0);
    ASSERT_TRUE(stage.Prepare());
    EXPECT_EQ(stage.LineStride(), 32);
    EXPECT_EQ(stage.RingSize(), 4);
    EXPECT_EQ(stage.RingPos(), 0);
    EXPECT_EQ(stage.LastRow(), ZrPxStage::kNoRow);
    // The table has eight entries for four rows, entry 4 + i repeating entry i, so four entries in
    // a row can be read from any start 0 .. 3 without wrapping.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stage.RingRow(i), stage.RingRow(4 + i));
        EXPECT_EQ(stage.RingRow(i), stage.RingRow(0) + i * 3 * 32);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stage.RingRow(0)) % 16, 0u);
    // Port p lies p line strides into the ring row.
    const uint8_t* port0 = stage.GetRow(3, 0);
    EXPECT_EQ(stage.GetRow(3, 2), port0 + 64);
    EXPECT_EQ(stage.GetRow(3, 2)[0], 5);
    // Ports run from 0 to 2, so port 3 gives null instead of an address past the ring row.
    EXPECT_EQ(stage.GetRow(3, 3), nullptr);
}

TEST(ZrPxStageTest, RowsAreRenderedOnceAndAnsweredFromTheRing)
{
    CCountingStage stage(4, 20);
    // Three rows of ring, which sets the limit between filling a gap and skipping it in the steps
    // below.
    stage.RequestRows(-1, 1);
    ASSERT_TRUE(stage.Prepare());
    // The first window of a (-1, 1) consumer producing row 0: row -1 first, then 0 and 1 as they are asked.
    stage.GetRow(-1, 0);
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{-1}));
    stage.GetRow(0, 0);
    stage.GetRow(1, 0);
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{-1, 0, 1}));
    // Producing row 1 asks 0, 1, 2: only 2 is new.
    for (int32_t y : {0, 1, 2}) {
        EXPECT_EQ(stage.GetRow(y, 0)[0], y);
    }
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{-1, 0, 1, 2}));
    // Row 5 twice renders it once; row 4 afterwards comes from the ring.
    stage.rendered.clear();
    EXPECT_EQ(stage.GetRow(4, 0)[0], 4); // 3 on the way
    EXPECT_EQ(stage.GetRow(5, 0)[0], 5);
    EXPECT_EQ(stage.GetRow(5, 0)[0], 5);
    EXPECT_EQ(stage.GetRow(4, 0)[0], 4);
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{3, 4, 5}));
    // More than a ring ahead: only the row asked for.
    stage.rendered.clear();
    // Row 12 is seven past the last row, 5, and the ring holds three. Rows 6 .. 11 are skipped,
    // since none is needed to answer this request.
    EXPECT_EQ(stage.GetRow(12, 0)[0], 12);
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{12}));
}

TEST(ZrPxStageTest, ARowOlderThanTheRingIsRenderedAgainNotReadOutsideTheTable)
{
    CCountingStage stage(4, 40);
    stage.RequestRows(-1, 1);
    ASSERT_TRUE(stage.Prepare());
    // After this loop the ring holds rows 7, 8 and 9.
    for (int32_t y = 0; y < 10; ++y) {
        stage.GetRow(y, 0);
    }
    stage.rendered.clear();
    EXPECT_EQ(stage.GetRow(2, 0)[0], 2);
    EXPECT_EQ(stage.GetRow(1, 0)[0], 1); // not the stale ring row of 9, 8 or 7
    // Going back to row 1 restarted the ring, so row 2 counts as new and is rendered a second
    // time.
    EXPECT_EQ(stage.GetRow(2, 0)[0], 2);
    EXPECT_EQ(stage.rendered, (std::vector<int32_t>{2, 1, 2}));
}

TEST(ZrPxStageTest, ReadRowRendersIntoTheCallersMemoryAndLeavesTheRing)
{
    CCountingStage stage(4, 8);
    stage.RequestRows(0, 0);
    ASSERT_TRUE(stage.Prepare());
    stage.GetRow(2, 0);
    // ReadRow must leave both values alone: if it moved them, the ring would claim to hold row 6
    // where row 2 still lies.
    const int32_t pos = stage.RingPos(), last = stage.LastRow();
    std::vector<uint8_t> buffer(4, 0);
    stage.ReadRow(buffer.data(), 6);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4, 6));
    EXPECT_EQ(stage.RingPos(), pos);
    EXPECT_EQ(stage.LastRow(), last);
    EXPECT_EQ(stage.GetRow(2, 0)[0], 2);
}

TEST(ZrPxStageTest, AnUnpreparedStageGivesNoRow)
{
    CCountingStage stage(4, 8);
    EXPECT_EQ(stage.GetRow(0, 0), nullptr);
    // Without ring memory there is nowhere to render to, so RenderRow must not even be called.
    EXPECT_TRUE(stage.rendered.empty());
}

TEST(ZrPxStageTest, ASharedNodePreparedTwiceEqualsOnePrepareOfTheUnionOfTheWindows)
{
    CCountingStage shared(16, 8), single(16, 8);
    shared.RequestRows(-1, 0);
    ASSERT_TRUE(shared.Prepare());
    // The second window widens the first from -1 .. 0 to -1 .. 2, so this Prepare has to grow the
    // ring from two rows to four and start it afresh.
    shared.RequestRows(0, 2);
    ASSERT_TRUE(shared.Prepare());
    single.RequestRows(-1, 2);
    ASSERT_TRUE(single.Prepare());
    EXPECT_EQ(shared.RingSize(), single.RingSize());
    EXPECT_EQ(shared.RingSize(), 4);
    EXPECT_EQ(shared.LineStride(), single.LineStride());
    EXPECT_EQ(shared.RingPos(), 0);
    EXPECT_EQ(shared.LastRow(), ZrPxStage::kNoRow);
    for (int32_t i = 0; i < 8; ++i) {
        // One port and a stride of 16: entry 5 is the same row as entry 1, 16 bytes in.
        EXPECT_EQ(shared.RingRow(i), shared.RingRow(0) + (i % 4) * 16);
    }
}

TEST(ZrPxStageTest, RequestsReachTheSourceOfOneSourceStagesOnly)
{
    CCountingStage leafLike(4, 8), forwarding(4, 8), multi(4, 8, 1, false);
    forwarding.Link(&leafLike); // links with (0, 0)
    // The source's own (0, 0) is widened by the forwarded window to -3 .. 2.
    forwarding.RequestRows(-3, 2);
    EXPECT_EQ(leafLike.WindowFirst(), -3);
    EXPECT_EQ(leafLike.WindowLast(), 2);
    CCountingStage other(4, 8);
    multi.Link(&other);
    multi.RequestRows(-5, 5);
    // The source keeps the (0, 0) from Link although the stage itself recorded -5 .. 5.
    EXPECT_EQ(other.WindowFirst(), 0);
    EXPECT_EQ(other.WindowLast(), 0);
    EXPECT_EQ(multi.WindowFirst(), -5);
}

TEST(ZrPxStageTest, AChainPulledByAWindowedConsumerRendersEachRowOfEachStageOnce)
{
    std::vector<uint8_t> rows(4 * 6, 1);
    CZrTestStageGraph graph;
    ZrPxPlaneSource* plane = graph.Plane(rows.data(), 4, 4, 6, kNodeTestGrey);
    CCountingStage* inner = graph.Add<CCountingStage>(4, 6);
    CCountingStage* outer = graph.Add<CCountingStage>(4, 6);
    inner->Link(plane);
    outer->Link(inner);
    // Asked of the outer stage alone, the window travels through the inner stage to the plane, so
    // both stages keep three rows.
    outer->RequestRows(-1, 1); // a vertical filter over the outer stage
    for (int run = 0; run < 2; ++run) {
        // Prepare on the last stage must reach the inner one too, and in the second run it must
        // make both render all rows anew.
        ASSERT_TRUE(outer->Prepare());
        inner->rendered.clear();
        outer->rendered.clear();
        for (int32_t y = 0; y < 6; ++y) {
            // Eighteen requests in all for eight different rows; the other ten have to come from
            // the ring.
            for (int32_t k = -1; k <= 1; ++k) {
                ASSERT_NE(outer->GetRow(y + k, 0), nullptr);
            }
        }
        // Each stage renders rows -1 .. 6 once.
        const std::vector<int32_t> expected{-1, 0, 1, 2, 3, 4, 5, 6};
        EXPECT_EQ(outer->rendered, expected) << run;
        EXPECT_EQ(inner->rendered, expected) << run;
    }
}

} // namespace
