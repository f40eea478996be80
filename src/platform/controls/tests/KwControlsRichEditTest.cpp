// The rich edit classes through their messages: character formats and their runs, drawn, the extended selection
// and limit, the event mask deciding EN_CHANGE, and the CR / CR LF counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "KwControlsRichEdit.h"
#include "KwControlsTestKit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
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

void RichSelect(HWND aEdit, LONG aFrom, LONG aTo)
{
    CHARRANGE range{aFrom, aTo};
    SendMessageW(aEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// The selection's format and the mask of what it has alike.
std::pair<DWORD, CHARFORMATW> RichFormatOf(HWND aEdit, LONG aFrom, LONG aTo)
{
    RichSelect(aEdit, aFrom, aTo);
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    auto mask = static_cast<DWORD>(SendMessageW(aEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    return {mask, cf};
}

void RichSetFormat(HWND aEdit, WPARAM aHow, DWORD aMask, DWORD aEffects, COLORREF aColour = 0, LONG aHeight = 0)
{
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = aMask;
    cf.dwEffects = aEffects;
    cf.crTextColor = aColour;
    cf.yHeight = aHeight;
    ASSERT_EQ(SendMessageW(aEdit, EM_SETCHARFORMAT, aHow, reinterpret_cast<LPARAM>(&cf)), 1);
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

TEST(KwControlsRichEditTest, FormatsApplyToRangesAndNewTextTakesItsNeighboursFormat)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"Hello world", ES_MULTILINE, RECT{10, 10, 200, 80}, 73);
    RichSelect(edit, 0, 5);
    RichSetFormat(edit, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
    auto [mask, cf] = RichFormatOf(edit, 6, 11);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD) << "the rest of the text keeps its format";
    std::tie(mask, cf) = RichFormatOf(edit, 3, 8);
    EXPECT_FALSE(mask & CFM_BOLD) << "a selection over two runs is not alike in boldness";
    EXPECT_TRUE(mask & CFM_SIZE);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD) << "the first character's format";
    std::tie(mask, cf) = RichFormatOf(edit, 0, 5);
    EXPECT_TRUE((mask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));

    // Typing at the end of the bold word is bold; at an empty selection a format asked for there is typed next.
    SetFocus(edit);
    RichSelect(edit, 5, 5);
    Type("x");
    EXPECT_EQ(TextOf(edit), u"Hellox world");
    EXPECT_TRUE(RichFormatOf(edit, 5, 6).second.dwEffects & CFE_BOLD);
    RichSelect(edit, 12, 12);
    RichSetFormat(edit, SCF_SELECTION, CFM_ITALIC, CFE_ITALIC);
    EXPECT_TRUE(RichFormatOf(edit, 12, 12).second.dwEffects & CFE_ITALIC) << "what will be typed there";
    Type("z");
    std::tie(mask, cf) = RichFormatOf(edit, 12, 13);
    EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_FALSE(RichFormatOf(edit, 11, 12).second.dwEffects & CFE_ITALIC);

    // A replaced selection hands its first character's format on; SCF_ALL changes every run but keeps them apart.
    RichSelect(edit, 4, 9);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"OOO"));
    EXPECT_EQ(TextOf(edit), u"HellOOOrldz");
    EXPECT_TRUE(RichFormatOf(edit, 4, 7).second.dwEffects & CFE_BOLD);
    EXPECT_FALSE(RichFormatOf(edit, 7, 8).second.dwEffects & CFE_BOLD);
    RichSetFormat(edit, SCF_ALL, CFM_UNDERLINE, CFE_UNDERLINE);
    std::tie(mask, cf) = RichFormatOf(edit, 0, 11);
    EXPECT_TRUE((mask & CFM_UNDERLINE) && (cf.dwEffects & CFE_UNDERLINE));
    EXPECT_FALSE(mask & CFM_BOLD);

    // WM_SETTEXT starts again in the default format.
    SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(u"plain"));
    std::tie(mask, cf) = RichFormatOf(edit, 0, -1);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE) << "the default format took the underline of SCF_ALL";
}

TEST(KwControlsRichEditTest, RunsAreDrawnInTheirColoursAndFontsOnOneBaseline)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"abc def", 0, RECT{10, 10, 210, 50}, 74);
    const COLORREF red = RGB(200, 0, 0);
    const COLORREF blue = RGB(0, 0, 200);
    RichSelect(edit, 0, 3);
    RichSetFormat(edit, SCF_SELECTION, CFM_COLOR, 0, red);
    RichSelect(edit, 4, 7);
    RichSetFormat(edit, SCF_SELECTION, CFM_COLOR | CFM_SIZE, 0, blue, 400);
    RichSelect(edit, 0, 0);
    RECT client{};
    GetClientRect(edit, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    // The boxes of the pixels of each colour (the glyphs' smoothed edges mix it with the white).
    RECT boxes[2] = {{client.right, client.bottom, -1, -1}, {client.right, client.bottom, -1, -1}};
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            COLORREF pixel = GetPixel(memory, x, y);
            int r = GetRValue(pixel);
            int g = GetGValue(pixel);
            int b = GetBValue(pixel);
            for (int k = 0; k < 2; ++k) {
                if (k == 0 ? (r > g + 60 && r > b + 60) : (b > r + 60 && b > g + 60)) {
                    boxes[k] = RECT{std::min<LONG>(boxes[k].left, x), std::min<LONG>(boxes[k].top, y),
                                    std::max<LONG>(boxes[k].right, x), std::max<LONG>(boxes[k].bottom, y)};
                }
            }
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ASSERT_GE(boxes[0].right, 0) << "the red run is drawn";
    ASSERT_GE(boxes[1].right, 0) << "the blue run is drawn";
    EXPECT_LT(boxes[0].right, boxes[1].left) << "in order, left to right";
    EXPECT_GT(boxes[1].bottom - boxes[1].top, (boxes[0].bottom - boxes[0].top) * 3 / 2) << "the bigger font";
    EXPECT_LE(std::abs(boxes[0].bottom - boxes[1].bottom), 1) << "on one baseline";
}
