#include <gtest/gtest.h>

#include "MirrorTestRects.h"

#include "ClippedUpdateTracker.h"
#include "SimpleUpdateTracker.h"

TEST(CUpdateTrackerTest, CopiesWithCopySupportOffCountAsChanges)
{
    CSimpleUpdateTracker tracker;
    tracker.AddCopied(CRegion(RECT{0, 0, 10, 10}), POINT{5, 5});
    EXPECT_TRUE(tracker.GetCopiedRegion()->IsEmpty());
    EXPECT_TRUE(SameRect(tracker.GetChangedRegion()->GetBoundingRect(), RECT{0, 0, 10, 10}));
    UpdateInfo info;
    tracker.GetUpdate(info);
    EXPECT_TRUE(info.m_Copied.empty());
    ASSERT_EQ(info.m_Changed.size(), 1u);
    EXPECT_FALSE(tracker.IsEmpty());
    tracker.Clear();
    EXPECT_TRUE(tracker.IsEmpty());
}

TEST(CUpdateTrackerTest, ClippedTrackerPassesOnlyTheClippedPart)
{
    CSimpleUpdateTracker child;
    CClippedUpdateTracker clipped(child, CRegion(RECT{0, 0, 100, 100}));
    clipped.AddChanged(CRegion(RECT{50, 50, 200, 200}));
    clipped.AddCached(CRegion(RECT{150, 150, 200, 200}));
    EXPECT_TRUE(SameRect(child.GetChangedRegion()->GetBoundingRect(), RECT{50, 50, 100, 100}));
    EXPECT_TRUE(child.GetCachedRegion()->IsEmpty());
}

TEST(CUpdateTrackerTest, ClippedCopyFromOutsideBecomesAChange)
{
    // Copy support on in the child, to see which part stays a copy: moved 20 to the right, the destination's
    // left 20 columns have their source outside the clip.
    CSimpleUpdateTracker child(TRUE);
    CClippedUpdateTracker clipped(child, CRegion(RECT{0, 0, 100, 100}));
    clipped.AddCopied(CRegion(RECT{10, 0, 60, 10}), POINT{20, 0});
    EXPECT_TRUE(SameRect(child.GetCopiedRegion()->GetBoundingRect(), RECT{20, 0, 60, 10}));
    EXPECT_TRUE(SameRect(child.GetChangedRegion()->GetBoundingRect(), RECT{10, 0, 20, 10}));
    // Of a destination reaching beyond the clip only the inside part arrives, here as a change since its source
    // (140..150) lies outside.
    CSimpleUpdateTracker other(TRUE);
    CClippedUpdateTracker clipped2(other, CRegion(RECT{0, 0, 100, 100}));
    clipped2.AddCopied(CRegion(RECT{90, 0, 130, 10}), POINT{-50, 0});
    EXPECT_TRUE(other.GetCopiedRegion()->IsEmpty());
    EXPECT_TRUE(SameRect(other.GetChangedRegion()->GetBoundingRect(), RECT{90, 0, 100, 10}));
}

TEST(CUpdateTrackerTest, FlushMovesThePartInsideTheClip)
{
    CSimpleUpdateTracker tracker(TRUE);
    tracker.AddChanged(CRegion(RECT{0, 0, 200, 10}));
    tracker.AddCached(CRegion(RECT{0, 50, 10, 60}));
    CRegion copied(RECT{0, 100, 10, 110});
    copied.AddRect(RECT{0, 120, 10, 130});
    tracker.AddCopied(copied, POINT{0, 5});

    UpdateInfo info;
    tracker.FlushUpdate(info, CRegion(RECT{0, 0, 100, 200}));
    ASSERT_EQ(info.m_Changed.size(), 1u);
    EXPECT_TRUE(SameRect(info.m_Changed[0], RECT{0, 0, 100, 10}));
    ASSERT_EQ(info.m_Cached.size(), 1u);
    // Moved down: the lower rectangle first, so no copy reads what another wrote.
    ASSERT_EQ(info.m_Copied.size(), 2u);
    EXPECT_EQ(info.m_Copied[0].top, 120);
    EXPECT_EQ(info.m_CopyDelta.y, 5);
    // Outside the clip stays.
    EXPECT_TRUE(SameRect(tracker.GetChangedRegion()->GetBoundingRect(), RECT{100, 0, 200, 10}));
    EXPECT_TRUE(tracker.GetCachedRegion()->IsEmpty());

    CSimpleUpdateTracker target;
    tracker.FlushUpdate(target, CRegion(RECT{0, 0, 1000, 1000}));
    EXPECT_TRUE(tracker.IsEmpty());
    EXPECT_TRUE(SameRect(target.GetChangedRegion()->GetBoundingRect(), RECT{100, 0, 200, 10}));
}

TEST(CUpdateTrackerTest, ACopyKeepsItsOwnRegions)
{
    CSimpleUpdateTracker tracker;
    tracker.AddChanged(CRegion(RECT{0, 0, 4, 4}));
    CSimpleUpdateTracker copy(tracker);
    tracker.Clear();
    EXPECT_TRUE(SameRect(copy.GetChangedRegion()->GetBoundingRect(), RECT{0, 0, 4, 4}));
    CSimpleUpdateTracker target;
    copy.CopyTo(target);
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_FALSE(target.IsEmpty());
}
