#include "UserChoiceDlg.h"

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwTrace.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"
#include "MeetDialogShared.h"

namespace {

constexpr UINT kChoicePictures = 4604;
constexpr UINT kChoiceCloseDisabled = 4605;
constexpr UINT kChoiceClosePressed = 4606;
constexpr UINT kChoiceClose = 4607;
constexpr int kChoiceMarkColumn = 30;
constexpr UINT kChoiceViewVideo = 40058;
constexpr UINT kChoiceCancelVideo = 40059;

} // namespace

CUserChoiceDlg::CUserChoiceDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pClose(std::make_unique<CPellamBmpButton>())
{}

CUserChoiceDlg::~CUserChoiceDlg()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    for (HBRUSH* brush : {&m_hWhite, &m_hStrip}) {
        if (*brush != nullptr) {
            ::DeleteObject(*brush);
            *brush = nullptr;
        }
    }
}

void CUserChoiceDlg::Open(HWND aOwner)
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return;
    }
    m_hWnd = nullptr;
    HWND owner = aOwner != nullptr ? aOwner : ::GetActiveWindow();
    SetAnchorWnd(owner);
    if (Create(owner) != nullptr) {
        ShowWindow(SW_SHOW);
    }
}

LRESULT CUserChoiceDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hWhite == nullptr) {
        m_hWhite = ::CreateSolidBrush(RGB(255, 255, 255));
        m_hStrip = ::CreateSolidBrush(kMeetStaticBack);
    }
    RECT client{};
    GetClientRect(&client);
    m_List.SetSink(this);
    m_List.SetVLManage(&m_pManage->m_ConfVLManage);
    m_List.SetNameColumn(1);
    m_List.SetNameFont(m_pManage->m_hFont);
    m_List.Create(m_hWnd, RECT{0, 0, client.right, client.bottom - kStripHeight}, nullptr,
                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_REPORT | LVS_SINGLESEL |
                      LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
                  0, kListId);
    const DWORD ex = static_cast<DWORD>(::SendMessageW(m_List, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    ::SendMessageW(m_List, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    m_hImages = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 0);
    if (HBITMAP pictures = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kChoicePictures))) {
        ImageList_AddMasked(m_hImages, pictures, RGB(255, 0, 255));
        ::DeleteObject(pictures);
    }
    // The list keeps the pictures and destroys them with itself.
    ::SendMessageW(m_List, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hImages));
    ::SendMessageW(m_List, LVM_SETBKCOLOR, 0, RGB(255, 255, 255));
    const struct
    {
        const char16_t* m_pszName;
        int m_nWidth;
    } columns[] = {{u"CHOICE", kChoiceMarkColumn}, {u"USERNAME", client.right - kChoiceMarkColumn}};
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[c].m_nWidth;
        column.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(columns[c].m_pszName));
        ::SendMessageW(m_List, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    InitDialogBmpButtonSized(m_hWnd, *m_pClose, kCloseId, kChoiceClose, kChoiceClosePressed, kChoiceCloseDisabled);
    ::EnableWindow(GetDlgItem(kCloseId), TRUE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CenterWindow(m_hAnchor);
    Fill();
    return TRUE;
}

void CUserChoiceDlg::Fill()
{
    m_Users.clear();
    m_nChosen = -1;
    ::SendMessageW(m_List, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (VistorList* top = m_pManage->m_ConfVLManage.GetHead(); top != nullptr; top = top->pNext) {
        if (top->pChildList == nullptr) {
            continue;
        }
        const bool single = top->pChildList->GetCount() < 2;
        for (VistorList* child = top->pChildList->GetHead(); child != nullptr; child = child->pNext) {
            const DWORD status = child->userInfo.GetStatus();
            if ((status & KW_STATE_CAMERA) == 0) {
                continue;
            }
            m_Users.push_back(child->userInfo);
            const CKwString& bytes = single ? top->userInfo.GetImUserName() : child->userInfo.GetImUserName();
            std::u16string name(bytes.size() / 2, u'\0');
            for (size_t i = 0; i < name.size(); ++i) {
                name[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
            }
            const bool open = (status & KW_STATE_NEW_VIDEO) != 0;
            int mark = m_nMode == 0 ? (open ? kMarkChosen : kMarkNotChosen) : (open ? kMarkChecked : kMarkUnchecked);
            if (m_nMode == 0 && open) {
                m_nChosen = row;
            }
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = row;
            item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u""));
            item.iImage = mark;
            item.lParam = static_cast<LPARAM>(CConfVLManage::GetDisplayNodeUserId(child));
            ::SendMessageW(m_List, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            LVITEMW text{};
            text.iSubItem = 1;
            text.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
            ::SendMessageW(m_List, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
            ++row;
        }
    }
    m_List.Invalidate();
}

int CUserChoiceDlg::GetRowCount() const
{
    return m_List.m_hWnd != nullptr ? static_cast<int>(::SendMessageW(m_List.m_hWnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int CUserChoiceDlg::GetRowMark(int aRow) const
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = aRow;
    item.iImage = -1;
    ::SendMessageW(m_List.m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

void CUserChoiceDlg::SetRowMark(int aRow, int aMark)
{
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = aRow;
    item.iImage = aMark;
    ::SendMessageW(m_List.m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

LPARAM CUserChoiceDlg::RowData(int aRow) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    return ::SendMessageW(m_List.m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

void CUserChoiceDlg::OnLinkCtrlClick(HWND, int aItem, int aFlag)
{
    if (aFlag != 0) {
        return;
    }
    KW_INFO_TRACE("OnLinkCtrlClick");
    CConfVLManage& model = m_pManage->m_ConfVLManage;
    VistorList* node = model.FindVisitorListById(static_cast<DWORD>(RowData(aItem)));
    if (node == nullptr) {
        return; // left the meeting
    }
    const bool open = (node->userInfo.GetStatus() & KW_STATE_NEW_VIDEO) != 0;
    CVLWindow& requests = m_pManage->m_VLWindow;
    if (m_nMode == 1) {
        requests.RequestOP(open ? kChoiceCancelVideo : kChoiceViewVideo, node, FALSE);
        SetRowMark(aItem, open ? kMarkUnchecked : kMarkChecked);
    } else if (!open) {
        requests.RequestOP(kChoiceViewVideo, node, FALSE);
        SetRowMark(aItem, kMarkChosen);
        if (m_nChosen >= 0 && m_nChosen != aItem) {
            if (VistorList* before = model.FindVisitorListById(static_cast<DWORD>(RowData(m_nChosen)))) {
                requests.RequestOP(kChoiceCancelVideo, before, FALSE);
            }
            SetRowMark(m_nChosen, kMarkNotChosen);
        }
        m_nChosen = aItem;
    }
    m_List.Invalidate();
}

LRESULT CUserChoiceDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    RECT client{};
    GetClientRect(&client);
    RECT top = client;
    top.bottom = client.bottom - kStripHeight;
    RECT strip = client;
    strip.top = top.bottom;
    ::FillRect(dc, &top, m_hWhite);
    ::FillRect(dc, &strip, m_hStrip);
    return 1;
}

LRESULT CUserChoiceDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam), RGB(255, 255, 255));
}

LRESULT CUserChoiceDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_pClose->UnsubclassWindow();
    if (m_List.m_hWnd != nullptr && ::IsWindow(m_List.m_hWnd)) {
        m_List.DestroyWindow();
    }
    m_List.m_hWnd = nullptr;
    m_hImages = nullptr; // the list destroyed its pictures
    aHandled = FALSE;
    return 0;
}

LRESULT CUserChoiceDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    return 0;
}
