#pragma once
// CMainFrame: the top-level window of one conference (the main one, or a sub-conference's beside it). It holds the
// menu in a command bar, the view with the conference windows and the roll-call windows; it starts the conference
// when it is created, re-creates a lost one on its connect timer within the reconnect time, asks before the user
// leaves and leads the way out. Its controller is given and outlives it. UI thread only.
#include <vector>

#include "ConfView.h"
#include "ConfWindows.h"
#include "KwAtlFrame.h"
#include "KwMeetCoreExport.h"

class CConfManage;

// The frame's timers.
constexpr UINT_PTR TIME_CONF_CONNECT = 0x2000;
constexpr UINT_PTR TIME_CONF_CLOSE = 0x3000;
constexpr UINT_PTR TIME_CONF_RECONNECT = 0x5000;
constexpr UINT_PTR TIME_CONF_FLASH = 0x6000;
constexpr UINT_PTR TIME_CONF_SUBCONF = 0x7000; // 500 ms while a sub-conference is entered
constexpr UINT_PTR TIME_CONF_HANDCLAP = 0x9000; // 500 ms while the applause plays
constexpr UINT_PTR TIME_CONF_REFRESH = 0xA000; // 600 ms after a roster change: the layout again
// lParam of message 3025 (0: created with every requested session).
constexpr LPARAM KW_CONF_CREATE_NORMAL = 1;
constexpr LPARAM KW_CONF_CREATE_ERROR = 2;
// Sent to the host's window (LoadConf's way) when the user asks to leave: the host decides.
constexpr UINT KW_MSG_HOST_EXIT = 0x8400;

class KW_MEETCORE_EXPORT CMainFrame : public CFrameWindowImpl<CMainFrame>,
                                      public CUpdateUI<CMainFrame>,
                                      public CMessageFilter,
                                      public CIdleHandler
{
public:
    static constexpr UINT kResourceId = 101;
    static constexpr int kMinTrackWidth = 800;
    static constexpr int kMinTrackHeight = 600;

    DECLARE_FRAME_WND_CLASS(reinterpret_cast<LPCWSTR>(u"CMeetCoreFrame"), kResourceId)

    BEGIN_UPDATE_UI_MAP(CMainFrame)
    UPDATE_ELEMENT(59392, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(59393, UPDUI_MENUPOPUP)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CMainFrame)
    MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
    MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(40000, OnExitCommand)
    COMMAND_ID_HANDLER(40053, OnExitCommand)
    COMMAND_RANGE_HANDLER(40001, 40039, OnComponentCommand)
    COMMAND_ID_HANDLER(40040, OnAbout)
    COMMAND_ID_HANDLER(40100, OnModuleCheck)
    COMMAND_ID_HANDLER(40051, OnRecord)
    COMMAND_ID_HANDLER(40052, OnRights)
    COMMAND_ID_HANDLER(40102, OnAVWizard)
    COMMAND_ID_HANDLER(40106, OnSubConfSettings)
    COMMAND_ID_HANDLER(40107, OnSubConfInvite)
    COMMAND_ID_HANDLER(40115, OnH323)
    COMMAND_ID_HANDLER(40122, OnH323)
    COMMAND_ID_HANDLER(40117, OnScreenCap)
    COMMAND_ID_HANDLER(40124, OnScreenCapHideBack)
    COMMAND_ID_HANDLER(40129, OnClearBulletin)
    MESSAGE_HANDLER(10025, OnSubInvite)
    MESSAGE_HANDLER(10028, OnSubConfEntered)
    MESSAGE_HANDLER(10029, OnSubConfBack)
    MESSAGE_HANDLER(10125, OnBulletinRecord)
    MESSAGE_HANDLER(1624, OnBulletinFinished)
    COMMAND_ID_HANDLER(40074, OnAlwaysOnTop)
    COMMAND_ID_HANDLER(40078, OnSynPosition)
    COMMAND_ID_HANDLER(40081, OnUserSetting)
    COMMAND_ID_HANDLER(40085, OnHelp)
    COMMAND_ID_HANDLER(40101, OnReportProblem)
    COMMAND_RANGE_HANDLER(40088, 40095, OnLayoutCommand)
    COMMAND_ID_HANDLER(40103, OnLockConference)
    COMMAND_ID_HANDLER(40104, OnNetworkReport)
    COMMAND_ID_HANDLER(40105, OnModuleCommand)
    COMMAND_RANGE_HANDLER(40243, 40250, OnModuleCommand)
    COMMAND_ID_HANDLER(40108, OnWebaInvite)
    COMMAND_ID_HANDLER(40109, OnHandclap)
    COMMAND_ID_HANDLER(40110, OnNoAction)
    COMMAND_RANGE_HANDLER(40111, 40112, OnVideoLoop)
    COMMAND_ID_HANDLER(40114, OnSynPresentorPosition)
    COMMAND_ID_HANDLER(40118, OnCallingHost)
    COMMAND_ID_HANDLER(40127, OnBulletin)
    COMMAND_ID_HANDLER(40119, OnDualScreen)
    COMMAND_ID_HANDLER(40128, OnSynPresent)
    COMMAND_ID_HANDLER(59392, OnViewToolBar)
    COMMAND_ID_HANDLER(59393, OnViewStatusBar)
    MESSAGE_HANDLER(10026, OnSubInviteDeny)
    MESSAGE_HANDLER(10030, OnLockedNotice)
    MESSAGE_HANDLER(10033, OnCallingResponse)
    MESSAGE_HANDLER(10124, OnTimeNotice)
    CHAIN_MSG_MAP(CUpdateUI<CMainFrame>)
    CHAIN_MSG_MAP(CFrameWindowImpl<CMainFrame>)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(3025, OnInitConfFinish)
    MESSAGE_HANDLER(10032, OnCallingNotice)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DISPLAYCHANGE, OnDisplayChange)
    MESSAGE_RANGE_HANDLER(0x202B, 0x202F, OnReflected)
    MESSAGE_HANDLER(0x2039, OnReflected)
    MESSAGE_HANDLER(0x204E, OnReflected)
    MESSAGE_HANDLER(0x2111, OnReflected)
    MESSAGE_RANGE_HANDLER(0x2114, 0x2115, OnReflected)
    MESSAGE_RANGE_HANDLER(0x2132, 0x2138, OnReflected)
    MESSAGE_HANDLER(0x2210, OnReflected)
    END_MSG_MAP()

    explicit CMainFrame(CConfManage* aManage);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The frame window with string 101 as its text and menu 101; accelerator table 101 once it exists. Null when
    // the window could not be made.
    HWND CreateEx(HWND aParent = nullptr, RECT aRect = RECT{0, 0, 0, 0}, DWORD aStyle = 0, DWORD aExStyle = 0,
                  LPVOID aParam = nullptr);

    BOOL PreTranslateMessage(MSG* aMsg) override;
    BOOL OnIdle() override;
    // Asks, then leaves: TRUE when the frame closes at once (before the meeting was entered), FALSE when it waits
    // for the leave (5 s) or the user stayed.
    BOOL ExitConference();

    // The frame's menu (kept after it left the window) and accelerators.
    HMENU GetMenuHandle() const { return m_hMenu; }
    HACCEL GetAccelerators() const { return m_hAccel; }
    CConfView& GetView() { return m_View; }
    DWORD GetUseMirrorDriver() const { return m_dwUseMirrorDriver; }
    BOOL IsShowPending() const { return m_bShowPending; }

    // The monitors the second-screen library reported at the last count (one process-wide table).
    static int GetMonitorCount();
    static BOOL OnMonitorFound(HMONITOR aMonitor, LPRECT aRect);

    LRESULT OnActivate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSysCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnClose(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnExitCommand(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnGetMinMaxInfo(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnInitConfFinish(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // A roll call started or stopped by the host (wParam the notice, which the frame frees).
    LRESULT OnCallingNotice(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDisplayChange(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnReflected(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // --- commands and meeting messages (MainFrameCommands.cpp) ---
    LRESULT OnAlwaysOnTop(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    // Position sync; aControl is the command's lParam: 1 from the loop of all videos.
    LRESULT OnSynPosition(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnUserSetting(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnReportProblem(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnHelp(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnLayoutCommand(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnLockConference(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnNetworkReport(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnModuleCommand(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnWebaInvite(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnHandclap(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnNoAction(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnVideoLoop(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSynPresentorPosition(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnCallingHost(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnBulletin(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnDualScreen(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSynPresent(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnViewToolBar(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnViewStatusBar(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSubInviteDeny(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLockedNotice(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCallingResponse(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimeNotice(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // --- the components, the recorder, rights, sub-conferences and the bulletin (MainFrameMeeting.cpp) ---
    LRESULT OnComponentCommand(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnAbout(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnModuleCheck(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnRecord(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    // One privilege update with the attendees whose word the checked rights change.
    LRESULT OnRights(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnAVWizard(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSubConfSettings(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnSubConfInvite(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnH323(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnScreenCap(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnScreenCapHideBack(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnClearBulletin(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    // Application sharing (40248): refused while the player plays.
    LRESULT OnAppShare();
    // wParam: the inviter's node id, lParam: the sub-conference's node in the list. One question at a time.
    LRESULT OnSubInvite(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSubConfEntered(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // wParam: whether to tell the user, lParam: which notice.
    LRESULT OnSubConfBack(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // wParam: the bulletin to show.
    LRESULT OnBulletinRecord(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    // The strip scrolled its passes: a bulletin of ours is cleared for everybody.
    LRESULT OnBulletinFinished(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // The network report page's address: values percent-encoded as UTF-8, numbers as numbers; empty without the
    // web service address.
    static CKwString BuildNetworkReportUrl(const CConfManage& aManage);
    BOOL IsTopmost() const { return m_bTopmost; }
    CCallingHostDlg& GetCallingHostDlg() { return m_CallingHostDlg; }
    CCallingAttendeeDlg& GetCallingAttendeeDlg() { return m_CallingAttendeeDlg; }

private:
    // The questions before leaving; FALSE when the user stays (or the host window decides).
    BOOL ConfirmExit();
    void OnConnectTimer();
    // Leave, then close at once before the meeting was entered, or in 5 s.
    void LeaveAndClose(const char* aAtOnce, const char* aLater);
    void CountMonitors();
    void CutSubConfMenu();
    // Caption, icon, link target and About item from the branding folder.
    void ApplyBranding();
    CKwString ResString(UINT aId) const;

    CConfManage* m_ConfManage;
    CConfView m_View;
    CCommandBarCtrl m_CmdBar;
    CCallingHostDlg m_CallingHostDlg;
    CCallingAttendeeDlg m_CallingAttendeeDlg;
    // The menu is the frame base's m_hMenu, kept after it left the window.
    DWORD m_bShowPending = 0;
    DWORD m_bInviteBusy = 0;
    DWORD m_dwUseMirrorDriver = 1;
    DWORD m_bWizardRunning = 0;
    DWORD m_bCreated = 0; // its WM_CREATE ran: only such a frame ends the thread's loop
    HACCEL m_hAccel = nullptr;
    DWORD m_bTopmost = 0;
    CKwString m_strClickUrl; // the menu bar's link target; it shows only with a logo, and none is configured
};
