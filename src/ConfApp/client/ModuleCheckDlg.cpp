#include "ModuleCheckDlg.h"

#include <string>
#include <tuple>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwControlsListView.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserDialogs.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"
#include "EditableListView.h"
#include "SkinHeaderCtrl.h"

namespace {

constexpr UINT kStringFirstColumn = 76;
constexpr UINT kStringFirstRow = 80;
constexpr UINT kStringReady = 87;
constexpr UINT kStringFailed = 88;
constexpr UINT kStringFrameState = 89;
constexpr int kColumnWidths[CModuleCheckDlg::kColumnCount - 1] = {110, 110, 150};
constexpr int kFixedColumnsWidth = 370;
constexpr DWORD kAudioAllowed = 0x40000000u;

enum Row
{
    ROW_FRAME = 0,
    ROW_VOICE,
    ROW_VIDEO,
    ROW_DOCUMENT,
    ROW_PLAYER,
    ROW_SHARING,
    ROW_LAST
};

std::u16string Wide(const CKwString& aAnsi)
{
    if (aAnsi.empty()) {
        return {};
    }
    std::u16string out(aAnsi.size(), u'\0');
    const int n = ::MultiByteToWideChar(CP_ACP, 0, aAnsi.c_str(), static_cast<int>(aAnsi.size()),
                                        reinterpret_cast<LPWSTR>(out.data()), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

void SetCell(HWND aList, int aRow, int aColumn, const CKwString& aText)
{
    const std::u16string text = Wide(aText);
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text.c_str()));
    ::SendMessageW(aList, LVM_SETITEMTEXTW, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
}

void SetRowData(HWND aList, int aRow, LPARAM aData)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    item.lParam = aData;
    ::SendMessageW(aList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The local node has a camera row under it in the attendee list.
BOOL HasLocalCamera(CConfManage& aManage)
{
    const VistorList* self = aManage.m_ConfVLManage.FindVisitorList(aManage.m_ConfCreateInfo.m_UserInfo.GetUserId());
    return self != nullptr && self->pChildList != nullptr && self->pChildList->GetHead() != nullptr ? TRUE : FALSE;
}

} // namespace

CModuleCheckDlg::CModuleCheckDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>()),
      m_pHeader(std::make_unique<CSkinHeaderCtrl>()), m_pList(std::make_unique<CEditableListView>())
{}

CModuleCheckDlg::~CModuleCheckDlg()
{
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

INT_PTR CModuleCheckDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CModuleCheckDlg>::DoModal(aParent, aInit);
}

LRESULT CModuleCheckDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    m_hBrush = ::CreateSolidBrush(kBack);
    if (HWND list = GetDlgItem(kListId)) {
        InitList(list);
        FillRows(list);
    }
    for (auto [button, id, normal, pressed] :
         {std::tuple{m_pOK.get(), IDOK, 151u, 152u}, std::tuple{m_pCancel.get(), IDCANCEL, 155u, 156u}}) {
        if (HWND control = GetDlgItem(id)) {
            ::SetWindowLongPtrW(control, GWL_STYLE, ::GetWindowLongPtrW(control, GWL_STYLE) | BS_OWNERDRAW);
            InitDialogBmpButton(m_hWnd, *button, id, normal, pressed);
        }
    }
    return TRUE;
}

void CModuleCheckDlg::InitList(HWND aList)
{
    HFONT font = m_pManage->GetFont();
    if (font != nullptr) {
        ::SendMessageW(aList, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND header = reinterpret_cast<HWND>(::SendMessageW(aList, LVM_GETHEADER, 0, 0));
    if (header != nullptr && m_pHeader->SubclassWindow(header)) {
        m_pHeader->SetBkColor(kHeaderBack);
        if (font != nullptr) {
            m_pHeader->SetFont(font);
        }
    }
    const LONG_PTR style = ::GetWindowLongPtrW(aList, GWL_STYLE);
    ::SetWindowLongPtrW(aList, GWL_STYLE, (style & ~LONG_PTR{LVS_SMALLICON}) | LVS_REPORT | LVS_OWNERDRAWFIXED);
    if (m_pList->SubclassWindow(aList)) {
        m_pList->SetFontColor(RGB(0, 0, 0));
        if (font != nullptr) {
            m_pList->SetFont(font);
        }
    }
    ::SendMessageW(aList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES);
    RECT client{};
    ::GetClientRect(aList, &client);
    for (int c = 0; c < kColumnCount; ++c) {
        const std::u16string title = Wide(CConfManage::LoadResString(kStringFirstColumn + static_cast<UINT>(c)));
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        column.fmt = LVCFMT_CENTER;
        column.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(title.c_str()));
        column.cx = c < kColumnCount - 1 ? kColumnWidths[c] : (client.right - client.left) - kFixedColumnsWidth;
        ::SendMessageW(aList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
}

void CModuleCheckDlg::FillRows(HWND aList)
{
    for (int r = 0; r < kRowCount; ++r) {
        const std::u16string title = Wide(CConfManage::LoadResString(kStringFirstRow + static_cast<UINT>(r)));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(title.c_str()));
        ::SendMessageW(aList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    SetCell(aList, ROW_FRAME, 1, CConfManage::LoadResString(kStringFrameState));
    CConfManage& manage = *m_pManage;
    const struct
    {
        int m_nRow;
        CComponentManage* m_pFeature;
    } kFeatures[] = {
        {ROW_VOICE, &manage.m_VoiceManage}, {ROW_VIDEO, &manage.m_VideoManage}, {ROW_DOCUMENT, &manage.m_DVManage},
        {ROW_PLAYER, &manage.m_MPManage},   {ROW_SHARING, &manage.m_ASManage},
    };
    for (const auto& f : kFeatures) {
        CKwString failureTitle;
        CKwString failureText;
        BOOL ready = FALSE;
        if (f.m_pFeature->IsComponentReady()) {
            ready = f.m_pFeature->CheckFailure(failureTitle, failureText) != 0 ? TRUE : FALSE;
        }
        if (ready && f.m_nRow == ROW_VOICE) {
            ready = (manage.m_ConfCreateInfo.m_UserInfo.GetStatus() & kAudioAllowed) != 0 ? TRUE : FALSE;
        } else if (ready && f.m_nRow == ROW_VIDEO) {
            ready = HasLocalCamera(manage);
        }
        if (ready) {
            SetCell(aList, f.m_nRow, 1, CConfManage::LoadResString(kStringReady));
            SetRowData(aList, f.m_nRow, kRowReady);
            continue;
        }
        SetCell(aList, f.m_nRow, 1, CConfManage::LoadResString(kStringFailed));
        SetRowData(aList, f.m_nRow, kRowFailed);
        SetCell(aList, f.m_nRow, 2, failureTitle);
        SetCell(aList, f.m_nRow, 3, failureText);
    }
    SetCell(aList, ROW_LAST, 1, CConfManage::LoadResString(kStringReady));
    SetRowData(aList, ROW_LAST, kRowReady);
}

LRESULT CModuleCheckDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_hBrush);
    return 1;
}

LRESULT CModuleCheckDlg::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(m_hBrush);
}

LRESULT CModuleCheckDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pHeader->m_hWnd != nullptr) {
        m_pHeader->UnsubclassWindow();
    }
    if (m_pList->m_hWnd != nullptr) {
        m_pList->UnsubclassWindow();
    }
    for (CPellamBmpButton* button : {m_pOK.get(), m_pCancel.get()}) {
        if (button->m_hWnd != nullptr) {
            button->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CModuleCheckDlg::OnClose(WORD, WORD aId, HWND, BOOL&)
{
    EndDialog(aId);
    return 0;
}
