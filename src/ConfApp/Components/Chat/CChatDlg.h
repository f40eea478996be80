#pragma once
// The chat panel: a modeless dialog (template 200) made as a child of the host's window, with the public and the
// private history, the target list, the input box and the send button, and the tab buttons that switch between
// public and private chat. It is the library's instance: it owns the component object and the session handler.
//
// Thread: the user-interface thread.
#include <string>

#include "CChatComponent.h"
#include "CChatSession.h"
#include "CURichEditCtrl.h"
#include "KwAtlWindow.h"

// Ids of the template's controls, the strings and the colours.
constexpr int IDC_CHAT_SEND = 201;
constexpr int IDC_CHAT_INPUT = 202;
constexpr int IDC_CHAT_PUBLIC = 203;
constexpr int IDC_CHAT_TARGETS = 205;
constexpr int IDC_CHAT_TAB_PUBLIC = 206;
constexpr int IDC_CHAT_TAB_PRIVATE = 207;
constexpr int IDC_CHAT_PRIVATE = 208;
constexpr int IDC_CHAT_PUBLIC_TARGET = 209;
constexpr int IDC_CHAT_TAB_HOST = 211;
constexpr UINT IDS_CHAT_EVERYBODY = 300;
constexpr UINT IDS_CHAT_NOBODY = 301;
constexpr UINT IDS_CHAT_TO = 302;
constexpr UINT IDS_CHAT_FROM = 303;
constexpr UINT IDS_CHAT_SAVE = 304;
constexpr UINT IDS_CHAT_SAVE_FAILED = 305;
constexpr COLORREF kChatOwnColor = 0x0066FF;
constexpr COLORREF kChatHostColor = 0x000099;
constexpr COLORREF kChatOtherColor = 0xCC6600;
constexpr COLORREF kChatBackColor = 0xF3E8E0;
constexpr COLORREF kChatFrameColor = 0xC0A795;
constexpr long kChatInputLimit = 512;
// Tab button states.
constexpr int kChatTabActive = 0;
constexpr int kChatTabInactive = 1;
constexpr int kChatTabUnread = 2;

class CChatDlg : public CDialogImpl<CChatDlg>, public IChatView
{
public:
    enum
    {
        IDD = 200
    };

    CChatDlg();
    ~CChatDlg() override;

    CChatComponent& Component() { return m_component; }
    CChatSession& Session() { return m_session; }

    BEGIN_MSG_MAP(CChatDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(UWM_RICHEDIT_ENTER, OnEnter)
    MESSAGE_HANDLER(UWM_RICHEDIT_MENU_ADD, OnMenuAdd)
    MESSAGE_HANDLER(UWM_RICHEDIT_MENU_CHOSEN, OnMenuChosen)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEnter(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMenuAdd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMenuChosen(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    // 1 public, 0 private.
    void SetMode(int aMode);
    int Mode() const { return m_mode; }
    void UpdateInputState();
    void SendChat();
    void FitToParent();
    void ShowPanel(bool aShow);
    void SetHostId(DWORD aNode) { m_hostNode = aNode; }
    void SetLocalName(const std::u16string& aName) { m_localName = aName; }
    void RenameMember(DWORD aNode, const std::u16string& aName);
    void SelectPrivateTarget(DWORD aNode);
    void AttachTabBar(HWND aTabBar);
    void MarkHostTabUnread();
    // Saves the public (true) or private history; false when the file could not be written (the user is told).
    bool SaveChat(bool aPublic);

    void AddUser(const std::u16string& aName, DWORD aId);
    void RemoveUser(const std::u16string& aName, DWORD aId);
    int TabState(int aId) const;
    DWORD TargetId() const { return m_targetId; }
    const std::u16string& TargetName() const { return m_targetName; }
    bool InputEnabled() const { return m_enabled; }

    // IChatView
    void OnChatData(const CQuenSID& aSource, DWORD aLength, const char* aData) override;
    void OnRosterUpdate(WORD aCount, const CUpdateSessRoster* aEntries) override;
    void ResetTargets(bool aPlaceholder) override;

private:
    void Layout();
    void AppendText(CURichEditCtrl& aBox, int& aCount, const std::u16string& aText, COLORREF aColor);
    void AppendMessage(bool aPublic, const std::u16string& aName, const std::u16string& aText, COLORREF aColor);
    bool IsAtEnd(HWND aBox) const;
    void ScrollToEnd(HWND aBox);
    void SetTabState(int aId, int aState);
    void SetTarget(int aIndex);
    void SelectTargetByNode(DWORD aNode);
    std::u16string Text(HWND aWindow) const;

    CChatComponent m_component;
    CChatSession m_session;
    CURichEditCtrl m_input;
    CURichEditCtrl m_public;
    CURichEditCtrl m_private;
    int m_mode = 1;
    DWORD m_targetId = 0;
    std::u16string m_targetName;
    std::u16string m_inputText;
    DWORD m_hostNode = 0;
    std::u16string m_localName;
    bool m_enabled = false;
    int m_publicCount = 0;
    int m_privateCount = 0;
    int m_tabStates[3] = {3, 3, 3};
    HWND m_hTabBar = nullptr;
    bool m_tabsInBar = false;
    HBRUSH m_hBackground = nullptr;
};
