#pragma once
// The owner-drawn attendee rows: a picture per column, the name with its role suffix in the role's colour, a light
// grid; the full name in a tool tip when it does not fit, and a small button over the camera picture of a row whose
// video the owner says may be opened. Menus, the right button and every command go on to the parent (commands as
// message 3026). The parent must reflect WM_DRAWITEM and WM_MEASUREITEM. UI thread only.
#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "UListViewCtrl.h"
#include "UToolTip.h"

class CConfVLManage;
struct VistorList;
class CVLListCtrl;

constexpr UINT WM_VL_LIST_COMMAND = 3026;
constexpr int VL_LINK_BUTTON_ID = 111;
constexpr int VL_ROW_STEP = 17;

class IVisitorListSink
{
public:
    virtual ~IVisitorListSink() = default;
    // The link button of aItem was clicked (aFlag 0).
    virtual void OnLinkCtrlClick(HWND aList, int aItem, int aFlag) = 0;
    // Whether the camera picture of aItem opens or closes its video.
    virtual BOOL IsLinkItem(int aItem) = 0;
};

// The button over a row's camera picture.
class KW_MEETCORE_EXPORT CVLLinkButton : public CWindowImpl<CVLLinkButton, CWindow>
{
public:
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CVLLinkButton"), reinterpret_cast<LPCWSTR>(u"BUTTON"))

    BEGIN_MSG_MAP(CVLLinkButton)
    MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    explicit CVLLinkButton(CVLListCtrl* aOwner) : m_pOwner(aOwner) {}
    ~CVLLinkButton() override;
    CVLLinkButton(const CVLLinkButton&) = delete;
    CVLLinkButton& operator=(const CVLLinkButton&) = delete;

    // Picture -1 hides the button and forgets its row.
    void ShowLink(int aPicture, int aItem);
    int GetItem() const { return m_nItem; }
    int GetPicture() const { return m_nPicture; }
    const std::u16string& GetTipText() const { return m_strTip; }

    LRESULT OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    BOOL m_bBackground = TRUE;

private:
    CVLListCtrl* m_pOwner;
    int m_nPicture = -1;
    int m_nItem = -1;
    std::u16string m_strTip;
    CUToolTip m_ToolTip;
};

class KW_MEETCORE_EXPORT CVLListCtrl : public CWindowImpl<CVLListCtrl, CWindow>, public COwnerDraw<CVLListCtrl>
{
public:
    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CVLListCtrl"), reinterpret_cast<LPCWSTR>(u"SysListView32"))

    BEGIN_MSG_MAP(CVLListCtrl)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    CHAIN_MSG_MAP_ALT(COwnerDraw<CVLListCtrl>, 1)
    END_MSG_MAP()

    CVLListCtrl();
    ~CVLListCtrl() override;
    CVLListCtrl(const CVLListCtrl&) = delete;
    CVLListCtrl& operator=(const CVLListCtrl&) = delete;

    HWND Create(HWND aParent, const RECT& aRect, LPCWSTR aName = nullptr,
                DWORD aStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, DWORD aExStyle = 0,
                UINT aId = 0);

    void SetNameColumn(int aColumn) { m_nNameColumn = aColumn; }
    int GetNameColumn() const { return m_nNameColumn; }
    void SetLinkBackground(BOOL aOn) { m_LinkButton.m_bBackground = aOn; }
    void SetVLManage(CConfVLManage* aModel) { m_pVLManage = aModel; }
    void SetSink(IVisitorListSink* aSink) { m_pSink = aSink; }
    void SetNameFont(HFONT aFont) { m_hFont = aFont; }
    CUListViewCtrlS Items() const { return CUListViewCtrlS(m_hWnd); }
    HIMAGELIST GetSmallImages() const;

    CVLLinkButton& GetLinkButton() { return m_LinkButton; }
    CUToolTip& GetNameToolTip() { return m_NameTip; }
    // The text last given to the name tool tip.
    const std::u16string& GetNameTipText() const { return m_strNameTip; }
    // Suffix and colour of the row whose item data is aData.
    void RoleLook(LPARAM aData, std::u16string& aSuffix, COLORREF& aColor) const;

    void DrawItem(LPDRAWITEMSTRUCT aItem);
    void MeasureItem(LPMEASUREITEMSTRUCT aItem);

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnContextMenu(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKillFocus(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // Shared by every list: the last drawn row height and the row under the mouse at the last move.
    static int s_nRowHeight;
    static int s_nLastHover;

private:
    // Who holds the roles that name a row, read from the model once for a whole paint.
    struct CRoleHolders
    {
        const VistorList* m_pHost = nullptr;
        const VistorList* m_pPresentor = nullptr;
        std::vector<VistorList*> m_Assistants;
    };
    void ReadRoleHolders(CRoleHolders& aHolders) const;
    void DrawGrid(HDC aDc);
    int HeaderBottom() const;
    int ImageOf(int aItem, int aSubItem) const;
    void HideNameTip();

    CUToolTip m_NameTip;
    std::u16string m_strNameTip;
    HFONT m_hFont = nullptr;
    HPEN m_hGridPen = nullptr;
    CConfVLManage* m_pVLManage = nullptr;
    IVisitorListSink* m_pSink = nullptr;
    CVLLinkButton m_LinkButton;
    int m_nNameColumn = 2;
    // Valid while a paint runs.
    CRoleHolders m_PaintRoles;
    bool m_bPainting = false;
};
