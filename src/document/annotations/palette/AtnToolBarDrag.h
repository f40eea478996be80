#pragma once
// CAtnToolBarDrag: dragging the tool bar by its caption (floating) or its panel (docked): a halftone ghost frame
// on the host window shows where it would dock (60-pixel bands along the edges) or float; the release docks it.
#include "KwGdiTypes.h"
#include "KwPlatformMsgQueue.h"

class CAtnToolBar;

class CAtnToolBarDrag
{
public:
    void SetHost(HWND aHost) { m_hHost = aHost; }
    HWND GetHost() const { return m_hHost; }
    // The window whose mouse messages drive the drag.
    void OnLButtonDown(HWND aWindow, CAtnToolBar& aBar);
    void OnMouseMove(HWND aWindow, CAtnToolBar& aBar);
    void OnLButtonUp(HWND aWindow, CAtnToolBar& aBar);
    // The caption's and the panel's mouse messages: press, move, release.
    void OnMouseMessage(UINT aMessage, HWND aWindow, CAtnToolBar& aBar);
    bool IsDragging() const { return m_bDragging; }

private:
    // XORs the frame onto the host's window DC (drawing it twice erases it).
    void DrawFrame(const RECT& aFrame);

    HWND m_hHost = nullptr;
    bool m_bDragging = false;
    bool m_bMoved = false;
    bool m_bHorizontal = false;
    POINT m_Grab{0, 0};
    RECT m_rcDrawn{0, 0, 0, 0};
    bool m_bDrawn = false;
    int m_nFramePosition = 0;
};
