/*
 * Offers the documents shared in a sub-conference as a check list and hands the ticked ones to the
 * main conference. InitList fills the rows from the document-sharing component and stores the
 * document id as the row's item data; OnOK reads the ids back through GetCheckedDocuments, so a
 * row's text plays no part in the choice. The component is fetched afresh at each use and may be
 * null, in which case the list stays empty and OK just closes.
 */
#include "SubConfDocDlg.h"

#include <algorithm>
#include <string>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "IComponentDV.h"
#include "KwControlsListView.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformCodePages.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr int kButtonWidth = 55;
constexpr int kButtonHeight = 20;

// Converts from the system ANSI code page. With -1 as the length the count includes the
// terminator: "abc" gives n = 4, a buffer of 4 and, after the resize, a length of 3.
std::u16string Wide(const CKwString& aText)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, aText.c_str(), -1, nullptr, 0);
    // A failed conversion gives n = 0; one zero unit is still allocated, so the length scan below
    // finds a terminator and the result is empty.
    std::u16string wide(static_cast<size_t>(std::max(n, 1)), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, aText.c_str(), -1, reinterpret_cast<LPWSTR>(wide.data()), n);
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return wide;
}

} // namespace

CSubConfDocDlg::CSubConfDocDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CSubConfDocDlg::~CSubConfDocDlg() = default;

INT_PTR CSubConfDocDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CSubConfDocDlg>::DoModal(aParent, aInit);
}

HWND CSubConfDocDlg::Create(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CSubConfDocDlg>::Create(aParent, aInit);
}

BOOL CSubConfDocDlg::HasDocuments() const
{
    IComponentDV* component = m_pManage->m_DVManage.GetComponent();
    if (component == nullptr) {
        return FALSE;
    }
    std::vector<CDVDocumentRecord> documents;
    component->GetDocumentList(documents);
    return documents.empty() ? FALSE : TRUE;
}

LRESULT CSubConfDocDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pManage->m_hMainWnd != nullptr) {
        CenterWindow(m_pManage->m_hMainWnd);
    }
    InitList();
    InitButton(*m_pOK, IDOK, 151, 152);
    InitButton(*m_pCancel, IDCANCEL, 155, 156);
    return TRUE;
}

void CSubConfDocDlg::InitList()
{
    HWND list = GetDlgItem(kListId);
    if (list == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(list, &client);
    // Leaves 20 pixels of the client width free: a list 300 wide passes 280.
    InitCheckList(list, client.right - client.left - 20);

    IComponentDV* component = m_pManage->m_DVManage.GetComponent();
    if (component == nullptr) {
        return;
    }
    std::vector<CDVDocumentRecord> documents;
    component->GetDocumentList(documents);
    int row = 0;
    for (const CDVDocumentRecord& document : documents) {
        std::u16string name = Wide(document.m_strName);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = reinterpret_cast<LPWSTR>(name.data());
        item.lParam = static_cast<LPARAM>(document.m_dwDocID);
        // The index moves on only after a successful insert, so a refused row leaves no gap in the
        // numbers that follow.
        if (::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) >= 0) {
            ++row;
        }
    }
}

void CSubConfDocDlg::InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    HWND button = GetDlgItem(aId);
    if (button == nullptr || !aButton.SubclassWindow(button)) {
        return;
    }
    aButton.SetBitmaps(aNormal, aPressed, aPressed);
    ::SetWindowPos(button, nullptr, 0, 0, kButtonWidth, kButtonHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CSubConfDocDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_pManage->m_hBrushLight);
    return 1;
}

LRESULT CSubConfDocDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam));
}

// Reads the live list control, so it must be called while the dialog window exists; after DoModal
// returns there is nothing left to read.
std::vector<DWORD> CSubConfDocDlg::GetCheckedDocuments() const
{
    return CheckedItemData(::GetDlgItem(m_hWnd, kListId));
}

LRESULT CSubConfDocDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    const std::vector<DWORD> ids = GetCheckedDocuments();
    IComponentDV* component = m_pManage->m_DVManage.GetComponent();
    CConfManage* main = m_pManage->m_pMainConf;
    // With nothing ticked, no main conference or no component there is no transfer, yet the dialog
    // still ends with IDOK.
    if (main != nullptr && !ids.empty() && component != nullptr) {
        component->TransferDocuments(ids, main->m_ConfInfo, main->m_DVManage.GetSessionKey(), m_pManage->m_ConfInfo,
                                     m_pManage->m_DVManage.GetSessionKey());
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CSubConfDocDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
