#include "RenameUserDlg.h"

#include <vector>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "IConference.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"
#include "QuenRosterInfo.h"
#include "UEditBox.h"
#include "UString.h"

namespace {

constexpr UINT kRenameEmpty = 40252;
constexpr UINT kRenameCaption = 96;
constexpr int kRenameReadLimit = 260;

std::u16string RenameCurrent(const CQuenRosterInfo& aUser)
{
    CUString name;
    StdStringToUString(aUser.GetImUserName(), name);
    return name.cw_str() != nullptr ? std::u16string(name.cw_str()) : std::u16string();
}

} // namespace

CRenameUserDlg::CRenameUserDlg(CConfManage* aManage, CQuenRosterInfo* aUser)
    : m_pManage(aManage), m_pUser(aUser), m_pName(std::make_unique<CUEditBox>()),
      m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CRenameUserDlg::~CRenameUserDlg()
{
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

INT_PTR CRenameUserDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CRenameUserDlg>::DoModal(aParent, aInit);
}

LRESULT CRenameUserDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    if (m_hBrush == nullptr) {
        m_hBrush = ::CreateSolidBrush(kMeetStaticBack);
    }
    HWND name = GetDlgItem(kNameId);
    if (name != nullptr) {
        m_pName->SubclassWindow(name);
        ::SendMessageW(name, EM_LIMITTEXT, kMaxName, 0);
        const std::u16string current = m_pUser != nullptr ? RenameCurrent(*m_pUser) : std::u16string();
        m_pName->SetWindowTextU(current.c_str());
    }
    InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 152, 150);
    InitDialogBmpButtonSized(m_hWnd, *m_pCancel, IDCANCEL, 155, 156, 157);
    // The current name in the box: nothing to change yet.
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    if (name != nullptr) {
        ::SetFocus(name);
    }
    return FALSE; // the focus is set
}

LRESULT CRenameUserDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    RECT client{};
    GetClientRect(&client);
    ::FillRect(dc, &client, m_hBrush != nullptr ? m_hBrush : m_pManage->m_hBrushLight);
    DrawControlFrame(m_hWnd, dc, kNameId, kMeetControlFrame);
    return 0;
}

LRESULT CRenameUserDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CRenameUserDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pName->m_hWnd != nullptr) {
        m_pName->UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CRenameUserDlg::OnNameChange(WORD, WORD, HWND, BOOL&)
{
    std::vector<WCHAR> text(kRenameReadLimit + 1, 0);
    ::GetDlgItemTextW(m_hWnd, kNameId, text.data(), kRenameReadLimit + 1);
    const std::u16string typed(text.data());
    const std::u16string current = m_pUser != nullptr ? RenameCurrent(*m_pUser) : std::u16string();
    ::EnableWindow(GetDlgItem(IDOK), !typed.empty() && typed != current ? TRUE : FALSE);
    return 0;
}

LRESULT CRenameUserDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    std::vector<WCHAR> text(kRenameReadLimit + 1, 0);
    ::GetDlgItemTextW(m_hWnd, kNameId, text.data(), kRenameReadLimit + 1);
    UNStrTrim(text.data());
    HWND name = GetDlgItem(kNameId);
    if (text[0] == 0) {
        const CKwString message = CConfManage::LoadResString(kRenameEmpty);
        const CKwString caption = CConfManage::LoadResString(kRenameCaption);
        ::MessageBoxA(m_hWnd, message.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
        ::SetWindowTextW(name, reinterpret_cast<LPCWSTR>(u""));
        ::SetFocus(name);
        ::EnableWindow(GetDlgItem(IDOK), FALSE);
        return 0;
    }
    IConference* conference = m_pManage->GetConference();
    if (m_pUser != nullptr && conference != nullptr) {
        CQuenRosterInfo renamed = *m_pUser;
        renamed.SetImUserName(UStringToStdString(text.data()));
        const int result = conference->UpdateRoster(renamed);
        KW_INFO_TRACE("CRenameUserDlg::OnOK, user " << m_pUser->User2NodeId() << " renamed, result=" << result);
    } else {
        KW_INFO_TRACE("CRenameUserDlg::OnOK, no conference this=" << this);
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CRenameUserDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
