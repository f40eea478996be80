#pragma once
// CMPQualityDlg: the quality button's custom choice (template 6527), the picture size and the bit rate the owner
// encodes with, each from a flat drop-down list; OK keeps both choices. UI thread only.
#include "CFlatComboBox.h"
#include "CMPBitmapButton.h"
#include "KwAtlWindow.h"

class CMPQualityDlg : public CDialogImpl<CMPQualityDlg>
{
public:
    enum
    {
        IDD = 6527,
        kSizeList = 6528,
        kRateList = 6529,
    };
    static constexpr COLORREF kBackground = RGB(186, 202, 225);

    BEGIN_MSG_MAP(CMPQualityDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnStaticColour)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CMPQualityDlg(int aSizeIndex, int aRateIndex) : m_sizeIndex(aSizeIndex), m_rateIndex(aRateIndex) {}
    CMPQualityDlg(const CMPQualityDlg&) = delete;
    CMPQualityDlg& operator=(const CMPQualityDlg&) = delete;
    ~CMPQualityDlg() override = default;

    int SizeIndex() const { return m_sizeIndex; }
    int RateIndex() const { return m_rateIndex; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStaticColour(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void Centre();

    int m_sizeIndex;
    int m_rateIndex;
    CFlatComboBox m_sizeList;
    CFlatComboBox m_rateList;
    CMPBitmapButton m_ok;
    CMPBitmapButton m_cancel;
};
