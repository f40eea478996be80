#pragma once
// CUComboxEx: a combo box of the window class "Unicode ComboxEx" (a superclass of "COMBOBOX") that paints a flat
// one-pixel frame and its own drop-down arrow, and lights the frame while the mouse is over it or its edit child,
// while it has the focus and while its list is dropped down. The parent must reflect its notifications. Entering
// it with the mouse sends it WM_USER + 253 (kMouseEnterMessage) once per entry. Thread of the window.
#include "KwAtlWindow.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUComboxEx : public CWindowImpl<CUComboxEx>
{
public:
    static constexpr UINT kMouseEnterMessage = WM_USER + 253;

    DECLARE_WND_SUPERCLASS(reinterpret_cast<LPCWSTR>(u"Unicode ComboxEx"), reinterpret_cast<LPCWSTR>(u"COMBOBOX"))

    BEGIN_MSG_MAP(CUComboxEx)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    REFLECTED_COMMAND_CODE_HANDLER(CBN_SETFOCUS_, OnFocusChange)
    REFLECTED_COMMAND_CODE_HANDLER(CBN_KILLFOCUS_, OnFocusChange)
    REFLECTED_COMMAND_CODE_HANDLER(CBN_CLOSEUP_, OnFocusChange)
    DEFAULT_REFLECTION_HANDLER()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnEditMouseMove)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnEditMouseLeave)
    END_MSG_MAP()

    CUComboxEx();
    ~CUComboxEx() override;
    CUComboxEx(const CUComboxEx&) = delete;
    CUComboxEx& operator=(const CUComboxEx&) = delete;

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnFocusChange(WORD aCode, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnEditMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEditMouseLeave(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // Set by the owner before the control is first painted.
    int m_bLitFrame = 0; // the frame is always lit
    HBITMAP m_hArrowBitmap = nullptr; // owned
    HBITMAP m_hDisabledArrowBitmap = nullptr; // owned
    int m_nArrowBitmapWidth = 0;
    int m_nArrowBitmapHeight = 0;
    int m_bBitmapArrow = 0; // paint the arrow from the bitmaps

    // The colours chosen at creation, for the owner and the tests.
    COLORREF GetFocusFill() const { return m_FocusFill; }
    COLORREF GetDroppedFill() const { return m_DroppedFill; }
    COLORREF GetHighlight() const { return m_Highlight; }

private:
    static constexpr WORD CBN_SETFOCUS_ = 3;
    static constexpr WORD CBN_KILLFOCUS_ = 4;
    static constexpr WORD CBN_CLOSEUP_ = 8;

    void Refresh(BOOL aErase);

    bool m_bMouseOver = false;
    bool m_bForceUpdate = true;
    CContainedWindow m_Edit;
    int m_bEditHover = 0;
    COLORREF m_FocusFill = 0;
    COLORREF m_DroppedFill = 0;
    COLORREF m_Highlight = 0;
    COLORREF m_ArrowFace;
};

// CUCombox: a handle wrapper that adds UTF-16 strings to a combo box.
class KW_WIDEUILIB_EXPORT CUCombox
{
public:
    CUCombox() = default;
    explicit CUCombox(HWND aWindow) : m_hWnd(aWindow) {}
    // The new item's index, or the combo box's error value (CB_ERR, CB_ERRSPACE).
    int AddString(const WCHAR* aText);

    HWND m_hWnd = nullptr;
};
