#pragma once
// The attendee list of a conference: one row per node of the controller's attendee model in the model's order, a
// caption that counts the attendees and a search box that filters the rows by name. Roster updates change the
// model and then the rows; while the controller rejoins after a lost connection the rows stay frozen and a
// one-minute timer rebuilds them from the model. UI thread only.
#include <functional>
#include <memory>

#include "CVLListCtrl.h"
#include "ConfVLManage.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "UpdateRoster.h"

class CConfManage;
class CComponentManage;
class CPellamBmpButton;
class CPellamEditBox;
class CQuenResource;

// Status and privilege bits the rows show.
constexpr DWORD KW_STATE_CAMERA = 0x80000000u;
constexpr DWORD KW_STATE_NEW_VIDEO = 0x20000000u;
constexpr DWORD KW_STATE_NEW_AUDIO = 0x08000000u;
constexpr DWORD KW_STATE_NEW_AUDIO_MUTE = 0x02000000u;
constexpr DWORD KW_STATE_HAND = 0x00400000u;
constexpr DWORD KW_STATE_NEW_SUB = 0x00200000u;
constexpr DWORD KW_PRI_ANNOTATE = 0x10000000u;
constexpr DWORD KW_PRI_SPEAK = 0x04000000u;
constexpr DWORD KW_STATE_MICROPHONE = 0x40000000u;
constexpr DWORD KW_STATE_NO_VIDEO = 0x01000000u; // videos of others may not be opened
constexpr DWORD KW_PRI_PRIVATE_CHAT = 0x00200000u;
constexpr DWORD KW_PRI_VIEW_VIDEO = 0x40000000u;

// The context menu's commands.
constexpr UINT IDM_POP_HAND_DOWN = 40054;
constexpr UINT IDM_POP_ALL_HANDS_DOWN = 40055;
constexpr UINT IDM_POP_PRIVILEGE = 40056;
constexpr UINT IDM_POP_PRIVATE_CHAT = 40057;
constexpr UINT IDM_POP_VIEW_VIDEO = 40058;
constexpr UINT IDM_POP_VIDEO_CANCEL = 40059;
constexpr UINT IDM_POP_ALLOW_AUDIO = 40060;
constexpr UINT IDM_POP_AUDIO_CANCEL = 40061;
constexpr UINT IDM_POP_EJECT = 40065;
constexpr UINT IDM_POP_ROLE2HOST = 40066;
constexpr UINT IDM_POP_ROLE2ASSISTANT = 40067;
constexpr UINT IDM_POP_ROLE2APRESENTOR = 40068;
constexpr UINT IDM_POP_ROLE2ATTENDEE = 40069;
constexpr UINT IDM_POP_ALLOW_SPEAK = 40120;
constexpr UINT IDM_POP_CANCEL_SPEAK = 40121;
constexpr UINT IDM_POP_VOLUME = 40122;
constexpr UINT IDM_POP_H323_CALL = 40123;
constexpr UINT IDM_POP_AS_USER = 40125;
constexpr UINT IDM_POP_PLAYER_USER = 40126;
constexpr UINT IDM_POP_RENAME = 40127;

class KW_MEETCORE_EXPORT CVLWindow : public CWindowImpl<CVLWindow>, public IVisitorListSink
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"KwVLWindow"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, -1)

    static constexpr UINT_PTR kReconnectTimer = 2024;
    static constexpr UINT kReconnectDelay = 60000;
    static constexpr int kListId = 111;
    static constexpr int kSearchBoxId = 1001;
    static constexpr UINT kSearchEnterMessage = 0x8888; // the search box's Enter
    static constexpr int kNameWidth = 137;
    enum Column
    {
        COLUMN_ICON = 0,
        COLUMN_TALK,
        COLUMN_NAME,
        COLUMN_WHITEBOARD,
        COLUMN_HAND
    };

    BEGIN_MSG_MAP(CVLWindow)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_COMMAND, OnCommandMessage)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_VL_LIST_COMMAND, OnListCommand)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColorEdit)
    MESSAGE_HANDLER(kSearchEnterMessage, OnSearchEnter)
    NOTIFY_HANDLER(kListId, LVN_ITEMCHANGED, OnItemChanged)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CVLWindow(CConfManage* aManage);
    ~CVLWindow() override;
    CVLWindow(const CVLWindow&) = delete;
    CVLWindow& operator=(const CVLWindow&) = delete;

    // A child of aParent with aStyle at aRect.
    HWND Create(HWND aParent, const RECT& aRect, DWORD aStyle, const char* aText = nullptr);

    // Empties the model and the rows, the filter and the selection.
    void ResetList();
    // The raise-hand, apply-to-speak and layout buttons by the local role, rights and audio.
    void UpdateButtons();
    // A click of one of the window's buttons.
    void CommandHandler(HWND aControl, WORD aCode);
    // After a device status command: the local user's status goes to the conference, another's camera picture is
    // drawn again from the model.
    void SetDeviceStatus(CQuenSID aNode, DWORD aStatus);
    // The raise-hand button's tip for the local hand.
    void SetHandTip(BOOL aRaised);
    int GetResetCount() const { return m_nResets; }
    void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster);
    // Row operations after a model change: 1 on success or with nothing to do, 0 on an inconsistent record.
    int AddVisitor(const VLChange& aChange, BOOL aChild);
    int UpdateVisitor(const VLChange& aChange, BOOL aChild);
    int DelVisitor(const VLChange& aChange, BOOL aClearSelection);
    // Rebuilds every row; without aAll the filter hides the nodes it does not match.
    void Refill(BOOL aAll);
    // aCount below 0: the model's attendee count.
    void UpdateTitle(int aCount);
    void RemoveUser(const CQuenSID* aUser, const CQuenSID* aNode);
    int GetVisitorUpdateCount() const { return m_nVisitorUpdates; }

    // Enables the loaded context menu's items for the selection; -1 picks the popup by the local role. Without a
    // loaded menu it only computes and logs.
    void SetMenuStatus(int aSubMenu);
    // A context menu command for the selected attendee; nothing while commands are off.
    void OnCommand(WPARAM aCommand);
    // Opens or closes aNode's video or microphone through the audio and video components.
    void RequestOP(UINT aCommand, VistorList* aNode, BOOL aUnused);
    // The talk picture of aNode's row while its audio is open: 7 speaking, else 8 muted, else 0.
    void SetTalkPicture(DWORD aNode, BOOL aSpeaking);
    // The row whose item data is aNodeId, or -1.
    int FindRow(DWORD aNodeId) const;
    HMENU GetContextMenu() const { return m_hMenu; }
    // Whether the controller's component of that manager is ready; tests replace it.
    std::function<BOOL(const CComponentManage&)> m_IsReady;

    BOOL IsLinkItem(int aItem) override;
    void OnLinkCtrlClick(HWND aList, int aItem, int aFlag) override;

    CVLListCtrl& GetList() { return m_VisitorListViewCtrl; }
    HWND GetSearchBox() const { return m_hSearchBox; }
    const CKwString& GetTitle() const { return m_strTitle; }
    const CKwString& GetFilter() const { return m_strFilter; }
    VistorList* GetSelectedNode() const;
    BOOL IsRefillTimerSet() const { return m_bSetTimer; }
    BOOL AreCommandsEnabled() const { return m_bCommandsEnabled; }
    RECT GetTitleRect() const { return m_rcTitle; }
    RECT GetSearchRect() const { return m_rcSearch; }
    HWND GetHandButton() const;
    HWND GetSpeakButton() const;
    HWND GetLayoutButton() const;
    HWND GetSearchButton() const;
    // The normal picture a button of the window shows, 0 for another window.
    UINT GetButtonPicture(HWND aButton) const;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommandMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColorEdit(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSearchEnter(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnItemChanged(int aId, LPNMHDR aHeader, BOOL& aHandled);
    LRESULT OnRButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnContextMenu(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnListCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    HWND m_hLayoutButton = nullptr; // the picture button that opens the layout bar

private:
    static CKwString ResourceString(UINT aId);
    static bool IsManagerRole(DWORD aRole);
    BOOL Frozen() const;
    BOOL Ready(const CComponentManage& aManage) const;
    void DestroyContextMenu();
    void SetRole(const CQuenRosterInfo& aInfo, DWORD aNewRole);
    void LowerHand(const CQuenRosterInfo& aInfo);
    // Allow speak opens what aNode has and grants the speak right; cancel closes and withdraws it.
    void Speak(VistorList& aNode, bool aAllow);
    void PrivateChat(const CQuenRosterInfo& aInfo);
    BOOL VideoReady() const;
    DWORD ItemData(int aRow) const;
    void SetPictures(int aRow, const VistorList& aNode, BOOL aChild);
    void SetName(int aRow, const CQuenRosterInfo& aInfo);
    int ChildCount(const VistorList& aNode) const;
    int CameraPicture(const VistorList& aNode, BOOL aChild) const;
    void SetRedraw(BOOL aOn);
    void SearchTextChanged();
    void ShowCue();
    // One entry of a roster update each.
    void RosterAdd(const CQuenRosterInfo& aInfo, const CKwString& aName);
    void RosterRemove(const CQuenRosterInfo& aInfo, const CKwString& aName);
    void RosterModify(const CQuenRosterInfo& aInfo, const CKwString& aName);
    void SendResourceOwner(const CQuenResource& aResource, CUpdateType aKind);
    // After a removal: what no listed user holds any more goes to the latest presenter.
    void HandResourcesToPresentor();

    CConfManage* m_pManage;
    CVLListCtrl m_VisitorListViewCtrl;
    std::unique_ptr<CPellamBmpButton> m_pHandButton;
    std::unique_ptr<CPellamBmpButton> m_pSpeakButton;
    std::unique_ptr<CPellamBmpButton> m_pLayoutButton;
    std::unique_ptr<CPellamBmpButton> m_pSearchButton; // search picture while the cue shows, clear while typing
    std::unique_ptr<CPellamEditBox> m_pSearchEdit;
    HCURSOR m_hHandCursor = nullptr;
    HCURSOR m_hArrowCursor = nullptr;
    HIMAGELIST m_hImages = nullptr;
    HMENU m_hMenu = nullptr; // the last context menu, kept until the next one
    BOOL m_bRightClick = FALSE;
    HBRUSH m_hWhiteBrush = nullptr;
    HWND m_hSearchBox = nullptr;
    DWORD m_dwSelected = 0; // node id of the selected row, kept across refills
    int m_nBusy = 0; // rows are being changed by the window itself
    CKwString m_strFilter;
    CKwString m_strCue;
    CKwString m_strTitle;
    RECT m_rcTitle{};
    RECT m_rcSearch{};
    int m_nAttendees = 0;
    int m_nAudience = 0;
    BOOL m_bCommandsEnabled = TRUE;
    BOOL m_bSetTimer = FALSE;
    BOOL m_bSearchEditing = FALSE;
    BOOL m_bOwnAudioOpen = FALSE;
    COLORREF m_SearchColour = RGB(117, 117, 117);
    int m_nResets = 0;
    int m_nVisitorUpdates = 0;
};
