// The co-browsing helpers: port repair by browser version, the registry values, the window font's parts, and the
// tab title cut on a character boundary (code page 936 and 1252).
#include <gtest/gtest.h>

#include "CCoBrowseComp.h"
#include "CoBrowseTestKit.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformRegistry.h"

namespace {

// Writes the Version value that GetIEMajorVersion is expected to read. A failed ASSERT here
// returns from this helper only; the calling test runs on.
void SetIEVersion(const char* aVersion)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, nullptr,
                                             0, KEY_WRITE, nullptr, &key, nullptr));
    // The size counts the terminating zero, which a REG_SZ value should include: "5.5" is stored
    // as 4 bytes.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(aVersion),
                   static_cast<DWORD>(std::strlen(aVersion) + 1));
    RegCloseKey(key);
}

} // namespace

// The version is changed halfway through, from 6 to 5, so this also holds GetIEMajorVersion to
// reading the registry anew on each call; a cached value would fail the second half.
TEST(CoBrowseHelpersTest, PortRepairByBrowserVersion)
{
    CCoBrowseTestRegistry registry;
    SetIEVersion("6.0.2900.2180");
    EXPECT_EQ(6, GetIEMajorVersion());
    struct CCase
    {
        const char* m_url;
        const char* m_repaired;
    } cases[] = {
        {"http://a.example:99999", "http://a.example:0"},
        {"http://a.example:70000", "http://a.example:0"},
        {"http://a.example:65536", "http://a.example:65536"}, // 65536 itself passes
        {"http://a.example:8080/x", "http://a.example:8080/x"},
        {"http://a.example:70000/", "http://a.example:70000/"},
        {"http://a.example:070000", "http://a.example:070000"}, // not the number's own decimal form
        {"about:blank", "about:blank"},
    };
    // Only a port above 65536 that ends the address is replaced by 0. With a slash after it, 70000
    // stays, and so does 070000, because its text differs from "70000".
    for (const CCase& c : cases)
        EXPECT_EQ(c.m_repaired, CoBrowseRepairPort(c.m_url)) << c.m_url;
    // Before version 6 the address becomes the syntax error page.
    SetIEVersion("5.5");
    EXPECT_EQ(5, GetIEMajorVersion());
    EXPECT_EQ(GetSyntaxErrorPage(), CoBrowseRepairPort("http://a.example:99999"));
    EXPECT_EQ(0u, GetSyntaxErrorPage().find("res://"));
    EXPECT_NE(std::string::npos, GetSyntaxErrorPage().find("\\shdoclc.dll/syntax.htm"));
}

TEST(CoBrowseHelpersTest, ScriptDebuggerSwitchesOnlyWhereTheKeyExists)
{
    CCoBrowseTestRegistry registry;
    // Called while the Main key is absent: the failing open below shows that the call did not
    // create it. The second call, after the key is made, has to write both values.
    DisableScriptDebugger();
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0, KEY_READ, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0,
                                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
    DisableScriptDebugger();
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main", 0, KEY_READ, &key));
    for (const char* name : {"Disable Script Debugger", "DisableScriptDebuggerIE"}) {
        char value[16] = {};
        // RegQueryValueExA takes the buffer's size in and puts the data's size out, so it is set
        // again for each name.
        DWORD size = sizeof(value);
        DWORD type = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_STREQ("yes", value);
    }
    RegCloseKey(key);
}

// The charset follows the whole language id, not just the primary language: 1028 gives 136, while
// 2052, 3076, 4100 and 5124 give 134. The last two rows, 1033 and 1031, show the fallback of 1.
TEST(CoBrowseHelpersTest, CharsetByLanguageAndFontFromResources)
{
    struct CCase
    {
        LANGID m_language;
        BYTE m_charset;
    } cases[] = {{1028, 136}, {1041, 128}, {1042, 130}, {2066, 130}, {2052, 134},
                 {3076, 134}, {4100, 134}, {5124, 134}, {1033, 1},   {1031, 1}};
    for (const CCase& c : cases)
        EXPECT_EQ(c.m_charset, CoBrowseCharset(c.m_language)) << c.m_language;
    // kwcomptres names Tahoma at 9 points: a height of -10 (9 x -1.2, truncated).
    EXPECT_EQ("Tahoma", CoBrowseFontName());
    // 9 x -1.2 is -10.8, so rounding instead of truncating would give -11 and fail here.
    EXPECT_EQ(-10, CoBrowseFontSize());
}

// The limit is 8 bytes, not 8 characters. Under code page 936 the Chinese characters here take two
// bytes each, so a cut at byte 8 can fall inside one; the whole character is then dropped and the
// title comes out at 7 bytes.
TEST(CoBrowseHelpersTest, TitlesCutOnACharacterBoundaryUnderCodePage936)
{
    struct CCase
    {
        const char16_t* m_title;
        const char16_t* m_shown;
    } cases[] = {
        {u"ABCDEFGHIJ", u"ABCDEFGH"},
        {u"ABCDEFGH", u"ABCDEFGH"},
        {u"\u4E2D\u6587\u6807\u9898\u9875", u"\u4E2D\u6587\u6807\u9898"}, // 10 bytes: four characters fit
        {u"A\u4E2D\u6587\u6807\u9898", u"A\u4E2D\u6587\u6807"}, // 9 bytes: the last character would be cut
        {u"ABCDEFG\u4E2D", u"ABCDEFG"},
    };
    // CP_ACP below follows this setting, so it has to come before the conversions. It outlives the
    // test, which is why 1252 is set again at the end.
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(936));
    for (const CCase& c : cases) {
        const std::u16string title(c.m_title);
        char ansi[64] = {};
        // With an explicit length no terminating zero is written or counted, so n is the title's
        // exact byte count: "A" and four Chinese characters give 1 + 4 x 2 = 9.
        const int n =
            WideCharToMultiByte(CP_ACP, 0, title.data(), static_cast<int>(title.size()), ansi, 64, nullptr, nullptr);
        const std::string cut = CoBrowseCutTitle(std::string(ansi, static_cast<size_t>(n)));
        EXPECT_LE(cut.size(), 8u);
        WCHAR back[64] = {};
        // Converting back exposes a split character: half of one left at the end would not compare
        // equal to the expected text, though the size check alone would pass.
        const int m = MultiByteToWideChar(CP_ACP, 0, cut.data(), static_cast<int>(cut.size()), back, 64);
        EXPECT_EQ(std::u16string(c.m_shown), std::u16string(back, static_cast<size_t>(m)));
    }
    ASSERT_TRUE(KwPlatformSetAnsiCodePage(1252));
}
