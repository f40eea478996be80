#pragma once
// CFlatComboBox: a dialog's combo box drawn flat: a one-pixel border and a filled drop-down button with a black
// arrow, in highlight-derived colours while the mouse is over it, while it has the focus and while its list is
// dropped. A dropdown combo box's edit child is watched too. The owner reflects WM_COMMAND to it and unsubclasses
// it in its WM_DESTROY. UI thread only.
#include "KwAtlWindow.h"

class CFlatComboBox : public CWindowImpl<CFlatComboBox>
{
public:
    static constexpr UINT kMouseEntered = 1277;

    BEGIN_MSG_MAP(CFlatComboBox)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnEditMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnEditMouseLeave)
    END_MSG_MAP()

    CFlatComboBox();
    CFlatComboBox(const CFlatComboBox&) = delete;
    CFlatComboBox& operator=(const CFlatComboBox&) = delete;
    ~CFlatComboBox() override;

    // Takes the combo box, then runs Init.
    BOOL SubclassWindow(HWND aWindow);
    // The colours from the system highlight and window colours and the screen's depth; takes the edit child.
    void Init();
    HWND UnsubclassWindow();

    // aFrom moved aPercent of the way toward aTo, per component, truncating.
    static COLORREF BlendColor(COLORREF aFrom, COLORREF aTo, int aPercent);
    COLORREF GetHotFill() const { return m_HotFill; }
    COLORREF GetDroppedFill() const { return m_DroppedFill; }
    HWND GetEditWindow() const { return m_Edit.m_hWnd; }
    // Mouse over the combo box or its edit, or the focus on either.
    bool IsHot() const;

    COLORREF m_clrBorder = 0;
    bool m_bAlwaysBorder = false;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnReflectedCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEditMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEditMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CContainedWindowT<CWindow> m_Edit;
    bool m_bMouseOver = false;
    bool m_bForceUpdate = true;
    bool m_bEditHover = false;
    COLORREF m_HotFill = 0;
    COLORREF m_DroppedFill = 0;
    COLORREF m_NormalFill;
};
