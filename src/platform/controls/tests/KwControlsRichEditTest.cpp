// The rich edit classes through their messages: the one character format, the extended selection and limit, the
// event mask deciding EN_CHANGE, and the CR / CR LF counting.
#include <gtest/gtest.h>

#include <cstring>

#include "KwControlsRichEdit.h"
#include "KwControlsTestKit.h"
#include "KwPlatformModules.h"
#include "KwUserClipboard.h"

using namespace KwControlsTestKit;

namespace {

using CKwRows = std::vector<std::pair<int, int>>;

CHARFORMATW RichFormat(HWND aEdit)
{
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    SendMessageW(aEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

} // namespace

TEST(KwControlsRichEditTest, TheClassesExistInBothFormsAndTheWideOneMakesWideWindows)
{
    CKwParent parent;
    HWND wide =
        CreateWindowExA(0, RICHEDIT_CLASSA, "x", WS_CHILD, 0, 0, 50, 20, parent.Window(), nullptr, nullptr, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(IsWindowUnicode(wide)) << "RichEdit20A follows the A call";
    HWND unicode = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(RICHEDIT_CLASSW), reinterpret_cast<LPCWSTR>(u"x"),
                                   WS_CHILD, 0, 0, 50, 20, parent.Window(), nullptr, nullptr, nullptr);
    ASSERT_NE(unicode, nullptr);
    EXPECT_TRUE(IsWindowUnicode(unicode));
    HWND old = parent.Make(RICHEDIT_CLASS10A, u"", 0, RECT{0, 30, 50, 50}, 2);
    EXPECT_NE(old, nullptr);
}

TEST(KwControlsRichEditTest, TheCharacterFormatIsReadAndChangedWhole)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"Hello world", ES_MULTILINE, RECT{10, 10, 200, 80}, 70);
    ASSERT_NE(edit, nullptr);
    CHARFORMATW cf = RichFormat(edit);
    EXPECT_TRUE(cf.dwMask & CFM_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_AUTOCOLOR);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_EQ(cf.yHeight, 165);

    CHARFORMATW bold{};
    bold.cbSize = sizeof(bold);
    bold.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE;
    bold.dwEffects = CFE_BOLD;
    bold.crTextColor = RGB(200, 0, 0);
    bold.yHeight = 240;
    std::memcpy(bold.szFaceName, u"Arial", sizeof(u"Arial"));
    SendMessageW(edit, EM_SETSEL, 0, 5);
    EXPECT_EQ(SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold)), 1);
    cf = RichFormat(edit);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR) << "a colour given ends the automatic colour";
    EXPECT_EQ(cf.crTextColor, RGB(200, 0, 0));
    EXPECT_EQ(cf.yHeight, 240);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(cf.szFaceName)), u"Arial");

    CHARFORMATW italic{};
    italic.cbSize = sizeof(italic);
    italic.dwMask = CFM_ITALIC | CFM_BOLD;
    italic.dwEffects = CFE_ITALIC;
    EXPECT_EQ(SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&italic)), 1);
    cf = RichFormat(edit);
    EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD) << "the mask says which effects the call sets";
    EXPECT_EQ(cf.yHeight, 240) << "what the mask leaves out stays";

    // The A form of the structure for the A classes.
    HWND ansi =
        CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD, 0, 0, 50, 20, parent.Window(), nullptr, nullptr, nullptr);
    CHARFORMATA face{};
    face.cbSize = sizeof(face);
    face.dwMask = CFM_FACE;
    std::strcpy(face.szFaceName, "Courier New");
    SendMessageA(ansi, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&face));
    CHARFORMATA got{};
    got.cbSize = sizeof(got);
    SendMessageA(ansi, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&got));
    EXPECT_STREQ(got.szFaceName, "Courier New");
}

TEST(KwControlsRichEditTest, ParagraphsAreOneCrInsideAndCrLfOutside)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"", ES_MULTILINE, RECT{10, 10, 200, 80}, 71);
    SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(u"ab\r\ncd\nef"));
    EXPECT_EQ(TextOf(edit), u"ab\r\ncd\r\nef");
    EXPECT_EQ(GetWindowTextLengthW(edit), 10);
    GETTEXTLENGTHEX plain{GTL_NUMCHARS, 1200};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&plain), 0), 8);
    GETTEXTLENGTHEX crlf{GTL_USECRLF, 1200};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&crlf), 0), 10);
    CHARRANGE range{3, 5};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARRANGE got{};
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.cpMin, 3);
    EXPECT_EQ(got.cpMax, 5);
    char16_t buffer[16] = {};
    TEXTRANGEW text{{2, 6}, reinterpret_cast<LPWSTR>(buffer)};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&text)), 4);
    EXPECT_EQ(std::u16string(buffer), u"\rcd\r");
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"XY\r\nZ"));
    EXPECT_EQ(TextOf(edit), u"ab\r\nXY\r\nZ\r\nef");
}

TEST(KwControlsRichEditTest, ChangesNotifyOnlyWhenTheEventMaskAsks)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"", 0, RECT{10, 10, 200, 32}, 72);
    Pump();
    Log().Clear();
    SetFocus(edit);
    Type("ab");
    EXPECT_EQ(TextOf(edit), u"ab");
    for (const auto& row : parent.Commands()) {
        EXPECT_NE(row.second, EN_CHANGE) << "no EN_CHANGE without ENM_CHANGE";
        EXPECT_NE(row.second, EN_UPDATE);
    }
    EXPECT_EQ(SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_CHANGE), ENM_NONE);
    EXPECT_EQ(SendMessageW(edit, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
    Log().Clear();
    Type("c");
    EXPECT_EQ(parent.Commands(), (CKwRows{{72, EN_CHANGE}}));

    // The extended limit cuts what is typed and says so.
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 4);
    Log().Clear();
    Type("de");
    EXPECT_EQ(TextOf(edit), u"abcd");
    CKwRows rows = parent.Commands();
    EXPECT_EQ(rows.back(), (std::pair<int, int>{72, EN_MAXTEXT}));
}

TEST(KwControlsRichEditTest, TheModulesLoadByTheirWindowsNames)
{
    for (const char* name : {"RICHED20.DLL", "riched32.dll"}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr);
        WNDCLASSA cls{};
        EXPECT_TRUE(GetClassInfoA(nullptr, RICHEDIT_CLASSA, &cls));
        EXPECT_TRUE(FreeLibrary(module));
    }
}

namespace {

// A subclass that takes Enter, as the callers' rich edit boxes do.
WNDPROC g_RichProc = nullptr;
LRESULT CALLBACK TakesEnter(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_KEYDOWN && aWParam == VK_RETURN) {
        return 0;
    }
    return CallWindowProcW(g_RichProc, aWindow, aMessage, aWParam, aLParam);
}

} // namespace

TEST(KwControlsRichEditTest, EnterBreaksTheLineOnTheKeySoThatASubclassTakingTheKeyKeepsItWhole)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"ab", ES_MULTILINE | ES_WANTRETURN, RECT{10, 10, 200, 80}, 71);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 1, 1);
    Key(VK_RETURN);
    EXPECT_EQ(TextOf(edit), u"a\r\nb"); // one break, not a second one from the CR character
    g_RichProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TakesEnter)));
    Key(VK_RETURN);
    EXPECT_EQ(TextOf(edit), u"a\r\nb");
    // Ctrl+V pastes on the key, once: its control character does not paste again.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(u"Q"));
    std::memcpy(GlobalLock(memory), u"Q", sizeof(u"Q"));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    SendMessageW(edit, EM_SETSEL, 0, 0);
    KwPlatformInjectKey(VK_CONTROL, true);
    Key('V');
    KwPlatformInjectKey(VK_CONTROL, false);
    EXPECT_EQ(TextOf(edit), u"Qa\r\nb");
}
