#pragma once
// The engine's main window: tabs, page and zoom lists, the annotation choice, the tool-bar panel and the view
// panel. What the page view reads of it: its window and the annotation mode. User-interface thread only.
#include "KwUserTypes.h"

class CQDXApp;

constexpr int kAnnoDisable = 0;
constexpr int kAnnoDisplay = 1;
constexpr int kAnnoEnable = 2;

class CMasterFrame
{
public:
    CMasterFrame(CQDXApp* aEngine, int aFlags) : m_pEngine(aEngine), m_nFlags(aFlags) {}
    CMasterFrame(const CMasterFrame&) = delete;
    CMasterFrame& operator=(const CMasterFrame&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    void SetHWND(HWND aWindow) { m_hWnd = aWindow; }
    // 0 "Anno Disable", 1 "Anno Display", 2 "Anno Enable".
    int GetAnnotationMode() const { return m_nAnnotationMode; }
    void SetAnnotationMode(int aMode) { m_nAnnotationMode = aMode; }
    CQDXApp* GetEngine() const { return m_pEngine; }
    int GetFlags() const { return m_nFlags; }

private:
    CQDXApp* m_pEngine;
    int m_nFlags;
    HWND m_hWnd = nullptr;
    int m_nAnnotationMode = kAnnoDisable;
};
