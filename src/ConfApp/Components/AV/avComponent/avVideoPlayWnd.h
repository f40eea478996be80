#pragma once
// A play window of the video panel: a black child window of the client area that a view draws one channel into.
// It goes to full screen and back (a double click, Esc, or the component), taking another full-screen window out,
// and keeps the name font sized to its height. Ids below 100 are loop windows, which show whom the rotation puts
// into them.
#include <memory>
#include <string>

#include "KwAtlWindow.h"
#include "KwPlatformTypes.h"

class CVideoClientWnd;
class CVideoCloudCtrlToolBar;

// Commands a play window sends.
constexpr DWORD KW_VIDEO_WND_PAUSE = 51;
constexpr DWORD KW_VIDEO_WND_FULL_SCREEN = 52;
constexpr DWORD KW_VIDEO_WND_MUST_SEE = 5;
constexpr DWORD KW_VIDEO_WND_SETTINGS = 53;
constexpr DWORD KW_VIDEO_WND_SEND_TO_323 = 54;
constexpr DWORD KW_VIDEO_WND_TURN_OFF = 55;
constexpr DWORD KW_VIDEO_WND_PIP_SYNC = 57;
constexpr DWORD KW_VIDEO_WND_CORE_REQUEST = 81;
constexpr DWORD KW_VIDEO_WND_FOLLOW_HOST_PIP = 83;

// A font of aTenths tenths of a point against the screen, in the component's face.
HFONT KwVideoPointFont(int aTenths);

class CVideoPlayWnd : public CWindowImpl<CVideoPlayWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoPlayWnd"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, -1)

    BEGIN_MSG_MAP(CVideoPlayWnd)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
    END_MSG_MAP()

    static constexpr DWORD kLoopIdLimit = 100;

    CVideoPlayWnd(CVideoClientWnd* aOwner, DWORD aUserId);
    ~CVideoPlayWnd() override;
    CVideoPlayWnd(const CVideoPlayWnd&) = delete;
    CVideoPlayWnd& operator=(const CVideoPlayWnd&) = delete;

    // The window as a child of aParent; null when it cannot be made.
    HWND Create(HWND aParent);
    HWND GetHwnd() const { return m_hWnd; }
    DWORD GetChannelId() const { return m_nChannelId; }
    BOOL IsLoopWnd() const { return m_nChannelId < kLoopIdLimit; }
    DWORD GetLoopId() const { return m_nLoopId; }
    DWORD SetLoopId(DWORD aLoopId) { return m_nLoopId = aLoopId; }
    void SetUserFlags(DWORD aFlags) { m_nFlags = aFlags; }
    void SetCameraState(int aState) { m_nCameraState = aState; }
    int GetCameraState() const { return m_nCameraState; }
    // The name over the video, after its state's prefix (loop, must see, paused).
    void SetVideoDispName(const std::u16string& aName);
    const std::u16string& GetDisplayName() const { return m_strDispName; }
    const std::string& GetDisplayText() const { return m_strDispText; }
    void SetStatText(const std::string& aText);
    const std::string& GetStatText() const { return m_strStatText; }
    void SetShowStat(BOOL aShow) { m_bShowStat = aShow; }
    // The name and the statistics drawn over the video by its view.
    void UpdateTextOverlay();
    DWORD GetUserFlags() const { return m_nFlags; }
    // Into full screen or out of it, when that changes anything.
    void SetFullScreen(BOOL aOn);
    BOOL IsFullScreen() const { return m_bFullScreen; }
    // Toggles full screen.
    void FullScreen();
    // Stores the state and tells the component.
    void SetPause(BOOL aPause);
    BOOL IsPause() const { return m_bPause; }
    HFONT GetNameFont() const { return m_hFont; }
    BOOL IsShowStat() const { return m_bShowStat; }
    // The context menu at a point of the window, its items as the privileges and the video allow.
    void HandlePopupMenu(POINT aPoint);
    // The PTZ tool bar (owned); whether there is one.
    BOOL SetCloudCtrlToolBar(CVideoCloudCtrlToolBar* aBar);
    CVideoCloudCtrlToolBar* GetCloudCtrlToolBar() const { return m_pCloudCtrlToolBar.get(); }
    // Shows the tool bar (making its window the first time) or hides it; the new state.
    BOOL ShowCloudCtrl(BOOL aShow);
    BOOL IsCloudCtrlShown() const { return m_bCloudCtrlShown; }

    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDblClk(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnKeyDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnRButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CVideoClientWnd* m_pClient;
    DWORD m_nChannelId;
    DWORD m_nLoopId = 0;
    DWORD m_nFlags = 0;
    int m_nCameraState = 0;
    std::u16string m_strDispName;
    // In the ANSI code page, with the prefix: what the view draws.
    std::string m_strDispText;
    std::string m_strStatText;
    BOOL m_bFullScreen = FALSE;
    BOOL m_bPause = FALSE;
    BOOL m_bMustSub = FALSE;
    BOOL m_bSendTo323 = FALSE;
    BOOL m_bShowStat = FALSE;
    HFONT m_hFont = nullptr;
    BOOL m_bCloudCtrlShown = FALSE;
    std::unique_ptr<CVideoCloudCtrlToolBar> m_pCloudCtrlToolBar;
    void PlaceCloudCtrl();
};
