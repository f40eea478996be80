#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KwPlatformGuid.h"

TEST(KwPlatformGuidTest, NewGuidsAreRandomVersionFour)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 & 0xF000u, 0x4000u);
        EXPECT_EQ(guid.Data4[0] & 0xC0u, 0x80u);
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof(guid)));
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(KwPlatformGuidTest, EqualityComparesAllSixteenBytes)
{
    GUID a = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    GUID b = a;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(IsEqualGUID(a, b));
    b.Data4[7] = 12;
    EXPECT_TRUE(a != b);
}
