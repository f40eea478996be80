#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KwPlatformGuid.h"
#include "KwPlatformOle.h"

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

TEST(KwPlatformGuidTest, StringFromGuidIsRegistryFormUpperCase)
{
    const GUID guid = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
    OLECHAR text[40];
    EXPECT_EQ(39, StringFromGUID2(guid, text, 40));
    EXPECT_EQ(std::u16string(u"{34A715A0-6587-11D0-924A-0020AFC7AC4D}"), std::u16string(text));
    // Too small a buffer, or none: nothing written.
    text[0] = u'x';
    EXPECT_EQ(0, StringFromGUID2(guid, text, 38));
    EXPECT_EQ(u'x', text[0]);
    EXPECT_EQ(0, StringFromGUID2(guid, nullptr, 39));
}
