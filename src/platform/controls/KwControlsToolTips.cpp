// "tooltips_class32" (KwControlsToolTips.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsToolTips.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsToolTips {
namespace {

// Runs the tip windows: each tip keeps a list of tools and works out from relayed mouse messages
// which one the pointer is on. Messages reach Relay through TTM_RELAYEVENT, sent by the
// application or by WatchedProc, which subclasses the tool windows that ask for it. Relay stores
// the tool's index in m_Current and starts the show timer; when it fires, Show gets the text,
// sizes and places the window and starts the pop timer, which ends in Hide. m_Current is an index
// into m_Tools, so code that changes the list has to keep the two in step. The map of watched
// windows is shared by the tips and is used under WatchLock.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

// One registered tool, identified by the pair m_Window and m_Id. m_Window also receives the
// notifications; with TTF_IDISHWND the tool's area is the window whose handle is stored in m_Id,
// otherwise it is m_Rect in client coordinates of m_Window.
struct CKwTool
{
    UINT m_Flags = 0;
    HWND m_Window = nullptr;
    UINT_PTR m_Id = 0;
    RECT m_Rect{};
    // When set, m_Text stays empty and TextOf asks the owner for the text each time it is needed.
    bool m_Callback = false;
    std::u16string m_Text;
    LPARAM m_Param = 0;
};

class CKwToolTip : public CKwCtlState
{
public:
    std::vector<CKwTool> m_Tools;
    bool m_Active = true;
    int m_Current = -1; // the tool under the pointer
    bool m_Shown = false;
    // A copy of the text on display, so that Paint can redraw without asking a callback owner
    // again.
    std::u16string m_Shown_Text;
    int m_Initial = -1; // -1: the automatic delays
    int m_AutoPop = -1;
    int m_Reshow = -1;
    // Zero or less means one line of any length; a positive value is the width in pixels at which
    // Format turns on word breaking.
    int m_MaxWidth = -1;
};

// Turns a stored delay into milliseconds. A negative field means automatic, so 0 remains a usable
// explicit delay. With a double-click time of 500 the automatic values are 500 to show, 5000 to
// pop and 100 to reshow.
int Delay(const CKwToolTip& aState, int aWhich)
{
    int base = static_cast<int>(GetDoubleClickTime());
    switch (aWhich) {
    case TTDT_INITIAL:
        return aState.m_Initial >= 0 ? aState.m_Initial : base;
    case TTDT_AUTOPOP:
        return aState.m_AutoPop >= 0 ? aState.m_AutoPop : base * 10;
    default:
        return aState.m_Reshow >= 0 ? aState.m_Reshow : base / 5;
    }
}

// The tool's record from a TOOLINFO of either form.
CKwTool FromInfo(const CKwToolTip& aState, LPARAM aInfo, bool aWide)
{
    (void)aState;
    CKwTool tool;
    if (aWide) {
        const auto* ti = reinterpret_cast<const TOOLINFOW*>(aInfo);
        tool.m_Flags = ti->uFlags;
        tool.m_Window = ti->hwnd;
        tool.m_Id = ti->uId;
        tool.m_Rect = ti->rect;
        tool.m_Param = ti->lParam;
        // The callback marker is a special pointer value and not an address, so it has to be
        // recognised before anything reads through lpszText.
        tool.m_Callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
        // A value that fits in the low 16 bits is a resource number, not a pointer, and must not
        // be read as a string; m_Text stays empty for it, as it does for null.
        if (!tool.m_Callback && ti->lpszText != nullptr && (reinterpret_cast<uintptr_t>(ti->lpszText) >> 16) != 0) {
            tool.m_Text = reinterpret_cast<const char16_t*>(ti->lpszText);
        }
    } else {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(aInfo);
        tool.m_Flags = ti->uFlags;
        tool.m_Window = ti->hwnd;
        tool.m_Id = ti->uId;
        tool.m_Rect = ti->rect;
        tool.m_Param = ti->lParam;
        tool.m_Callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
        if (!tool.m_Callback && ti->lpszText != nullptr && (reinterpret_cast<uintptr_t>(ti->lpszText) >> 16) != 0) {
            tool.m_Text = KwCtlAnsiToWide(ti->lpszText, std::strlen(ti->lpszText));
        }
    }
    return tool;
}

// Looks a tool up by its identity alone, so callers may pass a TOOLINFO whose other fields are
// unset. Returns an index that holds until the list changes, or -1.
int FindTool(const CKwToolTip& aState, HWND aWindow, UINT_PTR aId)
{
    for (size_t i = 0; i < aState.m_Tools.size(); ++i) {
        if (aState.m_Tools[i].m_Window == aWindow && aState.m_Tools[i].m_Id == aId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The tool under a screen point: a tool window (TTF_IDISHWND) or a rectangle of the tool's window.
int ToolAt(const CKwToolTip& aState, POINT aScreen)
{
    HWND under = WindowFromPoint(aScreen);
    // The list is searched in the order the tools were added, so where two rectangles overlap the
    // earlier tool wins.
    for (size_t i = 0; i < aState.m_Tools.size(); ++i) {
        const CKwTool& tool = aState.m_Tools[i];
        if (tool.m_Flags & TTF_IDISHWND) {
            // Only the exact window counts: a point over a child of the tool window gives the
            // child's handle and does not match.
            if (under == reinterpret_cast<HWND>(tool.m_Id)) {
                return static_cast<int>(i);
            }
            continue;
        }
        POINT p = aScreen;
        ScreenToClient(tool.m_Window, &p);
        // Both tests are needed: the rectangle may be covered by another window at that point.
        // PtInRect leaves out the right and bottom edges, so a rectangle 0,0,10,10 contains 9,9
        // but not 10,5.
        if (under == tool.m_Window && PtInRect(&tool.m_Rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Fills the header and sends WM_NOTIFY to the tool's window. The header has to be the first member
// of any larger structure, since the receiver casts the same address back to that structure. A
// tool without a window gets the answer 0.
LRESULT Tell(HWND aTip, const CKwTool& aTool, NMHDR* aHeader, UINT aCode)
{
    aHeader->hwndFrom = aTip;
    aHeader->idFrom = aTool.m_Id;
    aHeader->code = aCode;
    return aTool.m_Window != nullptr
               ? SendMessageW(aTool.m_Window, WM_NOTIFY, aTool.m_Id, reinterpret_cast<LPARAM>(aHeader))
               : 0;
}

// Gives the tool's text: the stored one, or the owner's answer to a TTN_GETDISPINFO in the
// character set of the owner's window. The result is a copy, because the answer may lie in the
// local structure.
std::u16string TextOf(CKwToolTip& aState, HWND aTip, CKwTool& aTool)
{
    if (!aTool.m_Callback) {
        return aTool.m_Text;
    }
    if (IsWindowUnicode(aTool.m_Window)) {
        NMTTDISPINFOW info{};
        info.uFlags = aTool.m_Flags;
        info.lParam = aTool.m_Param;
        // The owner may either write into szText or point lpszText at a string of its own. The
        // structure starts zeroed, so an owner that does nothing yields an empty text.
        info.lpszText = info.szText;
        Tell(aTip, aTool, &info.hdr, TTN_GETDISPINFOW);
        if (info.lpszText == nullptr || (reinterpret_cast<uintptr_t>(info.lpszText) >> 16) == 0) {
            return std::u16string();
        }
        return reinterpret_cast<const char16_t*>(info.lpszText);
    }
    NMTTDISPINFOA info{};
    info.uFlags = aTool.m_Flags;
    info.lParam = aTool.m_Param;
    info.lpszText = info.szText;
    Tell(aTip, aTool, &info.hdr, TTN_GETDISPINFOA);
    if (info.lpszText == nullptr || (reinterpret_cast<uintptr_t>(info.lpszText) >> 16) == 0) {
        return std::u16string();
    }
    (void)aState;
    return KwCtlAnsiToWide(info.lpszText, std::strlen(info.lpszText));
}

// Takes the tip down and cancels whatever is pending, so it also matters when the tip is not
// visible yet. It leaves m_Current alone: after an auto-pop the pointer still counts as being on
// the same tool, and further moves there do not bring the tip back.
void Hide(CKwToolTip& aState, HWND aTip)
{
    KillTimer(aTip, kShowTimer);
    KillTimer(aTip, kPopTimer);
    if (aState.m_Shown) {
        // Cleared before the owner hears TTN_POP, so a TTM_POP sent from its handler finds nothing
        // shown and does not send the notice again.
        aState.m_Shown = false;
        ShowWindow(aTip, SW_HIDE);
        if (aState.m_Current >= 0 && aState.m_Current < static_cast<int>(aState.m_Tools.size())) {
            NMHDR header{};
            Tell(aTip, aState.m_Tools[aState.m_Current], &header, TTN_POP);
        }
    }
}

// Shared by the measuring in Show and the drawing in Paint; if the two used different flags, the
// text would wrap or treat ampersands differently from what the window was sized for.
UINT Format(HWND aTip, const CKwToolTip& aState)
{
    UINT format = DT_LEFT | DT_TOP;
    if (static_cast<DWORD>(GetWindowLongW(aTip, GWL_STYLE)) & TTS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    format |= aState.m_MaxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    return format;
}

// Runs when the show timer fires. The index and the active flag are tested here because the timer
// only says that time has passed, not that there is still a tool to show.
void Show(CKwToolTip& aState, HWND aTip)
{
    if (aState.m_Current < 0 || aState.m_Current >= static_cast<int>(aState.m_Tools.size()) || !aState.m_Active) {
        return;
    }
    CKwTool& tool = aState.m_Tools[aState.m_Current];
    std::u16string text = TextOf(aState, aTip, tool);
    if (text.empty()) {
        return; // nothing to say: no tip
    }
    aState.m_Shown_Text = text;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = KwCtlSelectFont(aState, dc);
    // Without a maximum width the rectangle is just made very wide; DT_CALCRECT then sets the
    // right and bottom edges to what the text really takes.
    RECT measure{0, 0, aState.m_MaxWidth > 0 ? aState.m_MaxWidth : 10000, 0};
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &measure,
              Format(aTip, aState) | DT_CALCRECT);
    // The previous font goes back in before the DC is deleted, so that the control's font is not
    // left selected in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    POINT at{};
    GetCursorPos(&at);
    NMHDR header{};
    // The window gets its size and place before TTN_SHOW, so the owner can read the final size
    // when it chooses its own position. The extra 8 and 4 pixels match the margins in Paint: a
    // text of 60 by 16 gives a window of 68 by 20.
    aState.m_Shown = true;
    // The tip sits under the pointer; a TTN_SHOW answer of TRUE means the owner placed it itself.
    SetWindowPos(aTip, HWND_TOPMOST, at.x, at.y + 20, measure.right + 8, measure.bottom + 4, SWP_NOACTIVATE);
    // An answer of 0 sets the default place again, which undoes any move the owner made without
    // claiming the placement.
    if (Tell(aTip, tool, &header, TTN_SHOW) == 0) {
        SetWindowPos(aTip, HWND_TOPMOST, at.x, at.y + 20, measure.right + 8, measure.bottom + 4, SWP_NOACTIVATE);
    }
    ShowWindow(aTip, SW_SHOWNA);
    InvalidateRect(aTip, nullptr, TRUE);
    SetTimer(aTip, kPopTimer, static_cast<UINT>(Delay(aState, TTDT_AUTOPOP)), nullptr);
}

// Follows the pointer from the mouse messages of the tool windows. It acts only when the tool
// under the pointer changes, so moves inside one tool do not restart the show timer.
void Relay(CKwToolTip& aState, HWND aTip, const MSG& aMsg)
{
    switch (aMsg.message) {
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(aMsg.lParam), GET_Y_LPARAM(aMsg.lParam)};
        // The coordinates are relative to the window that got the message, which need not be the
        // tool's own window, so they go through screen coordinates before ToolAt looks.
        ClientToScreen(aMsg.hwnd, &p);
        int tool = ToolAt(aState, p);
        if (tool != aState.m_Current) {
            // Read before Hide clears it. Going straight from a tool with a visible tip to its
            // neighbour uses the short reshow delay; crossing a gap first gives tool -1, the tip
            // is hidden there, and the next tool waits the full initial delay.
            bool wasShown = aState.m_Shown;
            Hide(aState, aTip);
            // Set after Hide, which still needs the old index to send TTN_POP to the tool that is
            // being left.
            aState.m_Current = tool;
            if (tool >= 0 && aState.m_Active) {
                SetTimer(aTip, kShowTimer, static_cast<UINT>(Delay(aState, wasShown ? TTDT_RESHOW : TTDT_INITIAL)),
                         nullptr);
            }
        }
        break;
    }
    case WM_MOUSELEAVE:
        if (aState.m_Current >= 0 && aState.m_Current < static_cast<int>(aState.m_Tools.size())) {
            const CKwTool& tool = aState.m_Tools[aState.m_Current];
            HWND over = (tool.m_Flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.m_Id) : tool.m_Window;
            // A leave message counts only if it comes from the current tool's window. If the move
            // onto the next tool has been handled already, a late leave from the old one must not
            // cancel the new tool.
            if (over == aMsg.hwnd) {
                Hide(aState, aTip);
                aState.m_Current = -1;
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        Hide(aState, aTip);
        // Forgetting the tool lets the next move over it start a new initial delay, unlike an
        // auto-pop.
        aState.m_Current = -1;
        break;
    default:
        break;
    }
}

void Paint(CKwToolTip& aState, HWND aTip, HDC aDc)
{
    RECT client{};
    GetClientRect(aTip, &client);
    KwCtlFill(aDc, client, GetSysColor(COLOR_INFOBK));
    KwCtlFrame(aDc, client, GetSysColor(COLOR_INFOTEXT));
    HGDIOBJ old = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    SetTextColor(aDc, GetSysColor(COLOR_INFOTEXT));
    // The insets of 4 and 2 pixels on either side are what Show added to the measured text.
    RECT text{client.left + 4, client.top + 2, client.right - 4, client.bottom - 2};
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(aState.m_Shown_Text.c_str()), static_cast<int>(aState.m_Shown_Text.size()),
              &text, Format(aTip, aState));
    SelectObject(aDc, old);
}

// TTF_SUBCLASS: the tool windows' procedures hand their mouse messages to the tips that watch them.
struct CKwWatched
{
    WNDPROC m_Old = nullptr;
    std::vector<HWND> m_Tips;
};

// Guards the map from Watched. The mutex is not recursive, so no message may be sent while it is
// held if its handler could come back to Watch or Unwatch.
std::mutex& WatchLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// The map is allocated once and not destroyed at exit, so a window procedure that runs late in
// shutdown still finds it. Hold WatchLock while using the reference.
std::map<HWND, CKwWatched>& Watched()
{
    static auto* watched = new std::map<HWND, CKwWatched>;
    return *watched;
}

LRESULT CALLBACK WatchedProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // A copy is taken under the lock and used after it is released. The relayed message can reach
    // an owner that adds a tool, which calls Watch and would otherwise wait on its own lock.
    CKwWatched watched;
    {
        std::lock_guard<std::mutex> lock(WatchLock());
        auto it = Watched().find(aWindow);
        if (it == Watched().end()) {
            // Without a record the former procedure is unknown, so the default one answers.
            return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        }
        watched = it->second;
        // This is the last message a window gets. A record left behind would make Watch take a
        // later window with the same handle for one that is already subclassed.
        if (aMessage == WM_NCDESTROY) {
            Watched().erase(it);
        }
    }
    if ((aMessage >= WM_MOUSEFIRST && aMessage <= WM_MOUSELAST) || aMessage == WM_MOUSELEAVE) {
        if (aMessage == WM_MOUSEMOVE) {
            // The tips hear when the pointer leaves the watched window too.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, aWindow, 0};
            // A leave request is used up once it has been delivered, so it is made again on each
            // move.
            TrackMouseEvent(&track);
        }
        // Relay reads only the window, the message and lParam, so time and point can stay zero.
        MSG msg{aWindow, aMessage, aWParam, aLParam, 0, {}};
        for (HWND tip : watched.m_Tips) {
            // The list is a copy, and a tip in it may have been destroyed while an earlier one
            // handled the message.
            if (IsWindow(tip)) {
                SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
            }
        }
    }
    if (aMessage == WM_NCDESTROY) {
        SetWindowLongPtrW(aWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watched.m_Old));
    }
    return CallWindowProcW(watched.m_Old, aWindow, aMessage, aWParam, aLParam);
}

// Subclasses the window once, however many tips or tools watch it, and adds the tip to its list. A
// second subclassing would store WatchedProc as its own former procedure and recurse without end.
void Watch(HWND aTip, HWND aWindow)
{
    if (aWindow == nullptr || !IsWindow(aWindow)) {
        return;
    }
    // Held across the change of procedure and the insertion, so a message that arrives on another
    // thread in between waits until its record exists.
    std::lock_guard<std::mutex> lock(WatchLock());
    auto it = Watched().find(aWindow);
    if (it == Watched().end()) {
        CKwWatched watched;
        watched.m_Old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(aWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedProc)));
        it = Watched().emplace(aWindow, watched).first;
    }
    if (std::find(it->second.m_Tips.begin(), it->second.m_Tips.end(), aTip) == it->second.m_Tips.end()) {
        it->second.m_Tips.push_back(aTip);
    }
}

// Takes a tip that is being destroyed off each list. The records stay even with no tips left,
// because the windows are still subclassed and WatchedProc needs m_Old to pass their messages on.
void Unwatch(HWND aTip)
{
    std::lock_guard<std::mutex> lock(WatchLock());
    for (auto& entry : Watched()) {
        auto& tips = entry.second.m_Tips;
        tips.erase(std::remove(tips.begin(), tips.end(), aTip), tips.end());
    }
}

// The tip's window: painting, out of the mouse's way, its timers and its end.
std::optional<LRESULT> OnWindow(CKwToolTip& aState, HWND aTip, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwToolTip& s = aState;
    switch (aMessage) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aTip, aMessage, aWParam, [&](HDC aDc) { Paint(s, aTip, aDc); });
    case WM_NCHITTEST:
        // Lets the hit test fall through to the window below, so that a tip lying over its own
        // tool does not become the window that ToolAt finds.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        if (aWParam == kShowTimer) {
            // Window timers repeat until killed; this makes the show timer fire once. The pop
            // timer is killed in Hide.
            KillTimer(aTip, kShowTimer);
            Show(s, aTip);
        } else if (aWParam == kPopTimer) {
            Hide(s, aTip);
        }
        return 0;
    case WM_DESTROY:
        Unwatch(aTip);
        return 0;
    default:
        return std::nullopt;
    }
}

// The tools: added, removed, moved, their texts.
std::optional<LRESULT> OnTools(CKwToolTip& aState, HWND aTip, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwToolTip& s = aState;
    switch (aMessage) {
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW: {
        if (aLParam == 0) {
            return FALSE;
        }
        CKwTool tool = FromInfo(s, aLParam, aMessage == TTM_ADDTOOLW);
        int existing = FindTool(s, tool.m_Window, tool.m_Id);
        if (existing >= 0) {
            // Adding a known tool replaces it in place, so the indexes, m_Current among them, stay
            // valid.
            s.m_Tools[existing] = tool;
        } else {
            s.m_Tools.push_back(tool);
        }
        if (tool.m_Flags & TTF_SUBCLASS) {
            Watch(aTip, (tool.m_Flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.m_Id) : tool.m_Window);
        }
        return TRUE;
    }
    case TTM_DELTOOLA:
    case TTM_DELTOOLW: {
        if (aLParam == 0) {
            return 0;
        }
        CKwTool key = FromInfo(s, aLParam, aMessage == TTM_DELTOOLW);
        int i = FindTool(s, key.m_Window, key.m_Id);
        if (i >= 0) {
            if (i == s.m_Current) {
                // Hidden before the erase, since Hide looks the tool up by m_Current to send
                // TTN_POP.
                Hide(s, aTip);
                s.m_Current = -1;
            } else if (i < s.m_Current) {
                // The tools behind the erased one move down by one: with tool 3 current, deleting
                // tool 1 makes it tool 2.
                --s.m_Current;
            }
            s.m_Tools.erase(s.m_Tools.begin() + i);
        }
        return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW: {
        if (aLParam == 0) {
            return 0;
        }
        CKwTool key = FromInfo(s, aLParam, aMessage == TTM_NEWTOOLRECTW);
        int i = FindTool(s, key.m_Window, key.m_Id);
        if (i >= 0) {
            s.m_Tools[i].m_Rect = key.m_Rect;
        }
        return 0;
    }
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW: {
        if (aLParam == 0) {
            return 0;
        }
        CKwTool key = FromInfo(s, aLParam, aMessage == TTM_UPDATETIPTEXTW);
        int i = FindTool(s, key.m_Window, key.m_Id);
        if (i >= 0) {
            s.m_Tools[i].m_Text = key.m_Text;
            s.m_Tools[i].m_Callback = key.m_Callback;
            if (i == s.m_Current && s.m_Shown) {
                // The visible text is a separate copy and has to be renewed too; TextOf asks the
                // owner if the new text is a callback.
                s.m_Shown_Text = TextOf(s, aTip, s.m_Tools[i]);
                InvalidateRect(aTip, nullptr, TRUE);
            }
        }
        return 0;
    }
    case TTM_GETTEXTW: {
        auto* ti = reinterpret_cast<TOOLINFOW*>(aLParam);
        if (ti == nullptr || ti->lpszText == nullptr) {
            return 0;
        }
        int i = FindTool(s, ti->hwnd, ti->uId);
        std::u16string text = i >= 0 ? s.m_Tools[i].m_Text : std::u16string();
        // The room includes the terminating zero and counts as 80 when wParam is 0. With room 10 a
        // text of 15 characters is cut to 9, the zero follows, and 9 is returned. An unknown tool
        // or a callback tool gives an empty string.
        size_t room = aWParam != 0 ? static_cast<size_t>(aWParam) : 80;
        text.resize(std::min(text.size(), room - 1));
        std::memcpy(ti->lpszText, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        return static_cast<LRESULT>(text.size());
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.m_Tools.size());
    default:
        return std::nullopt;
    }
}

// When and how wide the tip shows: activation, relayed mouse messages, delays.
std::optional<LRESULT> OnShowing(CKwToolTip& aState, HWND aTip, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwToolTip& s = aState;
    switch (aMessage) {
    case TTM_ACTIVATE:
        s.m_Active = aWParam != 0;
        if (!s.m_Active) {
            Hide(s, aTip);
            s.m_Current = -1;
        }
        return 0;
    case TTM_RELAYEVENT: {
        const auto* msg = reinterpret_cast<const MSG*>(aLParam);
        if (msg != nullptr) {
            Relay(s, aTip, *msg);
        }
        return 0;
    }
    case TTM_POP:
        Hide(s, aTip);
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, so -1 arrives as negative and Delay takes it as
        // automatic; explicit delays run from 0 to 32767.
        int value = static_cast<short>(LOWORD(aLParam));
        switch (aWParam) {
        case TTDT_INITIAL:
            s.m_Initial = value;
            break;
        case TTDT_AUTOPOP:
            s.m_AutoPop = value;
            break;
        case TTDT_RESHOW:
            s.m_Reshow = value;
            break;
        default:
            // Sets the three delays together: 200 gives 200 to show, 2000 to pop and 40 to reshow,
            // while a negative value returns them all to automatic.
            s.m_Initial = s.m_AutoPop = s.m_Reshow = -1;
            if (value >= 0) {
                s.m_Initial = value;
                s.m_AutoPop = value * 10;
                s.m_Reshow = value / 5;
            }
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        return Delay(s, static_cast<int>(aWParam));
    case TTM_SETMAXTIPWIDTH: {
        int old = s.m_MaxWidth;
        s.m_MaxWidth = static_cast<int>(aLParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return s.m_MaxWidth;
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsToolTips

// Whether the tool tip shows its tip now, and its text (for the tests of the layers above).
KW_CONTROLS_EXPORT bool KwPlatformToolTipShown(HWND aTip, std::u16string* aText)
{
    using namespace KwControlsToolTips;
    // The result is null when no such state belongs to the window, and the shared pointer keeps
    // the state alive while it is read. When the answer is false, aText is left untouched.
    std::shared_ptr<CKwToolTip> state = KwCtlGet<CKwToolTip>(aTip);
    if (!state || !state->m_Shown) {
        return false;
    }
    if (aText != nullptr) {
        *aText = state->m_Shown_Text;
    }
    return true;
}

void KwCtlRegisterToolTips()
{
    using namespace KwControlsToolTips;
    // Each handler answers its own group of messages and returns nullopt for the rest. CS_SAVEBITS
    // lets the system keep the screen area beneath the tip and put it back when the tip goes.
    KwCtlRegisterClass(TOOLTIPS_CLASSA, &KwCtlFamilyProc<CKwToolTip, OnWindow, OnTools, OnShowing>, CS_SAVEBITS);
}
