#include "CDsPptImportDlg.h"

#include "DsPresentationVersion.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"

void CDsPptImportDlg::SetUpButton(CDsBmpButton& aButton, int aId, UINT aNormal, UINT aPushed, UINT aOver)
{
    HWND window = GetDlgItem(aId);
    if (window == nullptr || !aButton.SubclassWindow(window)) {
        return;
    }
    aButton.SetBitmaps(aNormal, aPushed, aOver);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    POINT at{rect.left, rect.top};
    ::ScreenToClient(m_hWnd, &at);
    ::SetWindowPos(window, nullptr, at.x, at.y, kButtonWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDsPptImportDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    ::CheckRadioButton(m_hWnd, kPictures, kProgram, kPictures);
    int version = DsPresentationVersion();
    if (version < kFirstProgramVersion) {
        ::EnableWindow(GetDlgItem(kProgram), FALSE);
    }
    SetUpButton(m_Ok, IDOK, 2200, 2202, 2201);
    SetUpButton(m_Cancel, IDCANCEL, 2203, 2205, 2204);
    return TRUE;
}

LRESULT CDsPptImportDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = ::CreateSolidBrush(kBack);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
    ::DeleteObject(brush);
    return 1;
}

LRESULT CDsPptImportDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    auto dc = reinterpret_cast<HDC>(aWParam);
    ::SetBkColor(dc, kBack);
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CDsPptImportDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (CDsBmpButton* button : {&m_Ok, &m_Cancel}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CDsPptImportDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    m_nChoice = ::IsDlgButtonChecked(m_hWnd, kPictures) == BST_CHECKED ? 0 : 1;
    EndDialog(IDOK);
    return 0;
}

LRESULT CDsPptImportDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
