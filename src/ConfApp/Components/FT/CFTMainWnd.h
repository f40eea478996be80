#pragma once
// The file transfer window: a tab strip over a page container with two pages, "Browse Share" (files others offer)
// and "My Share" (the user's own), kept from the component's posted notices; the tab in front follows the user's
// role. It owns the component through its holder and the component's notification sink.
// Thread: the user-interface thread.
#include <string>

#include "CFTComponentHolder.h"
#include "CFTContainer.h"
#include "CFTControls.h"
#include "CFTPanels.h"
#include "KwAtlWindow.h"

constexpr int IDC_FT_TAB = 0x9001;
constexpr COLORREF kFTFrameColor = 0xC0A795;

class CFTMainWnd : public CWindowImpl<CFTMainWnd>
{
public:
    DECLARE_WND_CLASS_EX(u"KwFTMainWnd", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    CFTMainWnd();
    ~CFTMainWnd() override;

    // A visible child over the parent's client area; whether the window exists.
    bool Create(HWND aParent);
    CFTComponentHolder& Holder() { return m_holder; }
    // The panels take the rights; the tab of the role comes in front (host, presenter or assistant: My Share;
    // attendee: Browse Share; else the window hides).
    void SetRoleAndPrivilege(DWORD aRole, DWORD aPrivilege);
    int CurrentTab() const { return m_tabs.GetCurSel(); }
    void SelectTab(int aTab) { m_tabs.SetCurSel(aTab); }
    CFTTabCtrl& Tabs() { return m_tabs; }
    CFTPageContainer& Pages() { return m_pages; }
    CFTBrowsePanel& Browse() { return m_browse; }
    CFTMySharePanel& MyShare() { return m_mine; }
    // The save name proposed for a sharer's path: its last part, without separators, drive colons or control
    // characters; "download" for nothing usable.
    static std::u16string ProposedName(const std::u16string& aRemotePath);

    BEGIN_MSG_MAP(CFTMainWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_FT_OFFER, OnNotice)
    MESSAGE_HANDLER(WM_FT_ANSWER, OnNotice)
    MESSAGE_HANDLER(WM_FT_WITHDRAW, OnNotice)
    MESSAGE_HANDLER(WM_FT_STATUS, OnNotice)
    MESSAGE_HANDLER(WM_FT_SHARED, OnNotice)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotice(UINT, WPARAM, LPARAM, BOOL&);

private:
    // The container that also hands the window the user's rights.
    class CMainContainer : public CFTContainer
    {
    public:
        explicit CMainContainer(CFTMainWnd& aWindow) : m_window(aWindow) {}
        void OnRights(DWORD aRole, DWORD aPrivilege) override { m_window.SetRoleAndPrivilege(aRole, aPrivilege); }

    private:
        CFTMainWnd& m_window;
    };

    CFTTabCtrl m_tabs;
    CFTPageContainer m_pages;
    CFTMySharePanel m_mine;
    CFTBrowsePanel m_browse;
    CMainContainer m_container;
    CFTComponentHolder m_holder;
    HFONT m_font = nullptr;
};
