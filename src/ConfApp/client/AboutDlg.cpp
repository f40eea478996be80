#include "AboutDlg.h"

#include "CColorLabel.h"
#include "CHyperLink.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "CustomConfig.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetDialogShared.h"

namespace {

constexpr int kVersionRead = 100;

// A picture control shows aPicture when it loaded.
void ShowPicture(HWND aDialog, int aId, HBITMAP aPicture)
{
    if (aPicture != nullptr) {
        ::SendDlgItemMessageA(aDialog, aId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(aPicture));
    }
}

} // namespace

CAboutDlg::CAboutDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pOK(std::make_unique<CPellamBmpButton>()), m_pVersion(std::make_unique<CColorLabel>()),
      m_pLink(std::make_unique<CHyperLink>())
{}

CAboutDlg::~CAboutDlg()
{
    if (m_hBrush != nullptr) {
        ::DeleteObject(m_hBrush);
    }
}

INT_PTR CAboutDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CAboutDlg>::DoModal(aParent, aInit);
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    m_hBrush = ::CreateSolidBrush(kBack);
    InitDialogBmpButtonSized(m_hWnd, *m_pOK, IDOK, 151, 152, 152);
    if (HWND version = GetDlgItem(kVersionId)) {
        m_pVersion->SubclassWindow(version);
        m_pVersion->SetFillColor(kBack);
        m_pVersion->SetFont(m_pManage->GetFont());
    }
    CCustomConfig& custom = CCustomConfig::Instance();
    custom.Init();
    CKwString label;
    if (custom.GetString("Custom_About", "about_label", label) && !label.empty()) {
        ::SetDlgItemTextA(m_hWnd, kLinkId, CCustomConfig::IsNull(label) ? "" : label.c_str());
    }
    m_strLink = kHomePage;
    const CKwString url = custom.GetAboutUrl();
    if (!url.empty()) {
        m_strLink = CCustomConfig::IsNull(url) ? CKwString() : url;
    }
    if (HWND link = GetDlgItem(kLinkId)) {
        if (m_pLink->CreateFromStatic(link)) {
            m_pLink->SetBkColor(kBack);
            m_pLink->SetURL(m_strLink.c_str());
        }
    }
    const CKwString copyright = custom.GetAboutCopyright();
    if (!copyright.empty()) {
        ::SetDlgItemTextA(m_hWnd, kCopyrightId, copyright.c_str());
    }
    ShowPicture(m_hWnd, kPictureId, custom.GetAboutBitmap());
    ShowPicture(m_hWnd, kProductPictureId, custom.GetAboutProductBitmap());
    char line[kVersionRead] = {};
    ::GetDlgItemTextA(m_hWnd, kVersionId, line, kVersionRead);
    const CKwString version = CCustomConfig::ApplyVersion(line, custom.GetAboutVersion());
    if (version != line) {
        ::SetDlgItemTextA(m_hWnd, kVersionId, version.c_str());
    }
    return TRUE;
}

LRESULT CAboutDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_hBrush);
    return 1;
}

LRESULT CAboutDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    ::SetBkColor(dc, kBack);
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CAboutDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pVersion->m_hWnd != nullptr) {
        m_pVersion->UnsubclassWindow();
    }
    if (m_pLink->m_hWnd != nullptr) {
        m_pLink->DestroyWindow();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CAboutDlg::OnClose(WORD, WORD aId, HWND, BOOL&)
{
    EndDialog(aId);
    return 0;
}
