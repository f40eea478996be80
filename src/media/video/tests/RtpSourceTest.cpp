#include "RtpSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
struct Source
{
    CRTPSource* s = nullptr;
    explicit Source(bool aProbation = false, uint32_t aSsrc = 7) { EXPECT_EQ(CreateSource(aSsrc, &s, aProbation), 0); }
    ~Source() { DestroySource(s); }
};
} // namespace

TEST(RtpSourceTest, SequenceTrackingFollowsRfc3550)
{
    struct Step
    {
        uint16_t seq;
        bool accepted;
        uint32_t maxSeq;
        uint32_t cycles;
        uint32_t baseSeq;
    };
    struct Case
    {
        const char* what;
        uint16_t init;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"in order, jump, restart, reordered",
         1000,
         {{1001, true, 1001, 0, 1000},
          {5000, false, 1001, 0, 1000},
          {5001, true, 5001, 0, 5001},
          {4990, true, 5001, 0, 5001}}},
        {"wrap", 65534, {{65535, true, 65535, 0, 65534}, {0, true, 0, 65536, 65534}, {2, true, 2, 65536, 65534}}},
        {"jump back by more than 100 is a new stream only when repeated",
         500,
         {{300, false, 500, 0, 500}, {300, false, 500, 0, 500}, {301, true, 301, 0, 301}}},
        {"duplicate keeps the state", 10, {{11, true, 11, 0, 10}, {11, true, 11, 0, 10}}},
        {"forward gap below 3000 across the wrap", 65000, {{1000, true, 1000, 65536, 65000}}},
    };
    for (const Case& c : cases) {
        Source src;
        ASSERT_TRUE(InitSequence(src.s, c.init));
        EXPECT_EQ(src.s->lastReportedSeq, c.init);
        for (const Step& st : c.steps) {
            EXPECT_EQ(UpdateSequence(src.s, st.seq), st.accepted) << c.what << " seq " << st.seq;
            EXPECT_EQ(src.s->maxSeq, st.maxSeq) << c.what << " seq " << st.seq;
            EXPECT_EQ(src.s->cycles, st.cycles) << c.what << " seq " << st.seq;
            EXPECT_EQ(src.s->baseSeq, st.baseSeq) << c.what << " seq " << st.seq;
        }
    }
}

TEST(RtpSourceTest, ProbationAcceptsTheSecondPacketInSequence)
{
    for (uint16_t first : {uint16_t{0}, uint16_t{1234}, uint16_t{65535}}) {
        Source src(true);
        EXPECT_EQ(src.s->probation, -1);
        EXPECT_FALSE(UpdateSequence(src.s, first)) << first;
        EXPECT_FALSE(UpdateSequence(src.s, static_cast<uint16_t>(first + 5))) << "out of order restarts";
        EXPECT_TRUE(UpdateSequence(src.s, static_cast<uint16_t>(first + 6))) << first;
        EXPECT_EQ(src.s->received, 1u);
        EXPECT_EQ(src.s->baseSeq, static_cast<uint16_t>(first + 6));
        EXPECT_TRUE(UpdateSequence(src.s, static_cast<uint16_t>(first + 7)));
        EXPECT_EQ(src.s->received, 2u);
    }
}

TEST(RtpSourceTest, RecordFunctionsRefuseBadRecordsAndItems)
{
    EXPECT_EQ(CreateSource(1, nullptr, false), -10);
    EXPECT_EQ(DestroySource(nullptr), -10);
    Source src;
    EXPECT_TRUE(SetSdesItem(src.s, 1, "root@host", 9));
    EXPECT_TRUE(SetSdesItem(src.s, 1, "me@there", 8)) << "replaces";
    EXPECT_STREQ(GetSdesItem(src.s, 1), "me@there");
    EXPECT_FALSE(SetSdesItem(src.s, 9, "x", 1));
    EXPECT_FALSE(SetSdesItem(src.s, 0, "x", 1));
    EXPECT_EQ(GetSdesItem(src.s, 9), nullptr);
    EXPECT_STREQ(GetSdesItem(src.s, 1), "me@there") << "unchanged by the refused type";
    CRTPSource forged;
    forged.validity = 1;
    EXPECT_EQ(DestroySource(&forged), -30);
    EXPECT_FALSE(InitSequence(&forged, 3));
    EXPECT_FALSE(UpdateSequence(&forged, 3));
    EXPECT_FALSE(SetSdesItem(&forged, 1, "x", 1));
}

TEST(RtpSourceTest, ListFindsCreatesRemovesAndRotatesContributors)
{
    CRTPSourceList list;
    CRTPSource* local = list.FindOrCreate(0x50, false, true);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(list.LocalSsrc(), 0x50u);
    EXPECT_EQ(list.FindOrCreate(0x50, false, false), local);
    list.FindOrCreate(0x30, true, false);
    list.FindOrCreate(0x40, false, false);
    EXPECT_EQ(list.Count(), 3);
    std::vector<uint32_t> order;
    list.ForEach([&](CRTPSource* s) { order.push_back(s->ssrc); });
    EXPECT_EQ(order, (std::vector<uint32_t>{0x30, 0x40, 0x50}));
    EXPECT_EQ(list.Find(0x30)->probation, -1);
    EXPECT_EQ(list.Remove(0x99), -1);
    EXPECT_TRUE(list.SetSdesItem(0x40, 2, "Ann", 3));
    EXPECT_STREQ(list.GetSdesItem(0x40, 2), "Ann");
    EXPECT_FALSE(list.SetSdesItem(0x41, 2, "Ann", 3));
    list.SetHasNewsAll(1);
    EXPECT_EQ(list.Find(0x30)->hasNews, 1);

    list.AddContributor(0x30);
    list.AddContributor(0x40);
    list.AddContributor(0x40);
    EXPECT_EQ(list.ContributorCount(), 2);
    EXPECT_EQ(list.NextContributor(), 0x30u);
    EXPECT_EQ(list.NextContributor(), 0x40u);
    EXPECT_EQ(list.NextContributor(), 0x30u);
    list.RemoveContributor(0x30);
    EXPECT_EQ(list.ContributorCount(), 1);
    EXPECT_EQ(list.NextContributor(), 0x40u);
    EXPECT_EQ(list.Remove(0x40), 0);
    EXPECT_EQ(list.ContributorCount(), 0);
    EXPECT_EQ(list.Find(0x40), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST(RtpSourceTest, ReportListKeepsThePreviousBlock)
{
    CRTCPReportList reports;
    RtpWire::ReportBlock b;
    b.ssrc = 0x50;
    b.cumulativeLost = 10;
    b.extendedHighest = 1000;
    CRTPTime t0{100, 0};
    reports.Store(0x30, b, t0);
    RtpWire::ReportBlock got;
    uint32_t previousLost = 99;
    double interval = -1;
    ASSERT_TRUE(reports.Lookup(0x30, 0x50, &got, &previousLost, &interval));
    EXPECT_EQ(previousLost, 0u) << "first block";
    EXPECT_EQ(interval, 0.0);
    b.cumulativeLost = 15;
    b.extendedHighest = 1100;
    reports.Store(0x30, b, t0.AddMicroseconds(2500000));
    ASSERT_TRUE(reports.Lookup(0x30, 0x50, &got, &previousLost, &interval));
    EXPECT_EQ(got.cumulativeLost, 15u);
    EXPECT_EQ(previousLost, 10u);
    EXPECT_DOUBLE_EQ(interval, 2500000.0);
    EXPECT_FALSE(reports.Lookup(0x50, 0x30, &got, nullptr, nullptr));

    b.ssrc = 0x50;
    b.cumulativeLost = 1;
    reports.Store(0x20, b, t0);
    CRTPTime arrival;
    ASSERT_TRUE(reports.FindAbout(0x50, &got, &previousLost, &arrival));
    EXPECT_EQ(got.cumulativeLost, 1u) << "the first in key order: reporter 0x20";
    b.ssrc = 0x60;
    reports.Store(0x30, b, t0);
    EXPECT_EQ(reports.Size(), 3u);
    reports.RemoveSsrc(0x30);
    EXPECT_EQ(reports.Size(), 1u);
    EXPECT_FALSE(reports.FindAbout(0x60, nullptr, nullptr, nullptr));
}
