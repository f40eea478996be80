/*
 * Lists the main meeting's roster with check boxes, leaving out those who cannot be invited, and
 * on closing collects the node ids of the ticked rows in m_ChosenNodes. The dialog sends nothing
 * itself: the caller reads m_ChosenNodes after DoModal returns. OK is refused while the people
 * already in the sub-conference plus the ticked ones exceed its attendee limit.
 */
#include "SubConfInviteDlg.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfManagers.h"
#include "ConfVLManage.h"
#include "KwControlsListView.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"
#include "UString.h"

namespace {

constexpr UINT kInviteTooMany = 8609;
constexpr UINT kInviteCaption = 8561;
constexpr DWORD kRoleBit0 = 1u;

} // namespace

CSubConfInviteDlg::CSubConfInviteDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CSubConfInviteDlg::~CSubConfInviteDlg() = default;

INT_PTR CSubConfInviteDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CSubConfInviteDlg>::DoModal(aParent, aInit);
}

LRESULT CSubConfInviteDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(m_pManage->m_hMainWnd != nullptr ? m_pManage->m_hMainWnd : GetParent());
    HWND list = GetDlgItem(kListId);
    InitCheckList(list, kColumnWidth);
    InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 152, 0);
    InitDialogBmpButtonSized(m_hWnd, *m_pCancel, IDCANCEL, 155, 156, 0);
    const CConfManage* main = m_pManage->m_pMainConf;
    if (main == nullptr || list == nullptr) {
        return TRUE;
    }
    const DWORD self = m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId().m_dwUserId;
    int row = 0;
    for (const VistorList* node = main->m_ConfVLManage.GetHead(); node != nullptr; node = node->pNext) {
        const CQuenRosterInfo& info = node->userInfo;
        // Skipped are attendees with the not-invitable status bit, those whose role has bit 0 set,
        // and this user.
        if ((info.GetStatus() & kNotInvitable) != 0 || (info.GetRole() & kRoleBit0) != 0 ||
            info.GetImUserId().m_dwUserId == self) {
            continue;
        }
        CUString name;
        StdStringToUString(info.GetImUserName(), name);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.cw_str() != nullptr ? name.cw_str() : u""));
        // The node id travels as item data, which is what CheckedItemData collects for the ticked
        // rows.
        item.lParam = static_cast<LPARAM>(info.User2NodeId());
        if (::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) >= 0) {
            ++row;
        }
    }
    return TRUE;
}

LRESULT CSubConfInviteDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
    return 1;
}

LRESULT CSubConfInviteDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

LRESULT CSubConfInviteDlg::OnClose(WORD, WORD aId, HWND, BOOL&)
{
    // Filled before the limit test and on Cancel too, so a caller must look at DoModal's result
    // before using it.
    m_ChosenNodes = CheckedItemData(GetDlgItem(kListId));
    if (aId == IDOK) {
        const CSubConfInfo* node = FindOwnSubConf(m_pManage);
        // With a limit of 10 and 8 present, 2 ticked make 10 and pass; 3 make 11 and are refused.
        // When the own sub-conference is not found, no limit is applied.
        const size_t wanted = static_cast<size_t>(m_pManage->m_ConfVLManage.GetCount()) + m_ChosenNodes.size();
        if (node != nullptr && node->m_SubConf.m_ConfInfo.m_wMaxAttendee < wanted) {
            KW_INFO_TRACE("CSubConfInviteDlg::OnOK, over the limit " << node->m_SubConf.m_ConfInfo.m_wMaxAttendee);
            const CKwString text = CConfManage::LoadResString(kInviteTooMany);
            const CKwString caption = CConfManage::LoadResString(kInviteCaption);
            ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
            // Returning without EndDialog keeps the dialog open with its ticks, so the user can
            // clear some and press OK again.
            return 0;
        }
    }
    EndDialog(aId);
    return 0;
}
