#pragma once
// CZMComboBox: the component's flat combo box, a superclass of the system combo box. Over the system's painting it
// draws a white band inside the border, a grey frame and its own drop button (light blue while the mouse is over
// the box or its edit field); the edit and list backgrounds are white. Its dropped list opens upwards: the box
// sits at the bottom of the sharing frame. UI thread only.
#include "KwAtlWindow.h"

class CZMComboBox
    : public CWindowImpl<CZMComboBox, CWindow, CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>>
{
public:
    static constexpr COLORREF kFrame = RGB(0x75, 0x75, 0x75);
    static constexpr COLORREF kHotButton = 0xE8D0BB;
    static constexpr COLORREF kButton = 0xF0E2D4;
    static constexpr UINT kEditMap = 1;

    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"CZMComboBox"), reinterpret_cast<LPCWSTR>(u"COMBOBOX"))

    BEGIN_MSG_MAP(CZMComboBox)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_RANGE_HANDLER(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, OnMouseButton)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnCtlColor)
    MESSAGE_HANDLER(OCM_CTLCOLOREDIT, OnCtlColor)
    MESSAGE_HANDLER(OCM_CTLCOLORLISTBOX, OnCtlColor)
    ALT_MSG_MAP(kEditMap)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    END_MSG_MAP()

    CZMComboBox() : m_Edit(this, kEditMap) {}
    CZMComboBox(const CZMComboBox&) = delete;
    CZMComboBox& operator=(const CZMComboBox&) = delete;
    ~CZMComboBox() override;

    HWND CreateCombo(HWND aParent, RECT aRect, DWORD aStyle, DWORD aExStyle, UINT aId);
    BOOL IsHot() const { return m_bHot; }
    HWND GetEditWindow() const { return m_Edit.m_hWnd; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseButton(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void DrawFrame(HDC aDc) const;
    bool CursorInside() const;
    void LiftDroppedLists() const;

    CContainedWindow m_Edit;
    BOOL m_bHot = FALSE;
    BOOL m_bUpdateAtOnce = TRUE;
};
