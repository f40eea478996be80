#pragma once
// CCallingAttendeeDlg: the answer to a roll call. It counts the caller's time limit down once a second and closes
// itself when it runs out; the button answers the caller and closes it. Modeless, one a frame. UI thread only.
#include <memory>

#include "KwAtlWindow.h"
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"

class CConfManage;
class CPellamBmpButton;

class KW_MEETCORE_EXPORT CCallingAttendeeDlg : public CDialogImpl<CCallingAttendeeDlg>
{
public:
    enum
    {
        IDD = 269
    };
    static constexpr int kAnswerId = 1097;
    static constexpr int kCountId = 1099;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTickMs = 1000;

    BEGIN_MSG_MAP(CCallingAttendeeDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kAnswerId, OnAnswer)
    REFLECT_NOTIFICATIONS() // the owner-drawn button draws itself
    END_MSG_MAP()

    explicit CCallingAttendeeDlg(CConfManage* aManage);
    CCallingAttendeeDlg(const CCallingAttendeeDlg&) = delete;
    CCallingAttendeeDlg& operator=(const CCallingAttendeeDlg&) = delete;
    ~CCallingAttendeeDlg() override;

    // Modeless; made here, where the module's resources are.
    HWND Create(HWND aParent, LPARAM aInit = 0);

    // Before Create: the seconds the caller gives and who called.
    void SetCallingParam(int aTimeLimit, const CQuenSID& aCaller);
    int GetSecondsLeft() const { return m_nSecondsLeft; }
    const CQuenSID& GetCaller() const { return m_Caller; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorStatic(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnAnswer(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

private:
    void ShowCount();

    CConfManage* m_pManage;
    std::unique_ptr<CPellamBmpButton> m_pAnswer;
    HBRUSH m_hBrush = nullptr;
    int m_nSecondsLeft = 0;
    CQuenSID m_Caller;
    UINT_PTR m_nTimer = 0;
};
