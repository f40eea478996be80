/*
 * Shows the Windows colour chooser and reshapes it through a hook while it is being set up. The
 * constructor fills the CHOOSECOLORA record and stores the object's address in lCustData, DoModal
 * runs the chooser on that record, and Hook finds the object again and calls Trim. SetAnchor has
 * to come before DoModal, since Trim reads the anchor only at that moment.
 */
#include "CDsColorDialog.h"

#include "KwUserDialogs.h"
#include "KwUserWindows.h"

namespace {

COLORREF* CustomColours()
{
    static COLORREF colours[16] = {};
    return colours;
}

} // namespace

CDsColorDialog::CDsColorDialog(COLORREF aInitial, DWORD aFlags, HWND aOwner)
{
    m_Choose.lStructSize = sizeof(m_Choose);
    m_Choose.hwndOwner = aOwner;
    m_Choose.rgbResult = aInitial;
    m_Choose.lpCustColors = CustomColours();
    // Black is 0, so it counts as no initial colour and CC_RGBINIT is not added for it.
    m_Choose.Flags = aFlags | CC_ENABLEHOOK | (aInitial != 0 ? CC_RGBINIT : 0);
    m_Choose.lCustData = reinterpret_cast<LPARAM>(this);
    m_Choose.lpfnHook = &CDsColorDialog::Hook;
}

BOOL CDsColorDialog::DoModal()
{
    return ChooseColorA(&m_Choose);
}

UINT_PTR CALLBACK CDsColorDialog::Hook(HWND aDialog, UINT aMessage, WPARAM, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        const auto* self = reinterpret_cast<const CDsColorDialog*>(reinterpret_cast<CHOOSECOLORA*>(aLParam)->lCustData);
        self->Trim(aDialog);
        return TRUE;
    }
    return 0; // the colour-accepted message among the rest: let through
}

void CDsColorDialog::Trim(HWND aDialog) const
{
    RECT client{};
    ::GetClientRect(aDialog, &client);
    RECT window{};
    ::GetWindowRect(aDialog, &window);
    // SetWindowPos wants the outer height, so the caption and borders are measured here and added
    // back later. A client height of 350 is cut to 250.
    int frame = (window.bottom - window.top) - (client.bottom - client.top);
    int height = (client.bottom - client.top) * 5 / 7;
    ::SetWindowPos(aDialog, nullptr, 0, 0, window.right - window.left, height + frame,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = ::GetWindow(aDialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        int id = ::GetDlgCtrlID(child);
        if (id != COLOR_BOX1 && id != IDOK && id != IDCANCEL) {
            ::ShowWindow(child, SW_HIDE);
        }
    }
    ::SetWindowPos(::GetDlgItem(aDialog, IDOK), nullptr, kOkLeft, height - kButtonsUp, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(::GetDlgItem(aDialog, IDCANCEL), nullptr, kCancelLeft, height - kButtonsUp, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(aDialog, HWND_TOPMOST, m_Anchor.x, m_Anchor.y - height, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
