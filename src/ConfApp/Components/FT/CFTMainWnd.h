#pragma once
// The file transfer window: two tabs over two lists, "Browse Share" (files others offer, with an Accept button)
// and "My Share" (the user's own, with a Share button), kept from the component's posted notices; the tab in front
// follows the user's role. It owns the component through its holder and the component's notification sink.
// Thread: the user-interface thread.
#include <string>
#include <vector>

#include "CFTComponentHolder.h"
#include "CFTContainer.h"
#include "KwAtlWindow.h"

constexpr int IDC_FT_TAB_BROWSE = 0x9001;
constexpr int IDC_FT_TAB_MINE = 0x9002;
constexpr int IDC_FT_MINE_LIST = 8306;
constexpr int IDC_FT_SHARE = 8307;
constexpr int IDC_FT_ACCEPT = 8310;
constexpr int IDC_FT_BROWSE_LIST = 8312;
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
    // The tab of the role in front (host, presenter or assistant: My Share; attendee: Browse Share; else hidden).
    void SetRoleAndPrivilege(DWORD aRole, DWORD aPrivilege);
    int CurrentTab() const { return m_tab; }
    void SelectTab(int aTab);
    // Offers the file picker and shares the file chosen (Share button).
    void ShareFromPicker();
    // Accepts the selected offer into the place the save picker gives (Accept button).
    void AcceptSelected();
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
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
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
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotice(UINT, WPARAM, LPARAM, BOOL&);

    struct Row
    {
        DWORD m_fileHandle;
        CQuenSID m_sharer;
        std::u16string m_name;
        uint64_t m_size;
        std::u16string m_status;
    };
    const std::vector<Row>& Offers() const { return m_offers; }
    const std::vector<Row>& Shares() const { return m_shares; }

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

    HWND MakeList(int aId, const char16_t* const* aColumns, const int* aWidths, int aCount);
    void Fill(HWND aList, const std::vector<Row>& aRows);
    void Layout();

    CMainContainer m_container;
    CFTComponentHolder m_holder;
    std::vector<Row> m_offers;
    std::vector<Row> m_shares;
    int m_tab = 0;
};
