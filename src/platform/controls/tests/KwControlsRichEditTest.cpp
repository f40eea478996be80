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
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwUserClipboard.h"

using namespace KwControlsTestKit;

namespace {

using CKwRows = std::vector<std::pair<int, int>>;

// Reads the format at the current selection without moving it, unlike RichFormatOf below. The size
// has to be filled in first, because the control tells the versions of the structure apart by it.
// The mask comes back in dwMask.
CHARFORMATW RichFormat(HWND aEdit)
{
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    SendMessageW(aEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

} // namespace

// The same control is made through the A call, the W call and the older class name. The variable
// wide holds the window of the A call, which must not be Unicode; unicode holds that of the W
// call.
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

// Changes the format twice, first on "Hello" and then on the whole text, and reads it back in
// between. The selection stays on 0 to 5 throughout, so the later reads look at the same five
// characters.
TEST(KwControlsRichEditTest, TheCharacterFormatIsReadAndChangedWhole)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"Hello world", ES_MULTILINE, RECT{10, 10, 200, 80}, 70);
    ASSERT_NE(edit, nullptr);
    CHARFORMATW cf = RichFormat(edit);
    EXPECT_TRUE(cf.dwMask & CFM_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_AUTOCOLOR);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    // 165 twips are 8.25 points, or 11 pixels at 96 dots an inch.
    EXPECT_EQ(cf.yHeight, 165);

    CHARFORMATW bold{};
    bold.cbSize = sizeof(bold);
    bold.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE;
    // CFM_COLOR is in the mask but CFE_AUTOCOLOR is not in the effects, which is what makes
    // crTextColor count.
    bold.dwEffects = CFE_BOLD;
    bold.crTextColor = RGB(200, 0, 0);
    bold.yHeight = 240;
    // The size of the literal includes its final zero, so the name arrives terminated.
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
    // Bold is in the mask but not among the effects, so this call turns it off while turning
    // italic on.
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
    // SCF_DEFAULT reads the default format. The SCF_ALL call above has to have changed that too,
    // since this window has no text to carry a format.
    SendMessageA(ansi, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&got));
    EXPECT_STREQ(got.szFaceName, "Courier New");
}

// Inside the control a paragraph ends in one CR, and in the window text in CR LF. "ab", "cd" and
// "ef" with two breaks make 8 characters inside and 10 outside. The positions in the messages
// below count the inside way.
TEST(KwControlsRichEditTest, ParagraphsAreOneCrInsideAndCrLfOutside)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"", ES_MULTILINE, RECT{10, 10, 200, 80}, 71);
    // One break is given as CR LF and the other as a lone LF; both have to become the same
    // paragraph end.
    SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(u"ab\r\ncd\nef"));
    EXPECT_EQ(TextOf(edit), u"ab\r\ncd\r\nef");
    EXPECT_EQ(GetWindowTextLengthW(edit), 10);
    // 1200 is the code page of UTF-16, so the lengths count UTF-16 units.
    GETTEXTLENGTHEX plain{GTL_NUMCHARS, 1200};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&plain), 0), 8);
    GETTEXTLENGTHEX crlf{GTL_USECRLF, 1200};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&crlf), 0), 10);
    // With the first CR at 2, "cd" lies at 3 and 4, and 5 is the next CR.
    CHARRANGE range{3, 5};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARRANGE got{};
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.cpMin, 3);
    EXPECT_EQ(got.cpMax, 5);
    char16_t buffer[16] = {};
    // Positions 2 to 5 hold CR, c, d and CR. The answer of 4 leaves out the final zero, for which
    // the buffer needs room as well.
    TEXTRANGEW text{{2, 6}, reinterpret_cast<LPWSTR>(buffer)};
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&text)), 4);
    EXPECT_EQ(std::u16string(buffer), u"\rcd\r");
    // Reading the text range did not move the selection, so this replaces the "cd" selected above.
    // The CR LF in the new text becomes one break like the others.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"XY\r\nZ"));
    EXPECT_EQ(TextOf(edit), u"ab\r\nXY\r\nZ\r\nef");
}

// Types with the event mask empty, then with ENM_CHANGE, then against a text limit, clearing the
// log before each part so that only its own notifications are judged.
TEST(KwControlsRichEditTest, ChangesNotifyOnlyWhenTheEventMaskAsks)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"", 0, RECT{10, 10, 200, 32}, 72);
    Pump();
    Log().Clear();
    SetFocus(edit);
    Type("ab");
    EXPECT_EQ(TextOf(edit), u"ab");
    // Other notifications, such as the one for gaining the focus, may be in the log, so only these
    // two codes are ruled out.
    for (const auto& row : parent.Commands()) {
        EXPECT_NE(row.second, EN_CHANGE) << "no EN_CHANGE without ENM_CHANGE";
        EXPECT_NE(row.second, EN_UPDATE);
    }
    // The answer is the mask before the call, which shows that a new control asks for nothing.
    EXPECT_EQ(SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_CHANGE), ENM_NONE);
    EXPECT_EQ(SendMessageW(edit, EM_GETEVENTMASK, 0, 0), ENM_CHANGE);
    Log().Clear();
    Type("c");
    // The list must match exactly: one EN_CHANGE, and no EN_UPDATE because ENM_UPDATE was not
    // asked for.
    EXPECT_EQ(parent.Commands(), (CKwRows{{72, EN_CHANGE}}));

    // The extended limit cuts what is typed and says so.
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 4);
    Log().Clear();
    Type("de");
    EXPECT_EQ(TextOf(edit), u"abcd");
    CKwRows rows = parent.Commands();
    // Only the last row is compared, since the accepted "d" may have reported its change before
    // the refusal.
    EXPECT_EQ(rows.back(), (std::pair<int, int>{72, EN_MAXTEXT}));
}

TEST(KwControlsRichEditTest, TheModulesLoadByTheirWindowsNames)
{
    // One name is in capitals and the other is not, so the lookup has to ignore case as Windows
    // does. After either load the same class must be found.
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
// Swallows only the key message. A CR character message still goes through to the control, which
// is what the Enter test relies on. g_RichProc has to hold the former procedure before any message
// arrives here.
LRESULT CALLBACK TakesEnter(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_KEYDOWN && aWParam == VK_RETURN) {
        return 0;
    }
    return CallWindowProcW(g_RichProc, aWindow, aMessage, aWParam, aLParam);
}

// An end of -1 reaches to the end of the text. Equal ends place the caret.
void RichSelect(HWND aEdit, LONG aFrom, LONG aTo)
{
    CHARRANGE range{aFrom, aTo};
    SendMessageW(aEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// The selection's format and the mask of what it has alike.
std::pair<DWORD, CHARFORMATW> RichFormatOf(HWND aEdit, LONG aFrom, LONG aTo)
{
    // The selection is moved and not put back, so a test that types or replaces afterwards has to
    // select again.
    RichSelect(aEdit, aFrom, aTo);
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    // The answer has a bit for each attribute that is the same over the whole selection; where a
    // bit is missing, the value in the structure speaks for the first character only.
    auto mask = static_cast<DWORD>(SendMessageW(aEdit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    return {mask, cf};
}

// Applies the masked values to the selection or, with SCF_ALL, to the whole text. It returns void
// because ASSERT_EQ needs that; a failure leaves this helper but not the calling test.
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

// Presses Enter once on the plain control and once with TakesEnter in front of it, then pastes
// with Ctrl+V. The key message alone must do the work: if the character message did it too, there
// would be a second break or a second "Q".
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
    // The unchanged text shows that the CR character, which the subclass lets through, does not
    // break the line by itself.
    EXPECT_EQ(TextOf(edit), u"a\r\nb");
    // Ctrl+V pastes on the key, once: its control character does not paste again.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(u"Q"));
    std::memcpy(GlobalLock(memory), u"Q", sizeof(u"Q"));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it, so the test does not free it. The block
    // has to be movable, and unlocked by now.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    SendMessageW(edit, EM_SETSEL, 0, 0);
    KwPlatformInjectKey(VK_CONTROL, true);
    Key('V');
    // Control is let go again, so that later keys are not read as shortcuts.
    KwPlatformInjectKey(VK_CONTROL, false);
    EXPECT_EQ(TextOf(edit), u"Qa\r\nb");
}

// Follows one text through formatting, typing, replacing and resetting, so each block depends on
// the text and runs the one before it left.
TEST(KwControlsRichEditTest, FormatsApplyToRangesAndNewTextTakesItsNeighboursFormat)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"Hello world", ES_MULTILINE, RECT{10, 10, 200, 80}, 73);
    RichSelect(edit, 0, 5);
    RichSetFormat(edit, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
    auto [mask, cf] = RichFormatOf(edit, 6, 11);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD) << "the rest of the text keeps its format";
    // 3 to 8 takes in the bold "lo" and the plain " wo".
    std::tie(mask, cf) = RichFormatOf(edit, 3, 8);
    EXPECT_FALSE(mask & CFM_BOLD) << "a selection over two runs is not alike in boldness";
    EXPECT_TRUE(mask & CFM_SIZE);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD) << "the first character's format";
    std::tie(mask, cf) = RichFormatOf(edit, 0, 5);
    EXPECT_TRUE((mask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));

    // Typing at the end of the bold word is bold; at an empty selection a format asked for there is typed next.
    SetFocus(edit);
    // The checks above moved the selection, so the caret is put back at 5, between the bold run
    // and the plain one. Typed text takes the format of the character before it.
    RichSelect(edit, 5, 5);
    Type("x");
    EXPECT_EQ(TextOf(edit), u"Hellox world");
    EXPECT_TRUE(RichFormatOf(edit, 5, 6).second.dwEffects & CFE_BOLD);
    RichSelect(edit, 12, 12);
    RichSetFormat(edit, SCF_SELECTION, CFM_ITALIC, CFE_ITALIC);
    // This read selects 12 to 12 again. Setting the same empty selection must not drop the waiting
    // italic, or the "z" typed next would come out plain.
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
    // The missing bit proves that the bold and plain runs are still apart under the common
    // underline.
    EXPECT_FALSE(mask & CFM_BOLD);

    // WM_SETTEXT starts again in the default format.
    SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(u"plain"));
    std::tie(mask, cf) = RichFormatOf(edit, 0, -1);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE) << "the default format took the underline of SCF_ALL";
}

// Prints the control into a bitmap and finds the box around the pixels of each run's colour.
// Order, font size and baseline are then read from the two boxes, without a stored picture.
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
    // An empty selection keeps highlight colours out of the print.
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
                // One channel has to lead both others by more than 60. Red half mixed with white
                // is about 228, 128, 128 and still counts, while white, grey and black have equal
                // channels and do not.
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
    // 400 twips against the default 165 is about 2.4 times the height, so asking for 1.5 leaves
    // room for rounding in the glyphs.
    EXPECT_GT(boxes[1].bottom - boxes[1].top, (boxes[0].bottom - boxes[0].top) * 3 / 2) << "the bigger font";
    // None of the letters in "abc" and "def" reach below the baseline, so the bottoms of the boxes
    // lie on it. One pixel is allowed for smoothing.
    EXPECT_LE(std::abs(boxes[0].bottom - boxes[1].bottom), 1) << "on one baseline";
}

namespace {

// A font as the rich edit makes one from a format: points in twips at 96 dots an inch.
HFONT FormatFont(LONG aTwips, bool aBold)
{
    LOGFONTW lf{};
    // Adding 720, half of 1440, rounds to the nearest pixel: 165 twips give 11 and 400 give 27.
    // The minus sign asks for the height of the characters rather than of the cell.
    lf.lfHeight = -((aTwips * 96 + 720) / 1440);
    lf.lfWeight = aBold ? 700 : 400;
    std::memcpy(lf.lfFaceName, u"MS Sans Serif", sizeof(u"MS Sans Serif"));
    return CreateFontIndirectW(&lf);
}

// The widths of text in a font, and its height.
struct CKwMeasure
{
    // Takes the font over and deletes it in the destructor, so a caller can pass a font made on
    // the spot.
    explicit CKwMeasure(HFONT aFont) : m_Dc(CreateCompatibleDC(nullptr)), m_Font(aFont)
    {
        m_Old = SelectObject(m_Dc, m_Font);
    }
    ~CKwMeasure()
    {
        // The font has to leave the DC before it is deleted, since GDI does not delete a font that
        // is still selected.
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Font);
        DeleteDC(m_Dc);
    }
    // A copy would delete the same font and DC a second time.
    CKwMeasure(const CKwMeasure&) = delete;
    CKwMeasure& operator=(const CKwMeasure&) = delete;
    int Width(const std::u16string& aText) const
    {
        SIZE size{};
        GetTextExtentPoint32W(m_Dc, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()), &size);
        return size.cx;
    }
    int Height() const
    {
        TEXTMETRICW tm{};
        GetTextMetricsW(m_Dc, &tm);
        // Ascent and descent together, without the leading between lines; the hit test below
        // expects lines to be exactly this high.
        return tm.tmHeight;
    }
    HDC m_Dc;
    HFONT m_Font;
    HGDIOBJ m_Old;
};

// The longer second form of the structure, recognised by its size, is needed for the back colour.
// With CFM_BACKCOLOR and no effects, the given colour replaces the automatic one.
void RichSetFormat2(HWND aEdit, DWORD aMask, DWORD aEffects, LONG aOffset, COLORREF aBack)
{
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    cf.dwMask = aMask;
    cf.dwEffects = aEffects;
    cf.yOffset = aOffset;
    cf.crBackColor = aBack;
    ASSERT_EQ(SendMessageW(aEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 1);
}

POINT PosOf(HWND aEdit, size_t aChar)
{
    auto pos = static_cast<DWORD>(SendMessageW(aEdit, EM_POSFROMCHAR, aChar, 0));
    // The two halves are read as signed, because a character scrolled out to the left or top has
    // negative coordinates.
    return POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
}

} // namespace

// Compares the control's positions with widths measured separately in the same two fonts.
// "abWIDEcd" has its big run from 2 to 6; its CR is at 8, so "next" begins at 9 and "last" at 14.
TEST(KwControlsRichEditTest, HitTestsAndTheCaretMeasureEachRunInItsOwnFont)
{
    CKwParent parent(400, 300);
    HWND edit = parent.Make("RichEdit20W", u"abWIDEcd\r\nnext\r\nlast", ES_MULTILINE, RECT{10, 10, 390, 290}, 75);
    RichSelect(edit, 2, 6);
    RichSetFormat(edit, SCF_SELECTION, CFM_BOLD | CFM_SIZE, CFE_BOLD, 0, 400);
    RichSelect(edit, 0, 0);
    CKwMeasure small(FormatFont(165, false));
    CKwMeasure big(FormatFont(400, true));
    // The rest proves little unless the two fonts really differ in size, so this stops the test
    // early.
    ASSERT_GT(big.Height(), small.Height() * 3 / 2);
    const std::u16string line = u"abWIDEcd";
    // Where each character of the first line begins: the small run, the big one, the small one again.
    auto expectedX = [&](size_t aChar) {
        size_t a = std::min<size_t>(aChar, 2);
        size_t b = std::clamp<size_t>(aChar, 2, 6);
        // The leading 1 is the left margin. For character 4 this is 1 + "ab" small + "WI" big; for
        // 7 it is 1 + "ab" small + "WIDE" big + "c" small.
        return 1 + small.Width(line.substr(0, a)) + big.Width(line.substr(2, b - 2)) +
               (aChar > 6 ? small.Width(line.substr(6, aChar - 6)) : 0);
    };
    SetFocus(edit);
    // 2 and 6 are where the runs meet, and 8 is the end of the line, which has a position although
    // no letter stands there.
    for (size_t c : {0u, 1u, 2u, 4u, 6u, 7u, 8u}) {
        SCOPED_TRACE(c);
        POINT pos = PosOf(edit, c);
        EXPECT_EQ(pos.x, expectedX(c));
        EXPECT_EQ(pos.y, 0);
        // One pixel to the right of the character's start falls on that character and nearer to
        // its left edge, so the hit test and the click must both name it. The low word is the
        // character and the high word the line.
        LRESULT hit = SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(pos.x + 1, 3));
        EXPECT_EQ(LOWORD(hit), c);
        EXPECT_EQ(HIWORD(hit), 0);
        ClickAt(edit, pos.x + 1, 3);
        DWORD from = 0;
        DWORD to = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, c) << "a click puts the caret before the character it is nearest to";
        EXPECT_EQ(to, c);
    }
    // The first line is as high as its big run; the lines below follow it.
    POINT next = PosOf(edit, 9);
    EXPECT_EQ(next.x, 1);
    EXPECT_EQ(next.y, big.Height());
    EXPECT_EQ(PosOf(edit, 14).y, big.Height() + small.Height());
    const struct
    {
        int m_Y;
        // The first character of the line hit. The heights test the last pixel row of the first
        // line and a row just inside each of the next two; x 0 lies in the margin.
        size_t m_Char;
    } rows[] = {{big.Height() - 1, 0}, {big.Height() + 1, 9}, {big.Height() + small.Height() + 1, 14}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_Y);
        EXPECT_EQ(LOWORD(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(0, row.m_Y))), row.m_Char);
    }
}

// Four small and twelve big letters are wider than the box of 100 pixels, so moving the caret to
// the end has to scroll. Widths measured in the small font alone would leave the caret outside.
TEST(KwControlsRichEditTest, ASingleLineScrollsSoThatTheCaretAfterBigRunsStaysInside)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"abcdefghijklmnop", 0, RECT{10, 10, 110, 50}, 76);
    RichSelect(edit, 4, 16);
    RichSetFormat(edit, SCF_SELECTION, CFM_SIZE, 0, 0, 400);
    RichSelect(edit, 16, 16);
    RECT client{};
    GetClientRect(edit, &client);
    POINT end = PosOf(edit, 16);
    EXPECT_LE(end.x, client.right) << "the caret is inside";
    // Rules out scrolling too far, which would also satisfy the check above but leave the box
    // mostly empty.
    EXPECT_GT(end.x, client.right / 2) << "after as much of the text as fits";
}

// Raises the second of four equal letters, lowers the third and gives the fourth a back colour,
// then checks the stored formats and the printed pixels. With the same letter in each run, only
// the offset can make their tops differ.
TEST(KwControlsRichEditTest, OffsetsRaiseAndLowerRunsAndBackColoursFillThem)
{
    CKwParent parent;
    HWND edit = parent.Make("RichEdit20W", u"HHHH", ES_MULTILINE, RECT{10, 10, 210, 80}, 77);
    RichSelect(edit, 1, 2);
    RichSetFormat2(edit, CFM_OFFSET, 0, 120, 0);
    RichSelect(edit, 2, 3);
    RichSetFormat2(edit, CFM_OFFSET, 0, -120, 0);
    const COLORREF yellow = RGB(250, 240, 0);
    RichSelect(edit, 3, 4);
    RichSetFormat2(edit, CFM_BACKCOLOR, 0, 0, yellow);

    CHARFORMAT2W two{};
    two.cbSize = sizeof(two);
    RichSelect(edit, 1, 2);
    auto mask = static_cast<DWORD>(SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&two)));
    EXPECT_TRUE(mask & CFM_OFFSET);
    EXPECT_EQ(two.yOffset, 120);
    EXPECT_TRUE(two.dwEffects & CFE_AUTOBACKCOLOR);
    RichSelect(edit, 3, 4);
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&two));
    EXPECT_FALSE(two.dwEffects & CFE_AUTOBACKCOLOR);
    EXPECT_EQ(two.crBackColor, yellow);
    // RichFormatOf uses the shorter structure, which has an offset field but none for the back
    // colour.
    auto [smallMask, one] = RichFormatOf(edit, 0, 4);
    EXPECT_FALSE(smallMask & (CFM_OFFSET | CFM_BACKCOLOR)) << "not alike in offset; no back colour in the old form";
    EXPECT_FALSE(one.dwEffects & CFE_AUTOBACKCOLOR);
    RichSelect(edit, 0, 0);

    // The left edges of the four letters and, as the fifth, the end of the text, so that x[c] to
    // x[c + 1] bounds a letter.
    int x[5] = {};
    for (size_t c = 0; c <= 4; ++c) {
        x[c] = PosOf(edit, c).x;
    }
    CKwPrinted picture(edit);
    // Dark in red and green is enough to tell the text from the white and yellow behind it.
    auto ink = [](COLORREF aPixel) { return GetRValue(aPixel) < 100 && GetGValue(aPixel) < 100; };
    int tops[3] = {};
    for (int c = 0; c < 3; ++c) {
        tops[c] = picture.TopOf(x[c], x[c + 1], ink);
        ASSERT_GE(tops[c], 0) << c;
    }
    // 120 twips at 96 dots an inch are 120 * 96 / 1440 = 8 pixels.
    EXPECT_EQ(tops[1], tops[0] - 8) << "120 twips up";
    EXPECT_EQ(tops[2], tops[0] + 8) << "120 twips down";
    EXPECT_GE(tops[1], 0) << "the line grew to hold the raised run";
    // Row 1 is above the ink here: the raised letter begins at row 0 or lower, so the unraised
    // ones begin at row 8 or lower.
    EXPECT_EQ(picture.At(x[3] + 1, 1), yellow) << "the back colour fills the run's cell";
    EXPECT_EQ(picture.At(x[2] + 1, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(picture.At(x[4] + 1, 1), GetSysColor(COLOR_WINDOW));
    // The focus is needed for the selection to show, and a new print is taken as the first one was
    // made without it.
    SetFocus(edit);
    RichSelect(edit, 3, 4);
    CKwPrinted selected(edit);
    EXPECT_EQ(selected.At(x[3] + 1, 1), GetSysColor(COLOR_HIGHLIGHT)) << "the selection shows over it";
}

// Gives a password box and a box of real stars the same runs and compares them with each other, so
// no stored picture is needed. The middle character is big, so a star measured or drawn in the
// wrong run's font would shift what follows.
TEST(KwControlsRichEditTest, APasswordShowsItsCharacterInEachRunsFont)
{
    CKwParent parent;
    HWND secret = parent.Make("RichEdit20W", u"abc", ES_PASSWORD, RECT{10, 10, 150, 50}, 78);
    HWND stars = parent.Make("RichEdit20W", u"***", 0, RECT{10, 60, 150, 100}, 79);
    for (HWND edit : {secret, stars}) {
        RichSelect(edit, 1, 2);
        RichSetFormat(edit, SCF_SELECTION, CFM_SIZE | CFM_COLOR, 0, RGB(0, 0, 200), 400);
        // Takes the selection off, so that both boxes are printed in the same state.
        RichSelect(edit, 0, 0);
    }
    EXPECT_EQ(TextOf(secret), u"abc");
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // Goes up to 3, the end of the text, so the width of the last star is compared too.
    for (size_t c = 0; c <= 3; ++c) {
        EXPECT_EQ(PosOf(secret, c).x, PosOf(stars, c).x) << c;
    }
    CKwPrinted shown(secret);
    CKwPrinted expected(stars);
    EXPECT_TRUE(shown.SameAs(expected)) << "drawn as the stars in the same runs";
}
