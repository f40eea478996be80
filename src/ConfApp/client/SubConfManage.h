#pragma once
// CSubConfManage: the main conference's sub-conference panel. It lists the running sub-conferences (name, creator,
// start time, a join link and, for the host, an end link) and the ended ones, opens the creation dialog, follows the
// server's sub-conference updates, starts the sub-conference this client created (entering it or not, then the
// invitations) and enters one: a second controller with its own frame stands in for the main windows while it runs.
// UI thread only (the conference object calls its sink there too).
#include <memory>
#include <string>
#include <vector>

#include "ConfWindows.h"
#include "KwGdiImageLists.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "UIListView.h"
#include "UpdateSubConference.h"

class CColorStatic;
class CConfManage;
class CPellamBmpButton;
class IConference;
struct CSubConfInfo;

class KW_MEETCORE_EXPORT CSubConfManage : public CConfWindowBase, public IListViewSink
{
public:
    // A creation waits this long for its own sub-conference to be announced.
    static constexpr UINT kPendingTimer = 10;
    static constexpr UINT kPendingMs = 10000;
    // Starts the sub-conference this client created; lParam is its node.
    static constexpr UINT kJoinMessage = WM_USER + 4000;
    static constexpr int kListCount = 2;
    enum EColumn
    {
        COLUMN_NAME = 0,
        COLUMN_CREATOR,
        COLUMN_START,
        COLUMN_JOIN, // in the ended list: the ended mark
        COLUMN_END
    };

    BEGIN_MSG_MAP(CSubConfManage)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(kJoinMessage, OnJoinMessage)
    COMMAND_CODE_HANDLER(0, OnCreateButton)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CSubConfManage(CConfManage* aManage);
    ~CSubConfManage() override;

    // The server's sub-conference updates, as the controller hears them.
    void OnChannelUpdate(WORD aCount, CUpdateSubConference* aUpdates);
    // Starts the sub-conference this client created: enters it or throws the prepared objects away, then invites.
    void OnJoinSubConf(CSubConfInfo* aNode);
    // Enters the sub-conference of aNode in a controller and frame of its own: 1, or 0.
    int CreateSubConfFrame(CSubConfInfo* aNode);
    // Asks the main conference to end the sub-conference.
    void DestroySubConf(CSubConfInfo* aNode);
    // Links, the create button and the lock of an entered sub-conference, after the rights or the list changed.
    void UpdateSubConfList();
    void ClearLists();
    // Ends a creation dialog that is open (IDCANCEL).
    void CloseSubConfDialog();
    // The entered sub-conference's frame is a window.
    BOOL IsSubConfActive() const;
    int OnSubConfData(int, void*) { return 0; }
    // Its frame shown maximised, or hidden; destroyed.
    void ShowSubConfFrame();
    void HideSubConfFrame();
    void DestroySubConfFrame();
    // The entered sub-conference's controller and frame taken down and freed.
    void TakeDownSubConf();

    // The lists as they stand (for the owner and its tests): rows, a cell's text, a row's node, link cells.
    HWND GetList(int aIndex) const { return m_Lists[aIndex].m_hWnd; }
    int GetRowCount(int aIndex) const;
    std::u16string GetCellText(int aIndex, int aRow, int aColumn) const;
    CSubConfInfo* GetRowNode(int aRow) const;
    bool IsLinkCell(int aRow, int aColumn) const;
    HWND GetCreateButton() const { return m_hCreate; }
    // A record's start time (seconds since 1970) as local time with daylight saving, "" when it cannot be
    // broken down.
    static CKwString StartTimeText(DWORD aStartTime);

    // IListViewSink: link clicks of the first list.
    void OnGetItemTextColor(HWND, LPARAM, COLORREF*) override {}
    void OnPictureClick(HWND, int) override {}
    void OnPictureHover(HWND, BOOL, int, int) override {}
    void OnItemDblClick(HWND, int, int) override {}
    void OnLinkClick(HWND aList, int aItem, int aSubItem) override;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTimer(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnJoinMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCreateButton(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);

    // What a confirmed creation leaves for the panel: the nodes to invite, whether the creator enters, the
    // controller and conference made for the new sub-conference and its password, awaited in the announcement.
    std::vector<DWORD> m_InvitedIds;
    BOOL m_bInviteSelf = FALSE;
    CConfManage* m_pPreparedManage = nullptr;
    IConference* m_pPreparedConf = nullptr;
    CKwString m_strSubConfCheck;
    HWND m_hOpenDialog = nullptr; // the creation dialog while it runs

private:
    bool MayManage() const;
    void AddRow(CSubConfInfo* aNode, const CKwString& aCreator, const CKwString& aStart);
    void MoveRowToEnded(CSubConfInfo* aNode);
    int FindRow(const CSubConfInfo* aNode) const;
    // The prepared controller (its frame too) and conference object thrown away.
    void DropPrepared();
    void Invite();

    CUIListView m_Lists[kListCount];
    CUIHeaderCtrl m_Headers[kListCount];
    std::unique_ptr<CColorStatic> m_Captions[kListCount];
    std::unique_ptr<CPellamBmpButton> m_pCreate;
    HWND m_hCreate = nullptr;
    HIMAGELIST m_hImages = nullptr;
};
