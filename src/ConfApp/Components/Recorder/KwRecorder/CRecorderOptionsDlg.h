#pragma once
// The recorder's options: the screen codec or the video codec (each offered only when it can be made) and the
// frame rate, 15 down to 1 frames a second. UI thread only.
#include "IAsfRecorder.h"
#include "KwAtlWindow.h"

class CRecorderOptionsDlg : public CDialogImpl<CRecorderOptionsDlg>
{
public:
    enum
    {
        IDD = 18212
    };
    static constexpr int kScreenCodec = 18208;
    static constexpr int kVideoCodec = 18209;
    static constexpr int kRates = 18211;
    static constexpr int kOk = 18205;
    static constexpr int kCancel = 18206;
    static constexpr int kHighestRate = 15;
    static constexpr COLORREF kBack = RGB(224, 232, 243);

    BEGIN_MSG_MAP(CRecorderOptionsDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    COMMAND_ID_HANDLER(kOk, OnOk)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(kCancel, OnCancel)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    CRecorderOptionsDlg(_CodecType aCodec, int aRate) : m_Codec(aCodec), m_Rate(aRate) {}
    ~CRecorderOptionsDlg() override;

    _CodecType GetCodec() const { return m_Codec; }
    int GetRate() const { return m_Rate; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    _CodecType m_Codec;
    int m_Rate;
    HBRUSH m_hBack = nullptr;
};
