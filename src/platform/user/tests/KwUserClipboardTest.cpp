#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "KwUserClipboard.h"

namespace KwUserClipboardCases {

HGLOBAL Text(const void* aBytes, size_t aSize)
{
    HGLOBAL memory = GlobalAlloc(GHND, aSize);
    std::memcpy(GlobalLock(memory), aBytes, aSize);
    GlobalUnlock(memory);
    return memory;
}

TEST(KwUserClipboardTest, EachTextFormatStandsInForTheOther)
{
    struct CKwCase
    {
        const char* m_Name;
        UINT m_Set;
        std::string m_Bytes; // with the NUL
        UINT m_Asked;
        std::string m_Expected;
    };
    const std::u16string wide = u"caf\u00e9 \u20ac";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2);
    const std::vector<CKwCase> cases = {
        {"W to A", CF_UNICODETEXT, wideBytes, CF_TEXT, std::string("caf\xe9 \x80", 7)},
        {"A to W", CF_TEXT, std::string("caf\xe9 \x80", 7), CF_UNICODETEXT, wideBytes},
        {"as set", CF_TEXT, std::string("plain", 6), CF_TEXT, std::string("plain", 6)},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_NE(SetClipboardData(c.m_Set, Text(c.m_Bytes.data(), c.m_Bytes.size())), nullptr);
        ASSERT_TRUE(CloseClipboard());
        EXPECT_TRUE(IsClipboardFormatAvailable(c.m_Asked));
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
        EXPECT_EQ(GetClipboardData(c.m_Asked), nullptr); // closed
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(c.m_Asked);
        ASSERT_NE(data, nullptr);
        const char* bytes = static_cast<const char*>(GlobalLock(data));
        EXPECT_EQ(std::string(bytes, GlobalSize(data)), c.m_Expected);
        GlobalUnlock(data);
        EXPECT_EQ(CountClipboardFormats(), 1);
        CloseClipboard();
    }
}

TEST(KwUserClipboardTest, OnlyTheOpenerChangesIt)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    bool otherOpened = true;
    bool otherSet = true;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr) != FALSE;
        otherSet = SetClipboardData(CF_TEXT, Text("x", 2)) != nullptr;
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherSet);
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, Text("y", 2)), nullptr); // not open any more
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(RegisterClipboardFormatA("Kw Private"), RegisterClipboardFormatW(u"kw private"));
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, (SIZE_T(1) << 40)), nullptr);
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(12345))),
              reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(12345)));
}

} // namespace KwUserClipboardCases
