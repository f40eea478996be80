/*
 * Holds two helpers that share no state: one empties a window's queue by peeking with removal, the
 * other finds dialogs through the window list and their owner link.
 */
#include "ConfWindowQueue.h"

#include <vector>

#include "KwLog.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"

int PostCloseAndFlush(HWND aWindow)
{
    // If the post fails there is no WM_CLOSE to stop at, so the queue is left alone; the result is
    // 1 either way.
    if (!::PostMessageA(aWindow, WM_CLOSE, 0, 0)) {
        KW_WARNING_TRACE("PostCloseAndFlush, cannot post to the window, error=" << GetLastError());
        return 1;
    }
    // WM_QUIT passes every filter; it is not the window's to drop.
    std::vector<WPARAM> quits;
    size_t dropped = 0;
    MSG msg{};
    while (::PeekMessageA(&msg, aWindow, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quits.push_back(msg.wParam);
            continue;
        }
        if (msg.message == WM_CLOSE) {
            break;
        }
        ++dropped;
    }
    // Queued again only after the loop: inside it, the next peek would return the same WM_QUIT and
    // the loop would not end.
    for (WPARAM code : quits) {
        ::PostQuitMessage(static_cast<int>(code));
    }
    KW_INFO_TRACE("PostCloseAndFlush, dropped=" << dropped);
    return 1;
}

void EndOwnedDialogs(HWND aWindow)
{
    if (::IsWindowEnabled(aWindow)) {
        return;
    }
    HWND next = nullptr;
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window != nullptr && ::IsWindow(window);
         window = next) {
        // Taken first: ending a dialog may take it out of the list.
        next = ::GetWindow(window, GW_HWNDNEXT);
        const DWORD style = static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE));
        if ((style & WS_POPUP) != 0 && ::IsWindowVisible(window) && ::GetWindow(window, GW_OWNER) == aWindow) {
            ::EndDialog(window, KW_DIALOG_ENDED_BY_OWNER);
        }
    }
}
