#include "NumberInputDlg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "CFlatEdit.h"
#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "MeetDialogShared.h"
#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwUserDialogs.h"

namespace {

constexpr COLORREF kLoopStaticBack = RGB(201, 215, 235);
constexpr COLORREF kLoopEditBorder = RGB(149, 167, 192);
constexpr UINT kLoopCaption = 8616;
constexpr UINT kLoopTextInterval = 8617;
constexpr UINT kLoopTextCount = 8618;
constexpr int kLoopReadLimit = 64; // 63 characters and the end

} // namespace

CNumberInputDlg::CNumberInputDlg(CConfManage* aManage)
    : m_pManage(aManage), m_pInterval(std::make_unique<CFlatEdit>()), m_pCount(std::make_unique<CFlatEdit>()),
      m_pOK(std::make_unique<CPellamBmpButton>()), m_pCancel(std::make_unique<CPellamBmpButton>())
{}

CNumberInputDlg::~CNumberInputDlg() = default;

INT_PTR CNumberInputDlg::DoModal(HWND aParent, LPARAM aInit)
{
    return CDialogImpl<CNumberInputDlg>::DoModal(aParent, aInit);
}

LRESULT CNumberInputDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND owner = GetParent();
    CenterWindow(owner != nullptr ? owner : m_pManage->m_hMainWnd);
    struct
    {
        CFlatEdit& m_Edit;
        int m_nId;
        const char* m_pszText;
    } const edits[] = {{*m_pInterval, kIntervalId, "30"}, {*m_pCount, kCountId, "1"}};
    for (const auto& e : edits) {
        HWND edit = GetDlgItem(e.m_nId);
        if (edit == nullptr || !e.m_Edit.SubclassWindow(edit)) {
            continue;
        }
        e.m_Edit.SetBorderColor(kLoopEditBorder);
        ::SetWindowTextA(edit, e.m_pszText);
        e.m_Edit.SetSelAll(FALSE);
    }
    InitButton(*m_pOK, IDOK, 151, 152);
    InitButton(*m_pCancel, IDCANCEL, 155, 156);
    return TRUE;
}

void CNumberInputDlg::InitButton(CPellamBmpButton& aButton, int aId, UINT aNormal, UINT aPressed)
{
    InitDialogBmpButton(m_hWnd, aButton, aId, aNormal, aPressed);
}

LRESULT CNumberInputDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnEraseBkgndFill(m_pManage, m_hWnd, reinterpret_cast<HDC>(aWParam));
}

LRESULT CNumberInputDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return ::OnCtlColorStatic(reinterpret_cast<HDC>(aWParam), kLoopStaticBack);
}

LRESULT CNumberInputDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (CFlatEdit* edit : {m_pInterval.get(), m_pCount.get()}) {
        if (edit->m_hWnd != nullptr) {
            edit->UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}

BOOL CNumberInputDlg::ReadNumber(int aId, int& aValue) const
{
    char text[kLoopReadLimit] = "";
    ::GetDlgItemTextA(m_hWnd, aId, text, kLoopReadLimit);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text) {
        return FALSE;
    }
    // Out of range reads as the nearest bound, which the checks then refuse or accept as such.
    if (value > INT_MAX || (errno == ERANGE && value > 0)) {
        aValue = INT_MAX;
    } else if (value < INT_MIN || (errno == ERANGE && value < 0)) {
        aValue = INT_MIN;
    } else {
        aValue = static_cast<int>(value);
    }
    return TRUE;
}

void CNumberInputDlg::Refuse(UINT aText)
{
    const CKwString text = CConfManage::LoadResString(aText);
    const CKwString caption = CConfManage::LoadResString(kLoopCaption);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

LRESULT CNumberInputDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    int interval = 0;
    int count = 0;
    if (!ReadNumber(kIntervalId, interval) || interval < kMinInterval) {
        Refuse(kLoopTextInterval);
        return 0;
    }
    const auto channels = static_cast<long long>(m_pManage->m_ConfCreateInfo.m_dwVideoChannels);
    if (!ReadNumber(kCountId, count) || count < 1 || count > channels) {
        Refuse(kLoopTextCount);
        return 0;
    }
    m_nInterval = interval;
    m_nCount = count;
    KW_INFO_TRACE("CNumberInputDlg::OnOK, interval " << interval << " count " << count);
    EndDialog(IDOK);
    return 0;
}

LRESULT CNumberInputDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
