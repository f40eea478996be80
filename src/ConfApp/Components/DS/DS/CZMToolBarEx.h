#pragma once
// CZMToolBarEx: the component's own tool bar window. It keeps its items (buttons drawn from up to six image lists,
// separators, check buttons, drop-down buttons with a 13-pixel arrow part, child windows laid out inside it), draws
// them through overridable operations, and tells a notify window of clicks (WM_NOTIFY, code 1 on an arrow part,
// else 0) and asks it for tool tip texts, falling back to the resource string of the command's id. UI thread only.
#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwGdiImageLists.h"

class CZMComboBox;

// The record callers pass and the bar keeps: the tool bar button's fields and one extra word.
struct ZMTBBUTTON
{
    int iBitmap; // image index; a child-window item's width
    int idCommand; // command id
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD dwData;
    int iString; // index in the bar's text list
    DWORD dwExtra;
};

class CZMToolBarEx : public CWindowImpl<CZMToolBarEx, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE, 0>>
{
public:
    static constexpr BYTE kStateChecked = 0x01;
    static constexpr BYTE kStatePressed = 0x02;
    static constexpr BYTE kStateEnabled = 0x04;
    static constexpr BYTE kStateHidden = 0x08;
    static constexpr BYTE kStyleSeparator = 0x01;
    static constexpr BYTE kStyleCheck = 0x02;
    static constexpr BYTE kStyleDropDown = 0x08;
    // dwExtra bit 0: a separator holds a child window; a drop-down button has an arrow part.
    static constexpr DWORD kExtraPart = 0x01;
    static constexpr DWORD kStyleToolTips = 0x0100;
    static constexpr DWORD kStyleWrapable = 0x0200;
    static constexpr DWORD kStyleTransparent = 0x8000;
    static constexpr int kArrowWidth = 13;
    static constexpr int kSeparatorWidth = 8;
    static constexpr int kMaxTipText = 78;
    // The codes of a click's notification.
    static constexpr UINT kClickBody = 0;
    static constexpr UINT kClickArrow = 1;

    enum EImageList
    {
        LIST_NORMAL,
        LIST_HOT,
        LIST_DISABLED,
        LIST_PRESSED,
        LIST_CHECKED,
        LIST_BACKGROUND,
        LIST_COUNT,
    };

    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CZMToolBarEx"), CS_DBLCLKS, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CZMToolBarEx)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(WM_CANCELMODE, OnCancelMode)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DRAWITEM, OnToParent)
    MESSAGE_HANDLER(WM_MEASUREITEM, OnToParent)
    MESSAGE_HANDLER(WM_COMPAREITEM, OnToParent)
    MESSAGE_HANDLER(WM_DELETEITEM, OnToParent)
    MESSAGE_HANDLER(WM_HSCROLL, OnToParent)
    MESSAGE_HANDLER(WM_VSCROLL, OnToParent)
    MESSAGE_HANDLER(WM_PARENTNOTIFY, OnToParent)
    MESSAGE_RANGE_HANDLER(WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, OnToParent)
    END_MSG_MAP()

    CZMToolBarEx();
    CZMToolBarEx(const CZMToolBarEx&) = delete;
    CZMToolBarEx& operator=(const CZMToolBarEx&) = delete;
    ~CZMToolBarEx() override;

    // Set-up.
    BOOL AddButtons(const ZMTBBUTTON* aButtons, int aCount);
    BOOL InsertButton(int aIndex, const ZMTBBUTTON& aButton);
    // Fails for a missing window or one whose user-data word is set; the window becomes the bar's child.
    BOOL InsertWindow(int aIndex, int aWidth, HWND aWindow);
    BOOL MoveButton(int aFrom, int aTo);
    // -1 for a null list; else 0. The normal list gives the image size.
    int SetImageList(HIMAGELIST aList) { return SetList(LIST_NORMAL, aList); }
    int SetHotImageList(HIMAGELIST aList) { return SetList(LIST_HOT, aList); }
    int SetDisabledImageList(HIMAGELIST aList) { return SetList(LIST_DISABLED, aList); }
    int SetPressedImageList(HIMAGELIST aList) { return SetList(LIST_PRESSED, aList); }
    int SetCheckedImageList(HIMAGELIST aList) { return SetList(LIST_CHECKED, aList); }
    int SetBackgroundImageList(HIMAGELIST aList) { return SetList(LIST_BACKGROUND, aList); }
    void SetOwnImageLists(BOOL aOwn) { m_bOwnLists = aOwn; }
    BOOL SetButtonSize(int aWidth, int aHeight);
    SIZE GetButtonSize() const { return m_ButtonSize; }
    void SetPadding(int aHorizontal, int aVertical);
    BOOL SetBarHeight(int aHeight);
    int GetBarHeight() const { return m_nBarHeight; }
    void SetDropDownTipMode(BOOL aOn) { m_bDropDownTipMode = aOn; }
    void SetNotifyWindow(HWND aWindow) { m_hNotify = aWindow; }
    void SetResourceInstance(HINSTANCE aInstance) { m_hResources = aInstance; }
    void SetBkColor(COLORREF aColour) { m_BkColor = aColour; }
    // The text list the items' string indexes name.
    int AddString(const char* aText);
    void AutoSize();

    // By command id (a child-window item by its child's control id).
    BOOL EnableButton(int aCommand, BOOL aEnable);
    BOOL CheckButton(int aCommand, BOOL aCheck);
    DWORD GetButtonData(int aCommand) const;
    BOOL SetButtonData(int aCommand, DWORD aData);
    int SetButtonImage(int aCommand, int aImage);
    int GetButtonText(int aCommand, char* aBuffer, int aSize) const;

    // Items.
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    const ZMTBBUTTON& GetItem(int aIndex) const { return m_Items[static_cast<size_t>(aIndex)].m_Button; }
    HWND GetItemWindow(int aIndex) const { return m_Items[static_cast<size_t>(aIndex)].m_hChild; }
    BOOL GetItemRect(int aIndex, RECT* aRect) const;
    int GetItemWidth(int aIndex) const;
    // The item under a client point (-1: none), and whether the point is on its arrow part.
    int HitTest(POINT aPoint, BOOL* aOnArrow = nullptr) const;
    int GetHotItem() const { return m_nHot; }
    HWND GetToolTipWindow() const { return m_hToolTip; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCancelMode(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnToParent(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

protected:
    // The drawing operations, each overridable.
    virtual void OnPrePaint(HDC /*aDc*/) {}
    virtual void DrawBackground(HDC aDc, const RECT& aClient);
    virtual void DrawItems(HDC aDc);
    virtual void DrawItem(HDC aDc, int aIndex, const RECT& aRect);
    virtual void PositionWindowItem(int aIndex, const RECT& aRect);
    virtual void DrawSeparator(HDC aDc, int aIndex, const RECT& aRect);
    virtual void DrawButton(HDC aDc, int aIndex, const RECT& aRect);
    virtual void DrawButtonFace(HDC aDc, int aIndex, const RECT& aRect);
    virtual void DrawButtonImage(HDC aDc, int aIndex, const RECT& aRect);
    virtual void DrawButtonText(HDC aDc, int aIndex, const RECT& aRect);
    virtual void DrawArrowPart(HDC aDc, int aIndex, const RECT& aRect);

private:
    struct CItem
    {
        ZMTBBUTTON m_Button{};
        HWND m_hChild = nullptr; // a child-window item's window
        CZMComboBox* m_pCombo = nullptr; // a combo box the bar made for it
    };

    int SetList(EImageList aKind, HIMAGELIST aList);
    bool IsChildItem(const CItem& aItem) const;
    bool HasArrowPart(const CItem& aItem) const;
    int FindCommand(int aCommand) const;
    void MakeItem(CItem& aItem);
    void RepaintItem(int aIndex);
    void UpdateHot(int aHot, BOOL aOnArrow);
    void ReleasePress(bool aOnItem);
    void PositionWindowItems();
    void DrawThreeSlices(HDC aDc, int aImage, const RECT& aRect);
    HWND NotifyWindow() const;
    bool IsTipRequest(const NMHDR* aHeader) const;
    LRESULT OnGetDisplayText(NMHDR* aHeader);

    std::vector<CItem> m_Items;
    std::vector<std::string> m_Texts;
    SIZE m_ImageSize{0, 0};
    SIZE m_ButtonSize{26, 26};
    int m_nPadX = 1;
    int m_nPadY = 1;
    int m_nRowGap = 0;
    int m_nBarHeight = 30;
    HIMAGELIST m_hLists[LIST_COUNT] = {};
    BOOL m_bOwnLists = FALSE;
    COLORREF m_BkColor;
    int m_nHot = -1;
    int m_nFirst = 0;
    int m_nPressed = -1;
    HWND m_hNotify = nullptr;
    BOOL m_bTracking = FALSE;
    BOOL m_bCaptured = FALSE;
    BOOL m_bPressOnArrow = FALSE;
    BOOL m_bDropDownTipMode = FALSE;
    BOOL m_bHotOnArrow = FALSE;
    BOOL m_bTipActive = TRUE;
    HWND m_hToolTip = nullptr;
    HINSTANCE m_hResources = nullptr;
};
