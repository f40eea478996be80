#pragma once
// The Q&A tool bar's owner-drawn bitmap button: six state pictures (normal, pressed, focus, disabled, hot, forced),
// a window region cut from its pictures (magenta outside) for styles 4 and 9 (10: the normal picture's only), a
// tooltip that shows while the pointer rests on it, and a click by Enter. Style 12 toggles a checked state.
//
// Thread: the user-interface thread.
#include <string>

#include "CPellamToolTip.h"
#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsStandard.h"

class CQAToolButton : public CWindowImpl<CQAToolButton>
{
public:
    enum EBitmap
    {
        kNormal,
        kPressed,
        kFocus,
        kDisabled,
        kHot,
        kForced,
        kBitmaps
    };

    BEGIN_MSG_MAP(CQAToolButton)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    CQAToolButton() = default;
    CQAToolButton(const CQAToolButton&) = delete;
    CQAToolButton& operator=(const CQAToolButton&) = delete;
    ~CQAToolButton() override;

    // Subclasses the control: colours, the default font, the tooltip window, the height and the owner-draw style.
    BOOL SubclassWindow(HWND aWindow);
    // Each keeps the new picture (the old one of that slot is deleted when the button owns its pictures) and, for
    // the region styles, makes the window's region from it.
    void SetBitmapNormal(HBITMAP aBitmap) { SetBitmap(kNormal, aBitmap); }
    void SetBitmapPressed(HBITMAP aBitmap) { SetBitmap(kPressed, aBitmap); }
    void SetBitmapHot(HBITMAP aBitmap) { SetBitmap(kHot, aBitmap); }
    void SetBitmapDisabled(HBITMAP aBitmap) { SetBitmap(kDisabled, aBitmap); }
    // A copy of the ANSI text, or none; FALSE only when no memory is left.
    BOOL SetToolTipText(const char* aText);
    void HideToolTip();
    // The picture the button draws now in aState (ODS_ flags), with the hover and forced rules applied.
    HBITMAP Choose(UINT aState) const;

    int m_nStyle = 3;
    BOOL m_bOwnBitmaps = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bForced = FALSE;
    int m_nHover = 0;
    int m_nTracking = 0;
    BOOL m_bEnter = FALSE;
    int m_nHeight = 0;
    BOOL m_bAutoHeight = TRUE;
    HBITMAP m_hBitmaps[kBitmaps] = {};
    const std::string& ToolTipText() const { return m_strTip; }
    bool HasToolTipText() const { return m_bTip; }
    CPellamToolTip* ToolTip() const { return m_pToolTip; }

    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseHover(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFocus(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReflectedCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

private:
    void SetBitmap(int aSlot, HBITMAP aBitmap);
    void Init();

    CPellamToolTip* m_pToolTip = nullptr;
    std::string m_strTip;
    bool m_bTip = false;
};
