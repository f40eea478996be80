/*
 * Picks one of two placements by comparing the panel's left edge with the primary monitor's width,
 * then moves the dialog using sizes measured from its own client or window rectangle.
 */
#include "avDialogPlace.h"

#include <algorithm>

#include "KwAtlWindow.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

void KwAVPlaceDialog(HWND aDialog, const RECT& aPanel)
{
    // The primary monitor's width (the screen DC's HORZRES on Windows; here that DC spans every monitor).
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    RECT client{};
    ::GetClientRect(aDialog, &client);
    if (aPanel.left < screenWidth) {
        HWND owner = ::GetWindow(aDialog, GW_OWNER);
        if (owner == nullptr) {
            owner = ::GetParent(aDialog);
        }
        const bool shown = owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner);
        CWindow(aDialog).CenterWindow(shown ? owner : ::GetDesktopWindow());
        RECT area{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        RECT self{};
        ::GetWindowRect(aDialog, &self);
        // The right-hand limit is applied before the left one, so a dialog wider than the work
        // area ends at its left edge. For example, a dialog 400 wide at 1700 in an area from 0 to
        // 1920 moves to 1520. The next line does the same for the height.
        const int x = std::max(area.left, std::min(self.left, area.right - (self.right - self.left)));
        const int y = std::max(area.top, std::min(self.top, area.bottom - (self.bottom - self.top)));
        ::SetWindowPos(aDialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    ::SetWindowPos(aDialog, nullptr, aPanel.left + (aPanel.right - aPanel.left - width) / 2,
                   aPanel.top + (aPanel.bottom - aPanel.top - height) / 2, width + 4, height + 22,
                   SWP_NOZORDER | SWP_NOREDRAW);
}
