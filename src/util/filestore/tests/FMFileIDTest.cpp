// File ids: the text form that names log lines and cache files, the order of every table keyed by id, new ids.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FMFileID.h"

TEST(FMFileIDTest, TextFormHasALowerCaseThirdGroup)
{
    struct Case
    {
        FMFileID m_id;
        const char* m_text;
    };
    // The second row uses 0xABCD in the second, third and fourth groups, so the odd case of the
    // third shows beside its neighbours. The first two bytes of the last field form the fourth
    // group, the other six the fifth.
    const Case cases[] = {
        {FMFileID_None, "{00000000-0000-0000-0000-000000000000}"},
        {{0xDEADBEEF, 0xABCD, 0xABCD, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}},
         "{DEADBEEF-ABCD-abcd-ABCD-EF0123456789}"},
        {{1, 2, 0xF, {0, 0, 0, 0, 0, 0, 0, 0xFF}}, "{00000001-0002-000f-0000-0000000000FF}"},
    };
    for (const Case& c : cases) {
        CKwString text = FMFileIDToString(c.m_id);
        EXPECT_EQ(text, c.m_text);
        // 32 hex digits, four dashes and two braces.
        EXPECT_EQ(text.size(), 38u);
    }
}

TEST(FMFileIDTest, OrderIsUnsignedFieldByField)
{
    // Each row orders before the next.
    const FMFileID rising[] = {
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x7F}},
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x80}}, // Data4 bytes compare unsigned
        {0, 0, 0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, 0xFFFF, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x80000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    const size_t count = sizeof(rising) / sizeof(rising[0]);
    for (size_t i = 0; i < count; ++i) {
        // Ordered tables need an id not to be less than itself, or a lookup would miss equal keys.
        EXPECT_FALSE(rising[i] < rising[i]) << i;
        // Every later row is compared, not just the next, in both directions: 45 pairs for ten
        // rows.
        for (size_t j = i + 1; j < count; ++j) {
            EXPECT_TRUE(rising[i] < rising[j]) << i << " " << j;
            EXPECT_FALSE(rising[j] < rising[i]) << i << " " << j;
        }
    }
}

TEST(FMFileIDTest, NewIdsAreDistinctAndNeverNone)
{
    std::set<std::string> texts;
    for (int i = 0; i < 32; ++i) {
        // Starting from the none id exposes a call that leaves its argument untouched.
        FMFileID id = FMFileID_None;
        CoCreateFMFileID(id);
        EXPECT_FALSE(id == FMFileID_None);
        texts.insert(FMFileIDToString(id));
    }
    // The set merges equal texts, so a single repeated id would bring the size down to 31.
    EXPECT_EQ(texts.size(), 32u);
}
