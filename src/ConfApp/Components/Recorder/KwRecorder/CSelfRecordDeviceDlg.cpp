#include "CSelfRecordDeviceDlg.h"

#include <cstdio>

#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"

LRESULT CSelfRecordDeviceDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND devices = GetDlgItem(kDevices);
    for (size_t i = 0; i < m_Devices.size() && i < kMaxDevices; ++i)
        ::SendMessageW(devices, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_Devices[i].szDescription));
    ::SendMessageW(devices, LB_SETCURSEL, m_Device, 0);
    HWND rates = GetDlgItem(kRates);
    int position = 0; // a rate not in the list selects the first
    for (int i = 0; i < 5; ++i) {
        char text[16];
        snprintf(text, sizeof text, "%d FPS", kRateList[i]);
        ::SendMessageA(rates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (kRateList[i] == m_Rate)
            position = i;
    }
    ::SendMessageA(rates, LB_SETCURSEL, static_cast<WPARAM>(position), 0);
    ::CheckRadioButton(m_hWnd, kScreenCodec, kVideoCodec, m_Codec == CODEC_MSS2 ? kScreenCodec : kVideoCodec);
    ::EnableWindow(GetDlgItem(kScreenCodec), IsCodecAvailable(CODEC_MSS2) != 0);
    ::EnableWindow(GetDlgItem(kVideoCodec), IsCodecAvailable(CODEC_WMV2) != 0);
    return TRUE;
}

LRESULT CSelfRecordDeviceDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    const LRESULT device = ::SendDlgItemMessageW(m_hWnd, kDevices, LB_GETCURSEL, 0, 0);
    if (device >= 0)
        m_Device = static_cast<size_t>(device);
    const LRESULT rate = ::SendDlgItemMessageW(m_hWnd, kRates, LB_GETCURSEL, 0, 0);
    m_Rate = rate >= 0 && rate < 5 ? kRateList[rate] : 0;
    if (m_Rate == 0)
        m_Rate = 5;
    m_Codec = ::IsDlgButtonChecked(m_hWnd, kScreenCodec) == BST_CHECKED ? CODEC_MSS2 : CODEC_WMV2;
    EndDialog(IDOK);
    return 0;
}

LRESULT CSelfRecordDeviceDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
