/*
 * Puts real pointer and key events through a virtual X display and checks the Win32 messages,
 * capture, cursor and key state they lead to. Most tests share a fixture whose pop-up records its
 * messages in one common log: xdotool or SendInput acts, the test pumps until an awaited message
 * is logged, then compares the sequence. The log is cleared between steps, because the waits look
 * at all it holds. The keysym table is tested with plain calls, and the dialog test runs its own
 * message loop.
 */
#include <string>
#include <vector>

#include "KwControls.h"
#include "KwPlatformModules.h"
#include "KwTestWindowLog.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "KwX11Keys.h"
#include "KwX11TestFixture.h"

namespace KwX11InputCases {

CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

// Moves are left out because their number is not fixed. WM_CAPTURECHANGED is in, so the compared
// lists also show when the capture ended.
const std::vector<UINT> kButtons = {WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                    WM_RBUTTONUP,   WM_MOUSEWHEEL, WM_CAPTURECHANGED};

// A window that takes the capture on a press and gives it back on the release, as a button does.
bool CaptureReact(HWND aWindow, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult)
{
    // WM_LBUTTONDBLCLK is not handled here, so the second press of a double click takes no
    // capture.
    if (aMessage == WM_LBUTTONDOWN)
        SetCapture(aWindow);
    else if (aMessage == WM_LBUTTONUP)
        ReleaseCapture();
    else
        return false;
    *aResult = 0;
    return true;
}

// With the window's corner at (100, 100), client points are screen points less 100: screen 150,
// 160 is client 50, 60.
class KwX11InputTest : public KwX11Test
{
protected:
    void SetUp() override
    {
        KwX11Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Without CS_DBLCLKS the second press of a double click would come as another
        // WM_LBUTTONDOWN.
        const char* cls = CKwTestWindowLog::RegisterClass("KwX11Logged", CS_DBLCLKS);
        // A bare pop-up: its client area is the whole window, at (100, 100) on the screen.
        m_Window = CreateWindowExA(0, cls, "Input", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        SetFocus(m_Window);
        Settle();
        Log().SetReact(&CaptureReact);
        Log().Clear();
    }
    void TearDown() override
    {
        // The log is shared by the tests, so a reaction left set would outlast this one. It goes
        // before the window does.
        Log().SetReact(nullptr);
        if (m_Window != nullptr)
            DestroyWindow(m_Window);
        KwX11Test::TearDown();
    }
    // Runs xdotool, then pumps until the window got aLast.
    void Do(const std::vector<std::string>& aArgs, UINT aLast, size_t aTimes = 1)
    {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        Tool(argv);
        // Counts over the whole log, not just what came after the tool ran, so a message left from
        // an earlier step would end the wait too soon. A double click waits for two releases.
        auto count = [&] {
            size_t n = 0;
            for (UINT m : Log().Messages(m_Window))
                n += m == aLast ? 1 : 0;
            return n;
        };
        EXPECT_TRUE(PumpUntil([&] { return count() >= aTimes; })) << "no " << aLast << " after " << aArgs[0];
        KwPlatformSettle({}, 2000);
    }
    // Moves the pointer to screen point (aX, aY) and waits for the move that lands at client point aAt: an earlier
    // move that is still logged does not end the wait.
    void MoveTo(int aX, int aY, POINT aAt)
    {
        // With --sync xdotool waits for the pointer to change place, so the target must differ
        // from where the pointer already is.
        Tool({"xdotool", "mousemove", "--sync", std::to_string(aX), std::to_string(aY)});
        auto landed = [&] {
            for (const CKwLogged& m : Of(WM_MOUSEMOVE)) {
                if (GET_X_LPARAM(m.m_LParam) == aAt.x && GET_Y_LPARAM(m.m_LParam) == aAt.y)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(PumpUntil(landed)) << "no move to " << aAt.x << "," << aAt.y;
        KwPlatformSettle({}, 2000);
    }
    // Keeps the logged order, which lets a test take the first entry as the first wheel notch and
    // the last as the latest move.
    std::vector<CKwLogged> Of(UINT aMessage)
    {
        std::vector<CKwLogged> out;
        for (const CKwLogged& e : Log().All()) {
            if (e.m_Window == m_Window && e.m_Message == aMessage)
                out.push_back(e);
        }
        return out;
    }

    HWND m_Window = nullptr;
};

TEST_F(KwX11InputTest, ClickDoubleClickAndWheelGiveTheLayersSequences)
{
    Do({"mousemove", "--sync", "150", "160", "click", "1"}, WM_LBUTTONUP);
    EXPECT_EQ(Log().Messages(m_Window, kButtons), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    std::vector<CKwLogged> down = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(down[0].m_LParam), 50); // client points
    EXPECT_EQ(GET_Y_LPARAM(down[0].m_LParam), 60);
    // The button's own bit is already set in its press message, and no other button or modifier
    // is.
    EXPECT_EQ(down[0].m_WParam, static_cast<WPARAM>(MK_LBUTTON));

    // Farther than a double click's reach from the first click.
    Log().Clear();
    Do({"mousemove", "--sync", "250", "250", "click", "--repeat", "2", "--delay", "50", "1"}, WM_LBUTTONUP, 2);
    // Only the first press takes the capture, so the second release has none to give back and a
    // single WM_CAPTURECHANGED is logged.
    EXPECT_EQ(Log().Messages(m_Window, kButtons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

    Log().Clear();
    // X reports the wheel as buttons: 4 is a notch up and 5 a notch down, each giving one
    // WM_MOUSEWHEEL.
    Do({"click", "4", "click", "5", "click", "5"}, WM_MOUSEWHEEL, 3);
    std::vector<CKwLogged> wheel = Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 3u);
    // The high word is signed: a notch down is 0xFF88 there, which the cast to SHORT turns into
    // -120.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[0].m_WParam)), WHEEL_DELTA);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[1].m_WParam)), -WHEEL_DELTA);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].m_LParam), 250); // screen points
}

TEST_F(KwX11InputTest, DragOutAndBackFollowsTheCapture)
{
    // While a button is held X keeps sending the pointer's events to the window where it was
    // pressed, so this drag needs no grab of its own. Screen 700, 600 is client 600, 500.
    Do({"mousemove", "--sync", "150", "150", "mousedown", "1", "mousemove", "--sync", "700", "600", "mousemove",
        "--sync", "160", "170", "mouseup", "1"},
       WM_LBUTTONUP);
    EXPECT_EQ(Log().Messages(m_Window, kButtons), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    // Outside the window the moves still came to it, in its client points.
    bool outside = false;
    for (const CKwLogged& m : Of(WM_MOUSEMOVE))
        outside = outside || (GET_X_LPARAM(m.m_LParam) == 600 && GET_Y_LPARAM(m.m_LParam) == 500);
    EXPECT_TRUE(outside);
    std::vector<CKwLogged> up = Of(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(up[0].m_LParam), 60);
    EXPECT_EQ(GET_Y_LPARAM(up[0].m_LParam), 70);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Held without a button down, the capture needs the X grab: without it nothing outside the window comes to it.
TEST_F(KwX11InputTest, HeldCaptureGrabsThePointerOutsideTheWindow)
{
    CKwX11Other other(m_Xvfb.Display());
    ASSERT_TRUE(other.Ok());
    Do({"mousemove", "--sync", "150", "150"}, WM_MOUSEMOVE);
    SetCapture(m_Window);
    Settle();
    // A refused grab from a second client shows that SetCapture took the pointer on the server and
    // not just inside this process. The Settle before it lets the request get there.
    EXPECT_EQ(other.GrabPointer(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    Log().Clear();
    MoveTo(700, 600, POINT{600, 500});
    Do({"click", "1"}, WM_LBUTTONUP);
    MoveTo(160, 170, POINT{60, 70});
    // The press calls SetCapture on a window that already has the capture, which logs no change.
    // The one WM_CAPTURECHANGED comes from the release.
    EXPECT_EQ(Log().Messages(m_Window, kButtons), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    std::vector<CKwLogged> down = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(down[0].m_LParam), 600); // client points, outside the window
    EXPECT_EQ(GET_Y_LPARAM(down[0].m_LParam), 500);
    std::vector<CKwLogged> moves = Of(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(GET_X_LPARAM(moves.back().m_LParam), 60);
    EXPECT_EQ(GET_Y_LPARAM(moves.back().m_LParam), 70);
    // Released (by the window, on the button's release): the pointer is free for others again.
    Settle();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(other.GrabPointer(), XCB_GRAB_STATUS_SUCCESS);
}

TEST_F(KwX11InputTest, SystemCursorsShowAsTheCursorFontsGlyphs)
{
    CKwX11Other other(m_Xvfb.Display());
    ASSERT_TRUE(other.Ok());
    // The display shows the cursor of the window under the pointer, so the pointer has to be over
    // ours before any picture is read.
    Do({"mousemove", "--sync", "150", "150"}, WM_MOUSEMOVE);
    // Sets the cursor, lets the change reach the server, then reads the picture back through the
    // other client. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto shown = [&](LPCSTR aCursor) {
        SetCursor(LoadCursorA(nullptr, aCursor));
        Settle();
        std::vector<uint32_t> image = other.CursorImage();
        EXPECT_FALSE(image.empty()) << "no cursor image";
        return image;
    };
    std::vector<uint32_t> arrow = shown(IDC_ARROW);
    std::vector<std::vector<uint32_t>> seen{arrow};
    for (LPCSTR cursor : {IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_HAND}) {
        // These cursor names are small integers in pointer form, not strings, so the trace prints
        // the number.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(cursor));
        std::vector<uint32_t> image = shown(cursor);
        // Compared with all the pictures before it, so the eight cursors must differ pairwise, not
        // just from their neighbour.
        for (const std::vector<uint32_t>& before : seen)
            EXPECT_TRUE(image != before) << "the same picture as an earlier cursor";
        seen.push_back(image);
    }
    // The same glyph again is the same picture.
    EXPECT_TRUE(shown(IDC_APPSTARTING) == shown(IDC_WAIT));
    EXPECT_TRUE(shown(IDC_ARROW) == arrow);
}

TEST_F(KwX11InputTest, TypingGivesKeysWithShiftAndCharactersOfOtherScripts)
{
    Do({"mousemove", "--sync", "150", "150"}, WM_MOUSEMOVE);
    Log().Clear();
    // The last two bytes are é in UTF-8, so three characters are awaited.
    Do({"type", "--delay", "20", "aB\xc3\xa9"}, WM_CHAR, 3);
    std::vector<WPARAM> chars;
    for (const CKwLogged& c : Of(WM_CHAR))
        chars.push_back(c.m_WParam);
    // The window is an ANSI one: é comes in code page 1252.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'B', 0xE9}));
    std::vector<WPARAM> downs;
    for (const CKwLogged& k : Of(WM_KEYDOWN))
        downs.push_back(k.m_WParam);
    // The é adds no WM_KEYDOWN: its keysym has no virtual key, as the table test below also
    // expects. Shift comes as a key of its own before the B.
    EXPECT_EQ(downs, (std::vector<WPARAM>{'A', VK_SHIFT, 'B'}));
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// SendInput on a display acts through the display itself (XTest): its pointer lands where it was sent, as xdotool
// reads it, and the buttons, the wheel and the keys come back to the window as a person's would.
TEST_F(KwX11InputTest, SendInputActsOnTheDisplay)
{
    // Asks xdotool again on each turn of the pump until the position fits. The space at the end of
    // the wanted text keeps y:15 from matching y:150.
    auto pointerAt = [&](int aX, int aY) {
        const std::string want = "x:" + std::to_string(aX) + " y:" + std::to_string(aY) + " ";
        return PumpUntil([&] { return Tool({"xdotool", "getmouselocation"}).find(want) != std::string::npos; }, 10000);
    };
    ASSERT_TRUE(SetCursorPos(170, 180));
    EXPECT_TRUE(pointerAt(170, 180));
    Log().Clear();
    auto mouse = [](DWORD aFlags, LONG aX = 0, LONG aY = 0, DWORD aData = 0) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = aFlags;
        in.mi.dx = aX;
        in.mi.dy = aY;
        in.mi.mouseData = aData;
        return in;
    };
    auto key = [](WORD aKey, bool aUp) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = aKey;
        in.ki.dwFlags = aUp ? KEYEVENTF_KEYUP : 0;
        return in;
    };
    // Absolute moves span the screen in 65536 steps, so the division is rounded up. On a screen
    // 1366 wide, 250 gives 11995, which scales back to 250, while 11994 would scale back to 249.
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The first absolute value that lands on point 250, 150.
    INPUT inputs[] = {
        mouse(MOUSEEVENTF_RIGHTDOWN),
        mouse(MOUSEEVENTF_RIGHTUP),
        mouse(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA)),
        mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (250 * 65536 + w - 1) / w, (150 * 65536 + h - 1) / h),
        mouse(MOUSEEVENTF_LEFTDOWN),
        mouse(MOUSEEVENTF_LEFTUP),
        key('K', false),
        key('K', true)};
    ASSERT_EQ(8u, SendInput(8, inputs, sizeof(INPUT)));
    // The key's release is the last of the eight inputs, so once it is logged the earlier ones are
    // too.
    EXPECT_TRUE(PumpUntil([&] { return !Of(WM_KEYUP).empty(); })) << "the key did not come back";
    EXPECT_TRUE(pointerAt(250, 150));
    EXPECT_EQ(Log().Messages(m_Window, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The right click and the wheel come before the move in the batch and the left click after it.
    // So the right press is at screen 170, 180 and the left one at 250, 150.
    const std::vector<CKwLogged> right = Of(WM_RBUTTONDOWN), wheel = Of(WM_MOUSEWHEEL), left = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(right[0].m_LParam), 70); // client points
    EXPECT_EQ(GET_Y_LPARAM(right[0].m_LParam), 80);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[0].m_WParam)), -WHEEL_DELTA);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(left[0].m_LParam), 150);
    EXPECT_EQ(GET_Y_LPARAM(left[0].m_LParam), 50);
    const std::vector<CKwLogged> downs = Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].m_WParam, static_cast<WPARAM>('K'));
    // A record of another size is refused whole.
    EXPECT_EQ(0u, SendInput(1, inputs, sizeof(INPUT) - 1));
}

TEST(KwX11KeysTest, KeysymsMapToVirtualKeysOrCharacters)
{
    // Zero stands for no virtual key or no character. A letter's key is the capital whatever the
    // case typed, while its character keeps the case.
    struct CKwCase
    {
        uint32_t m_Keysym;
        UINT m_Key;
        WCHAR m_Char;
    };
    // A keysym of 0x01000000 plus a code point is that character, so 0x010020ac gives U+20AC.
    // 0x0100d800 would be a lone surrogate and gives neither key nor character.
    const CKwCase cases[] = {
        {'a', 'A', u'a'},      {'7', '7', u'7'},     {0xff0d, VK_RETURN, 0},
        {0xff09, VK_TAB, 0},   {0xfe20, VK_TAB, 0},  {0xff1b, VK_ESCAPE, 0},
        {0xffe1, VK_SHIFT, 0}, {0xffbe, VK_F1, 0},   {0xffb3, VK_NUMPAD0 + 3, 0},
        {';', VK_OEM_1, u';'}, {0xe9, 0, u'\u00e9'}, {0x010020ac, 0, u'\u20ac'},
        {0x0100d800, 0, 0},    {0x12345678, 0, 0},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Keysym);
        EXPECT_EQ(KwX11VirtualKey(c.m_Keysym), c.m_Key);
        EXPECT_EQ(KwX11KeysymChar(c.m_Keysym), c.m_Char);
    }
}

// Filled by the dialog procedure and watched by the test's waits, which go by its size, so it is
// cleared before the first key is sent.
std::vector<int> g_Commands;

INT_PTR CALLBACK CountingDialog(HWND, UINT aMessage, WPARAM aWParam, LPARAM)
{
    // TRUE leaves the first focus to the dialog manager, and the test checks where it lands.
    if (aMessage == WM_INITDIALOG)
        return TRUE;
    if (aMessage == WM_COMMAND && (LOWORD(aWParam) == IDOK || LOWORD(aWParam) == IDCANCEL)) {
        // Only notes the command and leaves the dialog open, so that Escape can follow Return on
        // the same window.
        g_Commands.push_back(LOWORD(aWParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(KwX11Test, TabEnterAndEscapeDriveADialog)
{
    // The control classes must be registered before a dialog that uses them is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HMODULE res = LoadLibraryA("KwX11TestRes.dll");
    ASSERT_NE(res, nullptr);
    HWND dialog =
        CreateDialogParamW(res, reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(100)), nullptr, &CountingDialog, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOW);
    Settle();
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));
    // The caller's loop, with the dialog's keys.
    auto pump = [&](const std::function<bool()>& aDone) {
        // Gives up after 2000 turns of 5 ms, about ten seconds. The condition is tested again
        // after the messages are handled, so a turn that met it does not sleep.
        for (int i = 0; i < 2000 && !aDone(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Tab, Return and Escape get their dialog meaning here. A message it has handled
                // must not be dispatched a second time.
                if (!IsDialogMessageW(dialog, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            if (!aDone())
                usleep(5000);
        }
        return aDone();
    };
    g_Commands.clear();
    Tool({"xdotool", "mousemove", "--sync", "150", "150", "key", "--delay", "30", "Tab"});
    EXPECT_TRUE(pump([&] { return GetFocus() == GetDlgItem(dialog, IDOK); }));
    Tool({"xdotool", "key", "Return"});
    // Return's command has to be in before Escape is sent, which fixes the order compared at the
    // end.
    EXPECT_TRUE(pump([&] { return g_Commands.size() >= 1; }));
    Tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(pump([&] { return g_Commands.size() >= 2; }));
    EXPECT_EQ(g_Commands, (std::vector<int>{IDOK, IDCANCEL}));
    DestroyWindow(dialog);
}

} // namespace KwX11InputCases
