#include "SubConfCreateDlg.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfVLManage.h"
#include "ConfWindows.h"
#include "IConference.h"
#include "KwControlsListView.h"
#include "KwLog.h"
#include "KwPlatformGuid.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"
#include "UString.h"

namespace {

constexpr UINT kCreateNoName = 5577;
constexpr UINT kCreateNoLeader = 8606;
constexpr UINT kCreateTooMany = 8608;
constexpr UINT kCreateCaption = 8561;
constexpr UINT kCreateMyself = 8590;
constexpr DWORD kCreateRoleBit0 = 1u;
constexpr int kCreateNameRead = 260;

// The last limit the field held that was valid, kept for the life of the process.
int g_nCreateDlgLastLimit = 5;

const VistorList* FindByUserId(const CConfVLManage& aModel, DWORD aUserId)
{
    for (const VistorList* node = aModel.GetHead(); node != nullptr; node = node->pNext) {
        if (node->userInfo.GetImUserId().m_dwUserId == aUserId) {
            return node;
        }
    }
    return nullptr;
}

void AddLeaderEntry(HWND aCombo, int aAt, const WCHAR* aText, DWORD aUserId)
{
    const LRESULT index = ::SendMessageW(aCombo, aAt < 0 ? CB_ADDSTRING : CB_INSERTSTRING,
                                         static_cast<WPARAM>(aAt < 0 ? 0 : aAt), reinterpret_cast<LPARAM>(aText));
    if (index >= 0) {
        ::SendMessageW(aCombo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(aUserId));
    }
}

} // namespace

CSubConfCreateDlg::CSubConfCreateDlg(CConfManage* aManage, CSubConfManage* aPanel)
    : m_pManage(aManage), m_pPanel(aPanel), m_pOK(std::make_unique<CPellamBmpButton>()),
      m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CSubConfCreateDlg::~CSubConfCreateDlg() = default;

INT_PTR CSubConfCreateDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CSubConfCreateDlg>::DoModal(aParent, aInit);
}

CKwString CSubConfCreateDlg::MakePassword()
{
    unsigned char bits[16] = {};
    if (!KwPlatformRandomBytes(bits, sizeof(bits))) {
        return CKwString();
    }
    char hex[33] = "";
    for (size_t i = 0; i < sizeof(bits); ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", bits[i]);
    }
    return CKwString(hex);
}

DWORD CSubConfCreateDlg::SelfUserId() const
{
    return m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId().m_dwUserId;
}

LRESULT CSubConfCreateDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pPanel != nullptr) {
        m_pPanel->m_hOpenDialog = m_hWnd;
    }
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    ::SendDlgItemMessageW(m_hWnd, kNameId, EM_LIMITTEXT, kMaxName, 0);
    InitCheckList(GetDlgItem(kListId), kColumnWidth);
    if (InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 151, 0)) {
        m_pOK->SetBitmaps(151, 151, 152);
    }
    if (InitDialogBmpButtonSized(m_hWnd, *m_pCancel, IDCANCEL, 155, 155, 0)) {
        m_pCancel->SetBitmaps(155, 155, 156);
    }
    Fill();
    return TRUE;
}

void CSubConfCreateDlg::Fill()
{
    ::SetDlgItemTextA(m_hWnd, kNameId, "");
    ::CheckDlgButton(m_hWnd, kEnterId, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, kOpenEntryId, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, kLimitBoxId, BST_UNCHECKED);
    HWND limit = GetDlgItem(kLimitId);
    ::SetWindowLongPtrW(limit, GWL_STYLE, ::GetWindowLongPtrW(limit, GWL_STYLE) | ES_NUMBER);
    ::SetWindowTextA(limit, "5");
    ::EnableWindow(limit, FALSE);
    HWND list = GetDlgItem(kListId);
    HWND leader = GetDlgItem(kLeaderId);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    ::SendMessageW(leader, CB_RESETCONTENT, 0, 0);

    const CConfVLManage& model = m_pManage->m_ConfVLManage;
    const VistorList* self = model.GetSelfNode();
    const DWORD selfUser = SelfUserId();
    const CKwString myself = CConfManage::LoadResString(kCreateMyself);
    CUString myselfWide(myself.c_str());
    int row = 0;
    for (const VistorList* node = model.GetHead(); node != nullptr; node = node->pNext) {
        const CQuenRosterInfo& info = node->userInfo;
        if (node == self || (self != nullptr && info.User2NodeId() == self->userInfo.User2NodeId())) {
            AddLeaderEntry(leader, -1,
                           myselfWide.cw_str() != nullptr ? myselfWide.cw_str() : reinterpret_cast<const WCHAR*>(u""),
                           selfUser);
            continue;
        }
        if ((info.GetStatus() & kNotInvitable) != 0 || (info.GetRole() & kCreateRoleBit0) != 0) {
            continue;
        }
        CUString name;
        StdStringToUString(info.GetImUserName(), name);
        const WCHAR* text = name.cw_str() != nullptr ? name.cw_str() : reinterpret_cast<const WCHAR*>(u"");
        AddLeaderEntry(leader, -1, text, info.GetImUserId().m_dwUserId);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text));
        item.lParam = static_cast<LPARAM>(info.User2NodeId());
        if (::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) >= 0) {
            ++row;
        }
    }
    const auto count = static_cast<int>(::SendMessageW(leader, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<DWORD>(::SendMessageW(leader, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == selfUser) {
            ::SendMessageW(leader, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    const DWORD role = m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole();
    if (CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role) || CConfManage::IsAssistantRole(role)) {
        ::EnableWindow(leader, TRUE);
        ::EnableWindow(GetDlgItem(kEnterId), TRUE);
    } else if ((m_pManage->m_ConfCreateInfo.m_UserInfo.GetPri() & kManageRight) != 0) {
        ::EnableWindow(leader, FALSE);
        ::CheckDlgButton(m_hWnd, kEnterId, BST_CHECKED);
        ::EnableWindow(GetDlgItem(kEnterId), FALSE);
    } else {
        ::CheckDlgButton(m_hWnd, kEnterId, BST_UNCHECKED);
        ::EnableWindow(GetDlgItem(kEnterId), TRUE);
    }
}

LRESULT CSubConfCreateDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
    return 1;
}

LRESULT CSubConfCreateDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CSubConfCreateDlg::OnLimitUpdate(WORD, WORD, HWND aControl, BOOL&)
{
    GuardLimitField(aControl, g_nCreateDlgLastLimit);
    return 0;
}

LRESULT CSubConfCreateDlg::OnEnter(WORD, WORD, HWND, BOOL&)
{
    HWND leader = GetDlgItem(kLeaderId);
    const DWORD self = SelfUserId();
    if (::IsDlgButtonChecked(m_hWnd, kEnterId) != BST_CHECKED) {
        const auto count = static_cast<int>(::SendMessageW(leader, CB_GETCOUNT, 0, 0));
        for (int i = count - 1; i >= 0; --i) {
            if (static_cast<DWORD>(::SendMessageW(leader, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == self) {
                ::SendMessageW(leader, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            }
        }
        ::SendMessageW(leader, CB_SETCURSEL, 0, 0);
        return 0;
    }
    CUString myself(CConfManage::LoadResString(kCreateMyself).c_str());
    AddLeaderEntry(leader, 0, myself.cw_str() != nullptr ? myself.cw_str() : reinterpret_cast<const WCHAR*>(u""), self);
    ::SendMessageW(leader, CB_SETCURSEL, 0, 0);
    return 0;
}

LRESULT CSubConfCreateDlg::OnLimitBox(WORD, WORD, HWND, BOOL&)
{
    ::EnableWindow(GetDlgItem(kLimitId), ::IsDlgButtonChecked(m_hWnd, kLimitBoxId) == BST_CHECKED ? TRUE : FALSE);
    return 0;
}

void CSubConfCreateDlg::Refuse(UINT aText)
{
    const CKwString text = CConfManage::LoadResString(aText);
    const CKwString caption = CConfManage::LoadResString(kCreateCaption);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

LRESULT CSubConfCreateDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    std::vector<WCHAR> name(kCreateNameRead + 1, 0);
    ::GetDlgItemTextW(m_hWnd, kNameId, name.data(), kCreateNameRead + 1);
    UNStrTrim(name.data());
    if (name[0] == 0) {
        Refuse(kCreateNoName);
        return 0;
    }
    HWND leaderList = GetDlgItem(kLeaderId);
    const LRESULT chosen = ::SendMessageW(leaderList, CB_GETCURSEL, 0, 0);
    if (chosen < 0) {
        Refuse(kCreateNoLeader);
        return 0;
    }
    std::vector<DWORD>& invited = m_pPanel->m_InvitedIds;
    invited.clear();
    const int limit = ::IsDlgButtonChecked(m_hWnd, kLimitBoxId) == BST_CHECKED ? ReadLimitField(GetDlgItem(kLimitId))
                                                                               : kSubConfNoLimit;
    invited = CheckedItemData(GetDlgItem(kListId));
    const auto leaderUser =
        static_cast<DWORD>(::SendMessageW(leaderList, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
    const VistorList* leader = FindByUserId(m_pManage->m_ConfVLManage, leaderUser);
    if (leader != nullptr) {
        const DWORD node = leader->userInfo.User2NodeId();
        if (std::find(invited.begin(), invited.end(), node) == invited.end() && leaderUser != SelfUserId()) {
            invited.push_back(node);
        }
    }
    const bool enter = ::IsDlgButtonChecked(m_hWnd, kEnterId) == BST_CHECKED;
    const size_t wanted = (leader == nullptr ? 1u : 0u) + invited.size() + (enter ? 1u : 0u);
    if (wanted > static_cast<size_t>(limit)) {
        Refuse(kCreateTooMany);
        return 0;
    }
    m_Record = CQuenSubConference();
    m_Record.m_ImUserId = m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId();
    if (leader != nullptr) {
        m_Record.m_SubConfId = leader->userInfo.GetUserId();
    }
    m_Record.m_dwWord1 = 0; // not locked
    m_Record.m_dwWord2 = ::IsDlgButtonChecked(m_hWnd, kOpenEntryId) == BST_CHECKED ? 1u : 0u;
    m_Record.m_ConfInfo = m_pManage->m_ConfDetail;
    m_Record.m_ConfInfo.m_dwFlags |= kSubConfFlag;
    m_Record.m_ConfInfo.m_confID.clear();
    m_Record.m_ConfInfo.m_strConfName = UStringToStdString(name.data());
    m_Record.m_ConfInfo.m_wMaxAttendee = static_cast<WORD>(limit);
    m_Record.m_ConfInfo.m_strPassword = MakePassword();
    m_Record.m_ConfInfo.m_mainConfID = m_pManage->m_ConfDetail.m_confID;
    m_pPanel->m_bInviteSelf = enter ? TRUE : FALSE;
    Create();
    EndDialog(IDOK);
    return 0;
}

void CSubConfCreateDlg::Create()
{
    IConference* main = m_pManage->GetConference();
    if (main == nullptr) {
        return;
    }
    delete m_pPanel->m_pPreparedManage;
    m_pPanel->m_pPreparedManage = nullptr;
    if (m_pPanel->m_pPreparedConf != nullptr) {
        IConference::DestoryInstance(m_pPanel->m_pPreparedConf);
        m_pPanel->m_pPreparedConf = nullptr;
    }
    auto* prepared = new (std::nothrow) CConfManage();
    if (prepared == nullptr) {
        return;
    }
    IConference* conference = nullptr;
    const int result = main->CreateSubConference(m_Record, m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId(),
                                                 prepared, &conference);
    KW_INFO_TRACE("CSubConfCreateDlg::OnOK, CreateSubConference result=" << result << " password=***");
    if (result != 0 || conference == nullptr) {
        delete prepared;
        return;
    }
    prepared->SetConference(conference);
    m_pPanel->m_pPreparedManage = prepared;
    m_pPanel->m_pPreparedConf = conference;
    m_pPanel->m_strSubConfCheck = m_Record.m_ConfInfo.m_strPassword;
    m_pPanel->UpdateSubConfList();
    if (m_pPanel->m_hWnd != nullptr) {
        m_pPanel->SetTimer(CSubConfManage::kPendingTimer, CSubConfManage::kPendingMs);
    }
}

LRESULT CSubConfCreateDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
