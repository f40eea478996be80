#pragma once
// What the recorder windows share: texts of the resource library, its message boxes, its picture buttons, and
// the UTF-8 form of texts for the log. UI thread only.
#include <string>

#include "KwPlatformTypes.h"

class CUPellamBmpButton;

class CRecorderUi
{
public:
    // A text of the resource library (empty when it has none).
    static std::u16string Text(UINT aId);
    // Text aText in a message box captioned with the recorders' caption; aOwner may be NULL.
    static void ShowText(HWND aOwner, UINT aText);
    // A dialog's button aId made a picture button of the four pictures (normal, hot, pushed, disabled) with the
    // tool tip aTip; at (aX, aY) and aSize square when aSize is not 0, else sized to its pictures.
    static void SetButton(HWND aDialog, CUPellamBmpButton& aButton, int aId, const UINT (&aBitmaps)[4], UINT aTip,
                          int aX = 0, int aY = 0, int aSize = 0);
    static std::string Narrow(const std::u16string& aText);
    static std::u16string Widen(const std::string& aText);
};
