/*
 * Keeps the one input state of the layer (focus, active window, capture, pointer, key table, hover
 * tracking, cursor) and turns injected mouse, key and character actions into queued window
 * messages. SendInput and SetCursorPos go through the presenter or straight to
 * KwPlatformInjectMouse and KwPlatformInjectKey, which update the state first, then choose a
 * target window and end in QueueInput. Focus, activation and capture changes instead send their
 * messages directly to the windows concerned. The pattern throughout is to copy what is needed
 * under the mutex, release it, and only then call window procedures, since those may call back
 * into the same functions. Stored window handles may outlive their windows, so they are read
 * through Live.
 */
#include "KwUserInput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "KwPlatformClock.h"
#include "internal/KwUserInternal.h"
#include "KwUserHotKeys.h"
#include "KwUserPresenter.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

// SendInput is replaying a key on this thread (LLKHF_INJECTED for the low-level hooks).
static thread_local bool g_Injecting = false;

namespace {

// Shared by SetTimer and KillTimer for the one hover timer of a window, so asking for a hover
// again restarts that timer instead of adding a second one.
constexpr UINT_PTR kHoverTimer = 0xFFFF0001u; // a window timer id no program picks
constexpr UINT kDoubleClickMs = 500;
constexpr UINT kDefaultHoverMs = 400;
// Added to a system cursor's resource id to make its handle: 32512 (0x7F00) becomes 0x47F00.
// KwPlatformCursorId subtracts it again.
constexpr uintptr_t kCursorBase = 0x00040000u;

// The one tracking request in force, as left by TrackMouseEvent. A null m_Window means that
// nothing is tracked; resetting the whole struct is how tracking ends.
struct CKwTrack
{
    HWND m_Window = nullptr;
    // TME_HOVER and TME_LEAVE still owed, plus TME_NONCLIENT, which chooses the part of the window
    // that counts as inside.
    DWORD m_Flags = 0;
    DWORD m_HoverMs = 0;
    // Where the pointer last came to rest. Small moves around it do not restart the hover time,
    // which runs from m_AnchorTime.
    POINT m_Anchor{0, 0};
    ULONGLONG m_AnchorTime = 0;
};

// The last press that may become the first half of a double click; reset once it has been used or
// its window goes.
struct CKwClick
{
    HWND m_Window = nullptr;
    UINT m_Button = 0; // the ...BUTTONDOWN message
    POINT m_Point{0, 0};
    ULONGLONG m_Time = 0;
};

// The generic modifier codes, the two Windows keys and the left/right variants 0xA0 to 0xA5.
// KwPlatformInjectKey uses it so that pressing a modifier is not itself looked up as a hot key.
bool IsModifierKey(UINT aKey)
{
    return aKey == VK_SHIFT || aKey == VK_CONTROL || aKey == VK_MENU || aKey == 0x5B || aKey == 0x5C ||
           (aKey >= 0xA0 && aKey <= 0xA5);
}

// One pointer, one keyboard, one active window.
struct CKwInput
{
    // Guards all the fields below and is not recursive. It must not be held while a message is
    // sent or a hook is called: a handler that asks for GetFocus or GetKeyState would lock it a
    // second time. Live and ClassWantsDoubleClicks are called with it held, so the window mutex
    // comes after this one, never before.
    std::mutex m_Mutex;
    HWND m_Focus = nullptr;
    HWND m_Active = nullptr;
    HWND m_Capture = nullptr;
    POINT m_Cursor{0, 0};
    // Indexed by virtual key: bit 0x80 is down, bit 1 the toggle that flips on a press. Caps Lock
    // goes 0x00, 0x81 (pressed), 0x01 (released, on), 0x80 (pressed again), 0x00.
    BYTE m_Keys[256] = {};
    CKwTrack m_Track;
    CKwClick m_LastClick;
    HCURSOR m_CursorShape = nullptr;
    int m_CursorCount = 0;
    // While set, KwUserSetActive leaves the old focus in place, because the pending KwUserSetFocus
    // will move it and send WM_KILLFOCUS with the right successor.
    bool m_FocusPending = false; // SetFocus is activating the target's top-level window
    // Goes before the focus window as the target of keys and characters while it is alive; the
    // focus itself does not change.
    HWND m_MenuKeys = nullptr; // a popup menu taking the keys
};

// Allocated once and never deleted, so a thread still running while the process exits does not
// meet a destroyed mutex.
CKwInput& Input()
{
    static CKwInput* input = new CKwInput;
    return *input;
}

// Turns the handle of a window that no longer exists into null, which lets the stored handles go
// stale without being cleared everywhere.
HWND Live(HWND aWindow)
{
    return aWindow != nullptr && KwUserFind(aWindow) ? aWindow : nullptr;
}

// The MK_ flags for a mouse message, taken from the key table. The caller holds the input mutex.
WPARAM MouseKeys(const CKwInput& aInput)
{
    WPARAM keys = 0;
    if (aInput.m_Keys[VK_LBUTTON] & 0x80) {
        keys |= MK_LBUTTON;
    }
    if (aInput.m_Keys[VK_RBUTTON] & 0x80) {
        keys |= MK_RBUTTON;
    }
    if (aInput.m_Keys[VK_MBUTTON] & 0x80) {
        keys |= MK_MBUTTON;
    }
    if (aInput.m_Keys[VK_SHIFT] & 0x80) {
        keys |= MK_SHIFT;
    }
    if (aInput.m_Keys[VK_CONTROL] & 0x80) {
        keys |= MK_CONTROL;
    }
    return keys;
}

// Stamps the message with the present time and pointer position and puts it in the input queue;
// the window procedure is not called here.
void QueueInput(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    MSG msg{};
    msg.hwnd = aWindow;
    msg.message = aMessage;
    msg.wParam = aWParam;
    msg.lParam = aLParam;
    msg.time = GetTickCount();
    msg.pt = Input().m_Cursor;
    KwPlatformQueueInput(msg);
}

POINT ToClient(HWND aWindow, POINT aScreen)
{
    ScreenToClient(aWindow, &aScreen);
    return aScreen;
}

// True only if the window and each of its parents are enabled: a control inside a disabled dialog
// must not get the mouse. The window mutex is taken for reading m_Parent only, not across
// IsWindowEnabled.
bool EnabledChain(HWND aWindow)
{
    for (HWND h = aWindow; h != nullptr;) {
        if (!IsWindowEnabled(h)) {
            return false;
        }
        std::shared_ptr<CKwWindow> wnd = KwUserFind(h);
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        h = wnd ? wnd->m_Parent : nullptr;
    }
    return true;
}

// Runs when the hover timer fires and decides from the anchor time whether the pointer really
// rested. Moves only reset the anchor, not the timer, so it may come too early: with 400 ms asked
// and 150 ms rested it is set again for the remaining 250.
void CALLBACK HoverTimerProc(HWND aWindow, UINT, UINT_PTR aId, DWORD)
{
    CKwInput& input = Input();
    POINT cursor;
    WPARAM keys;
    DWORD rest = 0;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        CKwTrack& track = input.m_Track;
        if (track.m_Window != aWindow || !(track.m_Flags & TME_HOVER)) {
            // INFINITE marks a timer whose request is gone or belongs to another window by now; it
            // is killed below without a message.
            rest = INFINITE;
        } else {
            ULONGLONG rested = GetTickCount64() - track.m_AnchorTime;
            if (rested < track.m_HoverMs) {
                rest = static_cast<DWORD>(track.m_HoverMs - rested);
            } else {
                // A hover is reported once per request. The window stays tracked, so a leave that
                // was asked for as well is still delivered.
                track.m_Flags &= ~TME_HOVER;
            }
        }
        cursor = input.m_Cursor;
        keys = MouseKeys(input);
    }
    if (rest == INFINITE) {
        KillTimer(aWindow, aId);
        return;
    }
    if (rest > 0) {
        SetTimer(aWindow, aId, rest, &HoverTimerProc); // the pointer moved meanwhile: wait for the rest
        return;
    }
    KillTimer(aWindow, aId);
    POINT client = ToClient(aWindow, cursor);
    QueueInput(aWindow, WM_MOUSEHOVER, keys, MAKELPARAM(client.x, client.y));
}

// The pointer is now over aUnder (aHit there): a tracked window it left gets WM_MOUSELEAVE, a move beyond the
// hover rectangle starts the hover time again.
void UpdateTracking(HWND aUnder, LRESULT aHit)
{
    CKwInput& input = Input();
    HWND leave = nullptr;
    HWND stopHover = nullptr;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        CKwTrack& track = input.m_Track;
        if (track.m_Window == nullptr) {
            return;
        }
        bool nonClient = (track.m_Flags & TME_NONCLIENT) != 0;
        // With TME_NONCLIENT the frame counts as inside and the client area as outside; without it
        // the other way round. Crossing from one to the other within the same window therefore
        // ends the tracking.
        bool inside = aUnder == track.m_Window && (nonClient ? aHit != HTCLIENT : aHit == HTCLIENT);
        if (!inside) {
            if (track.m_Flags & TME_LEAVE) {
                leave = track.m_Window;
            }
            if (track.m_Flags & TME_HOVER) {
                stopHover = track.m_Window;
            }
            // Leaving ends the whole request, so a window that wants another leave or hover has to
            // call TrackMouseEvent again.
            track = CKwTrack{};
        } else {
            // Half the double-click width on either side of the anchor, used for both axes: with a
            // metric of 4, a move of 2 pixels keeps the hover time running and one of 3 restarts
            // it.
            int slack = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
            if (std::abs(input.m_Cursor.x - track.m_Anchor.x) > slack ||
                std::abs(input.m_Cursor.y - track.m_Anchor.y) > slack) {
                track.m_Anchor = input.m_Cursor;
                track.m_AnchorTime = GetTickCount64();
            }
        }
    }
    if (stopHover != nullptr) {
        KillTimer(stopHover, kHoverTimer); // owner thread only; elsewhere the timer finds the tracking gone
    }
    // The window may have gone since the mutex was released, so it is looked up once more.
    if (leave != nullptr && Live(leave)) {
        bool nonClient = false;
        QueueInput(leave, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
}

struct CKwButton
{
    UINT m_Down; // client message of a press (0 for move and release)
    UINT m_Up;
    BYTE m_Key;
};

// Gives 0 for actions without a client message here, the wheel among them; KwPlatformInjectMouse
// handles the wheel before it uses the message.
UINT ClientMessage(UINT aAction)
{
    switch (aAction) {
    case KW_MOUSE_MOVE:
        return WM_MOUSEMOVE;
    case KW_MOUSE_LEFT_DOWN:
        return WM_LBUTTONDOWN;
    case KW_MOUSE_LEFT_UP:
        return WM_LBUTTONUP;
    case KW_MOUSE_RIGHT_DOWN:
        return WM_RBUTTONDOWN;
    case KW_MOUSE_RIGHT_UP:
        return WM_RBUTTONUP;
    case KW_MOUSE_MIDDLE_DOWN:
        return WM_MBUTTONDOWN;
    case KW_MOUSE_MIDDLE_UP:
        return WM_MBUTTONUP;
    default:
        return 0;
    }
}

// Knows the plain press messages only, so it has to be asked before a press is turned into its
// ...DBLCLK form.
bool IsPress(UINT aMessage)
{
    return aMessage == WM_LBUTTONDOWN || aMessage == WM_RBUTTONDOWN || aMessage == WM_MBUTTONDOWN;
}

bool ClassWantsDoubleClicks(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd) {
        return false;
    }
    std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
    return (wnd->m_Class->m_Class.style & CS_DBLCLKS) != 0;
}

// The character a key gives on a US layout, or 0 for none. Caps Lock acts on letters only.
char16_t CharOfKey(UINT aKey, bool aShift, bool aCaps, bool aCtrl)
{
    if (aKey >= 'A' && aKey <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26, whatever Shift and Caps Lock say:
        // Ctrl+C is 3.
        if (aCtrl) {
            return static_cast<char16_t>(aKey - 'A' + 1);
        }
        // Shift and Caps Lock cancel each other, so both together give a small letter.
        bool upper = aShift != aCaps;
        return static_cast<char16_t>(upper ? aKey : aKey - 'A' + 'a');
    }
    // With Ctrl, of the keys that are not letters only Enter (line feed) and Backspace (0x7F) give
    // a character; digits and punctuation give none.
    if (aCtrl) {
        return aKey == VK_RETURN ? u'\n' : (aKey == VK_BACK ? 0x7F : 0);
    }
    if (aKey >= '0' && aKey <= '9') {
        // Indexed by the digit: Shift+2 takes entry 2, '@'.
        static const char kShifted[] = ")!@#$%^&*(";
        return static_cast<char16_t>(aShift ? kShifted[aKey - '0'] : aKey);
    }
    if (aKey >= VK_NUMPAD0 && aKey <= VK_NUMPAD0 + 9) {
        return static_cast<char16_t>('0' + aKey - VK_NUMPAD0);
    }
    struct CKwOem
    {
        UINT m_Key;
        char m_Plain;
        char m_Shifted;
    };
    static const CKwOem kKeys[] = {
        {VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'},   {VK_BACK, '\b', '\b'},   {VK_TAB, '\t', '\t'},
        {VK_ESCAPE, 27, 27},      {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
        {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
        {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},
    };
    for (const CKwOem& key : kKeys) {
        if (key.m_Key == aKey) {
            return static_cast<char16_t>(aShift ? key.m_Shifted : key.m_Plain);
        }
    }
    return 0;
}

} // namespace

// --- focus, activation, capture ----------------------------------------------------------------------------------

HWND KwUserSetFocus(HWND aWindow)
{
    CKwInput& input = Input();
    if (aWindow != nullptr && !KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        old = Live(input.m_Focus);
    }
    // Setting the focus where it already is calls no hook and sends no messages.
    if (old == aWindow) {
        return old;
    }
    // A CBT hook that answers non-zero forbids the change; nothing has been altered up to here.
    if (KwUserCallCbt(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(aWindow), reinterpret_cast<LPARAM>(old)) != 0) {
        return nullptr;
    }
    if (aWindow != nullptr) {
        HWND root = KwUserRoot(aWindow);
        if (root != GetActiveWindow()) {
            {
                std::lock_guard<std::mutex> lock(input.m_Mutex);
                input.m_FocusPending = true;
            }
            KwUserSetActive(root, false);
            std::lock_guard<std::mutex> lock(input.m_Mutex);
            input.m_FocusPending = false;
            // Handlers run during the activation may have moved the focus, so the old one is read
            // afresh. If one of them already put it on aWindow, the messages have been sent and
            // there is nothing left to do.
            old = Live(input.m_Focus);
            if (old == aWindow) {
                return old;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        // Stored before the messages go out, so that GetFocus in a WM_KILLFOCUS handler already
        // names the new window.
        input.m_Focus = aWindow;
    }
    if (old != nullptr) {
        KwUserSend(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(aWindow), 0);
    }
    // The WM_KILLFOCUS handler may have destroyed the target.
    if (aWindow != nullptr && Live(aWindow)) {
        KwUserSend(aWindow, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

// Makes the top-level window of aWindow the active one, or none for null, and returns the former.
// The old window hears of it before the new one; aByClick only chooses between WA_CLICKACTIVE and
// WA_ACTIVE.
HWND KwUserSetActive(HWND aWindow, bool aByClick)
{
    CKwInput& input = Input();
    if (aWindow != nullptr) {
        aWindow = KwUserRoot(aWindow);
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        old = Live(input.m_Active);
    }
    if (old == aWindow) {
        return old;
    }
    // The hook is asked only when a window is activated; going to no active window cannot be
    // refused.
    if (aWindow != nullptr && KwUserCallCbt(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(aWindow), 0) != 0) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        input.m_Active = aWindow;
    }
    if (old != nullptr) {
        KwUserSend(old, WM_NCACTIVATE, FALSE, 0);
        KwUserSend(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(aWindow));
    }
    if (aWindow != nullptr && Live(aWindow)) {
        KwUserForgetAttention(aWindow, true);
        // Brings the window to the top. SWP_NOACTIVATE is needed because the activation is already
        // under way here.
        SetWindowPos(aWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        KwUserSend(aWindow, WM_NCACTIVATE, TRUE, 0);
        KwUserSend(aWindow, WM_ACTIVATE, MAKEWPARAM(aByClick ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(aWindow) ? 1 : 0),
                   reinterpret_cast<LPARAM>(old));
    }
    // The focus belongs to the active window: what is left elsewhere goes.
    HWND focus = GetFocus();
    // A handler of WM_ACTIVATE may have set the focus inside the new window, in which case it
    // stays. During KwUserSetFocus it stays too, as that call moves it next.
    if (focus != nullptr && (aWindow == nullptr || !KwUserIsSelfOrAncestor(aWindow, focus)) && !KwUserFocusPending()) {
        KwUserSetFocus(nullptr);
    }
    return old;
}

// Returns the former popup, so a nested menu can put it back when it closes; null gives the keys
// back to the focus window.
HWND KwUserSetMenuKeys(HWND aPopup)
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    HWND old = input.m_MenuKeys;
    input.m_MenuKeys = aPopup;
    return old;
}

bool KwUserFocusPending()
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    return input.m_FocusPending;
}

// Takes a window that is going away, with its descendants, out of the input state. It has to run
// while the window can still be found: Live would otherwise hide the handles compared here, and no
// messages would be sent.
void KwUserInputWindowGoing(HWND aWindow)
{
    CKwInput& input = Input();
    HWND capture;
    HWND tracked;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        capture = Live(input.m_Capture);
        tracked = input.m_Track.m_Window;
        if (input.m_LastClick.m_Window == aWindow) {
            input.m_LastClick = CKwClick{};
        }
    }
    if (capture != nullptr && KwUserIsSelfOrAncestor(aWindow, capture)) {
        ReleaseCapture();
    }
    // The ancestor check runs without the mutex, which is taken again just for the reset. No
    // WM_MOUSELEAVE is sent for a window that is going.
    if (tracked != nullptr && KwUserIsSelfOrAncestor(aWindow, tracked)) {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        input.m_Track = CKwTrack{};
    }
    // Another window is activated before the focus is looked at, since its handlers may already
    // take the focus; only what still lies inside the going window is cleared afterwards.
    if (GetActiveWindow() == aWindow) {
        KwUserSetActive(KwUserNextActivatable(aWindow), false);
    }
    HWND focus = GetFocus();
    if (focus != nullptr && KwUserIsSelfOrAncestor(aWindow, focus)) {
        KwUserSetFocus(nullptr);
    }
}

HWND GetFocus()
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    return Live(input.m_Focus);
}

HWND SetActiveWindow(HWND aWindow)
{
    if (aWindow != nullptr && !KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return KwUserSetActive(aWindow, false);
}

HWND GetActiveWindow()
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    return Live(input.m_Active);
}

// The layer has one active window in all, so the foreground window and the active window are the
// same.
HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND aWindow)
{
    if (!KwUserFind(aWindow)) {
        return FALSE;
    }
    KwUserSetActive(aWindow, false);
    return TRUE;
}

// Directs the mouse to aWindow and returns the former holder, which gets WM_CAPTURECHANGED unless
// it is the same window. Null ends the capture. The presenter is told in each case, so that the
// display can follow.
HWND SetCapture(HWND aWindow)
{
    CKwInput& input = Input();
    if (aWindow != nullptr && !KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        old = Live(input.m_Capture);
        input.m_Capture = aWindow;
    }
    if (old != nullptr && old != aWindow) {
        KwUserSend(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(aWindow));
    }
    if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
        presenter->m_Capture(aWindow);
    return old;
}

BOOL ReleaseCapture()
{
    CKwInput& input = Input();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        old = Live(input.m_Capture);
        input.m_Capture = nullptr;
    }
    // Without a live holder there is no message and no call to the presenter, yet the result is
    // still TRUE.
    if (old != nullptr) {
        KwUserSend(old, WM_CAPTURECHANGED, 0, 0);
        if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
            presenter->m_Capture(nullptr);
    }
    return TRUE;
}

HWND GetCapture()
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    return Live(input.m_Capture);
}

// --- key state ---------------------------------------------------------------------------------------------------

SHORT GetKeyState(int aKey)
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    BYTE state = input.m_Keys[aKey & 0xFF];
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 1));
}

// Reads the same table as GetKeyState but drops the toggle bit.
SHORT GetAsyncKeyState(int aKey)
{
    return static_cast<SHORT>(GetKeyState(aKey) & 0x8000);
}

BOOL GetKeyboardState(BYTE* aState)
{
    if (aState == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    std::memcpy(aState, input.m_Keys, sizeof input.m_Keys);
    return TRUE;
}

// --- tracking and the pointer ------------------------------------------------------------------------------------

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT aTrack)
{
    if (aTrack == nullptr || aTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwInput& input = Input();
    // The query overwrites the caller's struct with the request in force; with nothing tracked it
    // reports a null window and no flags.
    if (aTrack->dwFlags & TME_QUERY) {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        aTrack->dwFlags = input.m_Track.m_Flags;
        aTrack->hwndTrack = input.m_Track.m_Window;
        aTrack->dwHoverTime = input.m_Track.m_HoverMs;
        return TRUE;
    }
    if (!KwUserFind(aTrack->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD kinds = aTrack->dwFlags & (TME_HOVER | TME_LEAVE);
    if (aTrack->dwFlags & TME_CANCEL) {
        bool stop = false;
        {
            std::lock_guard<std::mutex> lock(input.m_Mutex);
            if (input.m_Track.m_Window == aTrack->hwndTrack) {
                input.m_Track.m_Flags &= ~kinds;
                stop = (kinds & TME_HOVER) != 0;
                // Cancelling one kind leaves the other running; when neither is left the request
                // is dropped altogether.
                if ((input.m_Track.m_Flags & (TME_HOVER | TME_LEAVE)) == 0) {
                    input.m_Track = CKwTrack{};
                }
            }
        }
        if (stop) {
            KillTimer(aTrack->hwndTrack, kHoverTimer);
        }
        return TRUE;
    }
    POINT cursor;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        cursor = input.m_Cursor;
    }
    HWND under = WindowFromPoint(cursor);
    // The hit test is sent to the window procedure, so it runs with the mutex released.
    LRESULT hit = under != nullptr ? KwUserSend(under, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) : HTNOWHERE;
    bool nonClient = (aTrack->dwFlags & TME_NONCLIENT) != 0;
    bool over = under == aTrack->hwndTrack && (nonClient ? hit != HTCLIENT : hit == HTCLIENT);
    if (!over) {
        // Not over the window: the leave comes at once, and there is nothing to hover.
        if (kinds & TME_LEAVE) {
            QueueInput(aTrack->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        }
        return TRUE;
    }
    DWORD hover = aTrack->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : aTrack->dwHoverTime;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        CKwTrack& track = input.m_Track;
        if (track.m_Window != aTrack->hwndTrack) {
            track = CKwTrack{};
            track.m_Window = aTrack->hwndTrack;
        }
        track.m_Flags |= kinds | (aTrack->dwFlags & TME_NONCLIENT);
        // Only a hover request restarts the rest time; adding TME_LEAVE later does not disturb a
        // hover already being timed.
        if (kinds & TME_HOVER) {
            track.m_HoverMs = hover;
            track.m_Anchor = cursor;
            track.m_AnchorTime = GetTickCount64();
        }
    }
    if (kinds & TME_HOVER) {
        SetTimer(aTrack->hwndTrack, kHoverTimer, hover, &HoverTimerProc);
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT aPoint)
{
    if (aPoint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    *aPoint = input.m_Cursor;
    return TRUE;
}

namespace {

// On a display the action is the display's; headless (or without XTest) the layer's own.
BOOL InjectMouseAnywhere(UINT aAction, LONG aX, LONG aY, int aWheel)
{
    const KwPlatformPresenter* presenter = KwPlatformPresenterOn();
    // An action the display accepts is not injected here as well, which would deliver it twice. If
    // there is no such function or it returns false, the layer's own path takes over.
    if (presenter != nullptr && presenter->m_FakeMouse != nullptr && presenter->m_FakeMouse(aAction, aX, aY, aWheel))
        return TRUE;
    return KwPlatformInjectMouse(aAction, aX, aY, aWheel);
}

BOOL InjectKeyAnywhere(UINT aVirtualKey, bool aDown)
{
    const KwPlatformPresenter* presenter = KwPlatformPresenterOn();
    if (presenter != nullptr && presenter->m_FakeKey != nullptr && presenter->m_FakeKey(aVirtualKey, aDown))
        return TRUE;
    // The low-level hooks see it as made by a program.
    g_Injecting = true;
    // The flag is per thread and KwPlatformInjectKey calls the hooks before it returns, so setting
    // it just around this call marks only this key.
    const BOOL rv = KwPlatformInjectKey(aVirtualKey, aDown);
    g_Injecting = false;
    return rv;
}

} // namespace

BOOL SetCursorPos(int aX, int aY)
{
    // The display's pointer follows; the layer's moves at once either way.
    const KwPlatformPresenter* presenter = KwPlatformPresenterOn();
    if (presenter != nullptr && presenter->m_FakeMouse != nullptr)
        presenter->m_FakeMouse(KW_MOUSE_MOVE, aX, aY, 0);
    return KwPlatformInjectMouse(KW_MOUSE_MOVE, aX, aY);
}

// Replays the entries in order and returns how many were taken. It stops at the first key that
// fails or at an entry of another type, which is not counted: a bad third entry gives 2.
UINT SendInput(UINT aCount, LPINPUT aInputs, int aSize)
{
    if (aInputs == nullptr || aSize != static_cast<int>(sizeof(INPUT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT done = 0;
    for (UINT i = 0; i < aCount; ++i, ++done) {
        const INPUT& in = aInputs[i];
        if (in.type == INPUT_KEYBOARD) {
            if (!InjectKeyAnywhere(in.ki.wVk, (in.ki.dwFlags & KEYEVENTF_KEYUP) == 0))
                break;
            continue;
        }
        if (in.type != INPUT_MOUSE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            break;
        }
        const MOUSEINPUT& m = in.mi;
        POINT at;
        // The starting point of a relative move, and the place of a click or wheel turn that comes
        // without a move.
        GetCursorPos(&at);
        if (m.dwFlags & MOUSEEVENTF_MOVE) {
            if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                // 64-bit: a peer's value out of range must not wrap.
                const int64_t w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
                // Absolute coordinates run from 0 to 65535 over the screen: on a width of 1920,
                // 32768 gives 960 and 65535 gives 1919. Values beyond that end at the screen's
                // edge.
                at.x = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(m.dx) * w / 65536, 0, w - 1));
                at.y = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(m.dy) * h / 65536, 0, h - 1));
            } else {
                // Mouse messages carry each coordinate in 16 bits, so a relative move is held
                // within that range.
                at.x = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(at.x) + m.dx, INT16_MIN, INT16_MAX));
                at.y = static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(at.y) + m.dy, INT16_MIN, INT16_MAX));
            }
            InjectMouseAnywhere(KW_MOUSE_MOVE, at.x, at.y, 0);
        }
        static const struct
        {
            DWORD flag;
            UINT action;
        } kButtons[] = {{MOUSEEVENTF_LEFTDOWN, KW_MOUSE_LEFT_DOWN},     {MOUSEEVENTF_LEFTUP, KW_MOUSE_LEFT_UP},
                        {MOUSEEVENTF_RIGHTDOWN, KW_MOUSE_RIGHT_DOWN},   {MOUSEEVENTF_RIGHTUP, KW_MOUSE_RIGHT_UP},
                        {MOUSEEVENTF_MIDDLEDOWN, KW_MOUSE_MIDDLE_DOWN}, {MOUSEEVENTF_MIDDLEUP, KW_MOUSE_MIDDLE_UP}};
        // One entry may carry several flags. They are played after its move and at the point
        // reached, each press before the release of the same button.
        for (const auto& b : kButtons) {
            if (m.dwFlags & b.flag)
                InjectMouseAnywhere(b.action, at.x, at.y, 0);
        }
        // The wheel amount is signed but arrives in an unsigned field; the cast through int32_t
        // keeps a turn towards the user negative.
        if (m.dwFlags & MOUSEEVENTF_WHEEL)
            InjectMouseAnywhere(KW_MOUSE_WHEEL, at.x, at.y, static_cast<int>(static_cast<int32_t>(m.mouseData)));
    }
    return done;
}

DWORD GetMessagePos()
{
    POINT pt;
    GetCursorPos(&pt);
    return static_cast<DWORD>(MAKELONG(pt.x, pt.y));
}

UINT GetDoubleClickTime()
{
    return kDoubleClickMs;
}

// A numeric id with a module loads that module's cursor; without a module the ids 32512 to 32651
// give system cursors. Names given as strings are not found.
HCURSOR LoadCursorA(HINSTANCE aInstance, LPCSTR aName)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(aName);
    if (aInstance != nullptr && (id >> 16) == 0) {
        return KwUserLoadModuleCursor(aInstance, static_cast<UINT>(id));
    }
    if (aInstance != nullptr || id < 32512 || id > 32651) {
        SetLastError(1814L); // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

// Can share the ANSI form because only numeric ids are accepted: the pointer is read as a number
// and its text is never looked at.
HCURSOR LoadCursorW(HINSTANCE aInstance, LPCWSTR aName)
{
    return LoadCursorA(aInstance, reinterpret_cast<LPCSTR>(aName));
}

HCURSOR SetCursor(HCURSOR aCursor)
{
    CKwInput& input = Input();
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        old = input.m_CursorShape;
        input.m_CursorShape = aCursor;
    }
    // The screen and the presenter are told only of a real change, so a window that sets the same
    // cursor on each WM_SETCURSOR costs nothing there.
    if (old != aCursor) {
        KwUserScreenCursor(aCursor);
        if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
            presenter->m_Cursor(KwPlatformCursorId(aCursor));
    }
    return old;
}

HCURSOR GetCursor()
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    return input.m_CursorShape;
}

// A counter, not a switch: two hides need two shows to come back to 0.
int ShowCursor(BOOL aShow)
{
    CKwInput& input = Input();
    std::lock_guard<std::mutex> lock(input.m_Mutex);
    input.m_CursorCount += aShow ? 1 : -1;
    return input.m_CursorCount;
}

// The system id behind a handle made by LoadCursorA, or 0 for null and for cursors that come from
// elsewhere.
UINT KwPlatformCursorId(HCURSOR aCursor)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(aCursor);
    return value >= kCursorBase + 32512 && value <= kCursorBase + 32651 ? static_cast<UINT>(value - kCursorBase) : 0;
}

// --- injection ---------------------------------------------------------------------------------------------------

BOOL KwPlatformInjectMouse(UINT aAction, LONG aX, LONG aY, int aWheel)
{
    if (aAction > KW_MOUSE_WHEEL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwInput& input = Input();
    UINT message = ClientMessage(aAction);
    POINT pt{aX, aY};
    WPARAM keys;
    HWND capture;
    HWND focus;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        input.m_Cursor = pt;
        BYTE* key = nullptr;
        switch (aAction) {
        case KW_MOUSE_LEFT_DOWN:
        case KW_MOUSE_LEFT_UP:
            key = &input.m_Keys[VK_LBUTTON];
            break;
        case KW_MOUSE_RIGHT_DOWN:
        case KW_MOUSE_RIGHT_UP:
            key = &input.m_Keys[VK_RBUTTON];
            break;
        case KW_MOUSE_MIDDLE_DOWN:
        case KW_MOUSE_MIDDLE_UP:
            key = &input.m_Keys[VK_MBUTTON];
            break;
        default:
            break;
        }
        // The table changes before the flags are taken, so a press message includes its own button
        // in MK_ and a release no longer does.
        if (key != nullptr) {
            if (IsPress(message)) {
                *key = static_cast<BYTE>((*key | 0x80) ^ 1);
            } else {
                *key = static_cast<BYTE>(*key & ~0x80);
            }
        }
        keys = MouseKeys(input);
        capture = Live(input.m_Capture);
        focus = Live(input.m_Focus);
    }
    KwPlatformSetCursorStamp(aX, aY);
    HWND under = WindowFromPoint(pt);
    LRESULT underHit = under != nullptr ? KwUserSend(under, WM_NCHITTEST, 0, MAKELPARAM(aX, aY)) : HTNOWHERE;
    UpdateTracking(under, underHit);
    // The wheel goes to the focus window, or to the one under the pointer if nothing has the
    // focus; capture plays no part. Its position stays in screen coordinates.
    if (aAction == KW_MOUSE_WHEEL) {
        HWND target = focus != nullptr ? focus : under;
        if (target != nullptr) {
            QueueInput(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<SHORT>(aWheel)), MAKELPARAM(aX, aY));
        }
        return TRUE;
    }
    HWND target = capture != nullptr ? capture : under;
    // A capturing window gets all as client messages, even when the pointer is outside it; the
    // client coordinates may then be negative. It is also spared the enabled check, activation and
    // WM_SETCURSOR.
    LRESULT hit = capture != nullptr ? HTCLIENT : underHit;
    if (target == nullptr || (capture == nullptr && !EnabledChain(target))) {
        return TRUE;
    }
    bool eat = false;
    if (capture == nullptr) {
        if (IsPress(message)) {
            HWND root = KwUserRoot(target);
            if (root != GetActiveWindow()) {
                LRESULT answer =
                    KwUserSend(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, message));
                // An answer of 0, as from a procedure that ignores the message, activates like
                // MA_ACTIVATE. The two ...EAT answers drop this press before it is queued.
                if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0) {
                    KwUserSetActive(root, true);
                }
                eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
            }
        }
        KwUserSend(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    }
    // The activation and cursor handlers may have destroyed the target.
    if (eat || !Live(target)) {
        return TRUE;
    }
    if (IsPress(message)) {
        // A second press close by in time and place is a double click, on windows whose class asks for them.
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        CKwClick& last = input.m_LastClick;
        ULONGLONG now = GetTickCount64();
        int slack = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        bool twice = last.m_Window == target && last.m_Button == message && now - last.m_Time <= kDoubleClickMs &&
                     std::abs(last.m_Point.x - aX) <= slack && std::abs(last.m_Point.y - aY) <= slack;
        if (twice && ClassWantsDoubleClicks(target)) {
            // WM_LBUTTONDOWN 0x201 becomes WM_LBUTTONDBLCLK 0x203. The stored click is cleared
            // with it, so a third quick press is a single click again and not a second double
            // click.
            message += 2; // ...BUTTONDOWN -> ...BUTTONDBLCLK
            last = CKwClick{};
        } else {
            last = CKwClick{target, message, pt, now};
        }
    }
    // Client messages carry the key flags and client coordinates, non-client ones the hit code and
    // screen coordinates. A left press on a caption thus goes out as 0xA1 instead of 0x201.
    if (hit == HTCLIENT) {
        POINT client = ToClient(target, pt);
        QueueInput(target, message, keys, MAKELPARAM(client.x, client.y));
    } else {
        // The non-client twin of each mouse message lies 0x160 below it.
        QueueInput(target, message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit), MAKELPARAM(aX, aY));
    }
    return TRUE;
}

// Offers the key to the low-level hooks, then updates the table, tries the hot keys and finally
// queues a key message. TRUE is returned for a swallowed key as well.
BOOL KwPlatformInjectKey(UINT aVirtualKey, bool aDown)
{
    if (aVirtualKey == 0 || aVirtualKey > 0xFE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A key the hooks swallow leaves before the table changes, so GetKeyState does not show it as
    // pressed.
    if (KwUserCallKeyboardLL(aVirtualKey, aDown, (GetKeyState(VK_MENU) & 0x8000) != 0, g_Injecting))
        return TRUE;
    CKwInput& input = Input();
    bool wasDown;
    bool alt;
    bool ctrl;
    HWND target;
    bool toActive = false;
    UINT modifiers = 0;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        BYTE& key = input.m_Keys[aVirtualKey];
        wasDown = (key & 0x80) != 0;
        if (aDown) {
            // A repeat while the key is held must not flip the toggle, or holding Caps Lock down
            // would switch it on and off.
            key = static_cast<BYTE>(wasDown ? key : ((key | 0x80) ^ 1));
        } else {
            key = static_cast<BYTE>(key & ~0x80);
        }
        alt = (input.m_Keys[VK_MENU] & 0x80) != 0;
        ctrl = (input.m_Keys[VK_CONTROL] & 0x80) != 0;
        if (aDown)
            modifiers = (alt ? MOD_ALT : 0) | (ctrl ? MOD_CONTROL : 0) |
                        ((input.m_Keys[VK_SHIFT] & 0x80) != 0 ? MOD_SHIFT : 0) |
                        (((input.m_Keys[0x5B] | input.m_Keys[0x5C]) & 0x80) != 0 ? MOD_WIN : 0);
        // Menu popup, focus window, active window, in that order. A key that reaches the active
        // window for want of a focus is sent in its WM_SYS... form.
        target = Live(input.m_MenuKeys);
        if (target == nullptr) {
            target = Live(input.m_Focus);
        }
        if (target == nullptr) {
            target = Live(input.m_Active);
            toActive = true;
        }
    }
    // A registered hot key takes the press: nobody gets the key itself.
    if (aDown && !IsModifierKey(aVirtualKey) && KwPlatformHotKeyPressed(modifiers, aVirtualKey, wasDown)) {
        return TRUE;
    }
    if (target == nullptr) {
        return TRUE;
    }
    // Alt alone makes a system key, Ctrl+Alt does not. VK_MENU is named separately because on its
    // own release the table already shows Alt as up, so alt is false here.
    bool sys = toActive || (alt && !ctrl) || aVirtualKey == VK_F10 || (aVirtualKey == VK_MENU && !ctrl);
    UINT message = aDown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Bit 0 is a repeat count of 1, bit 29 Alt, bit 30 down before, bit 31 release. Alt+F pressed
    // gives 0x20000001, a held key 0x40000001 and a plain release 0xC0000001.
    LPARAM lParam = 1;
    if (alt) {
        lParam |= 1 << 29;
    }
    if (wasDown) {
        lParam |= 1 << 30;
    }
    if (!aDown) {
        // Shifted as unsigned, so that in an LPARAM wider than 32 bits the sign does not spread
        // into the upper half.
        lParam |= static_cast<LPARAM>(1u << 31);
        lParam |= 1 << 30;
    }
    QueueInput(target, message, aVirtualKey, lParam);
    return TRUE;
}

// Delivers a finished character without a key press: no hook, hot key or key table is involved.
// Unlike a key it does not fall back to the active window, and without a menu or focus it is
// dropped.
BOOL KwPlatformInjectChar(WCHAR aChar)
{
    if (aChar == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwInput& input = Input();
    HWND target;
    {
        std::lock_guard<std::mutex> lock(input.m_Mutex);
        target = Live(input.m_MenuKeys);
        if (target == nullptr) {
            target = Live(input.m_Focus);
        }
    }
    if (target == nullptr) {
        return TRUE;
    }
    // Queued as input, so it keeps its place among the keys around it; an ANSI window gets code page 1252.
    WPARAM ch = aChar;
    if (!KwUserWindowIsWide(target, nullptr)) {
        std::string ansi = KwUserToAnsi(&aChar, 1);
        // A character that does not convert to exactly one byte becomes '?'. The cast to BYTE
        // keeps codes above 0x7F positive, so 0xE9 stays 233.
        ch = ansi.size() == 1 ? static_cast<BYTE>(ansi[0]) : '?';
    }
    QueueInput(target, WM_CHAR, ch, 1);
    return TRUE;
}

// An action on the window's frame from outside. aX and aY are the new position for KW_WINDOW_MOVED
// and the new width and height for KW_WINDOW_SIZED; the other two events ignore them.
BOOL KwPlatformInjectWindow(HWND aWindow, UINT aEvent, LONG aX, LONG aY)
{
    if (aEvent > KW_WINDOW_SIZED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (aEvent) {
    case KW_WINDOW_ACTIVATE:
        KwUserSetActive(aWindow, false);
        return TRUE;
    case KW_WINDOW_CLOSE:
        // Posted as the system command, so the window's own procedure decides whether to close;
        // the other events take effect before the call returns.
        return PostMessageW(aWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    case KW_WINDOW_MOVED:
        return SetWindowPos(aWindow, nullptr, aX, aY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    default:
        return SetWindowPos(aWindow, nullptr, 0, 0, aX, aY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Posts the character that belongs to a key press, as WM_CHAR or WM_SYSCHAR with the lParam of the
// key. TRUE means a key message was seen, not that a character came of it.
BOOL KwUserTranslateMessage(const MSG* aMsg)
{
    if (aMsg == nullptr) {
        return FALSE;
    }
    switch (aMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // The modifiers are read now, when the message is translated, not as they were when the
        // key was queued.
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
        bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        char16_t ch = CharOfKey(static_cast<UINT>(aMsg->wParam), shift, caps, ctrl);
        if (ch != 0) {
            // The character is UTF-16: an ANSI window gets it in its code page.
            PostMessageW(aMsg->hwnd, aMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, aMsg->lParam);
        }
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}
