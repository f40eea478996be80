#include "palette/AtnColorDialog.h"

#include "KwUserDialogs.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserWindows.h"

namespace {

// Answered with 0, which accepts the colour. Registered once for the process (the static's own lock).
UINT ColorOkMessage()
{
    static const UINT message = RegisterWindowMessageA(COLOROKSTRINGA);
    return message;
}

} // namespace

CAtnColorDialog::CAtnColorDialog(COLORREF aInitial, POINT aAnchor, int aDirection)
    : m_Anchor(aAnchor), m_nDirection(aDirection)
{
    m_Choose.lStructSize = sizeof(m_Choose);
    m_Choose.rgbResult = aInitial;
    m_Choose.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    m_Choose.lCustData = reinterpret_cast<LPARAM>(this);
    m_Choose.lpfnHook = &CAtnColorDialog::Hook;
}

BOOL CAtnColorDialog::DoModal(HWND aOwner, COLORREF* aCustomColors)
{
    m_Choose.hwndOwner = aOwner;
    m_Choose.lpCustColors = aCustomColors;
    ColorOkMessage();
    BOOL ok = ChooseColorA(&m_Choose);
    m_hDialog = nullptr;
    return ok;
}

UINT_PTR CALLBACK CAtnColorDialog::Hook(HWND aDialog, UINT aMessage, WPARAM, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CAtnColorDialog*>(reinterpret_cast<CHOOSECOLORA*>(aLParam)->lCustData);
        self->m_hDialog = aDialog;
        self->Trim();
        return TRUE;
    }
    return 0; // the colour's OK among the rest: accepted, default behaviour
}

POINT CAtnColorDialog::PlaceFor(POINT aAnchor, int aDirection, SIZE aSize)
{
    switch (aDirection) {
    case kRight:
        return POINT{aAnchor.x, aAnchor.y - aSize.cy / 2};
    case kLeft:
        return POINT{aAnchor.x - aSize.cx, aAnchor.y - aSize.cy / 2};
    case kAbove:
        return POINT{aAnchor.x - aSize.cx / 2, aAnchor.y - aSize.cy};
    default:
        return POINT{aAnchor.x - aSize.cx / 2, aAnchor.y};
    }
}

void CAtnColorDialog::Trim()
{
    RECT client;
    ::GetClientRect(m_hDialog, &client);
    ::SetWindowPos(m_hDialog, nullptr, 0, 0, client.right - client.left, (client.bottom - client.top) * 5 / 7,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = ::GetWindow(m_hDialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        int id = ::GetDlgCtrlID(child);
        if (id != COLOR_BOX1 && id != IDOK && id != IDCANCEL) {
            ::ShowWindow(child, SW_HIDE);
        }
    }
    ::GetClientRect(m_hDialog, &client);
    ::SetWindowPos(::GetDlgItem(m_hDialog, IDOK), nullptr, client.left + 25, client.bottom - 27, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(::GetDlgItem(m_hDialog, IDCANCEL), nullptr, client.left + 115, client.bottom - 27, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SIZE size{client.right - client.left, client.bottom - client.top};
    POINT at = PlaceFor(m_Anchor, m_nDirection, size);
    ::SetWindowPos(m_hDialog, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
