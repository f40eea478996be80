#pragma once
// The PTZ tool bar over a play window: six buttons that steer the video's camera while they are held and one that
// hides the bar. Each press and release goes to the component as a window command with the video's channel id;
// the bar steers nothing itself. UI thread only.
#include "CConfBmpButton.h"
#include "CPellamHoldButton.h"
#include "KwAtlWindow.h"

class CVideoClientWnd;
class CVideoPresentWnd;
class CVideoPlayWnd;

class CVideoCloudCtrlToolBar : public CWindowImpl<CVideoCloudCtrlToolBar>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoCloudCtrlToolBar"), 0, -1)

    // The hold buttons, in the order of their fields.
    enum Hold
    {
        kMoveLeft,
        kMoveRight,
        kMoveTop,
        kMoveBottom,
        kZoomOut,
        kZoomIn,
        kHoldCount
    };
    static constexpr int kCells = 7;
    static constexpr int kWidth = 118;
    static constexpr int kHeight = 16;

    BEGIN_MSG_MAP(CVideoCloudCtrlToolBar)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(CPellamHoldButton::kHoldMessage, OnHold)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CVideoCloudCtrlToolBar(CVideoClientWnd* aClient);
    CVideoCloudCtrlToolBar(const CVideoCloudCtrlToolBar&) = delete;
    CVideoCloudCtrlToolBar& operator=(const CVideoCloudCtrlToolBar&) = delete;
    ~CVideoCloudCtrlToolBar() override = default;

    // Whether a play window is set.
    BOOL SetPlayWnd(CVideoPlayWnd* aWnd);
    void RedrawButtons();
    CPellamHoldButton& GetHoldButton(Hold aButton) { return m_hold[aButton]; }
    CConfBmpButton& GetCloseButton() { return m_close; }

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnHold(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CPellamHoldButton m_hold[kHoldCount];
    // The first is never given a window.
    CConfBmpButton m_unused;
    CConfBmpButton m_close;
    CVideoPresentWnd* m_pPanel;
    CVideoPlayWnd* m_pPlayWnd = nullptr;
};
