#include "UserSettingDlg.h"

#include <vector>

#include "CColorLabel.h"
#include "CFlatEdit.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "IConference.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr UINT kHostKeyWrong = 51;
constexpr UINT kHostKeyTooLong = 52;
constexpr DWORD kRoleTopBits = 0xF0000000u;
// Longer than any key the edit may hold, so an over-long key is seen as such.
constexpr int kHostKeyReadLimit = 256;

} // namespace

CUserSettingDlg::CUserSettingDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pKey(std::make_unique<CFlatEdit>()), m_pLabel(std::make_unique<CColorLabel>()),
      m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CUserSettingDlg::~CUserSettingDlg() = default;

INT_PTR CUserSettingDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CUserSettingDlg>::DoModal(aParent, aInit);
}

BOOL CUserSettingDlg::IsHostKey(const CKwString& aKey, const CKwString& aHostKey)
{
    if (aHostKey.empty()) {
        return FALSE;
    }
    // Every byte of the longer one is looked at, whatever matched before.
    const size_t n = aKey.size() > aHostKey.size() ? aKey.size() : aHostKey.size();
    unsigned diff = aKey.size() == aHostKey.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(i < aKey.size() ? aKey[i] : 0);
        const auto b = static_cast<unsigned char>(i < aHostKey.size() ? aHostKey[i] : 0);
        diff |= static_cast<unsigned>(a ^ b);
    }
    return diff == 0 ? TRUE : FALSE;
}

LRESULT CUserSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    HWND key = GetDlgItem(kKeyId);
    if (key != nullptr && m_pKey->SubclassWindow(key)) {
        if (m_pManage->m_hFont != nullptr) {
            ::SendMessageW(key, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManage->m_hFont), TRUE);
        }
    }
    HWND label = GetDlgItem(kLabelId);
    if (label != nullptr && m_pLabel->SubclassWindow(label)) {
        m_pLabel->SetFillColor(kMeetStaticBack);
        m_pLabel->SetTransparent(TRUE);
        if (m_pManage->m_hFont != nullptr) {
            m_pLabel->SetFont(m_pManage->m_hFont);
        }
    }
    InitButton(*m_pOK, IDOK, 151, 152);
    InitButton(*m_pCancel, IDCANCEL, 155, 156);
    if (key != nullptr) {
        ::SetFocus(key);
    }
    return FALSE; // the focus is set
}

void CUserSettingDlg::InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    if (InitDialogBmpButton(m_hWnd, aButton, aId, aNormal, aPressed)) {
        aButton.SetAutoSize(TRUE); // the size of its pictures
    }
}

LRESULT CUserSettingDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CUserSettingDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CUserSettingDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pKey->m_hWnd != nullptr) {
        m_pKey->UnsubclassWindow();
    }
    if (m_pLabel->m_hWnd != nullptr) {
        m_pLabel->UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}

void CUserSettingDlg::Refuse(UINT aText)
{
    const CKwString text = CConfManage::LoadResString(aText);
    if (m_pLabel->m_hWnd != nullptr) {
        ::SetWindowTextA(m_pLabel->m_hWnd, text.c_str()); // also what a reader of the window gets
        m_pLabel->SetText(text.c_str());
    }
    HWND key = GetDlgItem(kKeyId);
    ::SetWindowTextA(key, "");
    ::SetFocus(key);
}

LRESULT CUserSettingDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    std::vector<char> buffer(kHostKeyReadLimit, '\0');
    ::GetDlgItemTextA(m_hWnd, kKeyId, buffer.data(), kHostKeyReadLimit);
    CKwString key(buffer.data());
    // The typed key is a secret: wiped, never logged.
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (key.size() > static_cast<size_t>(kMaxKey)) {
        KW_INFO_TRACE("CUserSettingDlg::OnOK, key too long this=" << this);
        Refuse(kHostKeyTooLong);
        return 0;
    }
    if (!IsHostKey(key, m_pManage->m_ConfCreateInfo.m_strHostKey)) {
        KW_INFO_TRACE("CUserSettingDlg::OnOK, wrong key this=" << this);
        Refuse(kHostKeyWrong);
        return 0;
    }
    TakeHostRole();
    m_pManage->m_VLWindow.UpdateButtons();
    m_pManage->m_ToolBar.UpdateButtons();
    EndDialog(IDOK);
    return 0;
}

void CUserSettingDlg::TakeHostRole()
{
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    IConference* conference = m_pManage->GetConference();
    VistorList* self = model.GetSelfNode();
    if (conference == nullptr || self == nullptr) {
        KW_INFO_TRACE("CUserSettingDlg::TakeHostRole, no conference this=" << this);
        return;
    }
    const DWORD selfRole = self->userInfo.GetRole();
    DWORD newSelf = selfRole;
    VistorList* host = model.GetLatestHost();
    if (host != nullptr && host != self) {
        const DWORD hostRole = host->userInfo.GetRole();
        const DWORD newHost = (hostRole & ~kRoleTopBits) | KW_ROLE_ATTENDEE;
        newSelf |= KW_ROLE_HOST;
        if ((hostRole & KW_ROLE_PRESENTOR) != 0) {
            newSelf |= KW_ROLE_PRESENTOR;
        }
        KW_INFO_TRACE("CUserSettingDlg::TakeHostRole, from the host " << host->userInfo.User2NodeId());
        conference->SetUserRole(hostRole, newHost, host->userInfo.GetUserId(), 0);
    } else if ((m_pManage->m_ConfCreateInfo.m_dwMeetingType & kHostlessTakeover) != 0) {
        newSelf |= KW_ROLE_HOST;
        if (model.GetLatestPresentor() == nullptr) {
            newSelf |= KW_ROLE_PRESENTOR;
        }
    }
    if (newSelf != selfRole) {
        conference->SetUserRole(selfRole, newSelf, self->userInfo.GetUserId(), 0);
    }
}

LRESULT CUserSettingDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
