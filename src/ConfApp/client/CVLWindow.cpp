/*
 * Keeps the attendee panel in step with the conference: title, search box, list and the hand,
 * speak and layout buttons. OnConferenceRoster takes the server's entries, changes the model first
 * and passes the resulting VLChange to AddVisitor, UpdateVisitor or DelVisitor, which change the
 * matching rows. A row is tied to its model node by the node id in its item data. While Frozen()
 * holds, the model goes on changing and the rows stay as they are, until OnTimer ends it and
 * refills the list. m_nBusy marks the window's own row changes, so that OnItemChanged keeps the
 * remembered selection through them.
 */
#include "CVLWindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "AVManage.h"
#include "ComponentFeatures.h"
#include "ConfManage.h"
#include "CPellamBmpButton.h"
#include "CPellamEditBox.h"
#include "ConfSuperclass.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"
#include "UserDataInfo.h"

namespace {

constexpr DWORD kRoleH323 = 0x00000001u; // a terminal brought in through an MCU
constexpr DWORD kResourceSharing = 8;
constexpr DWORD kResourcePlayer = 9;
constexpr BYTE kPairMcuAddress = 6;

// The MCU address an H.323 entry carries in its extension data; empty when it has none.
CKwString McuAddress(const CQuenRosterInfo& aInfo)
{
    CUserDataInfo data(aInfo.GetExtension());
    (void)data.Decode(); // the items before a cut stay usable
    tagUserInfoPair pair{0, nullptr, 0};
    // A pair that is not found leaves pValue null, which ends in the empty result below.
    data.GetPaireType(kPairMcuAddress, pair);
    if (pair.pValue == nullptr || pair.wLength < 2) {
        return CKwString();
    }
    const BYTE* bytes = static_cast<const BYTE*>(pair.pValue);
    // The value starts with its text length in two bytes, low byte first, and the text follows.
    // The stated length is held to what is really there: 0A 00 in a value of 7 bytes states 10 but
    // yields 5.
    const size_t length = std::min<size_t>(static_cast<size_t>(bytes[0] | (bytes[1] << 8)), pair.wLength - 2u);
    return CKwString(reinterpret_cast<const char*>(bytes + 2), length);
}

constexpr COLORREF kFace = RGB(224, 232, 243);
constexpr COLORREF kLine = RGB(181, 197, 220);
constexpr COLORREF kCueColour = RGB(204, 204, 204);
constexpr int kPictureBitmap = 104;
constexpr int kPictureCount = 17;
constexpr int kSearchTextMax = 260;
// Picture triples are in the order normal, pressed, hover, the order in which Pictures and
// SetBitmaps take them.
constexpr UINT kHandPictures[] = {261, 262, 263};
constexpr UINT kSpeakOff = 205;
constexpr UINT kSpeakOn = 206;
constexpr UINT kSpeakOpen[] = {202, 277, 276};
constexpr UINT kLayoutOff = 207;
constexpr UINT kLayoutOn[] = {191, 274, 275};
constexpr UINT kSearchPicture = 259;
constexpr UINT kClearPicture = 260;
constexpr UINT kFoundPicture = 130;
constexpr UINT kHandTip = 46;
constexpr UINT kHandRaisedTip = 60;
// Privilege bits that open the layout and the speak button to someone without a manager role;
// UpdateButtons tests them.
constexpr DWORD kPriLayout = 0x00040000u;
constexpr DWORD kPriSpeakButton = 0x80000000u;

// May be called before the button has a window: the pictures are stored, and a repaint is asked
// for just when there is something to repaint.
void Pictures(CPellamBmpButton& aButton, UINT aNormal, UINT aPressed, UINT aHover)
{
    aButton.SetBitmaps(aNormal, aPressed, aHover);
    if (aButton.m_hWnd != nullptr) {
        aButton.Invalidate();
    }
}

// A change record of aType for aNode's row at aOld / aNew.
VLChange Change(DWORD aType, int aOld, int aNew, VistorList* aNode)
{
    VLChange change;
    change.changeType = aType;
    change.iOldPos = aOld;
    change.iNewPos = aNew;
    change.pVistorList = aNode;
    if (aNode != nullptr) {
        change.userInfo_bak = aNode->userInfo;
    }
    return change;
}

} // namespace

CKwString CVLWindow::ResourceString(UINT aId)
{
    return KwMeetCoreString(aId);
}

// Host, presenter and assistant are treated alike across this window: they need no privilege bit,
// and a search does not hide them.
bool CVLWindow::IsManagerRole(DWORD aRole)
{
    return CConfManage::IsHostRole(aRole) || CConfManage::IsPresentorRole(aRole) || CConfManage::IsAssistantRole(aRole);
}

// aManage must not be null, as its model is handed to the list right here, and it must outlive the
// window, which reads it in nearly every step. The button objects exist from now on; their windows
// come in OnCreate.
CVLWindow::CVLWindow(CConfManage* aManage)
    : m_pManage(aManage), m_pHandButton(std::make_unique<CPellamBmpButton>()),
      m_pSpeakButton(std::make_unique<CPellamBmpButton>()), m_pLayoutButton(std::make_unique<CPellamBmpButton>()),
      m_pSearchButton(std::make_unique<CPellamBmpButton>()), m_pSearchEdit(std::make_unique<CPellamEditBox>())
{
    m_hWhiteBrush = ::CreateSolidBrush(RGB(255, 255, 255));
    m_VisitorListViewCtrl.SetVLManage(&aManage->m_ConfVLManage);
}

// The window goes first, while the child objects and the brush that its painting uses still exist;
// the brush is deleted after that.
CVLWindow::~CVLWindow()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    if (m_hWhiteBrush != nullptr) {
        ::DeleteObject(m_hWhiteBrush);
    }
    DestroyContextMenu();
}

HWND CVLWindow::GetHandButton() const
{
    return m_pHandButton->m_hWnd;
}

HWND CVLWindow::GetSpeakButton() const
{
    return m_pSpeakButton->m_hWnd;
}

HWND CVLWindow::GetLayoutButton() const
{
    return m_pLayoutButton->m_hWnd;
}

HWND CVLWindow::GetSearchButton() const
{
    return m_pSearchButton->m_hWnd;
}

UINT CVLWindow::GetButtonPicture(HWND aButton) const
{
    for (const CPellamBmpButton* button :
         {m_pHandButton.get(), m_pSpeakButton.get(), m_pLayoutButton.get(), m_pSearchButton.get()}) {
        // The null test is needed because a button without a window has a null handle too and
        // would otherwise match a null argument.
        if (aButton != nullptr && button->m_hWnd == aButton) {
            return button->GetNormalId();
        }
    }
    return 0;
}

HWND CVLWindow::Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText)
{
    RECT r = aRect;
    HWND window = CWindowImpl<CVLWindow>::Create(aParent, r, nullptr, aStyle);
    if (window != nullptr) {
        ::SetWindowTextA(window, aText != nullptr ? aText : "Attendees");
    }
    return window;
}

// Set when a reconnect is under way and cleared in OnTimer. The methods that change rows then
// report success without touching the list, since the refill afterwards rebuilds it from the
// model.
BOOL CVLWindow::Frozen() const
{
    return m_pManage->m_bReconnectNotify != 0;
}

BOOL CVLWindow::VideoReady() const
{
    return Ready(m_pManage->m_VideoManage);
}

// Gives the node id stored by AddVisitor, or 0 when the row does not exist. 0 also stands for no
// selection in m_dwSelected.
DWORD CVLWindow::ItemData(int aRow) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    if (!::SendMessageW(m_VisitorListViewCtrl, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return 0;
    }
    return static_cast<DWORD>(item.lParam);
}

int CVLWindow::ChildCount(const VistorList& aNode) const
{
    return aNode.pChildList ? aNode.pChildList->GetCount() : 0;
}

// A plain switch, not a counter: the TRUE that ends an inner pair turns drawing back on for an
// outer caller as well.
void CVLWindow::SetRedraw(BOOL aOn)
{
    if (m_VisitorListViewCtrl.m_hWnd != nullptr) {
        ::SendMessageW(m_VisitorListViewCtrl, WM_SETREDRAW, aOn, 0);
    }
}

void CVLWindow::SetName(int aRow, const CQuenRosterInfo& aInfo)
{
    // The roster keeps the name as UTF-16 bytes; an odd last byte is cut.
    const CKwString& bytes = aInfo.GetImUserName();
    std::u16string name;
    // Two bytes make one character, low byte first: 41 00 becomes 0x0041. Five bytes give two
    // characters.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    m_VisitorListViewCtrl.Items().SetItemText(aRow, COLUMN_NAME, reinterpret_cast<LPCWSTR>(name.c_str()));
}

int CVLWindow::CameraPicture(const VistorList& aNode, BOOL aChild) const
{
    const DWORD status = aNode.userInfo.GetStatus();
    if ((aChild || ChildCount(aNode) <= 1) && VideoReady() && (status & KW_STATE_CAMERA)) {
        const bool open = (status & KW_STATE_NEW_VIDEO) != 0;
        return (aNode.userInfo.GetRole() & KW_ROLE_H323) ? (open ? 15 : 16) : (open ? 4 : 14);
    }
    return -1;
}

// Fills the picture columns from status, role and privileges. A camera row stops after the first
// one, since voice, hand and board belong to the person and stand on the main row.
void CVLWindow::SetPictures(int aRow, const VistorList& aNode, BOOL aChild)
{
    CUListViewCtrlS items = m_VisitorListViewCtrl.Items();
    const DWORD status = aNode.userInfo.GetStatus();
    const DWORD role = aNode.userInfo.GetRole();
    const DWORD pri = aNode.userInfo.GetPri();
    items.SetItemImage(aRow, COLUMN_ICON, CameraPicture(aNode, aChild));
    if (aChild) {
        return;
    }
    // Open voice gives 0, muted 8, no voice -1. SetTalkPicture uses the same numbers and adds 7
    // for someone speaking.
    int talk = (status & KW_STATE_NEW_AUDIO) ? ((status & KW_STATE_NEW_AUDIO_MUTE) ? 8 : 0) : -1;
    int board = ((pri & KW_PRI_ANNOTATE) || IsManagerRole(role)) ? 3 : (pri & KW_PRI_SPEAK) ? 2 : -1;
    // The first match wins: an attendee with KW_STATE_NEW_SUB shows 10 even with a raised hand,
    // which alone shows 6.
    int hand = (status & KW_STATE_NEW_SUB) ? 10 : (status & KW_STATE_HAND) ? 6 : -1;
    items.SetItemImage(aRow, COLUMN_HAND, hand);
    items.SetItemImage(aRow, COLUMN_WHITEBOARD, board);
    items.SetItemImage(aRow, COLUMN_TALK, talk);
}

// Inserts the row of aChange and, for an attendee with two or more cameras, the camera rows under
// it. The result 1 also covers a frozen list, a missing window or video that is not ready:
// RosterAdd takes the attendee out of the model again on 0, which must not happen just because the
// list is standing still.
int CVLWindow::AddVisitor(const VLChange& aChange, BOOL aChild)
{
    if (Frozen() || m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return 1;
    }
    VistorList* node = aChange.pVistorList;
    if (aChild) {
        if (!VideoReady()) {
            return 1;
        }
        if (node == nullptr) {
            KW_ERROR_TRACE("CVLWindow::AddVisitor NULL == vlChange.pVistorList");
            return 0;
        }
        if (aChange.iNewPos < 0) {
            KW_ERROR_TRACE("CVLWindow::AddVisitor NULL == vlChange.iNewPos < 0");
            return 0;
        }
    } else {
        if (!aChange.IsSuccess()) {
            KW_ERROR_TRACE("CVLWindow::AddVisitor !vlChange.IsSuccess()");
            return 0;
        }
        // A record with an old position is a move, so the rows there go first: the attendee and,
        // from two cameras on, the camera rows. With three cameras that is four deletions at one
        // index, since the rows below move up each time.
        if (aChange.iOldPos >= 0) {
            // The row must still be this attendee's; otherwise nothing is deleted and the new row
            // is inserted all the same.
            if (ItemData(aChange.iOldPos) == node->userInfo.User2NodeId()) {
                const int rows = 1 + (ChildCount(*node) >= 2 ? ChildCount(*node) : 0);
                for (int i = 0; i < rows; ++i) {
                    ::SendMessageW(m_VisitorListViewCtrl, LVM_DELETEITEM, static_cast<WPARAM>(aChange.iOldPos), 0);
                }
            } else {
                KW_WARNING_TRACE("CVLWindow::AddVisitor vlChange.iOldPos >= 0 itemData != userInfo.GetNodeId()");
            }
        }
    }
    // Inserting and selecting raise item-changed notices that would overwrite m_dwSelected. The
    // count has to come down again on each way out, so the failure below lowers it too.
    ++m_nBusy;
    CUListViewCtrlS items = m_VisitorListViewCtrl.Items();
    const int row =
        items.InsertItem(LVIF_TEXT | LVIF_IMAGE, aChange.iNewPos, reinterpret_cast<LPCWSTR>(u""), 0, 0, -1, 0);
    if (row < 0) {
        --m_nBusy;
        return 0;
    }
    SetName(row, node->userInfo);
    SetPictures(row, *node, aChild);
    // The node id in the item data is the link back to the model: FindRow, ItemData and the row's
    // role colour depend on it. The id is stored, not the node pointer, so a removed node cannot
    // be reached through the list.
    LVITEMW data{};
    data.mask = LVIF_PARAM;
    data.iItem = row;
    data.lParam = static_cast<LPARAM>(node->userInfo.User2NodeId());
    ::SendMessageW(m_VisitorListViewCtrl, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    // Gives the selection back to the attendee who had it before the rows were rebuilt, and
    // scrolls there. The test for 0 keeps an empty selection from matching a node whose id is 0.
    if (m_dwSelected != 0 && m_dwSelected == node->userInfo.User2NodeId()) {
        LVITEMW state{};
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(m_VisitorListViewCtrl, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(m_VisitorListViewCtrl, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    --m_nBusy;
    // Camera rows follow directly: with the attendee in row 5 they go to rows 6, 7 and so on. The
    // old position of -1 marks them as new. A camera row that fails is logged and does not change
    // the result for the attendee.
    if (!aChild && ChildCount(*node) >= 2) {
        int k = 1;
        for (VistorList* child = node->pChildList->GetHead(); child != nullptr; child = child->pNext, ++k) {
            if (!AddVisitor(Change(VLChange::VL_ADD, -1, row + k, child), TRUE)) {
                KW_ERROR_TRACE("CVLWindow::AddVisitor if(!AddVisitor(vlChangeChild, TRUE))");
            }
        }
    }
    return 1;
}

// Brings the rows of aChange up to date, in place when they stay where they are, otherwise by
// deleting and inserting them. A delete record is passed on to DelVisitor. As in AddVisitor, 1 is
// also the answer when the list is frozen.
int CVLWindow::UpdateVisitor(const VLChange& aChange, BOOL aChild)
{
    if (Frozen() || m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return 1;
    }
    VistorList* node = aChange.pVistorList;
    if (node == nullptr) {
        return 0;
    }
    if (aChange.changeType == VLChange::VL_DELETE) {
        return DelVisitor(aChange, TRUE);
    }
    if (aChild) {
        if (!VideoReady()) {
            return 1;
        }
        if (aChange.iOldPos < 0) {
            KW_ERROR_TRACE("CVLWindow::UpdateVisitor NULL == vlChange.iOldPos < 0");
            return 0;
        }
    } else {
        if (!aChange.IsSuccess()) {
            KW_INFO_TRACE("CVLWindow::UpdateVisitor vlChange.iNewPos = "
                          << aChange.iNewPos << ", vlChange.iOldPos = " << aChange.iOldPos
                          << ", vlChange.pVistorList = " << static_cast<const void*>(node)
                          << ", vlChange.changeType = " << aChange.changeType);
            KW_ERROR_TRACE("CVLWindow::UpdateVisitor !vlChange.IsSuccess()");
            return 0;
        }
        // m_bOwnAudioOpen remembers the last state seen, so the cancel is requested once, on the
        // change from open to closed, and not for each later update with closed voice.
        if (node == m_pManage->m_ConfVLManage.GetSelfNode()) {
            if ((node->userInfo.GetStatus() & KW_STATE_NEW_AUDIO) != 0) {
                m_bOwnAudioOpen = TRUE;
            } else if (m_bOwnAudioOpen) {
                // The microphone was taken away: the voice component lets it go too.
                m_bOwnAudioOpen = FALSE;
                RequestOP(IDM_POP_AUDIO_CANCEL, node, FALSE);
            }
        }
    }
    ++m_nVisitorUpdates;
    SetMenuStatus(-1);
    SetRedraw(FALSE);
    int result = 1;
    if (aChange.bChildChanged || (!aChild && aChange.iOldPos != aChange.iNewPos)) {
        // Moved, or its camera rows changed: its rows go and come back at the new place.
        VLChange gone = aChange;
        // Shaped as a delete record for the old place: no new position, no node, and a fresh copy
        // of the user data against which DelVisitor checks the row. The child count is taken over
        // from aChange and decides how many rows go.
        gone.changeType = VLChange::VL_DELETE;
        gone.iNewPos = -1;
        gone.pVistorList = nullptr;
        gone.userInfo_bak = node->userInfo;
        // FALSE keeps m_dwSelected, so that AddVisitor can select the attendee again at the new
        // place.
        DelVisitor(gone, FALSE);
        VLChange back = aChange;
        back.changeType = VLChange::VL_ADD;
        // The old rows are gone by now; with the old position left in, AddVisitor would look for
        // them again.
        back.iOldPos = -1;
        result = AddVisitor(back, FALSE);
    } else {
        const int row = aChange.iOldPos;
        // If the row belongs to someone else, list and record disagree, and writing would put one
        // attendee's name on another. Drawing is turned on again before leaving, or the list would
        // stay unpainted.
        if (ItemData(row) != node->userInfo.User2NodeId()) {
            KW_ERROR_TRACE(
                "CVLWindow::UpdateVisitor itemData != (DWORD_PTR)vlChange.pVistorList->userInfo.GetNodeId()");
            SetRedraw(TRUE);
            return 0;
        }
        SetName(row, node->userInfo);
        SetPictures(row, *node, aChild);
        // The number of camera rows has not changed on this path, so they are updated in place,
        // the k-th camera in row + k.
        if (!aChild && ChildCount(*node) >= 2) {
            int k = 1;
            for (VistorList* child = node->pChildList->GetHead(); child != nullptr; child = child->pNext, ++k) {
                if (!UpdateVisitor(Change(VLChange::VL_UPDATE, row + k, row + k, child), TRUE)) {
                    KW_ERROR_TRACE("CVLWindow::UpdateVisitor if(!UpdateVisitor(vlChangeChild, TRUE))");
                }
            }
        }
    }
    SetRedraw(TRUE);
    return result;
}

// Searches from the top by node id. Camera rows are found too, since they carry the ids of their
// own nodes. -1 covers both a missing window and an attendee without a row, such as one hidden by
// the filter.
int CVLWindow::FindRow(DWORD aNodeId) const
{
    if (m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return -1;
    }
    const int rows = static_cast<int>(::SendMessageW(m_VisitorListViewCtrl, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        if (ItemData(row) == aNodeId) {
            return row;
        }
    }
    return -1;
}

// Changes the picture and not the model, so the next full update of the row goes back to 0 or 8
// until the speaker is reported again. Attendees without open voice are left as they are.
void CVLWindow::SetTalkPicture(DWORD aNode, BOOL aSpeaking)
{
    VistorList* node = m_pManage->m_ConfVLManage.FindVisitorListById(aNode);
    if (node == nullptr || (node->userInfo.GetStatus() & KW_STATE_NEW_AUDIO) == 0) {
        return;
    }
    const int row = FindRow(node->userInfo.User2NodeId());
    if (row < 0) {
        return;
    }
    const int picture = aSpeaking ? 7 : (node->userInfo.GetStatus() & KW_STATE_NEW_AUDIO_MUTE) != 0 ? 8 : 0;
    m_VisitorListViewCtrl.Items().SetItemImage(row, COLUMN_TALK, picture);
}

// Deletes the rows of a record whose node may already have left the model, which is why the row is
// checked against userInfo_bak. A mismatch deletes nothing and returns 0. aClearSelection is FALSE
// for a move, where the attendee comes back at once.
int CVLWindow::DelVisitor(const VLChange& aChange, BOOL aClearSelection)
{
    if (Frozen() || m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return 1;
    }
    if (!aChange.IsSuccess()) {
        KW_ERROR_TRACE("CVLWindow::DelVisitor !vlChange.IsSuccess()");
        return 0;
    }
    const int count = static_cast<int>(::SendMessageW(m_VisitorListViewCtrl, LVM_GETITEMCOUNT, 0, 0));
    if (aChange.iOldPos >= count || aChange.iOldPos < 0) {
        KW_ERROR_TRACE(
            "CVLWindow::DelVisitor vlChange.iOldPos >= m_VisitorListViewCtrl.GetItemCount() || vlChange.iOldPos < 0");
        return 0;
    }
    const DWORD id = aChange.userInfo_bak.User2NodeId();
    if (ItemData(aChange.iOldPos) != id) {
        KW_ERROR_TRACE("CVLWindow::DelVisitor itemData != (DWORD_PTR)vlChange.userInfo_bak.GetNodeId()");
        return 0;
    }
    if (aClearSelection && m_dwSelected == id) {
        m_dwSelected = 0;
    }
    ++m_nBusy;
    // Runs once for the attendee and once per child counted in the record, at the same index
    // because the rows move up. A count of 3 deletes four rows; a negative count still deletes
    // one.
    for (int i = 0; i <= std::max(aChange.iChildCount, 0); ++i) {
        ::SendMessageW(m_VisitorListViewCtrl, LVM_DELETEITEM, static_cast<WPARAM>(aChange.iOldPos), 0);
    }
    --m_nBusy;
    return 1;
}

// Rebuilds the rows from the model. With aAll set nobody is left out; otherwise the managers, the
// local user and those who match the search stay. m_dwSelected survives even if its attendee is
// hidden, and AddVisitor selects the row again when it returns.
void CVLWindow::Refill(BOOL aAll)
{
    if (Frozen() || m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return;
    }
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    SetRedraw(FALSE);
    ++m_nBusy;
    ::SendMessageW(m_VisitorListViewCtrl, LVM_DELETEALLITEMS, 0, 0);
    // Given to the model before the walk, because the match below is decided there. The cue text
    // in the search box counts as no filter.
    model.SetFilter(m_strFilter == m_strCue ? CKwString() : m_strFilter);
    VistorList* self = model.GetSelfNode();
    for (VistorList* node = model.GetHead(); node != nullptr; node = node->pNext) {
        if (aAll || IsManagerRole(node->userInfo.GetRole()) || node == self || model.IsMatchFilter(node)) {
            // Hidden attendees before this one are taken off, so the rows close up: model index 6
            // with 2 hidden before it goes to row 4.
            int at = model.GetItemIndex(node) - model.GetHiddenCountBefore(node);
            AddVisitor(Change(VLChange::VL_ADD, -1, at, node), FALSE);
        }
    }
    --m_nBusy;
    SetRedraw(TRUE);
}

// A negative aCount takes the number from the model. String 8 is used as a format with one number,
// string 5 in a sub-conference with two, so their placeholders must match these arguments. A text
// beyond 299 bytes is cut.
void CVLWindow::UpdateTitle(int aCount)
{
    if (Frozen()) {
        return;
    }
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    m_nAttendees = aCount < 0 ? model.GetCount() : aCount;
    m_nAudience = model.GetAudienceCount();
    char text[300] = {};
    if (m_pManage->m_pMainConf == nullptr) {
        std::snprintf(text, sizeof(text), ResourceString(8).c_str(), m_nAttendees);
    } else {
        std::snprintf(text, sizeof(text), ResourceString(5).c_str(), m_nAttendees, m_nAudience);
    }
    m_strTitle = text;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, &m_rcTitle, TRUE);
    }
}

// Empties model, counts, selection and filter even without a window or while frozen; the visible
// part follows when there is something to show. The context menu is taken down first, before the
// nodes go.
void CVLWindow::ResetList()
{
    ++m_nResets;
    DestroyContextMenu();
    m_pManage->m_ConfVLManage.RemoveAll();
    m_nAttendees = 0;
    m_nAudience = 0;
    m_dwSelected = 0;
    m_strFilter.clear();
    m_bSearchEditing = FALSE;
    m_bOwnAudioOpen = FALSE;
    if (m_hWnd == nullptr || Frozen()) {
        return;
    }
    ++m_nBusy;
    ::SendMessageW(m_VisitorListViewCtrl, LVM_DELETEALLITEMS, 0, 0);
    --m_nBusy;
    UpdateTitle(-1);
    // Runs after m_strFilter has been cleared: its change notice then sees the cue with an empty
    // filter and does not refill the list.
    ShowCue();
    m_bCommandsEnabled = TRUE;
    UpdateButtons();
}

// Takes a batch of server entries in order and sorts them to RosterAdd, RosterModify or
// RosterRemove. A modify for an attendee who is not in the list is treated as an add, so a missed
// add does not lose the person. RosterAdd can call back in here with a single entry.
void CVLWindow::OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster)
{
    KW_INFO_TRACE("CVLWindow::OnConferenceRoster Number = " << aCount);
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    SetRedraw(FALSE);
    // Taken before the batch: a list that starts with nobody or one attendee is repainted in full
    // at the end.
    const int before = model.GetCount();
    // The local user starts the list, so that it is the list's own node whatever order the server sends.
    const CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    if (aRoster != nullptr && model.GetCount() == 0 && !(self.GetRole() & VL_ROLE_AUDIENCE) &&
        self.GetUserId().GetBuffer() != 0) {
        VLChange& change = model.AddVisitorList(self, nullptr);
        // If the row cannot be made, the model entry is taken back, so that both hold the same
        // attendees.
        if (change.IsSuccess() && !AddVisitor(change, FALSE)) {
            model.DelVisitorList(self);
        }
    }
    bool removed = false;
    for (WORD i = 0; aRoster != nullptr && i < aCount; ++i) {
        // A copy: a replaced older entry re-enters this method before the entry is done.
        const CQuenRosterInfo info = aRoster[i].m_RosterInfo;
        const CUpdateType type = aRoster[i].m_UpdateType;
        CKwString name;
        CConfVLManage::NameToString(info.GetImUserName(), name);
        KW_INFO_TRACE("CVLWindow::OnConferenceRoster Total = "
                      << aCount << ", Pos = " << i << ", Updatetype = " << static_cast<int>(type) << ", Userid = "
                      << info.GetImUserId().m_dwUserId << ", Nodeid = " << info.GetUserId() << ", Username = " << name);
        if (type == UPDATE_TYPE_REMOVE) {
            removed = true;
            RosterRemove(info, name);
        } else if (type == UPDATE_TYPE_ADD ||
                   (type == UPDATE_TYPE_MODIFY && !model.FindVisitorList(info.GetUserId()))) {
            RosterAdd(info, name);
        } else if (type == UPDATE_TYPE_MODIFY) {
            RosterModify(info, name);
        }
    }
    UpdateTitle(-1);
    SetRedraw(TRUE);
    if (before <= 1 && m_VisitorListViewCtrl.m_hWnd != nullptr) {
        ::InvalidateRect(m_VisitorListViewCtrl, nullptr, TRUE);
    }
    // Runs after the whole batch, so that owners are looked up in the final roster. self is a
    // reference, so a role that this batch gave the local user already counts.
    if (removed && CConfManage::IsHostRole(self.GetRole())) {
        HandResourcesToPresentor();
    }
    // Happens once, when the first host becomes known. The flag goes up before UpdateButtons,
    // which enables the hand button by it, and the refill follows the switch to group mode.
    if (!m_pManage->m_bHostSeen && model.GetLatestHost()) {
        m_pManage->m_bHostSeen = 1;
        model.SetGroupMode(TRUE);
        Refill(FALSE);
        m_pManage->m_ToolBar.UpdateButtons();
        UpdateButtons();
        m_pManage->m_SubConfManage.UpdateSubConfList();
        if (m_pManage->m_StatusBar.m_hWnd != nullptr) {
            m_pManage->m_StatusBar.PostMessage(WM_SIZE, 0, 0);
        }
    }
    // The first roster after a reconnect starts the timer that ends the freeze. m_bSetTimer keeps
    // later rosters from starting it again and so putting off the refill.
    if (Frozen()) {
        KW_INFO_TRACE("CVLWindow::OnConferenceRoster m_ConfManage.m_bReconnectNotify = "
                      << m_pManage->m_bReconnectNotify << ", m_bSetTimer = " << m_bSetTimer);
        if (!m_bSetTimer && m_hWnd != nullptr) {
            m_bSetTimer = TRUE;
            SetTimer(kReconnectTimer, kReconnectDelay);
        }
    }
}

// Handles a newcomer in stages: another entry of the same user is dealt with, then the person goes
// to the audience or to the list, and at the end rights, resources and view are settled. The early
// returns skip the later stages.
void CVLWindow::RosterAdd(const CQuenRosterInfo& aInfo, const CKwString& aName)
{
    KW_INFO_TRACE("CVLWindow::OnConferenceRoster UPDATE_TYPE_ADD  Name = " << aName << " Role = " << aInfo.GetRole()
                                                                           << " Pri = " << aInfo.GetPri());
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const CQuenSID& id = aInfo.GetUserId();
    const bool own = id.GetBuffer() == self.GetUserId().GetBuffer();
    // The local user's data is replaced before anything else, because the role and privilege tests
    // below read it through self.
    if (own) {
        if (((self.GetStatus() | aInfo.GetStatus()) & KW_STATE_NEW_SUB) != 0) {
            KW_ERROR_TRACE("CVLWindow::OnConferenceRoster Have KW_STATE_NEW_SUB");
        }
        self = aInfo;
    } else if (aInfo.GetImUserId() == self.GetImUserId()) {
        // Another login of the local user: the list keeps this one.
        if ((aInfo.GetRole() & VL_ROLE_AUDIENCE) != 0 && model.FindAudienceByImUserId(aInfo.GetImUserId())) {
            KW_INFO_TRACE("CVLWindow::OnConferenceRoster Same Userid To Me Audience");
            return;
        }
        if (model.FindByImUserId(aInfo.GetImUserId())) {
            KW_INFO_TRACE("CVLWindow::OnConferenceRoster Same Userid To Me");
            return;
        }
    }
    // Someone who comes back under a new node replaces the old entry: a user known as node 5 who
    // arrives as node 9 has node 5 removed first. The removal takes the same path as one from the
    // server, so row, selection and resources are settled with it.
    VistorList* older = model.FindByImUserId(aInfo.GetImUserId());
    if (older == nullptr) {
        older = model.FindAudienceByImUserId(aInfo.GetImUserId());
    }
    if (older != nullptr && older->userInfo.GetUserId().GetBuffer() != id.GetBuffer()) {
        KW_WARNING_TRACE("CVLWindow::OnConferenceRoster Same Userid");
        CUpdateRoster replaced;
        replaced.m_UpdateType = UPDATE_TYPE_REMOVE;
        // Copied out of the node, since the nested call removes that node from the model.
        replaced.m_RosterInfo = older->userInfo;
        OnConferenceRoster(1, &replaced);
        KW_INFO_TRACE("CVLWindow::OnConferenceRoster Same Userid Remove");
    }
    // Audience members get no row. One who already stands in the visitor list goes on to the
    // update below instead.
    if ((aInfo.GetRole() & VL_ROLE_AUDIENCE) != 0 && !model.FindVisitorList(id)) {
        if (model.AddAudience(aInfo)) {
            // The newcomer gets the presenter's view.
            m_pManage->SynPresentorDV();
            m_pManage->SynPresentorPosition();
        }
        return;
    }
    // Someone moving up from the audience leaves it first, so that no one stands in both lists.
    model.DelAudience(id);
    if (model.FindVisitorList(id)) {
        UpdateVisitor(VLChange(model.UpdateVisitorList(aInfo)), FALSE);
    } else {
        const VLChange change = model.AddVisitorList(aInfo, nullptr);
        if (!change.IsSuccess()) {
            return;
        }
        if ((aInfo.GetRole() & kRoleH323) != 0) {
            const CKwString mcu = McuAddress(aInfo);
            std::vector<CKwString>& list = m_pManage->m_H323MCUIPList;
            // Several terminals can come through the same MCU, so its address is noted just once.
            if (!mcu.empty() && std::find(list.begin(), list.end(), mcu) == list.end()) {
                KW_INFO_TRACE("add H323MCUIP=" << mcu);
                list.push_back(mcu);
            }
        }
        // A row that could not be made takes the model entry with it, so later positions still
        // agree with the list. A frozen list answers 1 and keeps the entry.
        if (!AddVisitor(change, FALSE)) {
            model.DelVisitorList(aInfo);
            KW_ERROR_TRACE("CVLWindow::OnConferenceRoster if(!AddVisitor(pRoster[dwPos].rosterInfo))");
        }
    }
    IConference* conference = m_pManage->GetConference();
    // The arriving host is given the local user's privileges when a hand-over is waiting. Clearing
    // the flag makes it happen once.
    if (m_pManage->m_bPriviledgeHandOver != 0 && aInfo.IsHost() && conference != nullptr) {
        CUpdatePriviledge update;
        update.m_dwOldPriviledge = aInfo.GetPri();
        update.m_dwNewPriviledge = self.GetPri();
        update.m_UserId = id;
        conference->SetUserPriviledge(1, &update);
        m_pManage->m_bPriviledgeHandOver = 0;
    }
    // A presenter entering the conference claims the sharing and player resources that are missing
    // or have owner 0; a resource with another owner is left with it.
    if (own && (self.GetRole() & ROLE_PRESENTOR) != 0) {
        for (DWORD type : {kResourceSharing, kResourcePlayer}) {
            const CQuenResource* resource = m_pManage->FindResource(type);
            if (resource == nullptr || resource->GetValue() == 0) {
                SendResourceOwner(
                    CQuenResource(static_cast<RESOURCE_TYPE>(type), CKwString(), self.GetImUserId().m_dwUserId),
                    UPDATE_TYPE_ADD);
            }
        }
        if (CConfManage::IsHostRole(self.GetRole())) {
            m_pManage->PublishRightsResource(TRUE);
        }
    }
    if (!CConfManage::IsPlainAttendee(self.GetRole())) {
        m_pManage->StartRefreshTimer();
    }
    if (CConfManage::IsHostRole(self.GetRole())) {
        m_pManage->SynPresentorDV();
        m_pManage->SynPresentorPosition();
    }
}

// Tries the audience first, since those members have no row. For the others the model entry goes
// first, and the record it returns tells DelVisitor which rows to delete.
void CVLWindow::RosterRemove(const CQuenRosterInfo& aInfo, const CKwString& aName)
{
    KW_INFO_TRACE("CVLWindow::OnConferenceRoster UPDATE_TYPE_REMOVE  Name = " << aName << " Role = " << aInfo.GetRole()
                                                                              << " Pri = " << aInfo.GetPri());
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    const CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    // Done here as well as in DelVisitor, because DelVisitor returns before its own test when the
    // list is frozen or the attendee has no row.
    if (m_dwSelected == aInfo.User2NodeId()) {
        m_dwSelected = 0;
    }
    if (!model.DelAudience(aInfo.GetUserId())) {
        const VLChange change = model.DelVisitorList(aInfo);
        if (change.IsSuccess()) {
            if ((aInfo.GetRole() & kRoleH323) != 0) {
                const CKwString mcu = McuAddress(aInfo);
                std::vector<CKwString>& list = m_pManage->m_H323MCUIPList;
                if (!mcu.empty() && std::find(list.begin(), list.end(), mcu) != list.end()) {
                    KW_INFO_TRACE("remove H323MCUIP=" << mcu);
                    list.erase(std::remove(list.begin(), list.end(), mcu), list.end());
                }
            }
            DelVisitor(change, TRUE);
        }
        if (!CConfManage::IsPlainAttendee(self.GetRole())) {
            m_pManage->StartRefreshTimer();
        }
    }
    if ((self.GetRole() & ROLE_PRESENTOR) != 0) {
        // What the leaver held comes back to the presenter here.
        for (DWORD type : {kResourceSharing, kResourcePlayer}) {
            const CQuenResource* resource = m_pManage->FindResource(type);
            if (resource != nullptr && resource->GetValue() == aInfo.GetImUserId().m_dwUserId) {
                SendResourceOwner(
                    CQuenResource(static_cast<RESOURCE_TYPE>(type), CKwString(), self.GetImUserId().m_dwUserId),
                    UPDATE_TYPE_ADD);
            }
        }
    }
    KW_INFO_TRACE("CVLWindow::OnConferenceRoster UPDATE_TYPE_REMOVE, End");
}

// Stores the new data, updates the rows and carries a changed name to the places that hold a copy
// of it: the camera rows, the main conference and the controller.
void CVLWindow::RosterModify(const CQuenRosterInfo& aInfo, const CKwString& aName)
{
    KW_INFO_TRACE("CVLWindow::OnConferenceRoster UPDATE_TYPE_MODIFY  Name = " << aName << " Role = " << aInfo.GetRole()
                                                                              << " Pri = " << aInfo.GetPri());
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const bool own = aInfo.GetUserId().GetBuffer() == self.GetUserId().GetBuffer();
    model.DelAudience(aInfo.GetUserId());
    const VLChange change = model.UpdateVisitorList(aInfo);
    // Replaced before the rows are updated, so that whatever UpdateVisitor sets off already sees
    // the new role and status.
    if (own) {
        self = aInfo;
    }
    UpdateVisitor(change, FALSE);
    if (change.IsSuccess() && change.pVistorList != nullptr && change.pVistorList->pChildList != nullptr) {
        // Camera rows carry the owner's name: give them the new one.
        CKwString prefix("\x14\x25", 2);
        // Uses the name from before the update, since the camera rows still carry that one. What
        // is left after cutting the prefix is the camera's own name.
        prefix += change.userInfo_bak.GetImUserName();
        std::vector<CAVCameraInfo> cameras;
        for (VistorList* child = change.pVistorList->pChildList->GetHead(); child != nullptr; child = child->pNext) {
            CKwString rest = child->userInfo.GetImUserName();
            if (const size_t at = rest.find(prefix); at != CKwString::npos) {
                rest.erase(at, prefix.size());
            }
            cameras.push_back(CAVCameraInfo{child->userInfo.GetUserId().GetBuffer(), rest, rest});
        }
        // A second loop on purpose: the child list is no longer being walked when the video
        // component is told and can change it.
        for (CAVCameraInfo& camera : cameras) {
            m_pManage->m_VideoManage.OnCameraInfoUpdate(2, aInfo.GetUserId().GetBuffer(), &camera);
        }
    }
    // A new name given in a sub-conference is passed to the main conference, where the user has an
    // entry of their own. Comparing the names first avoids sending an update that changes nothing.
    // The entry is copied, so the main model changes when the server answers.
    if (own && m_pManage->IsSubConfWindowOpen() && m_pManage->m_pMainConf != nullptr) {
        CConfManage& main = *m_pManage->m_pMainConf;
        const VistorList* there = main.m_ConfVLManage.FindByImUserId(self.GetImUserId());
        if (there != nullptr && there->userInfo.GetImUserName() != aInfo.GetImUserName() &&
            main.GetConference() != nullptr) {
            CQuenRosterInfo renamed = there->userInfo;
            renamed.SetImUserName(aInfo.GetImUserName());
            main.GetConference()->UpdateRoster(renamed);
        }
    }
    m_pManage->UpdateUserName(aInfo.GetUserId().GetBuffer(), aInfo.GetImUserName());
}

void CVLWindow::SendResourceOwner(const CQuenResource& aResource, CUpdateType aKind)
{
    CUpdateResource update(aResource, aKind);
    m_pManage->SetConferenceResource(&update, 1);
}

// Gives sharing and player resources to the latest presenter when their owner is no longer here.
// Does nothing without a presenter.
void CVLWindow::HandResourcesToPresentor()
{
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    const VistorList* presentor = model.GetLatestPresentor();
    if (presentor == nullptr) {
        return;
    }
    // Looks through attendees and audience, since an owner who has moved to the audience is still
    // present.
    auto listed = [&model](DWORD aUser) {
        for (const VistorList* head : {model.GetHead(), model.GetAudienceHead()}) {
            for (const VistorList* node = head; node != nullptr; node = node->pNext) {
                if (node->userInfo.GetImUserId().m_dwUserId == aUser) {
                    return true;
                }
            }
        }
        return false;
    };
    for (DWORD type : {kResourceSharing, kResourcePlayer}) {
        const CQuenResource* resource = m_pManage->FindResource(type);
        if (resource != nullptr && !listed(resource->GetValue())) {
            // The controller's copy keeps its owner until the server answers.
            CQuenResource copy(*resource);
            copy.Reset(resource->GetType(), resource->GetName(), presentor->userInfo.GetImUserId().m_dwUserId,
                       resource->GetParam1(), resource->GetParam2());
            SendResourceOwner(copy, UPDATE_TYPE_MODIFY);
        }
    }
}

// Removes the entry of aUser, provided that aNode is still in the list; a null argument or an
// unknown node changes nothing.
void CVLWindow::RemoveUser(const CQuenSID* aUser, const CQuenSID* aNode)
{
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    if (aUser != nullptr && aNode != nullptr && model.FindVisitorList(*aNode)) {
        VLChange change = model.DelVisitorById(*aUser);
        if (change.IsSuccess()) {
            DelVisitor(change, TRUE);
        }
    }
}

// Decides whether the camera picture of a row acts as a button: the row needs a camera, and the
// local user needs the right to view, a free channel and video that is not blocked.
BOOL CVLWindow::IsLinkItem(int aItem)
{
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    const VistorList* node = model.FindVisitorListById(ItemData(aItem));
    if (node == nullptr || !VideoReady()) {
        return FALSE;
    }
    const DWORD status = node->userInfo.GetStatus();
    if ((status & KW_STATE_CAMERA) == 0 || (status & KW_STATE_NEW_SUB) != 0) {
        return FALSE;
    }
    const CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const bool host = CConfManage::IsHostRole(me.GetRole());
    // Someone without a manager role must be an attendee and also hold the privilege to view
    // video.
    if (!IsManagerRole(me.GetRole()) &&
        ((me.GetRole() & KW_ROLE_ATTENDEE) == 0 || (me.GetPri() & KW_PRI_VIEW_VIDEO) == 0)) {
        return FALSE;
    }
    const DWORD limit =
        host ? m_pManage->m_ConfCreateInfo.m_dwVideoChannelsForHost : m_pManage->m_ConfCreateInfo.m_dwVideoChannels;
    // The limit stops opening but not closing: with 4 channels and 4 videos open, a closed camera
    // is no link, while an open one still is. Hosts have a limit of their own.
    if ((status & KW_STATE_NEW_VIDEO) == 0 && static_cast<DWORD>(model.GetOpenVideoCount()) >= limit) {
        return FALSE;
    }
    // KW_STATE_NO_VIDEO on the local user blocks the link for everyone but a host.
    return host || (me.GetStatus() & KW_STATE_NO_VIDEO) == 0;
}

// The status is read again at the click, so one button opens a closed video and closes an open
// one. A row without a node does nothing.
void CVLWindow::OnLinkCtrlClick(HWND, int aItem, int aFlag)
{
    KW_INFO_TRACE("OnLinkCtrlClick");
    VistorList* node = m_pManage->m_ConfVLManage.FindVisitorListById(ItemData(aItem));
    if (aFlag == 0 && node != nullptr) {
        RequestOP((node->userInfo.GetStatus() & KW_STATE_NEW_VIDEO) != 0 ? IDM_POP_VIDEO_CANCEL : IDM_POP_VIEW_VIDEO,
                  node, FALSE);
    }
}

void CVLWindow::SetDeviceStatus(CQuenSID aNode, DWORD aStatus)
{
    VistorList* node = m_pManage->m_ConfVLManage.FindVisitorList(aNode);
    if (node == nullptr) {
        return;
    }
    CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
    IConference* conference = m_pManage->GetConference();
    if (node->userInfo.GetUserId().GetBuffer() == me.GetUserId().GetBuffer() && aStatus != me.GetStatus() &&
        conference != nullptr) {
        // Sent before the local copy is overwritten, because the old status is taken from that
        // copy.
        conference->SetUserStatus(me.GetStatus(), aStatus, me.GetUserId());
        me.SetStatus(aStatus);
        return;
    }
    // Another attendee's status comes with the server's update: the model already holds it.
    const int row = FindRow(node->userInfo.User2NodeId());
    if (row >= 0 && VideoReady() && (node->userInfo.GetStatus() & KW_STATE_CAMERA) != 0) {
        // A node whose parent is another node is a camera row. CameraPicture needs to know, since
        // a main row with two or more cameras shows no picture.
        const bool child = node->pParent != nullptr && node->pParent != node;
        m_VisitorListViewCtrl.Items().SetItemImage(row, COLUMN_ICON, CameraPicture(*node, child));
    }
}

void CVLWindow::SetHandTip(BOOL aRaised)
{
    m_pHandButton->SetToolTip(ResourceString(aRaised ? kHandRaisedTip : kHandTip).c_str());
}

// Derives the buttons' state from the local user's role, privileges and status, so it has to run
// after a change to one of them. Without a hand button window it returns at once.
void CVLWindow::UpdateButtons()
{
    if (m_pHandButton->m_hWnd == nullptr) {
        return;
    }
    const CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const DWORD role = me.GetRole();
    const DWORD pri = me.GetPri();
    const DWORD status = me.GetStatus();
    const bool host = CConfManage::IsHostRole(role);
    const bool manager = IsManagerRole(role);
    // Host and presenter have no use for the hand, so it is hidden for them; for the rest it waits
    // until a host has been seen.
    m_pHandButton->ShowWindow(host || CConfManage::IsPresentorRole(role) ? SW_HIDE : SW_SHOW);
    m_pHandButton->EnableWindow(m_pManage->m_bHostSeen != 0);
    // Speaking needs three things: the voice component, a microphone and a right, which comes from
    // the privilege bit or a manager role.
    bool speak = Ready(m_pManage->m_VoiceManage) && (status & KW_STATE_MICROPHONE) != 0 &&
                 ((pri & kPriSpeakButton) != 0 || manager);
    bool layout = (pri & kPriLayout) != 0 || manager;
    if (!m_bCommandsEnabled) {
        speak = layout = false;
    }
    m_pSpeakButton->SetCursor(speak ? m_hHandCursor : m_hArrowCursor);
    m_pSpeakButton->EnableWindow(speak);
    m_pLayoutButton->SetCursor(layout ? m_hHandCursor : m_hArrowCursor);
    m_pLayoutButton->EnableWindow(layout);
    // The open picture needs both the permission and running voice; a user who loses the right
    // sees the disabled picture even while the status still says open.
    if (speak && (status & KW_STATE_NEW_AUDIO) != 0) {
        Pictures(*m_pSpeakButton, kSpeakOpen[0], kSpeakOpen[1], kSpeakOpen[2]);
    } else {
        const UINT picture = speak ? kSpeakOn : kSpeakOff;
        Pictures(*m_pSpeakButton, picture, picture, picture);
    }
    if (layout) {
        Pictures(*m_pLayoutButton, kLayoutOn[0], kLayoutOn[1], kLayoutOn[2]);
    } else {
        Pictures(*m_pLayoutButton, kLayoutOff, kLayoutOff, kLayoutOff);
    }
    if (IComponentAS* sharing = m_pManage->m_ASManage.GetFeature<IComponentAS>()) {
        sharing->UpdateShareBar();
    }
    // OnSize reads the client area itself and ignores its parameters, so this places the child
    // windows anew without a real change of size.
    SendMessage(WM_SIZE, 0, 0);
}

// Carries out a click on one of the four buttons, told apart by window handle.
void CVLWindow::CommandHandler(HWND aControl, WORD)
{
    CQuenRosterInfo& me = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const DWORD role = me.GetRole();
    if (aControl == m_pHandButton->m_hWnd) {
        if (CConfManage::IsPlainAttendee(role) || CConfManage::IsAssistantRole(role)) {
            const DWORD old = me.GetStatus();
            // Flips the hand bit and leaves the others, so the same button raises and lowers the
            // hand. The server gets the old and the new status together.
            const DWORD status = old ^ KW_STATE_HAND;
            if (IConference* conference = m_pManage->GetConference()) {
                conference->SetUserStatus(old, status, me.GetUserId());
            }
            me.SetStatus(status);
        }
        m_pHandButton->HideToolTip();
        ::SetFocus(m_VisitorListViewCtrl);
    } else if (aControl == m_pSpeakButton->m_hWnd) {
        if (VistorList* self = m_pManage->m_ConfVLManage.FindVisitorList(me.GetUserId())) {
            const bool open = (self->userInfo.GetStatus() & KW_STATE_NEW_AUDIO) != 0;
            RequestOP(open ? IDM_POP_AUDIO_CANCEL : IDM_POP_ALLOW_AUDIO, self, FALSE);
        }
    } else if (aControl == m_pLayoutButton->m_hWnd) {
        // Rights are tested again here, since they can change between the last UpdateButtons and
        // the click.
        if (!IsManagerRole(role) && (me.GetPri() & kPriLayout) == 0) {
            return;
        }
        CWindowPositionBar& bar = m_pManage->m_PositionBar;
        if (!bar.IsWindow()) {
            return;
        }
        if (!bar.IsWindowVisible()) {
            RECT client{};
            ::GetClientRect(m_pManage->m_hMainWnd, &client);
            // Places the bar over the lower left corner: in a main window 700 high the top is 400
            // and, with a height of 242, the bottom is 642, which leaves 58 free below.
            const int top = client.bottom - 300;
            bar.SetWindowPos(HWND_TOP, 4, top, 224, 242, SWP_SHOWWINDOW);
            bar.SetFocus();
            KW_INFO_TRACE("CVLWindow::CommandHandler Postion Windows ,top:" << top << " bottom: " << client.bottom - 58
                                                                            << " left: " << 4 << " right: " << 228);
        } else {
            bar.ShowWindow(SW_HIDE);
            Invalidate();
        }
    } else if (aControl == m_pSearchButton->m_hWnd) {
        // Putting the cue text back also ends the search, as its change notice refills the list
        // without a filter.
        ShowCue();
    }
}

// Builds the child windows in an order that later steps need: the list with its pictures and
// columns, the buttons, the search box with its button, and at the end the texts and states, which
// use all of them.
LRESULT CVLWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hImages = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kPictureCount, 0);
    if (HBITMAP pictures = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kPictureBitmap))) {
        // Pixels of this colour become transparent. The image list takes a copy, so the bitmap can
        // be deleted right after.
        ImageList_AddMasked(m_hImages, pictures, RGB(255, 0, 255));
        ::DeleteObject(pictures);
    }
    // Sink and font are set before the window exists, so its first paint and mouse move already
    // find them.
    m_VisitorListViewCtrl.SetSink(this);
    m_VisitorListViewCtrl.SetNameFont(m_pManage->m_hFont);
    m_VisitorListViewCtrl.Create(m_hWnd, RECT{0, 0, 10, 10}, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT |
                                     LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                                 0, kListId);
    // The added subitem style lets columns after the first have pictures; the list view ignores
    // them without it. Styles already set are kept.
    DWORD ex = static_cast<DWORD>(::SendMessageW(m_VisitorListViewCtrl, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    ::SendMessageW(m_VisitorListViewCtrl, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   ex | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    // The list keeps the pictures (LVS_SHAREIMAGELISTS is not set): it destroys them with itself.
    ::SendMessageW(m_VisitorListViewCtrl, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hImages));
    ::SendMessageW(m_VisitorListViewCtrl, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    // The order fixes the column numbers, so the COLUMN_ constants must follow it. NAME is at
    // index 2, which is also the list's default name column.
    const struct
    {
        const char16_t* m_pszName;
        int m_nWidth;
    } columns[] = {{u"ICON", 17}, {u"TALK", 16}, {u"NAME", kNameWidth}, {u"WHITEBOARD", 16}, {u"HAND", 16}};
    for (int c = 0; c < 5; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[c].m_nWidth;
        column.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(columns[c].m_pszName));
        ::SendMessageW(m_VisitorListViewCtrl, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                       reinterpret_cast<LPARAM>(&column));
    }
    m_hHandCursor = ::LoadCursorA(nullptr, IDC_HAND);
    m_hArrowCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    const struct
    {
        CPellamBmpButton* m_pButton;
        const char* m_pszName;
    } buttons[] = {{m_pHandButton.get(), "HAND"},
                   {m_pLayoutButton.get(), "WINDOWS_POSITION"},
                   {m_pSpeakButton.get(), "APPLY_SPEAK"}};
    for (const auto& button : buttons) {
        // A button whose window cannot be made stays without a handle and the rest goes on;
        // UpdateButtons and ShowCue test for that.
        if (HWND window = KwConfCreateSuperclassChild(m_hWnd, button.m_pszName, "BUTTON", 0)) {
            button.m_pButton->SubclassWindow(window);
        }
    }
    m_hLayoutButton = m_pLayoutButton->m_hWnd;
    m_pHandButton->SetBitmaps(kHandPictures[0], kHandPictures[1], kHandPictures[2]);
    SetHandTip(FALSE);
    m_pLayoutButton->SetBitmaps(kLayoutOff, kLayoutOff, kLayoutOff);
    m_pSpeakButton->SetBitmaps(kSpeakOff, kSpeakOff, kSpeakOff);
    m_pSearchEdit->Create(m_hWnd, RECT{0, 0, 10, 10}, nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_WANTRETURN,
                          0, kSearchBoxId);
    m_hSearchBox = m_pSearchEdit->m_hWnd;
    if (HWND window = KwConfCreateSuperclassChild(m_hWnd, "BUTTON_SEARCH", "BUTTON", 0)) {
        m_pSearchButton->SubclassWindow(window);
        m_pSearchButton->SetBkColor(RGB(255, 255, 255));
    }
    if (m_pManage->m_hFont != nullptr) {
        ::SendMessageW(m_hSearchBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManage->m_hFont), FALSE);
    }
    // The cue has to be loaded before ShowCue writes it. m_strFilter is still empty here, so the
    // change notice finds the cue and causes no refill. UpdateButtons comes last because it also
    // places the windows.
    m_strCue = ResourceString(95);
    ShowCue();
    UpdateTitle(-1);
    UpdateButtons();
    return 0;
}

// Puts the search box back to its resting state, with the grey cue text and a disabled search
// picture. Clearing m_bSearchEditing makes the next focus empty the box again.
void CVLWindow::ShowCue()
{
    m_bSearchEditing = FALSE;
    m_SearchColour = kCueColour;
    if (m_hSearchBox != nullptr) {
        ::SetWindowTextA(m_hSearchBox, m_strCue.c_str()); // its change notice runs the filter rule
        ::InvalidateRect(m_hSearchBox, nullptr, TRUE);
    }
    // Comes after the text on purpose: the change notice has just enabled the button and given it
    // the clear picture, and this turns both back.
    if (m_pSearchButton->m_hWnd != nullptr) {
        Pictures(*m_pSearchButton, kSearchPicture, kSearchPicture, kSearchPicture);
        m_pSearchButton->EnableWindow(FALSE);
        m_pSearchButton->ShowWindow(SW_SHOW);
    }
}

// Refills the list when the text in the box really changes the search. Typing ann refills; going
// from ann back to the cue refills with everyone; the cue appearing over an empty filter does not.
// The cue itself is stored in m_strFilter, and Refill reads it as no filter.
void CVLWindow::SearchTextChanged()
{
    char text[kSearchTextMax + 1] = {};
    ::GetWindowTextA(m_hSearchBox, text, sizeof(text));
    CKwString typed(text);
    if (typed.empty()) {
        // When focus empties a box that showed the cue, the filter is the cue and the list already
        // shows everyone, so no refill is needed.
        if (m_strFilter != m_strCue) {
            m_strFilter.clear();
            Refill(FALSE);
        }
        m_strFilter.clear();
    } else {
        if (typed != m_strFilter && (!m_strFilter.empty() || typed != m_strCue)) {
            m_strFilter = typed;
            Refill(FALSE);
        }
        m_strFilter = typed;
    }
    if (m_pSearchButton->m_hWnd != nullptr) {
        // An empty box has nothing to clear, so the button goes away; with text it becomes the
        // button that clears it.
        if (typed.empty()) {
            m_pSearchButton->ShowWindow(SW_HIDE);
        } else {
            m_pSearchButton->ShowWindow(SW_SHOW);
            m_pSearchButton->EnableWindow(TRUE);
            Pictures(*m_pSearchButton, kClearPicture, kClearPicture, kClearPicture);
        }
    }
    if (m_VisitorListViewCtrl.m_hWnd != nullptr) {
        ::InvalidateRect(m_VisitorListViewCtrl, nullptr, TRUE);
    }
}

// SearchTextChanged has normally stored the same text already, so Enter refills and changes the
// picture just when the two differ by more than upper and lower case.
LRESULT CVLWindow::OnSearchEnter(UINT, WPARAM, LPARAM, BOOL&)
{
    char text[kSearchTextMax + 1] = {};
    ::GetWindowTextA(m_hSearchBox, text, sizeof(text));
    const CKwString typed(text);
    const bool same =
        typed.size() == m_strFilter.size() &&
        std::equal(typed.begin(), typed.end(), m_strFilter.begin(), [](char aLeft, char aRight) {
            // The cast matters: tolower is undefined for the negative values that a signed char
            // gives for bytes from 0x80 up.
            return std::tolower(static_cast<unsigned char>(aLeft)) == std::tolower(static_cast<unsigned char>(aRight));
        });
    if (!same) {
        m_strFilter = typed;
        Refill(FALSE);
        Pictures(*m_pSearchButton, kFoundPicture, kFoundPicture, kFoundPicture);
    }
    return 0;
}

// Sorts commands: clicks on the four buttons, notices of the search box, and the rest left
// unhandled for others.
LRESULT CVLWindow::OnCommandMessage(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    const HWND control = reinterpret_cast<HWND>(aLParam);
    if (control != nullptr && HIWORD(aWParam) == BN_CLICKED &&
        (control == m_pHandButton->m_hWnd || control == m_pSpeakButton->m_hWnd || control == m_pLayoutButton->m_hWnd ||
         control == m_pSearchButton->m_hWnd)) {
        CommandHandler(control, HIWORD(aWParam));
        return 0;
    }
    if (LOWORD(aWParam) != kSearchBoxId || control != m_hSearchBox) {
        aHandled = FALSE;
        return 0;
    }
    switch (HIWORD(aWParam)) {
    case EN_CHANGE:
        SearchTextChanged();
        break;
    case EN_SETFOCUS:
        m_SearchColour = RGB(0, 0, 0);
        // The first focus removes the cue. The flag stays set while the user has text in the box,
        // so coming back to it later does not wipe that text.
        if (!m_bSearchEditing) {
            m_bSearchEditing = TRUE;
            ::SetWindowTextA(m_hSearchBox, "");
            m_pSearchButton->ShowWindow(SW_HIDE);
        }
        break;
    case EN_KILLFOCUS:
        // Leaving an empty box brings the cue back; a typed search stays in place.
        if (::GetWindowTextLengthA(m_hSearchBox) == 0) {
            ShowCue();
        }
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

// Gives the search box its text colour, grey for the cue and black while in use. The returned
// brush belongs to this window and must live as long as the box, so it is made once in the
// constructor.
LRESULT CVLWindow::OnCtlColorEdit(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    if (reinterpret_cast<HWND>(aLParam) != m_hSearchBox) {
        aHandled = FALSE;
        return 0;
    }
    HDC dc = reinterpret_cast<HDC>(aWParam);
    ::SetTextColor(dc, m_SearchColour);
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_hWhiteBrush);
}

LRESULT CVLWindow::OnItemChanged(int, LPNMHDR, BOOL&)
{
    if (m_nBusy > 0) {
        return 0; // rows being rebuilt keep the selected attendee
    }
    // Cleared first and then read from the list, not from the notice: a change of selection raises
    // several notices, and the last one leaves the right row.
    m_dwSelected = 0;
    int row = static_cast<int>(
        ::SendMessageW(m_VisitorListViewCtrl, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row >= 0) {
        m_dwSelected = ItemData(row);
    }
    return 0;
}

// Looks the node up by id at each call, so an attendee who has left is not reached through an old
// pointer.
VistorList* CVLWindow::GetSelectedNode() const
{
    return m_dwSelected != 0 ? m_pManage->m_ConfVLManage.FindVisitorListById(m_dwSelected) : nullptr;
}

// Places the children by fixed distances. With a client area of 240 by 400 and t at 2, the box is
// at y 24 and 220 wide, the list runs from y 41 for 315 pixels, and the speak and layout buttons
// stand at y 368. The lower bounds of 0 keep a very small window from giving negative sizes.
LRESULT CVLWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_VisitorListViewCtrl.m_hWnd == nullptr) {
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    const int t = m_pManage->m_nUIType > 0 ? 0 : 2;
    m_rcTitle = RECT{-20, t + 2, -20 + (w - 20), t + 2 + 16};
    m_rcSearch = RECT{0, t + 20, w, t + 20 + 18};
    ::MoveWindow(m_hSearchBox, 0, t + 20 + 2, std::max(0, w - 20), 16, TRUE);
    ::MoveWindow(*m_pSearchButton, w - 20, t + 20 + 1, 20, 17, TRUE);
    ::MoveWindow(*m_pHandButton, w - 40, 1, 20, 20, TRUE);
    ::MoveWindow(*m_pSpeakButton, 5, h - 32, 108, 26, TRUE);
    ::MoveWindow(*m_pLayoutButton, 118, h - 32, 108, 26, TRUE);
    ::MoveWindow(m_VisitorListViewCtrl, 0, t + 39, w, std::max(0, h - 44 - (t + 39)), TRUE);
    ::SendMessageW(m_VisitorListViewCtrl, LVM_SETCOLUMNWIDTH, COLUMN_NAME, kNameWidth);
    return 0;
}

// Ends the freeze after a reconnect. It acts once: the timer is stopped and m_bSetTimer cleared,
// so a later reconnect can start it again.
LRESULT CVLWindow::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CVLWindow::OnTimer m_bSetTimer = " << m_bSetTimer);
    if (aWParam != kReconnectTimer) {
        return 0;
    }
    if (m_bSetTimer) {
        ++m_nBusy;
        ::SendMessageW(m_VisitorListViewCtrl, LVM_DELETEALLITEMS, 0, 0);
        --m_nBusy;
        // Must come before the two calls below, since both return at once while Frozen() holds.
        m_pManage->m_bReconnectNotify = 0;
        UpdateTitle(-1);
        Refill(TRUE);
    }
    m_pManage->m_bReconnectNotify = 0;
    m_bSetTimer = FALSE;
    KillTimer(kReconnectTimer);
    m_bCommandsEnabled = TRUE;
    UpdateButtons();
    return 0;
}

// Fills with the face colour and reports the background as erased.
LRESULT CVLWindow::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    GetClientRect(&r);
    HBRUSH brush = ::CreateSolidBrush(kFace);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    ::DeleteObject(brush);
    return 1;
}

// Draws the lines, the box frame and the title around the children. Positions are read from the
// child windows themselves, so a change in OnSize carries over. Without a search box nothing is
// drawn.
LRESULT CVLWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_hSearchBox != nullptr) {
        RECT c{};
        GetClientRect(&c);
        HBRUSH face = ::CreateSolidBrush(kFace);
        ::FillRect(dc, &c, face);
        ::DeleteObject(face);
        // Gives a child's rectangle in this window's client coordinates, the ones in which the
        // lines are drawn.
        auto Place = [&](HWND aChild) {
            RECT r{};
            ::GetWindowRect(aChild, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
            return r;
        };
        RECT e = Place(m_hSearchBox);
        RECT l = Place(m_VisitorListViewCtrl);
        ::FillRect(dc, &e, m_hWhiteBrush);
        HPEN line = ::CreatePen(PS_SOLID, 1, kLine);
        HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        // The old pen is kept so that it can be selected back before both pens are deleted; a pen
        // still selected in a device context cannot be deleted.
        HGDIOBJ old = ::SelectObject(dc, line);
        auto H = [&](int aX0, int aX1, int aY) {
            ::MoveToEx(dc, aX0, aY, nullptr);
            ::LineTo(dc, aX1, aY);
        };
        auto V = [&](int aX, int aY0, int aY1) {
            ::MoveToEx(dc, aX, aY0, nullptr);
            ::LineTo(dc, aX, aY1);
        };
        H(c.left, c.right, c.top + 22);
        H(c.left, c.right, e.bottom + 6);
        H(c.left, c.right, l.top - 8);
        // The frame reaches 20 pixels past the edit box, the width of the search button beside it,
        // so the two look like one field.
        H(e.left, e.right + 20, e.top - 1);
        H(e.left, e.right + 20, e.bottom);
        V(e.left - 1, e.top - 1, e.bottom + 1);
        V(e.right + 20, e.top - 1, e.bottom + 1);
        H(l.left, l.right, l.top - 1);
        H(l.left, l.right, l.bottom + 1);
        V(l.left - 1, l.top - 1, l.bottom + 2);
        V(l.right, l.top - 1, l.bottom + 2);
        ::SelectObject(dc, white);
        // White lines directly under the three dark separators give them an engraved look: 22 and
        // 23, +6 and +7, -8 and -7.
        H(c.left, c.right, c.top + 23);
        H(c.left, c.right, e.bottom + 7);
        H(c.left, c.right, l.top - 7);
        ::SelectObject(dc, old);
        ::DeleteObject(line);
        ::DeleteObject(white);
        HGDIOBJ oldFont = ::SelectObject(dc, m_pManage->m_hFont != nullptr ? static_cast<HGDIOBJ>(m_pManage->m_hFont)
                                                                           : ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(51, 51, 51));
        // The label starts 20 pixels left of the window; its text starts at the window's edge plus a margin.
        RECT title = m_rcTitle;
        title.left = 6;
        ::DrawTextA(dc, m_strTitle.c_str(), static_cast<int>(m_strTitle.size()), &title,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SelectObject(dc, oldFont);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Clears the handles that other methods test: with m_hSearchBox null, OnPaint and ShowCue leave
// the box alone. The message stays unhandled so that the default handling follows.
LRESULT CVLWindow::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_hImages = nullptr; // the list destroys them
    m_hSearchBox = nullptr;
    m_hLayoutButton = nullptr;
    aHandled = FALSE;
    return 0;
}
