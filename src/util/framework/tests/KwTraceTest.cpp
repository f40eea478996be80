#include "KwTrace.h"

#include <gtest/gtest.h>

#include <string>

#include "KwTestLogProbe.h"

TEST(CKwTraceTest, TenthsLevelsAreWrittenAsTheLogsLevels)
{
    struct Case
    {
        unsigned long level;
        const char* expected;
    } cases[] = {
        {0, "ERROR: t0"},
        {10, "WARN: t10"},
        {20, "info: t20"},
    };
    CKwTestLogProbe probe;
    for (const Case& c : cases)
        CKwTrace::instance()->trace_string(c.level, (std::string("t") + std::to_string(c.level)).c_str());
    for (const Case& c : cases)
        EXPECT_EQ(1u, probe.Count(c.expected)) << c.level;
    EXPECT_EQ(CKwTrace::instance(), CKwTrace::instance());
}

TEST(CKwTraceTest, RecorderChainsEveryTypeTheSenderUses)
{
    char buf[1024];
    CKwTrace::CKwLogRecorder rec(buf, sizeof(buf));
    rec << "n=" << -3 << "," << -4L << "," << 5u << "," << 6UL << "," << (unsigned short)7 << "," << CKwString("s")
        << "," << (const void*)0x10;
    EXPECT_STREQ("n=-3,-4,5,6,7,s,0x10", (char*)rec);
    CKwTestLogProbe probe;
    CKwTrace::instance()->trace_string(20, rec);
    EXPECT_EQ(1u, probe.Count("info: n=-3,-4,5,6,7,s,0x10"));
}
