#pragma once
// CAtnColorDialog: the palette's colour dialog cut down to its basic colour grid, OK and Cancel, and placed beside
// an anchor point (screen coordinates) on the side it opens to. Its hook attaches the dialog window on
// WM_INITDIALOG and accepts the chosen colour. UI thread only.
#include "KwUserPickers.h"

class CAtnColorDialog
{
public:
    // Where the dialog opens from its anchor.
    enum
    {
        kBelow = 1,
        kRight,
        kLeft,
        kAbove
    };

    CAtnColorDialog(COLORREF aInitial, POINT aAnchor, int aDirection);
    // Runs the dialog owned by aOwner with the shared custom colours; TRUE with GetColor on OK.
    BOOL DoModal(HWND aOwner, COLORREF* aCustomColors);
    COLORREF GetColor() const { return m_Choose.rgbResult; }
    HWND GetDialog() const { return m_hDialog; }
    // The trimmed dialog's top-left corner for its size and the anchor.
    static POINT PlaceFor(POINT aAnchor, int aDirection, SIZE aSize);

private:
    static UINT_PTR CALLBACK Hook(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void Trim();

    CHOOSECOLORA m_Choose{};
    POINT m_Anchor;
    int m_nDirection;
    HWND m_hDialog = nullptr;
};
