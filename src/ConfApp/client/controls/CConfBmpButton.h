#pragma once
// CConfBmpButton: the client core's owner-drawn bitmap button as the session components carry it. It is the
// family's bitmap button (pictures by state, an image strip, check mode whose click flips the state and whose
// release outside flips it back, hover tracking, auto size, a hint); a click reaches the parent as WM_COMMAND with
// notification code 0. UI thread only.
#include "CPellamBmpButton.h"

class CConfBmpButton : public CPellamBmpButton
{
public:
    CConfBmpButton() = default;
    CConfBmpButton(const CConfBmpButton&) = delete;
    CConfBmpButton& operator=(const CConfBmpButton&) = delete;
    ~CConfBmpButton() override = default;
};
