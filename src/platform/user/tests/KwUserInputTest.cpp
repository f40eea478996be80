/*
 * Injects mouse and key input without a real device and checks which window messages come out, in
 * what order and with what parameters. Windows are made of a logging class; an injection queues
 * input, Pump dispatches it, and the test reads the shared log, which it clears before the part it
 * wants to see. A reaction set on the log lets a test answer messages in place of the window.
 * Pointer, capture, focus, active window and key state outlive a single test, so tests release
 * buttons and keys and remove their reactions. Where time matters the clock is held and moved by
 * hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestWindowLog.h"
#include "KwUserHooks.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace KwUserInputCases {

// One log for all windows and tests, so entries from creating windows or from earlier steps stay
// in it until Clear.
CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

// Takes a rectangle of edges and turns it into position and size, so {100, 100, 200, 150} gives a
// window 100 wide and 50 high. For a child the edges count from the parent's client area.
HWND MakeWindow(DWORD aStyle, HWND aParent, RECT aRect, UINT aClassStyle = 0)
{
    // A class style belongs to the registered class, not to the window, so windows with a style
    // need a second class name. The tests here pass no style other than CS_DBLCLKS.
    const char* cls =
        CKwTestWindowLog::RegisterClass(aClassStyle != 0 ? "KwTestLoggedDbl" : "KwTestLogged", aClassStyle);
    return CreateWindowExA(0, cls, "w", aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aParent, nullptr, nullptr, nullptr);
}

// Runs what the injection queued, as a program's loop would.
void Pump()
{
    // Queued input reaches a window procedure while the queue runs, so tests call this between
    // injecting and reading the log.
    KwPlatformSettle({}, 2000);
}

// The filter for reading the log: messages outside this list, such as WM_SETCURSOR or
// WM_MOUSEACTIVATE, drop out of the comparison, so the expected sequences stay short.
const std::vector<UINT> kMouse = {WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_CAPTURECHANGED,
                                  WM_MOUSEHOVER, WM_MOUSELEAVE,  WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE};

// A button that takes the capture on a press and "clicks" only when released inside, as the controls do.
struct CKwButtonLike
{
    // Null until the test has made the window; messages for other windows are compared with it and
    // passed by.
    HWND m_Window = nullptr;
    int m_Clicks = 0;
};
CKwButtonLike g_Button;

// Returning true means the message is answered with *aResult; false leaves it to the window's
// normal handling. Presses and releases of the one button window are the messages it answers.
bool ButtonReact(HWND aWindow, UINT aMessage, WPARAM, LPARAM aLParam, LRESULT* aResult)
{
    if (aWindow != g_Button.m_Window) {
        return false;
    }
    if (aMessage == WM_LBUTTONDOWN) {
        // From here on the moves and the release come to this window even when the pointer is
        // outside it.
        SetCapture(aWindow);
    } else if (aMessage == WM_LBUTTONUP) {
        RECT client;
        GetClientRect(aWindow, &client);
        // Read as signed values, because under capture the pointer can be left of or above the
        // window; -1 must not turn into 65535.
        int x = GET_X_LPARAM(aLParam);
        int y = GET_Y_LPARAM(aLParam);
        // The right and bottom edges are outside: a client area of 100 x 50 takes x from 0 to 99
        // and y from 0 to 49.
        bool inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
        // Giving up the capture sends WM_CAPTURECHANGED, which is why that message stands last in
        // the expected sequence, after the release.
        ReleaseCapture();
        if (inside) {
            g_Button.m_Clicks++;
        }
    } else {
        return false;
    }
    *aResult = 0;
    return true;
}

TEST(KwUserInputTest, PressDragOutAndReleaseFollowTheCapture)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
    // The button starts at (100, 100) of a borderless parent at the screen's origin, so its client
    // points are the screen points minus 100: (150, 120) becomes (50, 20) and (300, 250) becomes
    // (200, 150).
    g_Button.m_Window = MakeWindow(WS_CHILD | WS_VISIBLE, top, RECT{100, 100, 200, 150});
    Log().SetReact(&ButtonReact);
    struct CKwCase
    {
        const char* m_Name;
        POINT m_Release;
        int m_Clicks;
        POINT m_UpPoint; // in the button's client points
    };
    const std::vector<CKwCase> cases = {
        {"released inside", POINT{150, 120}, 1, POINT{50, 20}},
        {"released outside", POINT{300, 250}, 0, POINT{200, 150}},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        g_Button.m_Clicks = 0;
        Log().Clear();
        // The move comes first so that the pointer is over the button before the press; it
        // accounts for the first WM_MOUSEMOVE in the log.
        KwPlatformInjectMouse(KW_MOUSE_MOVE, 110, 110);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 110, 110);
        Pump();
        EXPECT_EQ(GetCapture(), g_Button.m_Window);
        KwPlatformInjectMouse(KW_MOUSE_MOVE, 300, 250); // out: still the button's, in its client points
        KwPlatformInjectMouse(KW_MOUSE_MOVE, c.m_Release.x, c.m_Release.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, c.m_Release.x, c.m_Release.y);
        Pump();
        // Two moves stand between press and release although both were queued before one Pump, and
        // in the second case even to the same point: moves are not merged.
        EXPECT_EQ(Log().Messages(g_Button.m_Window, kMouse),
                  (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP,
                                     WM_CAPTURECHANGED}));
        EXPECT_TRUE(Log().Messages(top, kMouse).empty()); // the parent saw none of it
        std::vector<CKwLogged> all = Log().All();
        for (const CKwLogged& entry : all) {
            if (entry.m_Message == WM_LBUTTONUP) {
                EXPECT_EQ(GET_X_LPARAM(entry.m_LParam), c.m_UpPoint.x);
                EXPECT_EQ(GET_Y_LPARAM(entry.m_LParam), c.m_UpPoint.y);
                EXPECT_EQ(entry.m_WParam, 0u); // the button is up now
            }
            if (entry.m_Message == WM_LBUTTONDOWN) {
                // The press already counts its own button as held, just as the release no longer
                // does.
                EXPECT_EQ(entry.m_WParam, static_cast<WPARAM>(MK_LBUTTON));
            }
        }
        EXPECT_EQ(g_Button.m_Clicks, c.m_Clicks);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The reaction refers to g_Button, whose window is about to go, so it is removed before the
    // windows of later tests use the log.
    Log().SetReact(nullptr);
    // Destroying the parent takes the button with it.
    DestroyWindow(top);
}

TEST(KwUserInputTest, InputComesAfterPostedMessagesAndBeforePaint)
{
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    // A hidden message-only window, as the framework's reactor keeps for its events.
    HWND reactor = CreateWindowExA(0, "KwTestLogged", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Works off what creating the windows caused, such as the first paint, so that the log begins
    // with the messages below.
    Pump();
    Log().Clear();
    // The paint is asked for first and still has to come last; the calls are mixed on purpose, so
    // that the order of the calls cannot explain the result.
    KwPlatformInvalidateWindow(wnd);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 10, 10);
    PostMessageA(reactor, WM_USER + 1, 0, 0);
    PostMessageA(wnd, WM_USER + 2, 0, 0);
    KwPlatformInjectKey('A', true);
    PostMessageA(reactor, WM_USER + 3, 0, 0);
    Pump();
    const std::vector<UINT> kinds = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_MOUSEMOVE, WM_KEYDOWN, WM_PAINT};
    // Posted messages come first in the order of posting, across both windows, then the move and
    // the key in their order, then the paint. The key goes to wnd because it has the focus.
    EXPECT_EQ(Log().Pairs(kinds), (std::vector<std::pair<HWND, UINT>>{{reactor, WM_USER + 1},
                                                                      {wnd, WM_USER + 2},
                                                                      {reactor, WM_USER + 3},
                                                                      {wnd, WM_MOUSEMOVE},
                                                                      {wnd, WM_KEYDOWN},
                                                                      {wnd, WM_PAINT}}));
    // Releases the key pressed above, so that it does not stay held beyond this test.
    KwPlatformInjectKey('A', false);
    DestroyWindow(reactor);
    DestroyWindow(wnd);
}

TEST(KwUserInputTest, HoverAndLeaveComeOnThePlatformClock)
{
    // Time stands still unless the test advances it, so the hover limits can be met to the unit.
    CKwTestClockHeld clock;
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    // The pointer has to be over the window before tracking starts; otherwise the leave would come
    // at once, as the last part of this test shows.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 50, 50);
    Pump();
    // Asks for both events with a hover time of 50. They end separately: the hover is used up when
    // it is reported, while the leave stays armed.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, wnd, 50};
    ASSERT_TRUE(TrackMouseEvent(&track));
    Log().Clear();
    KwPlatformClockAdvance(30);
    Pump();
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 51, 50); // within the hover rectangle: the time runs on
    // 30 + 19 = 49, one short of the 50 asked for, so there must be no hover yet. The next advance
    // by 1 completes it.
    KwPlatformClockAdvance(19);
    Pump();
    EXPECT_TRUE(Log().Messages(wnd, {WM_MOUSEHOVER}).empty());
    KwPlatformClockAdvance(1);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSEHOVER}), std::vector<UINT>{WM_MOUSEHOVER});
    // The hover reports where the pointer is when the time is up, not where the tracking began at
    // (50, 50).
    EXPECT_EQ(Log().All().back().m_LParam, MAKELPARAM(51, 50));
    // Hover is reported once; a move far away starts nothing new, and leaving gives the leave.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 80, 80);
    KwPlatformClockAdvance(100);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSEHOVER}).size(), 1u);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 300, 300);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSEHOVER, WM_MOUSELEAVE}), (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));

    // A move beyond the hover rectangle starts the hover time again.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 20, 20);
    Pump();
    // The leave has ended the earlier request, so a new one is needed after the pointer has come
    // back.
    ASSERT_TRUE(TrackMouseEvent(&track));
    Log().Clear();
    KwPlatformClockAdvance(40);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 40, 40);
    // 40 before the far move and 40 after it are 80 in all, so a hover time that ran on would have
    // fired by now. Counted from the move it is 40, and the 10 below bring it to 50.
    KwPlatformClockAdvance(40);
    Pump();
    EXPECT_TRUE(Log().Messages(wnd, {WM_MOUSEHOVER}).empty());
    KwPlatformClockAdvance(10);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSEHOVER}).size(), 1u);
    // Tracking a window the pointer is not over gives the leave at once.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 500, 500);
    Pump();
    Log().Clear();
    // The hover time is left at 0, as no hover is requested.
    TRACKMOUSEEVENT away{sizeof(TRACKMOUSEEVENT), TME_LEAVE, wnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&away));
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});
    DestroyWindow(wnd);
}

// TME_CANCEL takes back only the kinds it names, of the window it names.
TEST(KwUserInputTest, CancelledLeaveTrackingSendsNoLeave)
{
    CKwTestClockHeld clock;
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    // A second window to name in a cancel. The gap from x = 100 to 200 belongs to neither window,
    // so moving to (150, 150) leaves both.
    HWND other = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 0, 300, 100});
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 50, 50);
    Pump();
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, wnd, 50};
    ASSERT_TRUE(TrackMouseEvent(&track));
    // Both kinds were requested together; this takes one of them away, and the other has to keep
    // its time and its window.
    TRACKMOUSEEVENT cancelLeave{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, wnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancelLeave));
    Log().Clear();
    // The hover still comes; the leave does not.
    KwPlatformClockAdvance(50);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSEHOVER}), std::vector<UINT>{WM_MOUSEHOVER});
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 150, 150);
    Pump();
    EXPECT_TRUE(Log().Messages(wnd, {WM_MOUSELEAVE}).empty());

    // A cancel naming another window leaves this one's tracking alone.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 50, 50);
    Pump();
    // The first request has lost its leave and used up its hover, so tracking is requested anew
    // for this part.
    TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, wnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&leave));
    TRACKMOUSEEVENT cancelOther{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, other, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancelOther));
    Log().Clear();
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 150, 150);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});

    // Cancelling the hover keeps the leave.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 50, 50);
    Pump();
    // track still holds both flags, so this arms hover and leave again before the hover alone is
    // cancelled.
    ASSERT_TRUE(TrackMouseEvent(&track));
    TRACKMOUSEEVENT cancelHover{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_HOVER, wnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancelHover));
    Log().Clear();
    // Twice the hover time of 50, so a hover still armed would show here.
    KwPlatformClockAdvance(100);
    Pump();
    EXPECT_TRUE(Log().Messages(wnd, {WM_MOUSEHOVER}).empty());
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 150, 150);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});
    DestroyWindow(other);
    DestroyWindow(wnd);
}

// SetCursorPos is a move as injected: the cursor, the window under it (or the capture) and the leave tracking.
TEST(KwUserInputTest, SetCursorPosMovesLikeAnInjectedMove)
{
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    HWND b = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 0, 300, 100});
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 50, 50);
    Pump();
    TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, a, 0};
    // The leave is armed on a so that the jump to b can prove that SetCursorPos ends tracking as a
    // real move does.
    ASSERT_TRUE(TrackMouseEvent(&leave));
    Log().Clear();
    ASSERT_TRUE(SetCursorPos(250, 40));
    Pump();
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, 250);
    EXPECT_EQ(at.y, 40);
    EXPECT_EQ(Log().Messages(b, {WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSEMOVE});
    // The window left behind gets the leave and no move; the move belongs to the window now under
    // the pointer.
    EXPECT_EQ(Log().Messages(a, {WM_MOUSELEAVE, WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSELEAVE});

    // Under capture the move goes to the capture, in its client coordinates.
    SetCapture(a);
    Log().Clear();
    SetCursorPos(260, 50);
    Pump();
    // Stops the test on failure, so that the last log entry is read only when the move has
    // arrived.
    ASSERT_EQ(Log().Messages(a, {WM_MOUSEMOVE}), std::vector<UINT>{WM_MOUSEMOVE});
    // Window a starts at the screen's origin and has no border, so its client coordinates equal
    // the screen's.
    EXPECT_EQ(Log().All().back().m_LParam, MAKELPARAM(260, 50));
    EXPECT_TRUE(Log().Messages(b, {WM_MOUSEMOVE}).empty());
    ReleaseCapture();
    DestroyWindow(b);
    DestroyWindow(a);
}

// SendInput headless goes through the injection entry in order: an absolute move spans the screen (a value out
// of range is held at its edge), a relative one adds to the pointer, then the buttons, the wheel and keys.
TEST(KwUserInputTest, SendInputReplaysMouseAndKeyRecordsThroughTheInjectionEntry)
{
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
    // Key records name no window and go to the one with the focus.
    SetFocus(a);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 10, 10);
    Pump();
    Log().Clear();
    const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[6] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    // Absolute positions run over 65536 steps across the screen. The division rounds up so that
    // the way back, which drops the fraction, lands on the wanted pixel: on a width of 1920, 100
    // becomes 3414 and 3414 * 1920 / 65536 gives 100, whereas 3413 would give 99.
    in[0].mi = {(100 * 65536 + w - 1) / w, (50 * 65536 + h - 1) / h, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0};
    // One record with a move and a button: the move is applied first, so the press arrives at (100
    // + 5, 50 - 5) = (105, 45), which is checked below.
    in[1].mi = {5, -5, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_RIGHTDOWN, 0, 0};
    in[2].mi = {0, 0, 0, MOUSEEVENTF_RIGHTUP, 0, 0};
    // The field is unsigned but holds a signed distance, here -240. The check below therefore
    // reads the high word of the parameter as a SHORT.
    in[3].mi = {0, 0, static_cast<DWORD>(-2 * WHEEL_DELTA), MOUSEEVENTF_WHEEL, 0, 0};
    in[4].type = INPUT_KEYBOARD;
    in[4].ki = {'Q', 0, 0, 0, 0};
    in[5].type = INPUT_KEYBOARD;
    in[5].ki = {'Q', 0, KEYEVENTF_KEYUP, 0, 0};
    ASSERT_EQ(6u, SendInput(6, in, sizeof(INPUT)));
    Pump();
    // WM_MOUSEMOVE is left out of the filter, so the two moves do not show up here; their effect
    // is seen in the press position.
    EXPECT_EQ(Log().Messages(a, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP}),
              (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP}));
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Message == WM_RBUTTONDOWN) {
            EXPECT_EQ(e.m_LParam, MAKELPARAM(105, 45));
        }
        if (e.m_Message == WM_MOUSEWHEEL) {
            EXPECT_EQ(static_cast<SHORT>(HIWORD(e.m_WParam)), -2 * WHEEL_DELTA);
        }
        if (e.m_Message == WM_KEYDOWN) {
            EXPECT_EQ(e.m_WParam, static_cast<WPARAM>('Q'));
        }
    }
    // Far out of range: held at the screen's edge, not wrapped.
    in[0].mi = {0x7FFFFFFF, -0x7FFFFFFF, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, 0};
    ASSERT_EQ(1u, SendInput(1, in, sizeof(INPUT)));
    POINT at{};
    // Read without a Pump: the pointer position changes with the injection itself, not when the
    // message is dispatched.
    GetCursorPos(&at);
    EXPECT_EQ(at.x, w - 1);
    EXPECT_EQ(at.y, 0);
    // A record size other than that of INPUT and a null array are both refused, with 0 records
    // taken.
    EXPECT_EQ(0u, SendInput(1, in, sizeof(INPUT) + 1));
    EXPECT_EQ(0u, SendInput(1, nullptr, sizeof(INPUT)));
    DestroyWindow(a);
}

// What the hook was given for one key, plus the thread it ran on, so that the test can compare the
// calls afterwards.
struct CKwLowLevelKey
{
    DWORD m_Key;
    DWORD m_Flags;
    WPARAM m_Message;
    DWORD m_Thread;
};
// The hook procedure is a plain function without a context argument, so its records go into a
// global; the test empties it before setting the hook.
std::vector<CKwLowLevelKey> g_LowLevel;

// Records the key before deciding on it, so swallowed keys appear in the list too. The structure
// behind aLParam belongs to the call, hence the copied fields.
LRESULT CALLBACK LowLevelKeys(int aCode, WPARAM aWParam, LPARAM aLParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(aLParam);
    g_LowLevel.push_back({key->vkCode, key->flags, aWParam, GetCurrentThreadId()});
    // A result other than zero stops the key here; for other keys the rest of the hook chain is
    // asked.
    if (aCode == HC_ACTION && key->vkCode == VK_ESCAPE)
        return 1;
    return CallNextHookEx(nullptr, aCode, aWParam, aLParam);
}

// The low-level keyboard hook sees every key of the injection entry on the thread that set it, a program's
// (SendInput) marked injected, and swallows what it answers non-zero for.
TEST(KwUserInputTest, LowLevelKeyboardHooksSeeInjectedKeysOnTheirOwnThread)
{
    HWND a = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    SetFocus(a);
    g_LowLevel.clear();
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, &LowLevelKeys, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    Log().Clear();
    // Keys from the platform's own entry count as real ones and carry no injected flag, unlike the
    // Escape sent through SendInput below.
    KwPlatformInjectKey('A', true);
    KwPlatformInjectKey('A', false);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_ESCAPE;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(2u, SendInput(2, in, sizeof(INPUT)));
    // From another thread: the hook still runs here, while this thread's loop runs.
    std::atomic<bool> done{false};
    std::thread other([&] {
        KwPlatformInjectKey('C', true);
        done = true;
    });
    // This thread has to run its loop until the other one is done; waiting in join straight away
    // would leave nobody to serve the hook call for C.
    KwPlatformPumpUntil([&] { return done.load(); }, 10000);
    other.join();
    Pump();
    // A down and up, Escape down and up, and C down make five. The entries are indexed below, so
    // the test stops if the number differs.
    ASSERT_EQ(g_LowLevel.size(), 5u);
    const DWORD self = GetCurrentThreadId();
    const std::vector<std::pair<DWORD, DWORD>> seen = {
        {'A', 0}, {'A', LLKHF_UP}, {VK_ESCAPE, LLKHF_INJECTED}, {VK_ESCAPE, LLKHF_INJECTED | LLKHF_UP}, {'C', 0}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(g_LowLevel[i].m_Key, seen[i].first) << i;
        EXPECT_EQ(g_LowLevel[i].m_Flags, seen[i].second) << i;
        // The message is derived from the flags: LLKHF_UP must go with WM_KEYUP, and its absence
        // with WM_KEYDOWN.
        EXPECT_EQ(g_LowLevel[i].m_Message, static_cast<WPARAM>(seen[i].second & LLKHF_UP ? WM_KEYUP : WM_KEYDOWN)) << i;
        EXPECT_EQ(g_LowLevel[i].m_Thread, self) << i;
    }
    // Escape was swallowed; the others reached the window.
    std::vector<WPARAM> downs;
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Window == a && e.m_Message == WM_KEYDOWN)
            downs.push_back(e.m_WParam);
    }
    // The hook saw three presses, but Escape must be missing from the window's log.
    EXPECT_EQ(downs, (std::vector<WPARAM>{'A', 'C'}));
    KwPlatformInjectKey('C', false);
    ASSERT_TRUE(UnhookWindowsHookEx(hook));
    KwPlatformInjectKey('D', true);
    KwPlatformInjectKey('D', false);
    // The release of C came before the hook was removed and is the sixth entry; neither message of
    // D adds one. No Pump is needed, since on its own thread the hook runs within the injecting
    // call.
    EXPECT_EQ(g_LowLevel.size(), 6u);
    DestroyWindow(a);
}

TEST(KwUserInputTest, FocusChangesCarryThePartnerWindow)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 300});
    HWND a = MakeWindow(WS_CHILD | WS_VISIBLE, top, RECT{0, 0, 50, 50});
    HWND b = MakeWindow(WS_CHILD | WS_VISIBLE, top, RECT{60, 0, 110, 50});
    // A visible popup becomes active and focused on creation, while making the children moves
    // neither.
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    Log().Clear();
    // SetFocus returns the window that had the focus before, which the next calls check as a chain
    // from top to a to b.
    EXPECT_EQ(SetFocus(a), top);
    EXPECT_EQ(SetFocus(b), a);
    std::vector<CKwLogged> all = Log().All();
    std::vector<std::tuple<HWND, UINT, WPARAM>> seen;
    for (const CKwLogged& e : all) {
        if (e.m_Message == WM_SETFOCUS || e.m_Message == WM_KILLFOCUS) {
            seen.emplace_back(e.m_Window, e.m_Message, e.m_WParam);
        }
    }
    // The partner travels in the WPARAM: WM_KILLFOCUS names the window that gains the focus and
    // WM_SETFOCUS the one that loses it.
    auto w = [](HWND aWindow) { return reinterpret_cast<WPARAM>(aWindow); };
    EXPECT_EQ(
        seen,
        (std::vector<std::tuple<HWND, UINT, WPARAM>>{
            {top, WM_KILLFOCUS, w(a)}, {a, WM_SETFOCUS, w(top)}, {a, WM_KILLFOCUS, w(b)}, {b, WM_SETFOCUS, w(a)}}));
    // Focus on another top-level window activates it first: the old one hears who took over.
    HWND other = MakeWindow(WS_POPUP, nullptr, RECT{400, 0, 500, 100});
    HWND inner = MakeWindow(WS_CHILD | WS_VISIBLE, other, RECT{0, 0, 20, 20});
    // Shown without activation, so top is still the active window when the focus moves to the
    // inner child.
    ShowWindow(other, SW_SHOWNA);
    Log().Clear();
    EXPECT_EQ(SetFocus(inner), b);
    EXPECT_EQ(GetActiveWindow(), other);
    // The old top-level window hears of the change before the new one, and the focus moves after
    // both. The focus goes straight from b to inner, without a stop at the window called other.
    EXPECT_EQ(Log().Pairs({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
              (std::vector<std::pair<HWND, UINT>>{
                  {top, WM_ACTIVATE}, {other, WM_ACTIVATE}, {b, WM_KILLFOCUS}, {inner, WM_SETFOCUS}}));
    for (const CKwLogged& e : Log().All()) {
        if (e.m_Message == WM_ACTIVATE && e.m_Window == top) {
            // The low word holds the state; the comparison leaves the high word out.
            EXPECT_EQ(LOWORD(e.m_WParam), WA_INACTIVE);
            EXPECT_EQ(e.m_LParam, reinterpret_cast<LPARAM>(other));
        }
    }
    // The focus window going away leaves nothing focused in a dead window.
    DestroyWindow(inner);
    // The focus does not pass on to the parent when the focused child is destroyed.
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(other);
    // With the active window gone, activation returns to the remaining top-level window.
    EXPECT_EQ(GetActiveWindow(), top);
    DestroyWindow(top);
}

TEST(KwUserInputTest, ClickActivatesAnInactiveWindowUnlessItSaysNo)
{
    HWND first = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    HWND second = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 0, 300, 100});
    // The window created last is the active one, so first starts out inactive, as the cases need.
    EXPECT_EQ(GetActiveWindow(), second);
    struct CKwCase
    {
        const char* m_Name;
        // What first answers to WM_MOUSEACTIVATE. The answer settles two separate things: whether
        // the window is activated and whether the press is passed on.
        LRESULT m_Answer;
        bool m_Activated;
        bool m_PressSeen;
    };
    const std::vector<CKwCase> cases = {
        {"no activation, press eaten", MA_NOACTIVATEANDEAT, false, false},
        {"no activation", MA_NOACTIVATE, false, true},
        {"activation, press eaten", MA_ACTIVATEANDEAT, true, false},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Puts every case in the same starting position, whatever the case before has activated.
        SetActiveWindow(second);
        // Captures locals by reference, among them the current row, so it must be replaced or
        // removed before they go out of scope. The next round replaces it and the call after the
        // loop removes it.
        Log().SetReact([&](HWND aWindow, UINT aMessage, WPARAM, LPARAM, LRESULT* aResult) {
            if (aWindow == first && aMessage == WM_MOUSEACTIVATE) {
                *aResult = c.m_Answer;
                return true;
            }
            return false;
        });
        Log().Clear();
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 50, 50);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, 50, 50);
        Pump();
        EXPECT_EQ(GetActiveWindow() == first, c.m_Activated);
        EXPECT_EQ(Log().Messages(first, {WM_LBUTTONDOWN}).size(), c.m_PressSeen ? 1u : 0u);
        // Eating applies to the press alone; the release is delivered in all three cases.
        EXPECT_EQ(Log().Messages(first, {WM_LBUTTONUP}).size(), 1u);
    }
    Log().SetReact(nullptr);
    // A disabled window gets no mouse input.
    EnableWindow(first, FALSE);
    Log().Clear();
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 50, 50);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, 50, 50);
    Pump();
    // The filter covers client and non-client presses, so the disabled window must have received
    // neither form.
    EXPECT_TRUE(Log().Messages(first, kMouse).empty());
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(KwUserInputTest, SecondPressIsADoubleClickOnlyForClassesThatAskAndOnlyInTime)
{
    CKwTestClockHeld clock;
    struct CKwCase
    {
        const char* m_Name;
        UINT m_ClassStyle;
        // Time between the first release and the second press. The limit lies somewhere between
        // the 100 and the 600 used in the table.
        LONGLONG m_Gap;
        UINT m_Second;
    };
    const std::vector<CKwCase> cases = {
        {"CS_DBLCLKS in time", CS_DBLCLKS, 100, WM_LBUTTONDBLCLK},
        {"CS_DBLCLKS too late", CS_DBLCLKS, 600, WM_LBUTTONDOWN},
        {"no CS_DBLCLKS", 0, 100, WM_LBUTTONDOWN},
    };
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Each case makes its own window, because the class style decides whether double clicks
        // are reported.
        HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100}, c.m_ClassStyle);
        Log().Clear();
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 10, 10);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, 10, 10);
        // The clock moves between two injections that are dispatched together later, so the gap
        // must be judged by the time of injection and not by that of dispatch.
        KwPlatformClockAdvance(c.m_Gap);
        // One pixel beside the first press, which is still near enough to count as the same place.
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 11, 10);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, 11, 10);
        Pump();
        // The double click takes the place of the second press and does not come in addition; it
        // has a release of its own.
        EXPECT_EQ(Log().Messages(wnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.m_Second, WM_LBUTTONUP}));
        DestroyWindow(wnd);
        // Longer than the gap that is already too late, so the first press of the next case cannot
        // pair with the last one of this case.
        KwPlatformClockAdvance(1000);
    }
}

TEST(KwUserInputTest, TranslateMessageTypesCharactersFromKeysAndTheirState)
{
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
    ASSERT_EQ(GetFocus(), wnd);
    // One key press: the keys held during it, the key itself and the characters expected. An empty
    // list means that the key types nothing.
    struct CKwStroke
    {
        std::vector<UINT> m_Held;
        UINT m_Key;
        std::vector<WPARAM> m_Chars;
    };
    // Control with a letter gives its control code: C is 0x43, less 0x40 makes 3. The cursor key
    // gives key messages but no character.
    const std::vector<CKwStroke> strokes = {
        {{}, 'A', {'a'}},         {{VK_SHIFT}, 'A', {'A'}}, {{VK_SHIFT}, '1', {'!'}}, {{}, VK_OEM_MINUS, {'-'}},
        {{VK_CONTROL}, 'C', {3}}, {{}, VK_RETURN, {'\r'}},  {{}, VK_LEFT, {}},
    };
    for (const CKwStroke& s : strokes) {
        SCOPED_TRACE(s.m_Key);
        for (UINT held : s.m_Held) {
            KwPlatformInjectKey(held, true);
        }
        // The held keys are dispatched before the log is cleared, so their own messages do not
        // count for the stroke.
        Pump();
        Log().Clear();
        KwPlatformInjectKey(s.m_Key, true);
        Pump();
        KwPlatformInjectKey(s.m_Key, false);
        Pump();
        for (UINT held : s.m_Held) {
            // The top bit of the state means held down. It is checked before the release is
            // injected, and the stroked key is checked after its own.
            EXPECT_NE(GetKeyState(static_cast<int>(held)) & 0x8000, 0);
            KwPlatformInjectKey(held, false);
        }
        Pump();
        std::vector<WPARAM> chars;
        for (const CKwLogged& e : Log().All()) {
            if (e.m_Message == WM_CHAR) {
                chars.push_back(e.m_WParam);
            }
        }
        EXPECT_EQ(chars, s.m_Chars);
        EXPECT_EQ(GetKeyState(static_cast<int>(s.m_Key)) & 0x8000, 0);
    }
    // Alt makes system keys; the key-up carries the transition bits.
    Log().Clear();
    KwPlatformInjectKey(VK_MENU, true);
    KwPlatformInjectKey('X', true);
    KwPlatformInjectKey('X', false);
    KwPlatformInjectKey(VK_MENU, false);
    Pump();
    // The Alt key itself and the X pressed with it both arrive as system messages, so the plain
    // key messages in the filter must not appear. The one WM_SYSCHAR comes from X, directly after
    // its press.
    EXPECT_EQ(Log().Messages(wnd, {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
    DestroyWindow(wnd);
}

TEST(KwUserInputTest, SetCursorFollowsTheClassCursorInTheClientArea)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &CKwTestWindowLog::Proc;
    cls.lpszClassName = "KwHandCursor";
    // The class has a cursor other than the arrow, so the two areas of the window can be told
    // apart by the cursor shown.
    cls.hCursor = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_NE(RegisterClassA(&cls), 0);
    // Without an offset the caption covers the top rows of the screen, so points with y = 5 hit it
    // and (100, 100) lies in the client area.
    HWND wnd = CreateWindowExA(0, "KwHandCursor", "", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 5, 5); // on the caption
    EXPECT_EQ(KwPlatformCursorId(GetCursor()), 32512u);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 100, 100);
    // Checked before any Pump: the cursor changes with the injected move, not when the queue is
    // worked off. The ids are those of the arrow and the hand.
    EXPECT_EQ(KwPlatformCursorId(GetCursor()), 32649u);
    Pump();
    // Over the caption the window gets the non-client twin with the hit code.
    Log().Clear();
    // In the caption at x = 50, so the press becomes WM_NCLBUTTONDOWN, whose WPARAM is the hit
    // code and not the held buttons.
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, 50, 5);
    Pump();
    EXPECT_EQ(Log().Messages(wnd, {WM_NCLBUTTONDOWN}), std::vector<UINT>{WM_NCLBUTTONDOWN});
    EXPECT_EQ(Log().All().back().m_WParam, static_cast<WPARAM>(HTCAPTION));
    // Lets go of the button, so that it is not still down for later tests.
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, 50, 5);
    DestroyWindow(wnd);
}

} // namespace KwUserInputCases
