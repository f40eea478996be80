#include "CRecorderOptionsDlg.h"

#include <cstdio>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"

CRecorderOptionsDlg::~CRecorderOptionsDlg()
{
    if (m_hBack != nullptr)
        DeleteObject(m_hBack);
}

LRESULT CRecorderOptionsDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hBack = CreateSolidBrush(kBack);
    const BOOL screen = IsCodecAvailable(CODEC_MSS2) != 0;
    const BOOL video = IsCodecAvailable(CODEC_WMV2) != 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kScreenCodec), screen);
    ::EnableWindow(::GetDlgItem(m_hWnd, kVideoCodec), video);
    ::CheckRadioButton(m_hWnd, kScreenCodec, kVideoCodec, m_Codec == CODEC_MSS2 ? kScreenCodec : kVideoCodec);
    HWND rates = ::GetDlgItem(m_hWnd, kRates);
    for (int rate = kHighestRate; rate >= 1; --rate) {
        char text[16];
        snprintf(text, sizeof(text), "%d FPS", rate);
        ::SendMessageA(rates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // A rate outside the list selects its first entry.
    const int position = m_Rate >= 1 && m_Rate <= kHighestRate ? kHighestRate - m_Rate : 0;
    ::SendMessageA(rates, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    return TRUE;
}

LRESULT CRecorderOptionsDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    return 0;
}

LRESULT CRecorderOptionsDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    FillRect(reinterpret_cast<HDC>(aWParam), &r, m_hBack);
    return 1;
}

LRESULT CRecorderOptionsDlg::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    SetBkColor(reinterpret_cast<HDC>(aWParam), kBack);
    return reinterpret_cast<LRESULT>(m_hBack);
}

LRESULT CRecorderOptionsDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    m_Codec = ::IsDlgButtonChecked(m_hWnd, kScreenCodec) == BST_CHECKED ? CODEC_MSS2 : CODEC_WMV2;
    const LRESULT position = ::SendDlgItemMessageA(m_hWnd, kRates, LB_GETCURSEL, 0, 0);
    if (position >= 0 && position < kHighestRate)
        m_Rate = kHighestRate - static_cast<int>(position);
    EndDialog(IDOK);
    return 0;
}

LRESULT CRecorderOptionsDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
