#pragma once
// The look the wizard's pages and tabs share: one background colour, filled on paint or erase and given to their
// static texts and buttons. UI thread only.
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

constexpr COLORREF kWizardBackColor = RGB(224, 232, 243);

// The whole client area in aBrush, inside the window's own paint.
KW_MEETCORE_EXPORT LRESULT KwWizardPaintBack(HWND aWindow, HBRUSH aBrush);
// The whole client area in aBrush on aDc (the erase of WM_ERASEBKGND): handled.
KW_MEETCORE_EXPORT LRESULT KwWizardEraseBack(HWND aWindow, HDC aDc, HBRUSH aBrush);
// The answer to a control's colour message: the background colour behind its text, and aBrush.
KW_MEETCORE_EXPORT LRESULT KwWizardControlColor(HDC aDc, HBRUSH aBrush);
KW_MEETCORE_EXPORT void KwWizardDeleteBrush(HBRUSH& aBrush);
