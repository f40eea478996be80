#pragma once
// The conference controller: one per conference the client takes part in (the main one, and a sub-conference's
// beside it). It holds the meeting's settings record, owns the conference object and is its sink, and owns the
// attendee list model, the component managers and the conference's windows. It reads the meeting parameter file
// the web page leaves beside the host program, creates and joins the conference and leaves it. Lives on the host's
// user-interface thread: no thread, no lock.
#include <vector>

#include "ConfCreateInfo.h"
#include "ConfManagers.h"
#include "ConfNetworkDetector.h"
#include "ConfResourceList.h"
#include "ConfWindows.h"
#include "NoticeDlg.h"
#include "SubConfManage.h"
#include "SplitterBar.h"
#include "IConference.h"
#include "KwMeetCoreExport.h"
#include "KwMeetDiagnose.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "SplitterBar.h"

class CMainFrame;
class CMarquee;
class CQuenConfChannRspn;
class CQuenConfMsg;
class CQuenConfPduBase;

// The roll-call notice the frame gets with message 10032 (20 bytes; the frame frees it).
struct CKwCallingNotice
{
    int m_nStart = 0;
    int m_nTimeLimit = 0;
    DWORD m_dwCaller = 0;
    BYTE m_VirtualIP[8] = {};
};
static_assert(sizeof(CKwCallingNotice) == 20);

// The folder of a module's file (0: the host program) with a trailing backslash, in drive-letter form: 0; -1 when
// the path has no drive letter (aFolder then holds the folder as cut).
KW_MEETCORE_EXPORT int GetModuleDirectory(HMODULE aModule, CKwString& aFolder);

// The connection states of the conference (m_nConfState) this controller sets.
constexpr DWORD KW_CONF_STATE_JOINING = 1;
constexpr DWORD KW_CONF_STATE_CREATE_FAILED = 2;
constexpr DWORD KW_CONF_STATE_RETRYING = 5;
constexpr DWORD KW_CONF_STATE_ENROLLED = 9;
constexpr DWORD KW_CONF_STATE_SESSIONS_REQUESTED = 10;

// CreateConference without a conference object to join with.
constexpr int KW_CONF_CREATE_NO_CONFERENCE = -1;

// Posted to the main frame with the state report (lParam 0 all sessions there, 1 some missing, 2 not enrolled).
constexpr UINT KW_MSG_CONF_CREATE_STATE = 3025;

// Role words.
constexpr DWORD KW_ROLE_HOST = 0x80000000u;
constexpr DWORD KW_ROLE_PRESENTOR = 0x40000000u;
constexpr DWORD KW_ROLE_ASSISTANT = 0x20000000u;
constexpr DWORD KW_ROLE_ATTENDEE = 0x10000000u;
constexpr DWORD KW_ROLE_AUDIENCE = 0x00000002u;
constexpr DWORD KW_ROLE_H323 = 0x00000001u;

class KW_MEETCORE_EXPORT CConfManage : public IConferenceSink, public IConfNetworkDetectorSink
{
public:
    CConfManage();
    ~CConfManage() override;
    CConfManage(const CConfManage&) = delete;
    CConfManage& operator=(const CConfManage&) = delete;

    // The conference object's sink, in its order.
    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID& aServerID,
                                 const CQuenSID& aTopServerID, DWORD aEnrollFlag) override;
    void OnLeaveConferenceConfirm() override;
    void OnLeaveConference(int aReason, const CQuenSID& aRequestID) override;
    void OnSubConferenceUpdate(WORD aCount, CUpdateSubConference* aUpdates) override;
    void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster) override;
    void OnConferenceResourceUpdate(WORD aCount, CUpdateResource* aResources) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserRole(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldRole, DWORD aNewRole) override;
    void OnUserPriviledge(const CQuenSID& aSrcID, WORD aCount, CUpdatePriviledge* aPriviledges) override;
    void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus) override;
    void OnConferenceStatus(const CQuenSID& aSrcID, CONF_STATUS_TYPE aStatus) override;
    void OnReceiveData(const CQuenSID& aDstID, const CQuenSID& aSrcID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString& aText,
                                ISessionClient* aSession) override;
    void OnSessionCreateIndication(const CQuenSID& aCreatorID, const CSessionKey& aKey, const CKwString& aText,
                                   ISessionClient* aSession) override;
    void OnSessionClose(int aReason, const CSessionKey& aKey, const CQuenSID& aSrcID) override;
    void OnInviteH323UserRspn(const CQuenSID& aFirstID, const CQuenSID& aSecondID, const CKwString& aUserName,
                              int aResult) override;
    void OnDelayTimeIndication(DWORD aDelayCount, DWORD aDelaySecond) override;
    // The controller's own.
    virtual void OnEjectUser(const CQuenSID& aUserID);
    virtual void OnBulletinMsg(const CBulletinMsg& aBulletin);
    // The bulletin strip at the top right of the main window, short or tall.
    void PlaceBulletinWindow(DWORD aUnused, BOOL aShort);
    // Forgets the current bulletin.
    void ClearBulletin();

    // --- conference messages (ConfManageMessages.cpp) ---
    // One message unit to aDestination: 0 sent, -1 not (no conference, or it could not be encoded or sent).
    int SendConfMsg(BYTE aType, DWORD aValue, const CKwString& aText, const CQuenSID* aDestination,
                    IConference* aConference);
    // The host's roll call, started or stopped, to everybody; each answer counts once a node.
    int Calling(BOOL aStart, int aTimeLimit);
    void OnCalling(CKwString aText, const CQuenSID* aSource);
    int CallingResponse(CQuenSID aCaller);
    void OnCallingResponse(const CQuenSID* aSource);
    // Sends the applause (aSend) and plays it here unless it plays already; the handclap timer's tick.
    void SendHandclap(BOOL aSend);
    void PlayHandclap();
    int SynPresentorDV();
    int SynPresentorPosition();
    int GetPresentorPosition();
    void RequestPresentorDV();
    // The sender's role word in the roster, 0 when it is not there.
    DWORD GetSenderRole(DWORD aNode) const;
    bool IsServerSource(const CQuenSID& aSource) const;

    // The network detector's sink: opens the network warning.
    void OnDetectResult(int aResult) override;

    IConference* GetConference() const { return m_pConference; }
    void SetConference(IConference* aConference) { m_pConference = aConference; }
    // In a new sub-conference controller, after m_pMainConf, m_pConfFrame and the own record are set: takes the
    // main controller's settings. Nothing in a main controller.
    void InitFromMainConf();
    // The entered sub-conference's controller, frame and conference taken down and freed.
    void TakeDownSubConf() { m_SubConfManage.TakeDownSubConf(); }
    bool IsSubConf() const { return m_bMainConf == 0; }
    // The main controller's sub-conference frame is a window.
    bool IsSubConfWindowOpen() const;

    // Role tests of a role word.
    static bool IsHostRole(DWORD aRole) { return (aRole & KW_ROLE_HOST) != 0; }
    static bool IsPresentorRole(DWORD aRole) { return (aRole & KW_ROLE_PRESENTOR) != 0 && !IsHostRole(aRole); }
    static bool IsAssistantRole(DWORD aRole) { return (aRole & KW_ROLE_ASSISTANT) != 0 && !IsHostRole(aRole); }
    static bool IsPlainAttendee(DWORD aRole)
    {
        return !IsHostRole(aRole) && !IsPresentorRole(aRole) && !IsAssistantRole(aRole);
    }
    // The name texts of the local role's bits, high bit first.
    CKwString GetRoleName() const;

    // Leaves any conference held, builds the description and join word from the settings and joins: 0, 10001
    // when the join was refused at once, -1 without a conference object. The outcome arrives through the sink.
    int CreateConference();
    // The join word of the next join.
    DWORD GetJoinWord() const;
    // The resources a creator publishes with the description.
    void InitConfResource(std::vector<CQuenResource>& aResources) const;
    // The description's extend text: the four hardware pairs.
    CKwString BuildExtendText() const;
    int SetConferenceResource(CUpdateResource* aResources, WORD aCount);
    // Brings the local rights word to the conference's rights resource, once unless aAgain.
    void PublishRightsResource(BOOL aAgain);
    // A participant's new name on to every component manager.
    void UpdateUserName(DWORD aNode, const CKwString& aName);
    // Posts the state report to the main frame.
    void UpdateNetworkIndicator();

    // Asks the conference to leave (reason 40501); a host's leave closes it unless the meeting type says not.
    void LeaveConference();
    // Leaves once: hides, removes the components, empties the model, leaves; a sub-conference returns to the main.
    void OnLeave(BOOL aHide);
    // Role and privilege changes on to the component managers.
    void ApplyRole(CQuenSID aId, DWORD aNewRole, DWORD aOldRole);
    void ApplyPrivilege(CQuenSID aId, DWORD aPrivilege, DWORD aOldPrivilege);
    // After the frame closed: feedback, then the billing page (host) or the survey page (attendee), each once.
    void OnMeetingEnd();
    void OpenBillingPage();
    // Opens the page in the user's browser when it is a web address (http or https, no blanks or control
    // characters, below 1040 characters); anything else is only logged.
    static void OpenWebPage(const char* aWhat, const CKwString& aAddress);
    // The roster's UTF-16LE bytes as UTF-8.
    static CKwString Utf16BytesToUtf8(const CKwString& aBytes);

    // Of the sessions and components (ConfManageSessions.cpp). Asks for every allowed session not asked for yet: 2.
    int CreateAllSessions();
    // The manager of the session's type creates its component or re-attaches it: 0, else 10001.
    int CreateComponent(const CSessionKey& aKey, const CKwString& aText, ISessionClient* aSession,
                        const CQuenSID& aCreatorID);
    // Every component goes, detached locally.
    void RemoveAllModules();
    // The audience's user interface: its windows and the commands it never gets are disabled.
    void DisableConfUI();

    // --- window state (ConfManageWindowState.cpp) ---
    // Enables and checks the main menu's commands for the local role and the meeting's state (every pop-up).
    void UpdateMenuState();
    void OnUpdateMenu();
    // May the local user show documents: host, presenter, assistant or privilege bit 28, not audience, and the
    // document-sharing component ready.
    BOOL CanShowDocument() const;
    // The shared font from strings 74 (face) and 75 (tenths of a point) and its bold variant; the marquee.
    void InitFonts();
    HFONT GetFont() const { return m_hFont; }
    HFONT GetBoldFont() const { return m_hBoldFont; }
    void ResetVideoLoop(BOOL aHost);
    // The network warning, made top-most in the work area's bottom right corner the first time.
    void ShowNetWarning();
    void OpenPendingDocument();
    void ShowDocumentPane();
    void NullHandler1(DWORD_PTR aValue);
    // An audio/video manager's component reported itself ready.
    void OnAVComponentAttached(BOOL aVideo);
    // Opens a local host's or presenter's microphone while it may send audio, gives it back while it may not.
    void SyncOwnAudio();
    // The talk picture of aNode's row while its audio is open: speaking, muted or plain.
    void SetSpeakingIcon(DWORD aNode, DWORD aUnused, BOOL aSpeaking);
    // The recorder loaded (1), or a box says it cannot be (0).
    int LoadRecorder();
    // A main menu command 40001 to 40039 for the audio/video and document managers.
    void OnComponentCommand(UINT aCommand);

    // A string of the resource module; empty (and a line) when it has none.
    static CKwString LoadResString(UINT aId);

    // Reads the file (a path without ':' lies in the host folder) into the record and the members, writes
    // "quenav.ini" (where KwVoiceSettingsPath puts it) and deletes the file unless the registry keeps it; a kept
    // file has its secrets masked.
    void LoadConfig(const char* aPath);
    // Section "AVsetting" of "quenav.ini".
    void WriteAVSettings(const char* aPath);
    // True when "SaveConfig" under HKCU "Software\Vantorel\Debug\Config" reads 1.
    static BOOL IsMeetingFileKept();

    // The host program's folder (with its backslash), GetModuleDirectory(0) unless set: a host, or a test host,
    // that keeps its files in a folder of its own sets it before LoadConfig.
    void SetHostFolder(const CKwString& aFolder) { m_strHostFolder = aFolder; }
    const CKwString& GetHostFolder() const { return m_strHostFolder; }

    // The parsers of the file's texts. A server text: "tcp://" gives protocol 2, "https://" 4 (any case), the host
    // runs to ':' or the end, the port is the decimal digits behind it. Host and port are cleared first; another
    // scheme or a port above 65535 leaves them clear (the protocol keeps its value): false.
    static bool ParseServerAddr(const CKwString& aText, CConfServerAddr& aAddr);
    // The digit runs fill year, month, day, hour, minute, second: the wall-clock time counted as UTC. False (and 0)
    // when it does not fit in the record's 32 bits.
    static bool ParseStartTime(const CKwString& aText, DWORD& aTime);
    // Split at ';': one entry per ';' plus one when the text does not end with it.
    static std::vector<CKwString> SplitServerList(const CKwString& aText);

    // The first resource record of the type, or null.
    CQuenResource* FindResource(DWORD aType) const { return m_ResourceList.Find(aType); }

    // --- members, in the order they are made (and the reverse of that they go) ---
    CConfCreateInfo m_ConfCreateInfo;
    // The conference's resources and channels as the server announces them.
    CConfResourceList m_ResourceList;
    CConfChannelList m_ChannelList;
    CConfVLManage m_ConfVLManage;
    CSubConfList m_SubConfList;
    CAVManage m_VideoManage;
    CAVManage m_VoiceManage;
    CDVManage m_DVManage;
    CQAManage m_QAManage;
    CChatManage m_ChatManage;
    CPollingManage m_PollingManage;
    CFTManage m_FTManage;
    CASManage m_ASManage;
    CRecordManage m_RecordManage;
    CCBManage m_CBManage;
    CDVWindow m_DVWindow;
    CVoiceWindow m_VoiceWindow;
    CQAWindow m_QAWindow;
    CFTWindow m_FTWindow;
    CAVWindow m_AVWindow;
    CConfSummaryPanel m_SummaryPanel;
    CPollingWindow m_PollingWindow;
    CChatWindow m_ChatWindow;
    CVLWindow m_VLWindow;
    CConfToolBar m_ToolBar;
    CVideoBarHost m_VideoBarHost; // a child of the status bar's window: declared first, it outlives that window
    CConfStatusBar m_StatusBar;
    CASWindow m_ASWindow;
    CVLPanel m_VLPanel;
    CWindowPositionBar m_PositionBar;
    CMPManage m_MPManage;
    CMPWindow m_MPWindow;
    CSubConfManage m_SubConfManage;
    CBulletinShowDlg m_BulletinShowDlg;
    CCBWindow m_CBWindow;
    CNetWarningWnd m_NetWarningWnd;
    CAddConfTime m_AddConfTime;
    CCountDownWnd m_CountDownWnd;
    CNoticeDlg m_NoticeDlg;
    CSplitterBar m_SplitterBars[4];
    CQuenSID m_AllUserChannelID; // "def_channel_alluser": where conference messages go
    CQuenSID m_AllChannelID; // "def_channel_all"
    HBRUSH m_hBrushDark = nullptr;
    HBRUSH m_hBrushLight = nullptr;
    HBRUSH m_hBrushFace = nullptr;
    _TConInfo m_ConfInfo;
    std::vector<CKwString> m_H323IPList; // "h323ip.ini"
    std::vector<CKwString> m_H323ServerList; // "h323server.ini"
    std::vector<CKwString> m_H323InvitedList; // the terminals brought into the meeting
    std::vector<CKwString> m_H323MCUIPList; // the MCUs of the H.323 terminals in the roster
    CKwString m_strH323Server; // of the invitation waiting for its answer
    CKwString m_strH323Address;
    std::vector<CKwString> m_DialledList; // dialled in this conference
    CConfManage* m_pSubConf = nullptr;
    CConfManage* m_pMainConf = nullptr;
    CMainFrame* m_pConfFrame = nullptr;
    DWORD m_bMainConf = 0;
    HFONT m_hFont = nullptr;
    HFONT m_hBoldFont = nullptr;
    CSubConfInfo m_OwnSubConf;
    CConfDetailInfo m_ConfDetail;
    CKwString m_strBulletinID;
    CBulletinMsg m_CurBulletin;
    DWORD m_dwBulletinSender = 0; // the user id of who sent the current bulletin, when it was this client
    CMarquee* m_pMarquee = nullptr;
    IConference* m_pConference = nullptr;

    // --- state words ---
    DWORD m_nConfState = 0;
    int m_nLastError = 0;
    DWORD m_bCreating = 0;
    DWORD m_bRecreating = 0;
    DWORD m_bRecreateLeavePending = 0; // CreateConference's leave is not answered yet
    DWORD m_bConnect = 0;
    DWORD m_bHoldHotKeys = 0; // the document view keeps the view's hot keys for itself
    DWORD m_bLeftByServer = 0;
    DWORD m_bReconnectTimerSet = 0;
    DWORD m_bReConnectNext = 0;
    DWORD m_bReconnectNotify = 0;
    DWORD m_bClosing = 0;
    DWORD m_bEjected = 0;
    DWORD m_bEjectedTold = 0; // the ejection's box was shown: once, whether the eject or the leave answer came first
    DWORD m_bFirstJoin = 1;
    DWORD m_bEnrollFlag = 0;
    DWORD m_bLocked = 0;
    DWORD m_bVideoOn = 0;
    DWORD m_bMicOn = 0;
    DWORD m_bVideoUnloaded = 0;
    DWORD m_bVoiceUnloaded = 0;
    DWORD m_tJoinTime = 0; // seconds since 1970, of the first enrol
    ULONGLONG m_dwJoinTick = 0; // when connecting started, 0 when not
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    DWORD m_bRightsPublished = 0;
    DWORD m_bResendBulletin = 0;
    DWORD m_bHostLost = 0;
    DWORD m_bHostSeen = 0;
    DWORD m_bPriviledgeHandOver = 0; // the next host to join gets the local privilege word
    DWORD m_bAutoAudio = 0;
    DWORD m_bLeaving = 0;
    DWORD m_bCloseConfirmed = 0;
    DWORD m_dwLastConfStatus = 0;
    DWORD m_dwSyncWord = 0;
    CQuenSID m_ServerID; // of the enrol: only these send data flag 9
    CQuenSID m_TopServerID;
    DWORD m_bCallingRunning = 0; // a roll call of ours runs
    std::vector<DWORD> m_RollCallAnswers; // the nodes that answered it
    int m_nRosterTotal = 0;
    DWORD m_dwPositionWord = 0;
    UINT_PTR m_nHandclapTimer = 0;
    int m_nHandclapCount = 0;
    HWND m_hMainWnd = nullptr;
    HWND m_hClientWnd = nullptr;
    HMENU m_hMenu = nullptr;
    HWND m_hCaptionBarWnd = nullptr;
    HWND m_hHostWnd = nullptr; // the host's window (LoadConf), 0 through LaunchConf

    // What the meeting parameter file gives beside the record.
    DWORD m_dwHardwareResolution = 0;
    DWORD m_dwHardwareNetBandwidth = 0;
    DWORD m_dwHardwareVideoCodec = 0;
    DWORD m_dwHardwareAudioCodec = 0;
    CKwString m_strDetectServerAddr;
    DWORD m_bHostByFile = 0;

    // --- window layout (ConfManageLayout.cpp): the conference windows in the frame, the UI types, the panes, the
    // splitter bars and the second monitor ---
    void SetFrameClientWnd(HWND aWindow) { m_hClientWnd = aWindow; }
    void SetMainWnd(HWND aWindow) { m_hMainWnd = aWindow; }
    void SetMainMenu(HMENU aMenu) { m_hMenu = aMenu; }
    HMENU GetMainMenu() const { return m_hMenu; }
    // Makes the conference windows as children of the frame's client window, and the attendee panel's own.
    void CreateConfWindows(HWND aParent);
    void DestroyConfWindows();
    void CreateSideBars(HWND aPanel);
    void LayoutVideoArea(HWND aClient, BOOL aReset);
    void LayoutLeftPane(HWND aPanel, BOOL aReset);
    // A splitter bar's WM_SPLITTER_NOTIFY (event, record); nothing without a record.
    void OnSplitterNotify(HWND aParent, WPARAM aEvent, const CSplitterNotify* aRecord);
    void SetUIType(int aType, BOOL aRestore);
    void OnOPShow(DWORD aCommand);
    void ShowSelectedPane();
    // 1 chat, 2 questions and answers.
    void ShowBottomWindow(int aWhich);
    void ToggleBottomSplitter(BOOL aState);
    void ToggleAVWindowFloating();
    void DockCollapsedAVWindow();
    void ApplyDefaultPosition();
    void ShowFrameCaption(BOOL aShow);
    void SetCaptionBarWnd(HWND aWindow) { m_hCaptionBarWnd = aWindow; }
    // Lays the client window out again as it stands (no reset).
    void ForceRelayout();
    void ShowConfWindows();
    void HideConfWindows();
    void NotifySecondScreen(BOOL aUsed);
    ULONGLONG GetConnectStartTick() const { return m_dwJoinTick; }
    // The window of a pane command (40243 to 40250 but 40248), or null.
    CConfWindowBase* GetPaneWindow(DWORD aCommand);

    // The caption's attention: timer 0x6000 on the main window unless the frame is active and not minimised; each
    // tick flashes the caption, for 10 s.
    void StartFlashTimer();
    void OnFlashTimer();
    // The windows are laid out again 600 ms after a roster change that a host, presenter or assistant sees, once for
    // a burst of changes; not while the conference is being made again, whose roster refill follows.
    void StartRefreshTimer();
    void OnRefreshTimer();

    // The UI types' layout modes.
    static int GetLayoutMode(int aType);

    // The four splitter bars by role.
    CSplitterBar& m_SplitterA = m_SplitterBars[0]; // right of the attendee panel
    CSplitterBar& m_SplitterB = m_SplitterBars[1]; // above the bottom windows
    CSplitterBar& m_SplitterC = m_SplitterBars[2]; // left of the audio/video column
    CSplitterBar& m_SplitterD = m_SplitterBars[3]; // in the attendee panel, between the video and the list
    int m_nUIType = -1; // none yet: the first SetUIType lays out whatever it is
    int m_nPrevUIType = -1;
    DWORD m_dwSelectedPane = 40243;
    DWORD m_bAVFloating = 0;
    DWORD m_bToolBarShown = 1;
    DWORD m_bSecondScreen = 0;
    DWORD m_bForceRelayout = 0;
    RECT m_rcRestore{};
    int m_nFlashCount = 0;
    DWORD m_bCaptionFlashed = 0; // the caption shown inverted
    int m_nVideoLoop = 0; // 0 off, 1 video loop, 2 loop of all videos
    int m_nLoopInterval = 0; // seconds a video shows in the loop
    int m_nLoopCount = 0; // videos shown at once in the loop
    int m_nBottomShow = 1; // 1 chat, 2 questions and answers
    DWORD m_bBottomSplitter = 1; // the bottom bar's state the bottom windows follow
    DWORD m_bPanesFolded = 0; // splitters A and B both collapsed
    // The monitors the frame found (at most two).
    int m_nMonitorCount = 0;
    HMONITOR m_hMonitors[2] = {};
    RECT m_rcMonitors[2] = {};
    // Kept for the frame.
    DWORD m_bLastChance = 0; // one more creation once the reconnect time is over
    DWORD m_bFrameActive = 0;
    DWORD m_bMinimized = 0;
    DWORD m_bTopMost = 0; // "always on top" (40074)
    DWORD m_bCaptureHide = 0; // the window hides while the screen is captured (40124)
    DWORD m_bBulletinSmall = 1; // the bulletin strip's short height
    DWORD m_bKeyboardHeld = 0; // the document component has the keys; the view leaves them alone
    DWORD m_bBottomNews = 0; // chat or questions arrived while no bottom window was open
    DWORD m_dwModuleAlerts = 0; // pane commands 40243 on as bits whose button wants attention
    // The pane's toolbar button wants attention unless its pane is the one shown.
    void AlertModule(UINT aCommand);

private:
    void HandleConfUnit(CQuenConfPduBase& aUnit, const CQuenSID& aSrcID);
    void HandleConfMsg(const CQuenConfMsg& aMsg, const CQuenSID& aSrcID);
    void OnChannelAnswer(const CQuenConfChannRspn& aAnswer);
    // A host's bulletin shown here (and in an open sub-conference), once per bulletin; or cleared.
    void OnBulletinReceived(const CKwString& aText);
    void OnBulletinCleared();
    void OnLayoutAnswer(const CKwString& aText);
    struct CSessionTarget;
    CSessionTarget TargetOf(WORD aSessionType);
    // The first session request entry of the type, or null.
    CConfSessionRequest* FindSessionRequest(WORD aSessionType);
    // What follows a creation (aFresh) or a re-attach of the type's component.
    void AfterComponent(WORD aSessionType, bool aFresh);
    void PublishDefaultResources();
    void OnJoinFailed(int aResult);
    // A join refused at once: state 2 and its report; KW_ERROR_FAILURE.
    int JoinRefused(int aResult, const char* aLine);
    CKwString ReadString(const char* aKey) const;
    DWORD ReadNumber(const char* aKey) const;
    void MaskSecrets() const;

    CKwString m_strHostFolder;
    CKwString m_strFile; // the file being read
};
