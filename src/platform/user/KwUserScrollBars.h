#pragma once
// The window scroll bars (WS_HSCROLL / WS_VSCROLL) are drawn and worked by the control library, which gives the
// layer this handler when it loads. DefWindowProc asks it after drawing the frame (WM_NCPAINT) and first for
// WM_NCLBUTTONDOWN / WM_NCLBUTTONDBLCLK / WM_NCLBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONUP and WM_CAPTURECHANGED; TRUE: it took the message
// and *aResult is the answer. NULL: no handler. Any thread.
#include "KwUserExport.h"
#include "KwUserTypes.h"

typedef BOOL (*KwPlatformScrollBarHandler)(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                                           LRESULT* aResult);
KW_USER_EXPORT void KwPlatformSetScrollBarHandler(KwPlatformScrollBarHandler aHandler);
