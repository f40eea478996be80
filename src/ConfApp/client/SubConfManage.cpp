/*
 * Shows the running and the ended sub-conferences of a main meeting in two lists and opens, joins
 * and ends them. Server updates enter through OnChannelUpdate, which changes m_SubConfList first
 * or last as the row's pointer to its node demands, and UpdateSubConfList then redraws links and
 * buttons. A creation in progress is marked by a non-empty m_strSubConfCheck, with its manager and
 * conference parked in m_pPreparedManage and m_pPreparedConf. CreateSubConfFrame moves these into
 * m_pSubConf, and TakeDownSubConf frees them.
 */
#include "SubConfManage.h"

#include <ctime>
#include <new>

#include "CColorStatic.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTrace.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MainFrame.h"
#include "MeetCoreResources.h"
#include "MeetDialogShared.h"
#include "SubConfCreateDlg.h"
#include "UString.h"

namespace {

constexpr UINT kPanelStringCaption = 8598;
constexpr UINT kPanelStringEndedCaption = 8603;
// In column order: entry c is the caption of column c. A fifth column of the first list has no
// caption.
constexpr UINT kPanelStringColumns[] = {8599, 8600, 8601, 8602};
constexpr UINT kPanelStringEnd = 8568;
constexpr UINT kPanelStringJoin = 8569;
constexpr UINT kPanelStringEnded = 5570;
constexpr UINT kPanelStringEndQuestion = 8560;
constexpr UINT kPanelStringMeeting = 8561;
constexpr UINT kPanelStringFrameFailed = 8588;
constexpr UINT kPanelStringCreateCaption = 8597;
constexpr UINT kPanelStringAlreadyOpen = 40254;
constexpr UINT kPanelPictures = 224;
constexpr UINT kPanelCreateNormal = 225;
constexpr UINT kPanelCreateHover = 226;
constexpr UINT_PTR kPanelSubConfTimer = 0x7000;
constexpr UINT kPanelSubConfPeriod = 500;
constexpr DWORD kPanelManageRight = 0x00020000u;
constexpr int kPanelCreateId = 100;
constexpr COLORREF kPanelHeaderBack = RGB(224, 233, 240);
constexpr COLORREF kPanelListFrame = RGB(213, 229, 249);
constexpr COLORREF kPanelEdge = RGB(149, 167, 192);

std::u16string PanelWide(const CKwString& aAnsi)
{
    return std::u16string(aAnsi.begin(), aAnsi.end());
}

LPCWSTR PanelW(const std::u16string& aText)
{
    return reinterpret_cast<LPCWSTR>(aText.c_str());
}

// A name the roster and the record carry as UTF-16LE bytes.
std::u16string PanelFromUtf16Bytes(const CKwString& aBytes)
{
    CUString text;
    StdStringToUString(aBytes, text);
    const WCHAR* p = text.cw_str();
    // The converter may hand back a null pointer, from which a string must not be built; it
    // becomes an empty name.
    return p != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(p)) : std::u16string();
}

void PanelInsertColumn(HWND aList, int aIndex, const std::u16string& aCaption, int aWidth)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(PanelW(aCaption));
    column.cx = aWidth;
    ::SendMessageW(aList, LVM_INSERTCOLUMNW, aIndex, reinterpret_cast<LPARAM>(&column));
}

// Measures in the font the list will use. The old font goes back into the device context before
// the release; with a null font the context's default one does the measuring.
int PanelTextWidth(HWND aWindow, HFONT aFont, const std::u16string& aText)
{
    HDC dc = ::GetDC(aWindow);
    HGDIOBJ old = aFont != nullptr ? ::SelectObject(dc, aFont) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, PanelW(aText), static_cast<int>(aText.size()), &size);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::ReleaseDC(aWindow, dc);
    return size.cx;
}

void PanelSetCellImage(HWND aList, int aRow, int aColumn, int aImage)
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = aRow;
    item.iSubItem = aColumn;
    item.iImage = aImage;
    ::SendMessageW(aList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

} // namespace

CSubConfManage::CSubConfManage(CConfManage* aManage)
    : CConfWindowBase(aManage, "", RGB(255, 255, 255)), m_pCreate(std::make_unique<CPellamBmpButton>())
{
    // The panel is the sink of the first list alone, as the rows of the ended list carry no links.
    m_Lists[0].SetSink(this);
    for (auto& caption : m_Captions) {
        caption = std::make_unique<CColorStatic>();
    }
}

// Destroys the window while the members are still alive, because its WM_DESTROY handler uses them.
// A manager still parked for an unanswered creation belongs to the panel and goes here as well.
CSubConfManage::~CSubConfManage()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    delete m_pPreparedManage;
    m_pPreparedManage = nullptr;
}

// Builds both lists with captions and headers, then the create button. Everything is made with an
// empty or provisional size; OnSize does the placing. The closing UpdateSubConfList gives the
// button its first enabled state.
LRESULT CSubConfManage::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hOpenDialog = nullptr;
    HINSTANCE resources = KwMeetCoreResourceInstance();
    if (m_hImages == nullptr) {
        m_hImages = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 2);
        if (HBITMAP pictures = ::LoadBitmapA(resources, MAKEINTRESOURCEA(kPanelPictures))) {
            // Pixels of pure magenta in the bitmap become transparent. The list keeps its own
            // copy, so the bitmap can be deleted at once.
            ImageList_AddMasked(m_hImages, pictures, RGB(255, 0, 255));
            ::DeleteObject(pictures);
        }
    }
    HFONT font = m_pManage->GetFont();
    HFONT bold = m_pManage->GetBoldFont();
    const UINT captions[kListCount] = {kPanelStringCaption, kPanelStringEndedCaption};
    for (int i = 0; i < kListCount; ++i) {
        m_Captions[i]->Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_CHILD | WS_VISIBLE);
        m_Captions[i]->SetBkColor(RGB(255, 255, 255), FALSE);
        m_Captions[i]->SetTextColor(RGB(0, 0, 0), FALSE);
        m_Captions[i]->SetText(CConfManage::LoadResString(captions[i]).c_str(), FALSE);
        if (bold != nullptr) {
            m_Captions[i]->SetFont(bold, FALSE);
        }
        CUIListView& list = m_Lists[i];
        // Both lists use the one image list, and LVS_SHAREIMAGELISTS stops them from destroying it
        // with themselves; OnDestroy does that once.
        list.Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHAREIMAGELISTS, 0,
                    static_cast<UINT>(200 + i));
        ::SendMessageW(list.m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES);
        if (font != nullptr) {
            list.SetFont(font);
        }
        ::SendMessageW(list.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hImages));
        const int columns = i == 0 ? 5 : 4;
        for (int c = 0; c < columns; ++c) {
            std::u16string text;
            // The first list has five columns with captions on the first four; the second has four
            // with captions on the first three. The last column stays blank in both.
            if (c < 3 || (c == 3 && i == 0)) {
                text = PanelWide(CConfManage::LoadResString(kPanelStringColumns[c]));
            }
            // The caption's width plus 15 pixels is a starting value, which OnSize replaces with a
            // share of the list's width.
            PanelInsertColumn(list.m_hWnd, c, text, PanelTextWidth(m_hWnd, font, text) + 15);
        }
        if (i == 0) {
            list.SetLinkCtrl(1);
        }
        HWND header = reinterpret_cast<HWND>(::SendMessageW(list.m_hWnd, LVM_GETHEADER, 0, 0));
        if (header != nullptr && m_Headers[i].SubclassWindow(header)) {
            m_Headers[i].SetBackColor(kPanelHeaderBack);
            if (font != nullptr) {
                m_Headers[i].SetFont(font);
            }
            if (i == 0) {
                ::SetWindowLongPtrW(header, GWL_STYLE, ::GetWindowLongPtrW(header, GWL_STYLE) | HDS_HOTTRACK);
            }
        }
    }
    m_hCreate = ::CreateWindowExA(0, "BUTTON", "TB_LOCK", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 80, 20, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPanelCreateId)), nullptr, nullptr);
    if (m_hCreate != nullptr && m_pCreate->SubclassWindow(m_hCreate)) {
        // The disabled face keeps its caption, greyed, on the normal picture.
        m_pCreate->SetBitmaps(kPanelCreateNormal, kPanelCreateNormal, kPanelCreateHover);
        m_pCreate->SetCaption(CConfManage::LoadResString(kPanelStringCreateCaption).c_str());
        if (font != nullptr) {
            m_pCreate->SetFont(font);
        }
    }
    UpdateSubConfList();
    return 0;
}

// Stops the pending timer and frees the shared image list. Clearing aHandled lets the message go
// on to further processing.
LRESULT CSubConfManage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KillTimer(kPendingTimer);
    if (m_hImages != nullptr) {
        ImageList_Destroy(m_hImages);
        m_hImages = nullptr;
    }
    aHandled = FALSE;
    return 0;
}

// Stacks the lists with the button below. For a client area of 640 by 480 the frame is 20,50 to
// 620,400, so height is 350: the first list runs from 50 to 205, the second from 245 to 400, and
// the button sits at 540,420. The 40 pixels between the lists hold the second caption, from 224 to
// 244.
LRESULT CSubConfManage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc{};
    GetClientRect(&rc);
    rc.left += 20;
    rc.top += 50;
    rc.right -= 20;
    rc.bottom -= 80;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    const int firstHeight = height / 2 - 20;
    const int secondTop = rc.top + height / 2 + 20;
    const RECT lists[kListCount] = {RECT{rc.left, rc.top, rc.right, rc.top + firstHeight},
                                    RECT{rc.left, secondTop, rc.right, rc.bottom}};
    for (int i = 0; i < kListCount; ++i) {
        const RECT& r = lists[i];
        if (m_Lists[i].m_hWnd == nullptr) {
            continue;
        }
        ::MoveWindow(m_Lists[i].m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        ::MoveWindow(m_Captions[i]->m_hWnd, r.left, r.top - 21, r.right - r.left, 20, TRUE);
        // Percentages of the list's width. At 600 the first list gets 240, 120, 120 and 60, and
        // the remaining 60 go to its last column; the second list gets 240, 120, 120 and again 120
        // for the last. Taking the remainder also absorbs what the integer division drops.
        const int shares[] = {40, 20, 20, 10};
        const int columns = i == 0 ? 4 : 3;
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            const int w = width * shares[c] / 100;
            ::SendMessageW(m_Lists[i].m_hWnd, LVM_SETCOLUMNWIDTH, c, w);
            used += w;
        }
        ::SendMessageW(m_Lists[i].m_hWnd, LVM_SETCOLUMNWIDTH, columns, width - used);
    }
    if (m_hCreate != nullptr) {
        ::MoveWindow(m_hCreate, rc.right - 80, rc.bottom + 20, 80, 20, TRUE);
    }
    return 0;
}

LRESULT CSubConfManage::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    GetClientRect(&r);
    HBRUSH brush = ::CreateSolidBrush(m_Face);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    ::DeleteObject(brush);
    return 1;
}

// Draws the lists' one-pixel frames and the panel's outer edge. BeginPaint and EndPaint must stay
// paired even if nothing is drawn, or the region stays invalid and WM_PAINT keeps coming.
LRESULT CSubConfManage::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    HBRUSH frame = ::CreateSolidBrush(kPanelListFrame);
    for (const CUIListView& list : m_Lists) {
        if (list.m_hWnd == nullptr) {
            continue;
        }
        RECT r{};
        ::GetWindowRect(list.m_hWnd, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::InflateRect(&r, 1, 1);
        ::FrameRect(dc, &r, frame);
    }
    ::DeleteObject(frame);
    RECT c{};
    GetClientRect(&c);
    HBRUSH edge = ::CreateSolidBrush(kPanelEdge);
    const RECT edges[] = {RECT{0, 0, c.right, 1}, RECT{0, 0, 1, c.bottom}, RECT{0, c.bottom - 1, c.right, c.bottom},
                          RECT{c.right - 1, 0, c.right, c.bottom}};
    for (const RECT& e : edges) {
        ::FillRect(dc, &e, edge);
    }
    ::DeleteObject(edge);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// The creation went unanswered for too long. Emptying the check string lets the user create and
// join again; if the record still arrives later it no longer matches, and OnChannelUpdate drops
// what was prepared.
LRESULT CSubConfManage::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    KillTimer(kPendingTimer);
    m_strSubConfCheck.clear();
    UpdateSubConfList();
    return 0;
}

// The message carries a bare node pointer, so the node must still be in m_SubConfList when the
// message is handled.
LRESULT CSubConfManage::OnJoinMessage(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    OnJoinSubConf(reinterpret_cast<CSubConfInfo*>(aLParam));
    return 0;
}

LRESULT CSubConfManage::OnCreateButton(WORD, WORD aId, HWND, BOOL& aHandled)
{
    if (aId != kPanelCreateId) {
        aHandled = FALSE;
        return 0;
    }
    m_hOpenDialog = nullptr;
    CSubConfCreateDlg dialog(m_pManage, this);
    // The modal loop goes on dispatching messages, so updates can reach the panel while the dialog
    // is open. The refresh afterwards picks up a creation that OK may have started.
    dialog.DoModal(::GetActiveWindow());
    m_hOpenDialog = nullptr;
    UpdateSubConfList();
    return 0;
}

// One of the three roles is enough, and so is the management right on its own without a role.
bool CSubConfManage::MayManage() const
{
    const CQuenRosterInfo& self = m_pManage->m_ConfCreateInfo.m_UserInfo;
    const DWORD role = self.GetRole();
    return CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role) || CConfManage::IsAssistantRole(role) ||
           (self.GetPri() & kPanelManageRight) != 0;
}

// Brings the button and the links in line with the current role, limit and records. It is safe to
// repeat and must run after anything that changes one of these; row texts other than the End and
// Join cells are left alone.
void CSubConfManage::UpdateSubConfList()
{
    const bool may = MayManage();
    // A user who loses the right while the create dialog is open has it closed under them.
    if (!may) {
        CloseSubConfDialog();
    }
    const DWORD most = m_pManage->m_ConfCreateInfo.m_dwSubConfNumber;
    // Creating needs room, the right and no creation in progress. With a limit of 3 and 3 running
    // the button is off, and with a limit of 0 it stays off.
    const bool enable =
        static_cast<DWORD>(m_pManage->m_SubConfList.GetCount()) < most && may && m_strSubConfCheck.empty();
    if (m_hCreate != nullptr) {
        ::EnableWindow(m_hCreate, enable ? TRUE : FALSE);
    }
    CUIListView& list = m_Lists[0];
    if (list.m_hWnd == nullptr) {
        return;
    }
    const bool host = CConfManage::IsHostRole(m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole());
    const std::u16string end = PanelWide(CConfManage::LoadResString(kPanelStringEnd));
    const std::u16string join = PanelWide(CConfManage::LoadResString(kPanelStringJoin));
    const int rows = GetRowCount(0);
    for (int row = 0; row < rows; ++row) {
        CSubConfInfo* node = GetRowNode(row);
        if (node == nullptr) {
            continue;
        }
        const CQuenSubConference& record = node->m_SubConf;
        CConfManage* sub = m_pManage->m_pSubConf;
        // When the sub-conference open in its own window is the one in this row, a lock reported
        // by its record is carried into that window and its toolbar.
        if (m_pManage->IsSubConfWindowOpen() && sub != nullptr &&
            sub->m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID == record.m_ConfInfo.m_confID) {
            sub->m_bLocked |= record.m_dwWord1;
            sub->m_ToolBar.UpdateButtons();
        }
        // Links are taken off first, so a row that no longer qualifies keeps none from an earlier
        // pass.
        list.RemoveLink(row, COLUMN_END);
        list.RemoveLink(row, COLUMN_JOIN);
        list.SetItemText(row, COLUMN_END, host ? PanelW(end) : PanelW(u""));
        if (host) {
            list.SetLink(row, COLUMN_END);
        }
        // Joining needs an unlocked record that is open to everyone or has this user admitted.
        // Lock 0, open 0 and entered 1 gives the link; lock 1 gives the picture whatever the other
        // two say.
        if (record.m_dwWord1 == 0 && (record.m_dwWord2 != 0 || node->m_bEntered != 0)) {
            list.SetItemText(row, COLUMN_JOIN, PanelW(join));
            PanelSetCellImage(list.m_hWnd, row, COLUMN_JOIN, -1);
            list.SetLink(row, COLUMN_JOIN);
        } else {
            // Locked, or neither open nor invited: the lock picture, nothing to click.
            list.SetItemText(row, COLUMN_JOIN, PanelW(u""));
            PanelSetCellImage(list.m_hWnd, row, COLUMN_JOIN, 0);
        }
    }
    list.Invalidate();
}

void CSubConfManage::ClearLists()
{
    for (CUIListView& list : m_Lists) {
        if (list.m_hWnd != nullptr) {
            ::SendMessageW(list.m_hWnd, LVM_DELETEALLITEMS, 0, 0);
        }
    }
}

// Ends the dialog as if cancelled, so DoModal returns in OnCreateButton. The IsWindow test covers
// a handle whose dialog has already gone.
void CSubConfManage::CloseSubConfDialog()
{
    if (m_hOpenDialog != nullptr && ::IsWindow(m_hOpenDialog)) {
        ::EndDialog(m_hOpenDialog, IDCANCEL);
    }
    m_hOpenDialog = nullptr;
}

int CSubConfManage::GetRowCount(int aIndex) const
{
    HWND list = m_Lists[aIndex].m_hWnd;
    return list != nullptr ? static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

std::u16string CSubConfManage::GetCellText(int aIndex, int aRow, int aColumn) const
{
    // One unit more than the 256 asked for, and zeroed, so the text is terminated even when a
    // longer cell is cut.
    WCHAR buffer[257] = {};
    m_Lists[aIndex].GetItemText(aRow, aColumn, buffer, 256);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

// Returns the pointer AddRow stored in the row, or null when the list or the row does not exist.
// The node belongs to m_SubConfList, so the result is good only until that node is removed.
CSubConfInfo* CSubConfManage::GetRowNode(int aRow) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    if (m_Lists[0].m_hWnd == nullptr ||
        !::SendMessageW(m_Lists[0].m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return nullptr;
    }
    return reinterpret_cast<CSubConfInfo*>(item.lParam);
}

bool CSubConfManage::IsLinkCell(int aRow, int aColumn) const
{
    // The list keeps its link records private; a link cell is one it reports as a link anywhere in it.
    CUIListView& list = const_cast<CUIListView&>(m_Lists[0]);
    return list.GetLink(aRow, aColumn, CRect(-100000, -100000, 100000, 100000)) != FALSE;
}

// Gives -1 when no row carries the node. A null node finds nothing either, since AddRow refuses
// null, and MoveRowToEnded relies on that.
int CSubConfManage::FindRow(const CSubConfInfo* aNode) const
{
    const int rows = GetRowCount(0);
    for (int row = 0; row < rows; ++row) {
        if (GetRowNode(row) == aNode) {
            return row;
        }
    }
    return -1;
}

// Takes seconds since 1970 and writes local time, for example "2024-03-05 09:07:00". The struct
// counts years from 1900 and months from 0, so 124 and 2 become 2024 and 03. A time that cannot be
// converted gives an empty string.
CKwString CSubConfManage::StartTimeText(DWORD aStartTime)
{
    const time_t when = static_cast<time_t>(aStartTime);
    struct tm local
    {};
    if (localtime_r(&when, &local) == nullptr) {
        return CKwString();
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Appends a row that points at the node, which must therefore outlive it. The creator's name is
// expected as UTF-16LE bytes, like the conference name, while the start time is plain text.
void CSubConfManage::AddRow(CSubConfInfo* aNode, const CKwString& aCreator, const CKwString& aStart)
{
    if (aNode == nullptr || m_Lists[0].m_hWnd == nullptr) {
        return;
    }
    CUIListView& list = m_Lists[0];
    const int row = GetRowCount(0);
    const std::u16string name = PanelFromUtf16Bytes(aNode->m_SubConf.m_ConfInfo.m_strConfName);
    const std::u16string creator = PanelFromUtf16Bytes(aCreator);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, row, PanelW(name), 0, 0, -1, reinterpret_cast<LPARAM>(aNode));
    list.AddItem(row, COLUMN_CREATOR, PanelW(creator));
    list.AddItem(row, COLUMN_START, aStart.c_str());
    // A first text only; the refresh at the end decides between the link and the lock picture and
    // fills the End cell.
    list.AddItem(row, COLUMN_JOIN, CConfManage::LoadResString(kPanelStringJoin).c_str());
    list.AddItem(row, COLUMN_END, PanelW(u""));
    UpdateSubConfList();
}

// Copies the row's text to the ended list and deletes the row. It leaves rows without links, so
// the caller has to run UpdateSubConfList afterwards, as OnChannelUpdate does.
void CSubConfManage::MoveRowToEnded(CSubConfInfo* aNode)
{
    const int row = FindRow(aNode);
    if (row < 0) {
        return;
    }
    WCHAR cells[3][257] = {};
    for (int c = 0; c < 3; ++c) {
        m_Lists[0].GetItemText(row, c, cells[c], 256);
    }
    CUIListView& ended = m_Lists[1];
    if (ended.m_hWnd != nullptr) {
        const int at = GetRowCount(1);
        // The ended row gets 0 instead of the node, because the node is removed right after this
        // call.
        ended.InsertItem(LVIF_TEXT, at, cells[0], 0, 0, -1, 0);
        ended.AddItem(at, 1, cells[1]);
        ended.AddItem(at, 2, cells[2]);
        ended.AddItem(at, 3, CConfManage::LoadResString(kPanelStringEnded).c_str());
    }
    // The links follow their rows by number: those below the removed row move up with it.
    const int rows = GetRowCount(0);
    // With rows 0 to 3 and row 1 removed, links on 1, 2 and 3 are cleared; the later refresh sets
    // them anew on what are then rows 1 and 2.
    for (int r = row; r < rows; ++r) {
        m_Lists[0].RemoveLink(r, COLUMN_JOIN);
        m_Lists[0].RemoveLink(r, COLUMN_END);
    }
    m_Lists[0].DeleteItem(row);
}

// Applies a batch of records in order and refreshes once at the end. A null array is treated as an
// empty batch whatever the count says.
void CSubConfManage::OnChannelUpdate(WORD aCount, CUpdateSubConference* aUpdates)
{
    KW_INFO_TRACE("CSubConfManage::OnChannelUpdate numberSubConference = " << aCount << ", subConferences = "
                                                                           << static_cast<const void*>(aUpdates));
    for (WORD i = 0; aUpdates != nullptr && i < aCount; ++i) {
        const CQuenSubConference& record = aUpdates[i].m_SubConference;
        switch (aUpdates[i].m_UpdateType) {
        case UPDATE_TYPE_ADD: {
            KW_INFO_TRACE("CSubConfManage::OnChannelUpdate UPDATE_TYPE_ADD OwnerID = " << record.m_ImUserId.m_dwUserId);
            const CKwString start = StartTimeText(record.m_ConfInfo.m_dwStartTime);
            if (m_pManage->m_SubConfList.Find(record) != nullptr) {
                // The server says it again (a newcomer's list): one row a sub-conference.
                m_pManage->m_SubConfList.Update(record);
                break;
            }
            m_pManage->m_SubConfList.Add(record);
            // Looked up again after the insert, because the row must point at the list's own node
            // and not at the record in the update, which does not last.
            CSubConfInfo* node = m_pManage->m_SubConfList.Find(record);
            VistorList* owner = m_pManage->m_ConfVLManage.FindByImUserId(record.m_ImUserId);
            if (node == nullptr) {
                break;
            }
            KW_INFO_TRACE("CSubConfManage::OnChannelUpdate AddSubConf");
            // A creator who is not in the roster leaves the cell blank.
            AddRow(node, owner != nullptr ? owner->userInfo.GetImUserName() : CKwString(), start);
            // A record owned by this user may answer the creation in progress. The password tells
            // which: equal to the check string, the prepared conference is entered; otherwise it
            // is dropped.
            if (record.m_ImUserId == m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId()) {
                // Passwords stay out of the log.
                KW_INFO_TRACE("CSubConfManage::OnChannelUpdate m_strSubConfCheck = ***");
                KW_INFO_TRACE("CSubConfManage::OnChannelUpdate m_confPasswd = ***");
                // The empty test comes first, since a record without a password would otherwise
                // equal an empty check string and count as an answer.
                if (!m_strSubConfCheck.empty() && m_strSubConfCheck == record.m_ConfInfo.m_strPassword) {
                    OnJoinSubConf(node);
                } else {
                    DropPrepared();
                }
                // Cleared after the join, so the Create button and the Join links stay blocked
                // while the frame is being built. The refresh below the loop then releases them.
                m_strSubConfCheck.clear();
                KillTimer(kPendingTimer);
            }
            break;
        }
        case UPDATE_TYPE_REMOVE:
            KW_INFO_TRACE("CSubConfManage::OnChannelUpdate UPDATE_TYPE_REMOVE");
            // The row has to move before the node is removed, as it is found by the node's
            // address. An unknown record yields null and moves nothing.
            MoveRowToEnded(m_pManage->m_SubConfList.Find(record));
            m_pManage->m_SubConfList.Remove(record);
            break;
        case UPDATE_TYPE_MODIFY:
            KW_INFO_TRACE("CSubConfManage::OnChannelUpdate UPDATE_TYPE_MODIFY");
            // Changes the stored record in place, so the row's pointer stays useful; the final
            // refresh redraws the links from the new values.
            m_pManage->m_SubConfList.Update(record);
            break;
        default:
            break;
        }
    }
    UpdateSubConfList();
}

// Gives up a prepared sub-conference that will not be entered. The frame goes before the manager
// it was built on, and both pointers end up null, so a second call does nothing.
void CSubConfManage::DropPrepared()
{
    if (m_pPreparedManage != nullptr && m_pPreparedManage->m_pConfFrame != nullptr) {
        CMainFrame* frame = m_pPreparedManage->m_pConfFrame;
        if (frame->IsWindow()) {
            frame->DestroyWindow();
        }
        delete frame;
        m_pPreparedManage->m_pConfFrame = nullptr;
    }
    delete m_pPreparedManage;
    m_pPreparedManage = nullptr;
    if (m_pPreparedConf != nullptr && m_pManage->GetConference() != nullptr) {
        IConference::DestoryInstance(m_pPreparedConf);
    }
    m_pPreparedConf = nullptr;
}

// Follows a successful creation: enters the new sub-conference if the creator asked to, otherwise
// drops the prepared objects, then sends the invitations. The invitations go out in either case,
// even if the frame could not be opened.
void CSubConfManage::OnJoinSubConf(CSubConfInfo* aNode)
{
    KW_INFO_TRACE("CSubConfManage::OnJoinSubConf");
    if (aNode == nullptr) {
        return;
    }
    // Callers are window message handlers, so an exception is logged and stops here instead of
    // passing through the system's dispatch code.
    try {
        KW_INFO_TRACE("CSubConfManage::OnJoinSubConf m_bInviteSelf = " << m_bInviteSelf);
        if (m_bInviteSelf) {
            CreateSubConfFrame(aNode);
        } else {
            DropPrepared();
        }
        KW_INFO_TRACE("CSubConfManage::OnJoinSubConf 2");
        const CKwString id = aNode->m_SubConf.m_ConfInfo.m_confID;
        for (DWORD invited : m_InvitedIds) {
            const CQuenSID sid(invited);
            VistorList* found = m_pManage->m_ConfVLManage.FindVisitorList(sid.GetNodeId());
            // The roster supplies the invitee's current user id by node; someone no longer listed
            // is addressed by the id remembered from the dialog.
            const CQuenSID to = found != nullptr ? found->userInfo.GetUserId() : sid;
            if (m_pManage->GetConference() != nullptr) {
                m_pManage->SendConfMsg(5, 0, id, &to, m_pManage->GetConference());
            }
        }
        UpdateSubConfList();
    } catch (...) {
        KW_ERROR_TRACE("CSubConfManage::OnJoinSubConf catch");
    }
}

// Frees the sub-conference in a fixed order: window, frame object, conference, manager. The
// window's closing messages may still use the manager, so that goes last. Without a sub-conference
// it does nothing.
void CSubConfManage::TakeDownSubConf()
{
    CConfManage* sub = m_pManage->m_pSubConf;
    if (sub == nullptr) {
        return;
    }
    if (CMainFrame* frame = sub->m_pConfFrame) {
        if (frame->IsWindow()) {
            frame->DestroyWindow();
        }
        delete frame;
        sub->m_pConfFrame = nullptr;
    }
    // Its conference would call a freed sink with the answer to the leave.
    if (IConference* conference = sub->GetConference()) {
        IConference::DestoryInstance(conference);
        sub->SetConference(nullptr);
    }
    delete sub;
    m_pManage->m_pSubConf = nullptr;
}

// Opens the window of a sub-conference and returns 1, or 0 when none was opened. It serves a
// creation, whose manager and conference are already prepared, and a plain join, for which both
// are made here.
int CSubConfManage::CreateSubConfFrame(CSubConfInfo* aNode)
{
    if (m_pManage->IsSubConfWindowOpen()) {
        ::MessageBoxA(m_hWnd, CConfManage::LoadResString(kPanelStringAlreadyOpen).c_str(),
                      CConfManage::LoadResString(kPanelStringMeeting).c_str(), MB_OK);
        return 0;
    }
    if (aNode == nullptr) {
        return 0;
    }
    // A closed sub-conference window leaves its manager and frame objects behind; they are freed
    // before m_pSubConf is overwritten.
    TakeDownSubConf();
    IConference* main = m_pManage->GetConference();
    if (m_pPreparedManage == nullptr) {
        auto* fresh = new (std::nothrow) CConfManage();
        if (fresh == nullptr) {
            return 0;
        }
        CQuenSubConference copy = aNode->m_SubConf;
        IConference* conference = nullptr;
        // A result other than 0 means failure. The new manager is not yet stored anywhere, so it
        // is deleted on the spot.
        if (main == nullptr || main->CreateSubConference(copy, m_pManage->m_ConfCreateInfo.m_UserInfo.GetImUserId(),
                                                         fresh, &conference) != 0) {
            delete fresh;
            return 0;
        }
        m_pPreparedManage = fresh;
        m_pPreparedConf = conference;
    }
    CConfManage* sub = m_pPreparedManage;
    // Ownership passes to m_pSubConf. Without the null, DropPrepared or the destructor would
    // delete the same manager a second time.
    m_pPreparedManage = nullptr;
    m_pManage->m_pSubConf = sub;
    sub->m_pMainConf = m_pManage;
    sub->m_bMainConf = 0;
    auto* frame = new (std::nothrow) CMainFrame(sub);
    if (frame == nullptr) {
        delete sub;
        m_pManage->m_pSubConf = nullptr;
        return 0;
    }
    sub->m_pConfFrame = frame;
    sub->m_OwnSubConf.m_SubConf = aNode->m_SubConf;
    sub->m_OwnSubConf.m_bEntered = aNode->m_bEntered;
    sub->InitFromMainConf();
    // From here the conference belongs to the sub-manager, so TakeDownSubConf releases it too if
    // the window cannot be created.
    sub->SetConference(m_pPreparedConf);
    m_pPreparedConf = nullptr;
    if (frame->CreateEx(nullptr, RECT{0, 0, 0, 0}, WS_OVERLAPPEDWINDOW) != nullptr) {
        ::SetTimer(m_pManage->m_hMainWnd, kPanelSubConfTimer, kPanelSubConfPeriod, nullptr);
        m_pManage->HideConfWindows();
        ShowSubConfFrame();
        return 1;
    }
    TakeDownSubConf();
    ::MessageBoxA(m_hWnd, CConfManage::LoadResString(kPanelStringFrameFailed).c_str(),
                  CConfManage::LoadResString(kPanelStringMeeting).c_str(), MB_ICONEXCLAMATION);
    return 0;
}

// Only sends the request. The row moves to the ended list when the removal comes back through
// OnChannelUpdate.
void CSubConfManage::DestroySubConf(CSubConfInfo* aNode)
{
    if (aNode != nullptr && m_pManage->GetConference() != nullptr) {
        m_pManage->GetConference()->DestorySubConference(aNode->m_SubConf.m_ConfInfo.m_confID);
    }
}

void CSubConfManage::OnLinkClick(HWND aList, int aItem, int aSubItem)
{
    if (aList != m_Lists[0].m_hWnd) {
        return;
    }
    CSubConfInfo* node = GetRowNode(aItem);
    if (aSubItem == COLUMN_JOIN) {
        // While a creation is waiting for its answer a click on Join is ignored, because
        // CreateSubConfFrame would take the prepared manager for the wrong sub-conference.
        if (m_strSubConfCheck.empty()) {
            CreateSubConfFrame(node);
        }
        return;
    }
    // The role is read at the time of the click, as it may have changed since the row was drawn.
    const DWORD role = m_pManage->m_ConfCreateInfo.m_UserInfo.GetRole();
    if (aSubItem != COLUMN_END ||
        !(CConfManage::IsHostRole(role) || CConfManage::IsPresentorRole(role) || CConfManage::IsAssistantRole(role))) {
        return;
    }
    // Cancel is the default button, so pressing Enter by reflex does not end the sub-conference
    // for everybody.
    if (::MessageBoxA(m_hWnd, CConfManage::LoadResString(kPanelStringEndQuestion).c_str(),
                      CConfManage::LoadResString(kPanelStringMeeting).c_str(),
                      MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK) {
        DestroySubConf(node);
    }
}

namespace {

// Walks from the main manager to the sub-conference's frame and gives null if a link is absent or
// the window is gone, so callers need a single test.
CMainFrame* PanelSubConfFrame(CConfManage* aManage)
{
    CConfManage* sub = aManage != nullptr ? aManage->m_pSubConf : nullptr;
    CMainFrame* frame = sub != nullptr ? sub->m_pConfFrame : nullptr;
    return frame != nullptr && frame->IsWindow() ? frame : nullptr;
}

void PanelShowMainView(CConfManage* aManage, int aShow)
{
    if (aManage->m_pConfFrame != nullptr && aManage->m_pConfFrame->GetView().IsWindow()) {
        aManage->m_pConfFrame->GetView().ShowWindow(aShow);
    }
}

} // namespace

BOOL CSubConfManage::IsSubConfActive() const
{
    return PanelSubConfFrame(m_pManage) != nullptr;
}

// Brings the sub-conference to the front and hides the main view, so one of the two is on show. A
// frame already visible is left as it is.
void CSubConfManage::ShowSubConfFrame()
{
    CMainFrame* frame = PanelSubConfFrame(m_pManage);
    if (frame == nullptr || frame->IsWindowVisible()) {
        return;
    }
    RECT r{};
    frame->GetWindowRect(&r);
    // The height shrinks by one pixel, 700 to 699 for instance, before the frame is restored and
    // maximized.
    frame->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top - 1, TRUE);
    frame->ShowWindow(SW_RESTORE);
    frame->ShowWindow(SW_MAXIMIZE);
    PanelShowMainView(m_pManage, SW_HIDE);
}

// The reverse of ShowSubConfFrame. If the frame is absent or already hidden, the main view is not
// touched.
void CSubConfManage::HideSubConfFrame()
{
    CMainFrame* frame = PanelSubConfFrame(m_pManage);
    if (frame == nullptr || !frame->IsWindowVisible()) {
        return;
    }
    frame->ShowWindow(SW_HIDE);
    PanelShowMainView(m_pManage, SW_SHOW);
}

// Destroys the window but keeps the frame and manager objects, which TakeDownSubConf frees before
// the next sub-conference opens. IsSubConfActive is false from then on.
void CSubConfManage::DestroySubConfFrame()
{
    if (CMainFrame* frame = PanelSubConfFrame(m_pManage)) {
        frame->DestroyWindow();
    }
}
