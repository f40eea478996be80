// "EDIT" through its messages, typing and the clipboard, with the parent's EN_ notifications.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwControlsTestKit.h"
#include "KwUserClipboard.h"

using namespace KwControlsTestKit;

namespace {

using CKwRows = std::vector<std::pair<int, int>>;

std::pair<DWORD, DWORD> Sel(HWND aEdit)
{
    DWORD start = 0;
    DWORD end = 0;
    // The two pointers receive full 32-bit positions, while the message's return value has only 16
    // bits for each.
    SendMessageW(aEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

} // namespace

TEST(KwControlsEditTest, TextChangesNotifyUpdateThenChangeWhetherTypedOrSet)
{
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"start", ES_AUTOHSCROLL | WS_BORDER, RECT{10, 10, 160, 32}, 31);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TextOf(edit), u"start") << "the creation text";
    Pump();
    Log().Clear();
    SetWindowTextW(edit, reinterpret_cast<LPCWSTR>(u"ab"));
    EXPECT_EQ(parent.Commands(), (CKwRows{{31, EN_UPDATE}, {31, EN_CHANGE}}));
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), FALSE) << "set text is not a user's change";
    SetFocus(edit);
    // Puts the caret behind "ab", so that the typing below appends.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    Log().Clear();
    // The text goes "abc", "abc1", then "abc" after the backspace. The left arrow puts the caret
    // before the c, so x gives "abxc".
    Type("c1");
    Key(VK_BACK);
    Key(VK_LEFT);
    Type("x");
    EXPECT_EQ(TextOf(edit), u"abxc");
    EXPECT_EQ(GetWindowTextLengthW(edit), 4);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);
    CKwRows changes;
    for (auto row : parent.Commands()) {
        // EN_UPDATE and the other notifications are left out. Five keys were pressed but four
        // changes are expected, since the left arrow moves only the caret.
        if (row.second == EN_CHANGE) {
            changes.push_back(row);
        }
    }
    EXPECT_EQ(changes.size(), 4u) << "c, 1, backspace, x";
    // Moving the focus to the parent takes it from the edit, whose EN_KILLFOCUS must then be the
    // last command logged.
    SetFocus(parent.Window());
    EXPECT_EQ(parent.Commands().back(), (std::pair<int, int>{31, EN_KILLFOCUS}));
}

TEST(KwControlsEditTest, SelectionMessagesClampAndReplaceSelectionEdits)
{
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"hello world", ES_AUTOHSCROLL, RECT{10, 10, 160, 32}, 1);
    struct CKwCase
    {
        int m_Start;
        int m_End;
        std::pair<DWORD, DWORD> m_Sel;
    };
    // The cases share one edit and run in order: the last one expects the caret where the
    // backwards selection left it, so it cannot be moved or run alone.
    const std::vector<CKwCase> cases = {
        {0, -1, {0, 11}}, // all
        {6, 11, {6, 11}}, {3, 100, {3, 11}}, // past the end: clamped
        {8, 2, {2, 8}}, // backwards: the same range
        {-1, 0, {2, 2}}, // -1: no selection, the caret (at 2) stays
    };
    for (const CKwCase& c : cases) {
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.m_Start), c.m_End);
        EXPECT_EQ(Sel(edit), c.m_Sel) << c.m_Start << "," << c.m_End;
    }
    // With null pointers the positions come back only in the return value, start in the low word
    // and end in the high word.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(2, 2));
    SendMessageW(edit, EM_SETSEL, 6, 11);
    // TRUE makes the replacement undoable, which EM_CANUNDO and EM_UNDO below rely on. "world" (6
    // to 11) becomes "there" and the caret ends behind it, at 6 + 5 = 11.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"there"));
    EXPECT_EQ(TextOf(edit), u"hello there");
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{11, 11}));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(edit), u"hello world");
    EXPECT_TRUE(SendMessageW(edit, EM_SCROLLCARET, 0, 0));
}

TEST(KwControlsEditTest, TheLimitCutsTypedAndPastedTextAndSaysSo)
{
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"", ES_AUTOHSCROLL, RECT{10, 10, 160, 32}, 5);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageW(edit, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4);
    // Six characters meet room for four: the first four go in and the rest are dropped, with
    // EN_MAXTEXT as the last command.
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"abcdef"));
    EXPECT_EQ(TextOf(edit), u"abcd");
    EXPECT_EQ(parent.Commands().back(), (std::pair<int, int>{5, EN_MAXTEXT}));
    SetFocus(edit);
    Log().Clear();
    Type("z");
    EXPECT_EQ(TextOf(edit), u"abcd");
    EXPECT_EQ(parent.Commands(), (CKwRows{{5, EN_MAXTEXT}})) << "nothing changed: no EN_CHANGE";
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "0: as much as can be";
}

TEST(KwControlsEditTest, StylesFilterWhatTheUserTypes)
{
    struct CKwCase
    {
        const char* m_Name;
        DWORD m_Style;
        const char* m_Typed;
        std::u16string m_Text;
    };
    // The filters work on each character: ES_NUMBER drops the letters of "a1b2" and keeps 12,
    // rather than refusing the whole input.
    const std::vector<CKwCase> cases = {
        {"plain", 0, "a1b", u"a1b"},
        {"number", ES_NUMBER, "a1b2", u"12"},
        {"upper case", ES_UPPERCASE, "ab", u"AB"},
        {"read only", ES_READONLY, "ab", u""},
    };
    for (const CKwCase& c : cases) {
        CKwParent parent;
        HWND edit = parent.Make(WC_EDITA, u"", c.m_Style, RECT{10, 10, 160, 32}, 1);
        SetFocus(edit);
        Type(c.m_Typed);
        EXPECT_EQ(TextOf(edit), c.m_Text) << c.m_Name;
    }
    // EM_SETREADONLY switches the style both ways.
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"", 0, RECT{10, 10, 160, 32}, 1);
    EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, TRUE, 0));
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    // A single-line edit does not ask for every key; the multi-line one further down adds
    // DLGC_WANTALLKEYS.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0),
              static_cast<LRESULT>(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS));
}

TEST(KwControlsEditTest, CutCopyAndPasteGoThroughTheClipboard)
{
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"copy me", 0, RECT{10, 10, 160, 32}, 1);
    HWND password = parent.Make(WC_EDITA, u"secret", ES_PASSWORD, RECT{10, 40, 160, 62}, 2);
    SendMessageW(edit, EM_SETSEL, 0, 4);
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(edit), u" me");
    // " me" is three characters long, so 3 is its end and the paste appends.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u" mecopy");
    // A password field never hands its text to the clipboard.
    EXPECT_EQ(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(password, EM_SETSEL, 0, -1);
    SendMessageW(password, WM_COPY, 0, 0);
    // The clipboard must still hold "copy" from the cut. Pasting over the whole text shows this;
    // had the password field's copy worked, "secret" would appear instead.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u"copy");
}

TEST(KwControlsEditTest, MultiLineTextCountsItsLinesAndAnsiWindowsSpeakAnsi)
{
    CKwParent parent;
    HWND edit = parent.Make(WC_EDITA, u"one\r\ntwo words\r\n", ES_MULTILINE | ES_WANTRETURN, RECT{10, 10, 160, 90}, 1);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 5);
    // EM_LINELENGTH takes a character position, not a line number: 5 lies in "two words", whose 9
    // characters are counted without the break.
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 5, 0), 9);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 7, 0), 1);
    WCHAR line[16] = {};
    // EM_GETLINE reads the buffer's size from its first word, so this must be set before the call.
    // It adds no terminating null, which is why the string below is built with its length.
    line[0] = 16;
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 9);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(line), 9), u"two words");
    EXPECT_TRUE(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    SetFocus(edit);
    // Enter behind "one" inserts a break there and turns three lines into four.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    Key(VK_RETURN);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 4);

    // The byte E9 is é in the Western ANSI code page: one byte through the ANSI calls, one UTF-16
    // unit through TextOf.
    HWND ansi = CreateWindowExA(0, WC_EDITA, "caf\xE9", WS_CHILD | WS_VISIBLE, 10, 100, 100, 20, parent.Window(),
                                nullptr, nullptr, nullptr);
    char text[16] = {};
    EXPECT_EQ(GetWindowTextA(ansi, text, 16), 4);
    EXPECT_STREQ(text, "caf\xE9");
    EXPECT_EQ(TextOf(ansi), u"café");
    // Nothing has moved the caret from the start of this edit, so the text goes in front.
    SendMessageA(ansi, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
    EXPECT_EQ(TextOf(ansi), u"!café");
}
