// Text messages between callers and windows of the other form: SendMessageA to a window of a ...W class and
// SendMessageW to one of an ...A class convert the text both ways; list strings only where the list keeps strings.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformTestPump.h"
#include "KwUserWindows.h"

namespace KwUserMessageTextCases {

constexpr UINT kLbAddString = 0x0180;
constexpr UINT kLbGetText = 0x0189;
constexpr UINT kLbGetTextLen = 0x018A;
constexpr DWORD kLbsOwnerDrawFixed = 0x0010;
constexpr DWORD kLbsHasStrings = 0x0040;

// What the last WM_CHAR and list item were, in the window's own form.
WPARAM g_LastChar = 0;
std::u16string g_WideItems[4];
std::string g_AnsiItems[4];
LPARAM g_LastItemData = 0;

// A list of its own in each form: LB_ADDSTRING keeps the text (or, owner-drawn without strings, the data).
LRESULT CALLBACK WideProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_CHAR:
        g_LastChar = aWParam;
        return 0;
    case kLbAddString:
        g_LastItemData = aLParam;
        if ((GetWindowLongW(aWindow, GWL_STYLE) & (kLbsOwnerDrawFixed | kLbsHasStrings)) != kLbsOwnerDrawFixed) {
            g_WideItems[0] = reinterpret_cast<LPCWSTR>(aLParam);
        }
        return 0;
    case kLbGetTextLen:
        return aWParam == 0 ? static_cast<LRESULT>(g_WideItems[0].size()) : -1;
    case kLbGetText:
        if (aWParam != 0) {
            return -1;
        }
        std::char_traits<char16_t>::copy(reinterpret_cast<LPWSTR>(aLParam), g_WideItems[0].c_str(),
                                         g_WideItems[0].size() + 1);
        return static_cast<LRESULT>(g_WideItems[0].size());
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

LRESULT CALLBACK AnsiProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_CHAR:
        g_LastChar = aWParam;
        return 0;
    case kLbAddString:
        g_AnsiItems[0] = reinterpret_cast<LPCSTR>(aLParam);
        return 0;
    default:
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
}

HWND WideWindow(DWORD aStyle = WS_POPUP)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &WideProc;
    cls.lpszClassName = u"KwUserWideText";
    RegisterClassW(&cls);
    return CreateWindowExA(0, "KwUserWideText", "", aStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

HWND AnsiWindow()
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &AnsiProc;
    cls.lpszClassName = "KwUserAnsiText";
    RegisterClassA(&cls);
    return CreateWindowExA(0, "KwUserAnsiText", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(KwUserMessageTextTest, WindowTextCrossesTheForms)
{
    HWND wide = WideWindow();
    HWND ansi = AnsiWindow();
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(ansi, nullptr);
    EXPECT_TRUE(IsWindowUnicode(wide));
    EXPECT_FALSE(IsWindowUnicode(ansi));

    // Code page 1252: 0xE9 is é, 0x80 is the euro sign.
    EXPECT_TRUE(SendMessageA(wide, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("caf\xE9 \x80")));
    WCHAR units[16] = {};
    EXPECT_EQ(SendMessageW(wide, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(units)), 6);
    EXPECT_EQ(std::u16string(units), u"caf\u00e9 \u20ac");
    EXPECT_TRUE(SendMessageW(ansi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"\u20ac caf\u00e9")));
    char bytes[16] = {};
    EXPECT_EQ(SendMessageA(ansi, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(bytes)), 6);
    EXPECT_STREQ(bytes, "\x80 caf\xE9");

    // Read back by either form, cut to the room the caller gave.
    struct CKwCase
    {
        const char* m_Name;
        HWND m_Window;
        bool m_Wide; // the caller's form
        WPARAM m_Room;
        std::u16string m_Units; // what a W caller gets
        std::string m_Bytes; // what an A caller gets
    };
    const CKwCase cases[] = {
        {"A caller, W window", wide, false, 16, u"", "caf\xE9 \x80"},
        {"A caller, W window, cut", wide, false, 4, u"", "caf"},
        {"W caller, A window", ansi, true, 16, u"\u20ac caf\u00e9", ""},
        {"W caller, A window, cut", ansi, true, 3, u"\u20ac ", ""},
        {"W caller, no room", ansi, true, 0, u"", ""},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        if (c.m_Wide) {
            WCHAR out[16] = {u'x', 0};
            EXPECT_EQ(SendMessageW(c.m_Window, WM_GETTEXT, c.m_Room, reinterpret_cast<LPARAM>(out)),
                      static_cast<LRESULT>(c.m_Units.size()));
            EXPECT_EQ(std::u16string(out), c.m_Room == 0 ? u"x" : c.m_Units);
            EXPECT_EQ(SendMessageW(c.m_Window, WM_GETTEXTLENGTH, 0, 0), 6);
        } else {
            char out[16] = {'x', 0};
            EXPECT_EQ(SendMessageA(c.m_Window, WM_GETTEXT, c.m_Room, reinterpret_cast<LPARAM>(out)),
                      static_cast<LRESULT>(c.m_Bytes.size()));
            EXPECT_EQ(std::string(out), c.m_Bytes);
            EXPECT_EQ(SendMessageA(c.m_Window, WM_GETTEXTLENGTH, 0, 0), 6);
        }
    }
    // The W calls of the text functions agree.
    EXPECT_EQ(GetWindowTextLengthW(ansi), 6);
    DestroyWindow(wide);
    DestroyWindow(ansi);
}

TEST(KwUserMessageTextTest, CharactersAreConvertedSentAndPosted)
{
    HWND wide = WideWindow();
    HWND ansi = AnsiWindow();
    SendMessageA(wide, WM_CHAR, 0x80, 0);
    EXPECT_EQ(g_LastChar, 0x20ACu);
    SendMessageW(ansi, WM_CHAR, 0x00E9, 0);
    EXPECT_EQ(g_LastChar, 0xE9u);
    SendMessageA(ansi, WM_CHAR, 0x80, 0); // the same form: as it is
    EXPECT_EQ(g_LastChar, 0x80u);
    // Posted: converted as they go into the queue, so either loop hands the window its own form.
    ASSERT_TRUE(PostMessageW(ansi, WM_CHAR, 0x20AC, 0));
    ASSERT_TRUE(PostMessageA(wide, WM_CHAR, 0xE9, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, ansi, WM_CHAR, WM_CHAR, PM_REMOVE));
    DispatchMessageW(&msg);
    EXPECT_EQ(g_LastChar, 0x80u);
    ASSERT_TRUE(PeekMessageA(&msg, wide, WM_CHAR, WM_CHAR, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(g_LastChar, 0xE9u);
    DestroyWindow(wide);
    DestroyWindow(ansi);
}

TEST(KwUserMessageTextTest, ListStringsConvertOnlyWhereTheListKeepsStrings)
{
    HWND list = WideWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageA(list, kLbAddString, 0, reinterpret_cast<LPARAM>("\x80uro")), 0);
    EXPECT_EQ(g_WideItems[0], u"\u20acuro");
    EXPECT_EQ(SendMessageA(list, kLbGetTextLen, 0, 0), 4);
    char item[16] = {};
    EXPECT_EQ(SendMessageA(list, kLbGetText, 0, reinterpret_cast<LPARAM>(item)), 4);
    EXPECT_STREQ(item, "\x80uro");
    EXPECT_EQ(SendMessageA(list, kLbGetText, 3, reinterpret_cast<LPARAM>(item)), -1); // no such item
    HWND ansi = AnsiWindow();
    SendMessageW(ansi, kLbAddString, 0, reinterpret_cast<LPARAM>(u"caf\u00e9"));
    EXPECT_EQ(g_AnsiItems[0], "caf\xE9");
    DestroyWindow(list);
    DestroyWindow(ansi);

    // Owner-drawn without strings: lParam is the item's data and reaches the list as it is.
    for (DWORD style : {kLbsOwnerDrawFixed, kLbsOwnerDrawFixed | kLbsHasStrings}) {
        SCOPED_TRACE(style);
        HWND drawn = WideWindow(WS_POPUP | style);
        const char* text = "data";
        SendMessageA(drawn, kLbAddString, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(g_LastItemData == reinterpret_cast<LPARAM>(text), !(style & kLbsHasStrings));
        DestroyWindow(drawn);
    }
}

TEST(KwUserMessageTextTest, ConversionHoldsForASenderOnAnotherThread)
{
    HWND wide = WideWindow();
    SendMessageW(wide, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"\u00fcber"));
    std::string got;
    LRESULT n = 0;
    std::atomic<bool> done{false};
    std::thread other([&] {
        char out[16] = {};
        n = SendMessageA(wide, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(out));
        got = out;
        done = true;
    });
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return done.load(); }, 20000, "the other thread's send"));
    other.join();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(got, "\xFC"
                   "ber");
    DestroyWindow(wide);
}

// Subclasses of the other form: what each procedure saw, in its own form.
std::string g_SubclassSaw;
std::u16string g_BaseSaw;
WNDPROC g_BaseProc = nullptr;
std::u16string g_CreateName;
std::u16string g_CreateClass;

LRESULT CALLBACK WideBaseProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_NCCREATE || aMessage == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(aLParam);
        g_CreateName = create->lpszName != nullptr ? create->lpszName : u"(null)";
        g_CreateClass = create->lpszClass;
    }
    if (aMessage == WM_SETTEXT) {
        g_BaseSaw = reinterpret_cast<LPCWSTR>(aLParam);
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

LRESULT CALLBACK AnsiSubclassProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_SETTEXT) {
        g_SubclassSaw = reinterpret_cast<LPCSTR>(aLParam);
    }
    if (aMessage == WM_GETTEXT) {
        // Reads through the W base, then hands the ANSI text on.
        LRESULT n = CallWindowProcA(g_BaseProc, aWindow, aMessage, aWParam, aLParam);
        g_SubclassSaw = std::string(reinterpret_cast<LPCSTR>(aLParam), static_cast<size_t>(n));
        return n;
    }
    return CallWindowProcA(g_BaseProc, aWindow, aMessage, aWParam, aLParam);
}

TEST(KwUserMessageTextTest, SubclassesOfTheOtherFormGetTheirOwnText)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &WideBaseProc;
    cls.lpszClassName = u"KwUserWideBase";
    ASSERT_NE(RegisterClassW(&cls), 0);
    // Made by the A call, the W window still gets its CREATESTRUCT and its text in its own form.
    HWND wnd =
        CreateWindowExA(0, "KwUserWideBase", "caf\xE9", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(g_CreateName, u"caf\u00e9");
    EXPECT_EQ(g_CreateClass, u"KwUserWideBase");
    WCHAR units[16] = {};
    EXPECT_EQ(GetWindowTextW(wnd, units, 16), 4);
    EXPECT_EQ(std::u16string(units), u"caf\u00e9");

    // An ANSI subclass makes the window an ANSI one; its CallWindowProcA of the W base converts both ways.
    g_BaseProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnsiSubclassProc)));
    EXPECT_EQ(g_BaseProc, &WideBaseProc);
    EXPECT_FALSE(IsWindowUnicode(wnd));
    ASSERT_TRUE(SendMessageW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"\u20ac 5")));
    EXPECT_EQ(g_SubclassSaw, "\x80 5");
    EXPECT_EQ(g_BaseSaw, u"\u20ac 5");
    // The base's DefWindowProcW answers in the W form while it runs under the ANSI subclass.
    char bytes[16] = {};
    EXPECT_EQ(SendMessageA(wnd, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(bytes)), 3);
    EXPECT_STREQ(bytes, "\x80 5");
    EXPECT_EQ(g_SubclassSaw, "\x80 5");
    EXPECT_EQ(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(GetWindowTextW(wnd, units, 16), 3);
    EXPECT_EQ(std::u16string(units), u"\u20ac 5");
    // A caller of the procedure's own form goes through as it is.
    EXPECT_EQ(CallWindowProcW(g_BaseProc, wnd, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(units)), 3);
    EXPECT_EQ(std::u16string(units), u"\u20ac 5");

    // Taking the subclass off by the W call gives the window its W form back.
    EXPECT_EQ(SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_BaseProc)),
              reinterpret_cast<LONG_PTR>(&AnsiSubclassProc));
    EXPECT_TRUE(IsWindowUnicode(wnd));
    SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\xE9t\xE9"));
    EXPECT_EQ(g_BaseSaw, u"\u00e9t\u00e9");
    DestroyWindow(wnd);
    UnregisterClassW(u"KwUserWideBase", nullptr);
}

// A send made while a procedure of the other form runs starts without that form: the window's own ANSI procedure,
// reached by a plain message the W base sends from inside CallWindowProcA, reads its text as ANSI.
constexpr UINT kNestedAsk = WM_USER + 7;
constexpr UINT kNestedRead = WM_USER + 8;
std::string g_NestedRead;

LRESULT CALLBACK NestedWideBaseProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kNestedAsk) {
        return SendMessageW(aWindow, kNestedRead, 0, 0);
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

LRESULT CALLBACK NestedAnsiSubclassProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kNestedRead) {
        char bytes[16] = {};
        LRESULT n = DefWindowProcA(aWindow, WM_GETTEXT, sizeof(bytes), reinterpret_cast<LPARAM>(bytes));
        g_NestedRead.assign(bytes, n > 0 ? static_cast<size_t>(n) : 0);
        return n;
    }
    return CallWindowProcA(g_BaseProc, aWindow, aMessage, aWParam, aLParam);
}

TEST(KwUserMessageTextTest, ASendFromAProcedureOfTheOtherFormStartsInTheWindowsForm)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = &NestedWideBaseProc;
    cls.lpszClassName = u"KwUserNestedBase";
    ASSERT_NE(RegisterClassW(&cls), 0);
    HWND wnd = CreateWindowExW(0, u"KwUserNestedBase", u"\u00e9t\u00e9", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    g_BaseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NestedAnsiSubclassProc)));
    ASSERT_EQ(g_BaseProc, &NestedWideBaseProc);
    for (auto send : {+[](HWND aWnd) { return SendMessageA(aWnd, kNestedAsk, 0, 0); },
                      +[](HWND aWnd) { return SendMessageW(aWnd, kNestedAsk, 0, 0); }}) {
        g_NestedRead.clear();
        EXPECT_EQ(send(wnd), 3);
        EXPECT_EQ(g_NestedRead, "\xE9t\xE9");
    }
    // Straight from the top, with no procedure of the other form running, the same read.
    g_NestedRead.clear();
    EXPECT_EQ(SendMessageW(wnd, kNestedRead, 0, 0), 3);
    EXPECT_EQ(g_NestedRead, "\xE9t\xE9");
    DestroyWindow(wnd);
    UnregisterClassW(u"KwUserNestedBase", nullptr);
}

} // namespace KwUserMessageTextCases
