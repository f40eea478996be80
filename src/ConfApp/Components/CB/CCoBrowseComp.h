#pragma once
// The co-browsing component: at once the co-browsing window (a child of the host window), the component
// (IComponentBase, IComponentCB), the sink of its browsers and the sink of its session. It keeps up to ten tabs, each
// with a browser; a presenter's tab changes, navigations and Sync go to everyone on "def_channel_all" as the five
// messages of CoBrowseMessages.h, and the others' tabs follow.
//
// Received messages are applied only when their source is a presenter (role bit 30 in the host's attendee list) and
// not this node; a received URL must be http, https or about:blank (KwWebUrl.h), and a received add at the tab limit
// is logged without a message box. A navigation message names its own tab's browser.
//
// Thread: the GUI thread, which also delivers the session's callbacks and the browsers' events.
#include <map>
#include <memory>
#include <string>

#include "CCBAddressEdit.h"
#include "CColorLabel.h"
#include "CCoBrowseTab.h"
#include "CoBrowseMessages.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "CPellamBmpButton.h"
#include "CUTabCtrl.h"
#include "CUIWebCtrl.h"
#include "IConference.h"
#include "KwAtlWindow.h"
#include "KwPlatformLocale.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"

constexpr DWORD kCoBrowsePresenterRole = 0x40000000u;
constexpr int kCoBrowseMaxTabs = 10;
constexpr int kCoBrowseEnrollFlag = 32;
// Ids of the window's controls (the buttons' are the window's own choice).
constexpr int IDC_CB_ADDRESS = 1;
constexpr int IDC_CB_TABS = 1020;
constexpr int IDC_CB_BLANK = 1101;
constexpr int IDC_CB_SYNC = 1102;
constexpr int IDC_CB_BACK = 1103;
constexpr int IDC_CB_FORWARD = 1104;
constexpr int IDC_CB_REFRESH = 1105;
constexpr int IDC_CB_FULLSCREEN = 1106;
// What the host is sent to toggle its full-screen layout.
constexpr UINT WM_CB_FULLSCREEN = WM_USER + 3000;
constexpr COLORREF kCoBrowseBackColor = 0xF3E8E0;
constexpr COLORREF kCoBrowseFrameColor = 0xC0A795;

// The window font's parts: face (string 110, else "宋体"), height (string 111 × -1.2, truncated; 10 without it) and
// the character set of the system's language.
std::string CoBrowseFontName();
int CoBrowseFontSize();
BYTE CoBrowseCharset(LANGID aLanguage);
// A title cut to at most 8 bytes of the ANSI code page, on a character boundary.
std::string CoBrowseCutTitle(const std::string& aTitle);

class CCoBrowseComp : public CWindowImpl<CCoBrowseComp>,
                      public IComponentBase,
                      public IComponentCB,
                      public IUIWebCtrlSink,
                      public IUIWebCtrlOwner,
                      public ISessionClientSink
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwCoBrowseWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    explicit CCoBrowseComp(HWND aHost);
    ~CCoBrowseComp() override;
    CCoBrowseComp(const CCoBrowseComp&) = delete;
    CCoBrowseComp& operator=(const CCoBrowseComp&) = delete;

    // The window over the host's client area; null when it could not be made.
    HWND CreateOver();
    // Closes every tab's browser and destroys the windows.
    void Destroy();

    BEGIN_MSG_MAP(CCoBrowseComp)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CB_NAVIGATE, OnNavigateMessage)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNavigateMessage(UINT, WPARAM, LPARAM, BOOL&);

    // IComponentBase
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int aShow) override;
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD, DWORD, DWORD) override { return 0; }
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    int SetOnlineWorkMode(int) override { return 0; }
    int Move(const RECT* aRect) override;
    int QueryState(int) override { return 0; }
    int CheckFailure(CKwString&, CKwString&) override { return 1; }
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    int UpdateUserName(DWORD, const CKwString&) override { return 0; }

    // IComponentCB: the host's messages, for the active browser's click tracker.
    int PreTranslateMessage(MSG* aMessage) override { return OnInputMessage(aMessage); }
    int OnInputMessage(const MSG* aMessage);

    // IUIWebCtrlSink
    void OnNavigateComplete(CUIWebCtrl* aBrowser, const char* aUrl) override;
    void OnBeforeNavigate(CUIWebCtrl* aBrowser, const char* aUrl, int* aCancel) override;
    void Reserved() override {}
    void OnDocumentComplete(CUIWebCtrl* aBrowser, const char* aUrl) override;
    // IUIWebCtrlOwner
    void OnChangeTitle(CUIWebCtrl* aBrowser, const char* aTitle) override;
    CUIWebCtrl* NewWindowTab() override;

    // ISessionClientSink
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD, CUpdateSessRoster*) override {}
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    // Tabs: the new tab's index, -1 at the limit, 0 for an id that exists or a browser that was not made.
    int AddTabItem(BOOL aSend, CUIWebCtrl** aOut, const CKwString& aId, const CKwString& aUrl);
    void ActiveTabItem(BOOL aSend, CCoBrowseTab* aTab);
    void RemoveTabItem(BOOL aSend, CCoBrowseTab* aTab);
    CCoBrowseTab* FindTabById(const CKwString& aId) const;
    void LayoutControls();
    void OnBtn(HWND aButton);
    void OnNavigate();

    // Senders.
    void SendAddNewTab(const CKwString& aId, const CKwString& aUrl);
    void SendRemoveTab(const CKwString& aId);
    void SendActiveTab(const CKwString& aId);
    void SendURL(const CKwString& aId, const CKwString& aUrl);
    void SendScrollPosToAllAudience(const CKwString& aId, int aLeft, int aTop);

    // What tests and the host read.
    bool IsPresenter() const { return m_bPresenter; }
    int TabCount() const { return static_cast<int>(m_Tabs.size()); }
    CCoBrowseTab* ActiveTab() const;
    CCoBrowseTab* TabAt(int aIndex) const;
    CUIWebCtrl* ActiveBrowser() const { return m_pActiveBrowser; }
    CUTabCtrl* TabStrip() const { return m_pTabCtrl.get(); }
    HWND AddressBox() const { return m_Address.m_hWnd; }
    HWND Button(int aId) const;
    HFONT Font() const { return m_hFont; }
    const CQuenSID& AllChannel() const { return m_sidAll; }
    const CQuenSID& AllUserChannel() const { return m_sidAllUser; }

private:
    void ApplyPresenterRule(DWORD aRole);
    void OnNavigateItem(const CKwString& aId, const CKwString& aUrl);
    void OnScrollPos(const CKwString& aId, int aTop, int aLeft);
    void NavigateActive(const CKwString& aUrl);
    void Send(const CCoBrowseMessage& aMessage, const char* aWho);
    CCoBrowseTab* TabOf(CUIWebCtrl* aBrowser) const;
    CCoBrowseTab* TabOfItem(DWORD aItemData) const;
    bool FromPresenter(const CQuenSID& aSource) const;
    CKwString NewTabId() const;
    RECT BrowserRect() const;
    void FreeTab(CCoBrowseTab* aTab);

    HWND m_hHost;
    CColorLabel m_Label;
    CCBAddressEdit m_Address;
    CPellamBmpButton m_Blank;
    CPellamBmpButton m_Sync;
    CPellamBmpButton m_Back;
    CPellamBmpButton m_Forward;
    CPellamBmpButton m_Refresh;
    CPellamBmpButton m_FullScreen;
    std::unique_ptr<CUTabCtrl> m_pTabCtrl;
    HFONT m_hFont = nullptr;
    HBITMAP m_hTabBitmaps[4] = {};
    HBITMAP m_hItemBk = nullptr;
    HBITMAP m_hAddNew = nullptr;
    SIZE m_sizeClose{};
    CUIWebCtrl* m_pActiveBrowser = nullptr;
    IContainerBase* m_pContainer = nullptr;
    ISessionClient* m_pClientSection = nullptr;
    CQuenRosterInfo m_UserInfo;
    bool m_bPresenter = false;
    std::map<CUIWebCtrl*, CCoBrowseTab*> m_Tabs;
    DWORD m_dwNextItem = 1;
    CQuenSID m_sidAll;
    CQuenSID m_sidAllUser;
};
