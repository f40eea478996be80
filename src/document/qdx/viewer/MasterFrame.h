#pragma once
// The engine's main window: the tab bar with one tab per open document, the page view's panel, the tool-bar
// panel, and the page, zoom and annotation lists along the bottom. It turns the user's choices into engine
// commands and follows the engine's commands to keep tabs and lists up to date. User-interface thread only.
#include "KwUserTypes.h"
#include "engine/QDXCmdBase.h"
#include "viewer/ZMComboBox.h"

class CAtnWraper;
class CQDXApp;
class CQDXPageView;
class CZMTabCtrl;

constexpr int kAnnoDisable = 0;
constexpr int kAnnoDisplay = 1;
constexpr int kAnnoEnable = 2;
// Creation flags: bit 0 the view panel, bits 3 to 5 the page, zoom and annotation lists; -1 everything.
constexpr int kFrameViewPanel = 1;
constexpr int kFramePageList = 8;
constexpr int kFrameZoomList = 16;
constexpr int kFrameAnnoList = 32;
constexpr int kFramePageListId = 120;
constexpr int kFrameZoomListId = 121;
constexpr int kFrameAnnoListId = 122;
constexpr int kFrameTabBarId = 1000;

class CMasterFrame : public CQDXCmdTarget
{
public:
    CMasterFrame(CQDXApp* aEngine, int aFlags);
    ~CMasterFrame() override;
    CMasterFrame(const CMasterFrame&) = delete;
    CMasterFrame& operator=(const CMasterFrame&) = delete;

    // The frame over the parent's whole client area; null when the window cannot be made.
    HWND Create(HWND aParent);
    void SetPageView(CQDXPageView* aView) { m_pPageView = aView; }

    void OnCmdMessage(CQDXCmdBase* aCmd) override { HandleCmdMessage(aCmd); }
    void HandleCmdMessage(CQDXCmdBase* aCmd) override;
    virtual int SelectNextActiveTabItem(int aDocId);

    void SendDocActive(int aDocId);
    void SendDocClose(int aDocId);
    void SendPageChange(int aDocId, int aPageNo);

    HWND GetHWND() const { return m_hWnd; }
    // 0 "Anno Disable", 1 "Anno Display", 2 "Anno Enable".
    int GetAnnotationMode() const { return m_nAnnotationMode; }
    void SetAnnotationMode(int aMode) { m_nAnnotationMode = aMode; }
    int GetZoomValue() const { return m_nZoom; }
    CQDXApp* GetEngine() const { return m_pEngine; }
    int GetFlags() const { return m_nFlags; }
    CZMTabCtrl* GetTabBar() const { return m_pTabBar; }
    CAtnWraper* GetWrapper() const { return m_pWrapper; }
    HWND GetViewPanel() const { return m_hViewPanel; }
    HWND GetToolsPanel() const { return m_hToolsPanel; }
    HWND GetPageList() const { return m_hPageList; }
    HWND GetZoomList() const { return m_hZoomList; }
    HWND GetAnnoList() const { return m_hAnnoList; }

private:
    static LRESULT CALLBACK WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    void OnCreate();
    void OnSize();
    void OnNotify(WPARAM aWParam, LPARAM aLParam);
    void OnComboxPageList(int aCode);
    void OnComboxZoom(int aCode);
    void OnAnnotationFlag(int aCode);
    void HandleNewDocCmdMsg(CQDXCmdBase* aCmd);
    void HandleNewPageCmdMsg(CQDXCmdBase* aCmd);
    void HandleDocCmdMsg(CQDXCmdBase* aCmd);
    void HandlePageChangeCmdMsg(CQDXCmdBase* aCmd);
    void FillPageList(int aDocId);
    void Relay(UINT aMessage);
    void SendToRemoteView(CQDXCmdBase& aCmd);
    void NotifyActiveDocument(int aCode, int aValue);

    CQDXApp* m_pEngine;
    int m_nFlags;
    HWND m_hParent = nullptr;
    HWND m_hWnd = nullptr;
    HWND m_hViewPanel = nullptr;
    HWND m_hToolsPanel = nullptr;
    CZMComboBox m_pageList, m_zoomList, m_annoList;
    HWND m_hPageList = nullptr;
    HWND m_hZoomList = nullptr;
    HWND m_hAnnoList = nullptr;
    CZMTabCtrl* m_pTabBar = nullptr;
    CQDXPageView* m_pPageView = nullptr;
    CAtnWraper* m_pWrapper = nullptr;
    HBITMAP m_hCloseBitmap = nullptr;
    HBITMAP m_hTabBitmap = nullptr;
    int m_nZoom = -1;
    int m_nAnnotationMode = kAnnoDisable;
    bool m_bViewPanel;
    bool m_bToolsPanel;
};
