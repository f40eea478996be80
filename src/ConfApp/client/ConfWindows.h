#pragma once
// The windows and dialogs of a conference, members of its controller in this order. Until each is built these are
// their least forms: a child window bound to the controller that shows its name on a plain face, with the
// operations the controller calls keeping only what they are given. UI thread only.
#include <vector>

#include <memory>

#include "ConfLoadMeter.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "UpdateRoster.h"
#include "AddConfTime.h"
#include "BulletinShowDlg.h"
#include "CallingAttendeeDlg.h"
#include "CallingHostDlg.h"
#include "CountDownWnd.h"
#include "CVLWindow.h"
#include "ConfToolBar.h"
#include "ConfWindowBase.h"
#include "NetWarningWnd.h"
#include "WindowPositionBar.h"

class CConfManage;
class CColorLabel;
class CPellamBmpButton;
class IConference;

class CDVWindow;
class CVoiceWindow;
class CQAWindow;
class CFTWindow;
class CAVWindow;
class CConfSummaryPanel;
class CPollingWindow;
class CChatWindow;
class CVLWindow;
struct VLChange;
class CConfToolBar;
class CConfStatusBar;
class CASWindow;
class CVLPanel;
class CVideoBarHost;
class CWindowPositionBar;
class CMPWindow;
class CSubConfManage;
class CBulletinShowDlg;
class CCBWindow;
class CNetWarningWnd;
class CAddConfTime;
class CCountDownWnd;
class CNoticeDlg;

#define KW_MEETCORE_CONF_WINDOW(name, text, face)                                     \
    class KW_MEETCORE_EXPORT name : public CConfWindowBase                            \
    {                                                                                 \
    public:                                                                           \
        explicit name(CConfManage* aManage) : CConfWindowBase(aManage, text, face) {} \
    }

KW_MEETCORE_CONF_WINDOW(CVoiceWindow, "Voice", RGB(243, 246, 251));

#undef KW_MEETCORE_CONF_WINDOW

// The parent of one feature's component: it keeps the component over its client area and hands the notifications
// of the component's controls back to them.
class KW_MEETCORE_EXPORT CConfHostWindow : public CConfWindowBase
{
public:
    enum Host
    {
        HOST_DOCUMENT = 0,
        HOST_FILES,
        HOST_CHAT,
        HOST_QA,
        HOST_POLLING,
        HOST_SHARING,
        HOST_PLAYER,
        HOST_WEB
    };
    // What the window paints where its component leaves a gap: its name on a plain face, a fill, or white inside a
    // one-pixel frame.
    enum Paint
    {
        PAINT_NONE = 0,
        PAINT_FILL,
        PAINT_FRAMED
    };
    static constexpr COLORREF kFill = 0xEBD7C9;
    static constexpr COLORREF kFrame = 0xC0A795;

    BEGIN_MSG_MAP(CConfHostWindow)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    if (m_bReflect) {
        REFLECT_NOTIFICATIONS()
    }
    END_MSG_MAP()

    CConfHostWindow(CConfManage* aManage, const char* aName, Host aHost, Paint aPaint, BOOL aReflect)
        : CConfWindowBase(aManage, aName, RGB(255, 255, 255)), m_eHost(aHost), m_ePaint(aPaint), m_bReflect(aReflect)
    {}

    Host GetHost() const { return m_eHost; }

    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    Host m_eHost;
    Paint m_ePaint;
    BOOL m_bReflect;
};

#define KW_MEETCORE_HOST_WINDOW(name, text, host, paint, reflect)                                     \
    class KW_MEETCORE_EXPORT name : public CConfHostWindow                                            \
    {                                                                                                 \
    public:                                                                                           \
        explicit name(CConfManage* aManage) : CConfHostWindow(aManage, text, host, paint, reflect) {} \
    }

KW_MEETCORE_HOST_WINDOW(CDVWindow, "Documents", HOST_DOCUMENT, PAINT_FILL, FALSE);
KW_MEETCORE_HOST_WINDOW(CFTWindow, "File transfer", HOST_FILES, PAINT_NONE, TRUE);
KW_MEETCORE_HOST_WINDOW(CChatWindow, "Chat", HOST_CHAT, PAINT_NONE, FALSE);
KW_MEETCORE_HOST_WINDOW(CQAWindow, "Questions and answers", HOST_QA, PAINT_NONE, TRUE);
KW_MEETCORE_HOST_WINDOW(CPollingWindow, "Polling", HOST_POLLING, PAINT_FRAMED, TRUE);
KW_MEETCORE_HOST_WINDOW(CASWindow, "Application sharing", HOST_SHARING, PAINT_FRAMED, TRUE);
KW_MEETCORE_HOST_WINDOW(CMPWindow, "Media player", HOST_PLAYER, PAINT_FILL, FALSE);

#undef KW_MEETCORE_HOST_WINDOW

// The video component's bar in the status bar: keeps the bar over its client area and draws the bar's bottom edge.
class KW_MEETCORE_EXPORT CVideoBarHost : public CConfWindowBase
{
public:
    static constexpr COLORREF kFace = RGB(224, 232, 243);
    static constexpr COLORREF kBottomLine = RGB(149, 167, 192);

    BEGIN_MSG_MAP(CVideoBarHost)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    explicit CVideoBarHost(CConfManage* aManage) : CConfWindowBase(aManage, "", kFace) {}

    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};

// The co-browsing component's parent; the component asks it for the full-window layout with message 4024.
class KW_MEETCORE_EXPORT CCBWindow : public CConfHostWindow
{
public:
    static constexpr UINT WM_FULL_SCREEN = 4024;

    BEGIN_MSG_MAP(CCBWindow)
    MESSAGE_HANDLER(WM_FULL_SCREEN, OnFullScreen)
    CHAIN_MSG_MAP(CConfHostWindow)
    END_MSG_MAP()

    explicit CCBWindow(CConfManage* aManage) : CConfHostWindow(aManage, "Web page", HOST_WEB, PAINT_NONE, TRUE) {}

    LRESULT OnFullScreen(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};

// The video component's parent ("AV_WINDOW"): floats or docks, and while floating is dragged by its client area.
class KW_MEETCORE_EXPORT CAVWindow : public CConfWindowBase
{
public:
    static constexpr UINT WM_TOGGLE_FLOATING = WM_USER + 12345;
    static constexpr UINT WM_DOCK_COLLAPSED = WM_USER + 12346;

    BEGIN_MSG_MAP(CAVWindow)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(WM_TOGGLE_FLOATING, OnToggleFloating)
    MESSAGE_HANDLER(WM_DOCK_COLLAPSED, OnDockCollapsed)
    CHAIN_MSG_MAP(CConfWindowBase)
    END_MSG_MAP()

    explicit CAVWindow(CConfManage* aManage) : CConfWindowBase(aManage, "Video", RGB(40, 48, 60)) {}
    // While set the window keeps at least 300 by 300 pixels.
    void SetMinSizeMark(BOOL aOn) { m_bMinSize = aOn; }
    BOOL GetMinSizeMark() const { return m_bMinSize; }

    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSysCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnGetMinMaxInfo(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnToggleFloating(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDockCollapsed(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    BOOL m_bMinSize = FALSE;
};

// The meeting summary: the meeting's name, its host and, for the host, the host key, over a picture in the corner.
class KW_MEETCORE_EXPORT CConfSummaryPanel : public CConfWindowBase
{
public:
    BEGIN_MSG_MAP(CConfSummaryPanel)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    explicit CConfSummaryPanel(CConfManage* aManage) : CConfWindowBase(aManage, "", RGB(255, 255, 255)) {}
    ~CConfSummaryPanel() override;

    // The lines the panel writes below its title, in order.
    std::vector<CKwString> GetLines() const;

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    HBITMAP m_hPicture = nullptr; // loaded on the first paint
};

// The left pane: the upper pane window (the video), a splitter bar and the attendee list under it; the bar's drag
// moves the border between the two.
class KW_MEETCORE_EXPORT CVLPanel : public CConfWindowBase
{
public:
    BEGIN_MSG_MAP(CVLPanel)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(2025, OnSplitterMove)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CVLPanel(CConfManage* aManage) : CConfWindowBase(aManage, "", RGB(224, 232, 243)) {}

    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSplitterMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
};

// The status bar along the bottom of the meeting window: from the right the time since joining, the processor
// load as a number and a graph, the received and sent data rates, and on the left a status text in red. A
// 1.5-second timer refreshes the values.
class KW_MEETCORE_EXPORT CConfStatusBar : public CConfWindowBase
{
public:
    static constexpr UINT_PTR kRefreshTimer = 0x9000;
    static constexpr UINT kRefreshPeriod = 1500;
    static constexpr UINT_PTR kTipTimer = 0x9001;
    static constexpr UINT kTipPeriod = 10000;
    static constexpr DWORD kOptionBytesOut = 4100;
    static constexpr DWORD kOptionBytesIn = 4101;
    static constexpr int kGraphWidth = CConfLoadMeter::kHistory;
    enum Label
    {
        LABEL_TIME = 0,
        LABEL_CPU,
        LABEL_CPU_CAPTION,
        LABEL_BYTE_OUT,
        LABEL_BYTE_OUT_CAPTION,
        LABEL_BYTE_IN,
        LABEL_BYTE_IN_CAPTION,
        LABEL_COUNT
    };

    BEGIN_MSG_MAP(CConfStatusBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CConfStatusBar(CConfManage* aManage);
    ~CConfStatusBar() override;

    void SetStatusText(const CKwString& aText);
    const CKwString& GetStatusText() const { return m_strStatus; }
    void ShowGetBackButton(BOOL aShow);
    void EnableGetBackButton(BOOL aEnable);
    // Shown as asked for a host or presenter, hidden for everyone else.
    void ShowSynWindowButton(BOOL aShow);
    void SetSynWindowState(BOOL aOn);
    // A hint on the left of the bar for ten seconds; null shows an empty one.
    void ShowTipText(const char* aText);
    const CKwString& GetTipText() const { return m_strTip; }
    BOOL IsTipShown() const;
    HWND GetTimeButton() const;
    HWND GetGetBackButton() const;
    HWND GetSynWindowButton() const;
    // The normal picture a button of the bar shows, 0 for another window.
    UINT GetButtonPicture(HWND aButton) const;
    void SetFont(HFONT aFont) { m_hFont = aFont; }
    BOOL IsGetBackShown() const { return m_bGetBackShown; }
    BOOL IsGetBackEnabled() const { return m_bGetBackEnabled; }
    BOOL IsSynWindowShown() const { return m_bSynShown; }
    // The video component's bar shows while that component is ready and the local status has the microphone bit.
    BOOL IsVideoBarShown() const;

    // What a label shows, and where it lies in the bar.
    CKwString GetLabelText(Label aLabel) const;
    RECT GetLabelRect(Label aLabel) const;
    CConfLoadMeter& GetLoadMeter() { return m_Load; }
    // Samples the load and refreshes the values, as the timer does.
    void Refresh();

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void SetLabel(Label aLabel, const CKwString& aText);
    void PlaceButtons(const RECT& aClient);
    void RefreshValues(int aLoad);
    void DrawGraph(HDC aDc);

    CConfLoadMeter m_Load;
    std::unique_ptr<CColorLabel> m_Labels[LABEL_COUNT];
    std::unique_ptr<CPellamBmpButton> m_pTimeButton;
    std::unique_ptr<CPellamBmpButton> m_pGetBackButton;
    std::unique_ptr<CPellamBmpButton> m_pSynButton;
    HBITMAP m_hSeparator = nullptr; // loaded on the first paint
    std::unique_ptr<CColorLabel> m_pTip;
    CKwString m_strTip;
    CKwString m_strLabels[LABEL_COUNT];
    CKwString m_strStatus;
    BOOL m_bGetBackShown = FALSE;
    BOOL m_bGetBackEnabled = TRUE;
    BOOL m_bSynShown = TRUE;
    BOOL m_bSynOn = FALSE;
    HFONT m_hFont = nullptr;
};
