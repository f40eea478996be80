#pragma once
// The self recorder's sound device, frame rate (5 to 25 a second) and codec (each offered only when it can be
// made). UI thread only.
#include <vector>

#include "IAsfRecorder.h"
#include "KwAtlWindow.h"

class CSelfRecordDeviceDlg : public CDialogImpl<CSelfRecordDeviceDlg>
{
public:
    enum
    {
        IDD = 17999
    };
    static constexpr int kDevices = 17998;
    static constexpr int kRates = 17997;
    static constexpr int kScreenCodec = 18208;
    static constexpr int kVideoCodec = 18209;
    static constexpr int kRateList[5] = {5, 10, 15, 20, 25};
    static constexpr size_t kMaxDevices = 10;

    BEGIN_MSG_MAP(CSelfRecordDeviceDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    CSelfRecordDeviceDlg(const std::vector<AudioDeviceEntry>& aDevices, size_t aDevice, int aRate, _CodecType aCodec)
        : m_Devices(aDevices), m_Device(aDevice), m_Rate(aRate), m_Codec(aCodec)
    {}
    size_t GetDevice() const { return m_Device; }
    int GetRate() const { return m_Rate; }
    _CodecType GetCodec() const { return m_Codec; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    std::vector<AudioDeviceEntry> m_Devices;
    size_t m_Device;
    int m_Rate;
    _CodecType m_Codec;
};
