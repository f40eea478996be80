#pragma once
// The windows and dialogs of a conference, members of its controller in this order. Until each is built these are
// their least forms: a child window bound to the controller that shows its name on a plain face, with the
// operations the controller calls keeping only what they are given. UI thread only.
#include <vector>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "UpdateRoster.h"
#include "AddConfTime.h"
#include "BulletinShowDlg.h"
#include "CountDownWnd.h"
#include "NetWarningWnd.h"
#include "WindowPositionBar.h"

class CConfManage;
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
class CWindowPositionBar;
class CMPWindow;
class CSubConfManage;
class CBulletinShowDlg;
class CCBWindow;
class CNetWarningWnd;
class CAddConfTime;
class CCountDownWnd;
class CNoticeDlg;

// A conference window bound to its controller. Create makes it a window of the one class of the least forms, which
// fills its client area with its face colour and writes its name in the middle (the name in the window text).
class KW_MEETCORE_EXPORT CConfWindowBase : public CWindowImpl<CConfWindowBase>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwConfWindow"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, -1)

    BEGIN_MSG_MAP(CConfWindowBase)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    CConfWindowBase(CConfManage* aManage, const char* aName, COLORREF aFace)
        : m_pManage(aManage), m_pszName(aName), m_Face(aFace)
    {}
    CConfWindowBase(const CConfWindowBase&) = delete;
    CConfWindowBase& operator=(const CConfWindowBase&) = delete;
    ~CConfWindowBase() override;

    // A child (or, with aParent 0, a top-level window) of aParent with aStyle at aRect; aText, when given, is the
    // window text instead of the name.
    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText = nullptr);
    const char* GetName() const { return m_pszName; }
    COLORREF GetFace() const { return m_Face; }

    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

protected:
    CConfManage* m_pManage;
    const char* m_pszName;
    COLORREF m_Face;
};

#define KW_MEETCORE_CONF_WINDOW(name, text, face)                                     \
    class KW_MEETCORE_EXPORT name : public CConfWindowBase                            \
    {                                                                                 \
    public:                                                                           \
        explicit name(CConfManage* aManage) : CConfWindowBase(aManage, text, face) {} \
    }

KW_MEETCORE_CONF_WINDOW(CDVWindow, "Documents", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CVoiceWindow, "Voice", RGB(243, 246, 251));
KW_MEETCORE_CONF_WINDOW(CQAWindow, "Questions and answers", RGB(250, 246, 236));
KW_MEETCORE_CONF_WINDOW(CFTWindow, "File transfer", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CAVWindow, "Video", RGB(40, 48, 60));
KW_MEETCORE_CONF_WINDOW(CConfSummaryPanel, "Meeting summary", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CPollingWindow, "Polling", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CChatWindow, "Chat", RGB(250, 246, 236));
KW_MEETCORE_CONF_WINDOW(CASWindow, "Application sharing", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CVLPanel, "", RGB(224, 232, 243));
KW_MEETCORE_CONF_WINDOW(CMPWindow, "Media player", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CCBWindow, "Web page", RGB(255, 255, 255));
KW_MEETCORE_CONF_WINDOW(CNoticeDlg, "Notice", RGB(236, 233, 216));
// The roll-call dialogs of the frame: the host's and the attendee's answer.
KW_MEETCORE_CONF_WINDOW(CCallingHostDlg, "Roll call", RGB(236, 233, 216));
KW_MEETCORE_CONF_WINDOW(CCallingAttendeeDlg, "Roll call", RGB(236, 233, 216));

#undef KW_MEETCORE_CONF_WINDOW

// The attendee list window.
class KW_MEETCORE_EXPORT CVLWindow : public CConfWindowBase
{
public:
    explicit CVLWindow(CConfManage* aManage) : CConfWindowBase(aManage, "Attendees", RGB(255, 255, 255)) {}
    // Empties the rows and the search text, refreshes the buttons.
    void ResetList() { ++m_nResets; }
    void UpdateButtons() {}
    int GetResetCount() const { return m_nResets; }
    // Roster updates reach the attendee model (rows come with the list itself).
    void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster);
    // Acts on a change record that succeeded; the rows it would touch are counted.
    void UpdateVisitor(const VLChange& aChange, int aFlag);
    void RemoveUser(const CQuenSID* aSecond, const CQuenSID* aUser);
    int GetVisitorUpdateCount() const { return m_nVisitorUpdates; }

    HWND m_hLayoutButton = nullptr; // the picture button that opens the layout bar

private:
    int m_nResets = 0;
    int m_nVisitorUpdates = 0;
};

// The module toolbar: one button per pane command, one of them selected.
class KW_MEETCORE_EXPORT CConfToolBar : public CConfWindowBase
{
public:
    explicit CConfToolBar(CConfManage* aManage) : CConfWindowBase(aManage, "Toolbar", RGB(201, 215, 235)) {}
    void UpdateButtons() {}
    void SelectCommand(DWORD aCommand) { m_dwSelected = aCommand; }
    DWORD GetSelectedCommand() const { return m_dwSelected; }

private:
    DWORD m_dwSelected = 0;
};

class KW_MEETCORE_EXPORT CConfStatusBar : public CConfWindowBase
{
public:
    explicit CConfStatusBar(CConfManage* aManage) : CConfWindowBase(aManage, "", RGB(201, 215, 235)) {}
    void SetStatusText(const CKwString& aText) { m_strStatus = aText; }
    const CKwString& GetStatusText() const { return m_strStatus; }
    void ShowGetBackButton(BOOL aShow) { m_bGetBackShown = aShow; }
    void EnableGetBackButton(BOOL aEnable) { m_bGetBackEnabled = aEnable; }
    void ShowSynWindowButton(BOOL aShow) { m_bSynShown = aShow; }
    void SetSynWindowState(BOOL aOn) { m_bSynOn = aOn; }
    void SetFont(HFONT aFont) { m_hFont = aFont; }
    BOOL IsGetBackShown() const { return m_bGetBackShown; }
    BOOL IsGetBackEnabled() const { return m_bGetBackEnabled; }
    BOOL IsSynWindowShown() const { return m_bSynShown; }

private:
    CKwString m_strStatus;
    BOOL m_bGetBackShown = FALSE;
    BOOL m_bGetBackEnabled = TRUE;
    BOOL m_bSynShown = TRUE;
    BOOL m_bSynOn = FALSE;
    HFONT m_hFont = nullptr;
};

// The sub-conference panel.
class KW_MEETCORE_EXPORT CSubConfManage : public CConfWindowBase
{
public:
    explicit CSubConfManage(CConfManage* aManage) : CConfWindowBase(aManage, "Sub-conferences", RGB(255, 255, 255)) {}
    // A creation waits this long for its own sub-conference to be announced.
    static constexpr UINT kPendingTimer = 10;
    static constexpr UINT kPendingMs = 10000;
    // Ends a creation dialog that is open (IDCANCEL).
    void CloseSubConfDialog();
    // What a confirmed creation leaves for the panel: the nodes to invite, whether the creator enters, the
    // controller and conference made for the new sub-conference and its password, awaited in the announcement.
    std::vector<DWORD> m_InvitedIds;
    BOOL m_bInviteSelf = FALSE;
    CConfManage* m_pPreparedManage = nullptr;
    IConference* m_pPreparedConf = nullptr;
    CKwString m_strSubConfCheck;
    HWND m_hOpenDialog = nullptr; // the creation dialog while it runs
    void UpdateSubConfList() {}
    void ClearLists() {}
    // The sub-conference this controller entered: its controller and frame (m_pSubConf, its m_pConfFrame).
    // Active while that frame is a window.
    BOOL IsSubConfActive() const;
    // Its frame shown maximised, or hidden.
    void ShowSubConfFrame();
    void HideSubConfFrame();
    // Its frame destroyed (the sub-conference's controller leaves with it).
    void DestroySubConfFrame();
};
