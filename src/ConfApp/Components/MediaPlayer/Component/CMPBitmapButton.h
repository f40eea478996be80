#pragma once
// CMPBitmapButton: the player's owner-drawn push button with four pictures of the resource library (normal,
// pressed, hot, disabled) stretched over it, and its own tooltip. A missing hot picture falls back to the normal
// one; any other missing picture is a framed button face with the button's text. The owner reflects WM_DRAWITEM to
// it (REFLECT_NOTIFICATIONS). UI thread only.
#include <string>

#include "KwAtlWindow.h"

class CMPBitmapButton : public CWindowImpl<CMPBitmapButton>
{
public:
    BEGIN_MSG_MAP(CMPBitmapButton)
    MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSEWHEEL, OnMouseRelay)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    END_MSG_MAP()

    CMPBitmapButton() = default;
    CMPBitmapButton(const CMPBitmapButton&) = delete;
    CMPBitmapButton& operator=(const CMPBitmapButton&) = delete;
    ~CMPBitmapButton() override;

    // Takes the button, makes it owner-drawn and gives it a tooltip.
    BOOL SubclassWindow(HWND aWindow);
    HWND UnsubclassWindow();
    // The four pictures by number (the previous ones are freed); a number the library lacks leaves that one missing.
    void SetPictures(UINT aNormal, UINT aPressed, UINT aHot, UINT aDisabled);
    void SetToolTipText(const std::u16string& aText);
    BOOL IsHot() const { return m_hot; }

private:
    enum
    {
        kNormal,
        kPressed,
        kHot,
        kDisabled,
        kCount,
    };
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseRelay(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    void FreePictures();
    void DrawFace(HDC aDc, const RECT& aRect, bool aDisabled) const;

    HBITMAP m_pictures[kCount] = {};
    HWND m_tip = nullptr;
    BOOL m_hot = FALSE;
    BOOL m_tracking = FALSE;
};
