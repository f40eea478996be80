#pragma once
// CAddConfTime: asks for more meeting time, 0 to 60 minutes in quarter hours. The controller grants every
// request. Run modally. UI thread only.
#include <array>

#include "KwAtlWindow.h"
#include "KwControlsStandard.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CConfManage;

class KW_MEETCORE_EXPORT CAddConfTime : public CDialogImpl<CAddConfTime>
{
public:
    enum
    {
        IDD = 279
    };
    static constexpr int kListId = 1150;
    static constexpr std::array<int, 5> kMinutes = {0, 15, 30, 45, 60};

    BEGIN_MSG_MAP(CAddConfTime)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    explicit CAddConfTime(CConfManage* aManage) : m_pManage(aManage) {}
    CAddConfTime(const CAddConfTime&) = delete;
    CAddConfTime& operator=(const CAddConfTime&) = delete;

    INT_PTR DoModal(HWND aParent = nullptr, LPARAM aInit = 0);
    // The minutes asked for by the last OK.
    int GetMinutes() const { return m_nMinutes; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnOk(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCancel(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    CConfManage* m_pManage;
    int m_nMinutes = 0;
};
