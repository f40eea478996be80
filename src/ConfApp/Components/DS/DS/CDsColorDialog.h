#pragma once
// CDsColorDialog: the system colour chooser trimmed to its basic colour grid, OK and Cancel, standing top-most with
// its bottom-left corner at the anchor point (screen) the caller sets. The custom colours are one table for the
// process. UI thread only.
#include "KwUserPickers.h"

class CDsColorDialog
{
public:
    static constexpr int kOkLeft = 30;
    static constexpr int kCancelLeft = 115;
    static constexpr int kButtonsUp = 25;

    CDsColorDialog(COLORREF aInitial, DWORD aFlags, HWND aOwner);
    void SetAnchor(int aX, int aY) { m_Anchor = POINT{aX, aY}; }
    // TRUE with GetColor on OK.
    BOOL DoModal();
    COLORREF GetColor() const { return m_Choose.rgbResult; }

private:
    static UINT_PTR CALLBACK Hook(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void Trim(HWND aDialog) const;

    CHOOSECOLORA m_Choose{};
    POINT m_Anchor{0, 0};
};
