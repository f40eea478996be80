#include "UserPrivilegeDlg.h"

#include "CPellamBmpButton.h"
#include "CPellamCheckBox.h"
#include "ConfManage.h"
#include "ConfVLManage.h"
#include "KwControlsStandard.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr int kRightsAlways = -1;
constexpr int kRightsRecording = -2; // the own session load or that of the main meeting it belongs to
constexpr int kRightsSubConf = -3; // only inside a sub-conference
constexpr int kRecordingLoadBit = 22;

// The session-load bit that lets each right be changed.
constexpr std::array<int, CUserPrivilegeDlg::kRights> kEnableBits = {
    29, 28, 28, 31, 31, 31, 31, 27, 27, 30, 30, 26, kRightsAlways, kRightsRecording, kRightsSubConf};

constexpr int kCaptionLimit = 256;

} // namespace

// Indices 4 and 5, and 12 and 13, take their bits crossed.
const std::array<int, CUserPrivilegeDlg::kRights> CUserPrivilegeDlg::kBoxIds = {
    1119, 1120, 1117, 1122, 1123, 1124, 1125, 1126, 1129, 1005, 1006, 1002, 1128, 1127, 1121};
const std::array<int, CUserPrivilegeDlg::kRights> CUserPrivilegeDlg::kRightBits = {31, 30, 29, 28, 26, 27, 25, 24,
                                                                                   23, 22, 21, 20, 18, 19, 17};

CUserPrivilegeDlg::CUserPrivilegeDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>()),
      m_pReset(std::make_unique<CPellamBmpButton>())
{
    m_nCheckState.fill(kMixed);
    for (auto& box : m_pBoxes) {
        box = std::make_unique<CPellamCheckBox>();
    }
}

CUserPrivilegeDlg::~CUserPrivilegeDlg() = default;

void CUserPrivilegeDlg::SetRosterRecord(CQuenRosterInfo aInfo)
{
    m_UserInfo = std::move(aInfo);
}

INT_PTR CUserPrivilegeDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CUserPrivilegeDlg>::DoModal(aParent, aInit);
}

std::array<int, CUserPrivilegeDlg::kRights> CUserPrivilegeDlg::StatesOfWord(DWORD aWord)
{
    std::array<int, kRights> states{};
    for (int i = 0; i < kRights; ++i) {
        states[i] = (aWord & (1u << kRightBits[i])) != 0 ? kSet : kClear;
    }
    return states;
}

DWORD CUserPrivilegeDlg::WordOfStates(const std::array<int, kRights>& aStates)
{
    return ApplyStates(0, aStates) & ~((1u << 17) - 1);
}

DWORD CUserPrivilegeDlg::ApplyStates(DWORD aWord, const std::array<int, kRights>& aStates)
{
    DWORD word = aWord;
    for (int i = 0; i < kRights; ++i) {
        const DWORD bit = 1u << kRightBits[i];
        if (aStates[i] == kSet) {
            word |= bit;
        } else if (aStates[i] == kClear) {
            word &= ~bit;
        }
    }
    return word;
}

BOOL CUserPrivilegeDlg::IsRightEnabled(int aIndex) const
{
    if (aIndex < 0 || aIndex >= kRights) {
        return FALSE;
    }
    const DWORD load = m_pManage->m_ConfCreateInfo.m_dwSessionLoad;
    const int bit = kEnableBits[aIndex];
    if (bit == kRightsAlways) {
        return TRUE;
    }
    if (bit == kRightsSubConf) {
        return m_pManage->IsSubConf() ? TRUE : FALSE;
    }
    if (bit == kRightsRecording) {
        const DWORD recording = 1u << kRecordingLoadBit;
        if ((load & recording) != 0) {
            return TRUE;
        }
        const CConfManage* main = m_pManage->m_pMainConf;
        return main != nullptr && (main->m_ConfCreateInfo.m_dwSessionLoad & recording) != 0 ? TRUE : FALSE;
    }
    return (load & (1u << bit)) != 0 ? TRUE : FALSE;
}

LRESULT CUserPrivilegeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    for (int i = 0; i < kRights; ++i) {
        HWND box = GetDlgItem(kBoxIds[i]);
        if (box == nullptr || !m_pBoxes[i]->SubclassWindow(box)) {
            KW_WARNING_TRACE("CUserPrivilegeDlg::OnInitDialog, no box " << kBoxIds[i]);
            continue;
        }
        m_pBoxes[i]->m_hFont = m_pManage->m_hFont;
        if (m_pManage->m_hFont != nullptr) {
            ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManage->m_hFont), FALSE);
        }
    }
    InitDialogBmpButton(m_hWnd, *m_pOK, IDOK, 151, 152);
    InitDialogBmpButton(m_hWnd, *m_pCancel, IDCANCEL, 155, 156);
    if (InitDialogBmpButton(m_hWnd, *m_pReset, kResetId, 317, 319)) {
        m_pReset->SetBitmaps(317, 319, 320);
    }
    ShowStates();
    for (int i = 0; i < kRights; ++i) {
        ::EnableWindow(GetDlgItem(kBoxIds[i]), IsRightEnabled(i));
    }
    if (!m_UserInfo.GetImUserName().empty()) {
        char caption[kCaptionLimit] = "";
        ::GetWindowTextA(m_hWnd, caption, kCaptionLimit);
        CKwString name;
        CConfVLManage::NameToString(m_UserInfo.GetImUserName(), name);
        ::SetWindowTextA(m_hWnd, (CKwString(caption) + " " + name).c_str());
    }
    return TRUE;
}

void CUserPrivilegeDlg::ShowStates()
{
    for (int i = 0; i < kRights; ++i) {
        HWND box = GetDlgItem(kBoxIds[i]);
        if (box == nullptr) {
            continue;
        }
        const int state = m_nCheckState[i];
        const LONG_PTR style = ::GetWindowLongPtrW(box, GWL_STYLE);
        const LONG_PTR type = state == kMixed ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
        if ((style & 0x0F) != type) {
            ::SetWindowLongPtrW(box, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0x0F)) | type);
            ::InvalidateRect(box, nullptr, TRUE);
        }
        const WPARAM check = state == kSet ? BST_CHECKED : state == kMixed ? BST_INDETERMINATE : BST_UNCHECKED;
        ::SendMessageW(box, BM_SETCHECK, check, 0);
    }
}

LRESULT CUserPrivilegeDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CUserPrivilegeDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CUserPrivilegeDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (auto& box : m_pBoxes) {
        if (box->m_hWnd != nullptr) {
            box->UnsubclassWindow();
        }
    }
    for (CPellamBmpButton* button : {m_pOK.get(), m_pCancel.get(), m_pReset.get()}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CUserPrivilegeDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    for (int i = 0; i < kRights; ++i) {
        const LRESULT check = ::SendDlgItemMessageW(m_hWnd, kBoxIds[i], BM_GETCHECK, 0, 0);
        m_nCheckState[i] = check == BST_CHECKED ? kSet : check == BST_INDETERMINATE ? kMixed : kClear;
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CUserPrivilegeDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CUserPrivilegeDlg::OnReset(WORD, WORD, HWND, BOOL&)
{
    ShowStates();
    return 0;
}
