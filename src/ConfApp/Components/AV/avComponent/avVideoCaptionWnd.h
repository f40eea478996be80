#pragma once
// The 22-pixel strip across the top of the video panel: its title and eight picture buttons for the name display,
// the flat or primary-and-secondary arrangement, the synchronised view, the rotation (loop), 4:3 or 16:9 cells,
// docking or floating the panel and collapsing the floating panel. Each button changes the bar's own state and
// reports the choice to the component; the component sets the same states when the host imposes them.
#include <string>

#include "CConfBmpButton.h"
#include "KwAtlWindow.h"
#include "KwPlatformTypes.h"
#include "avVideoLoopSet.h"

class CVideoPresentWnd;

class CVideoCaptionWnd : public CWindowImpl<CVideoCaptionWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoCaptionWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CVideoCaptionWnd)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    static constexpr int kHeight = 22;
    static constexpr int kButtonWidth = 22;
    static constexpr int kButtonHeight = 18;
    // The buttons in the order they are made.
    enum Button
    {
        k43,
        kHideButton,
        kPopButton,
        kName,
        kFlat,
        kPrimary,
        kSync,
        kLoop,
        kButtonCount
    };

    ~CVideoCaptionWnd() override;

    void SetPanel(CVideoPresentWnd* aPanel)
    {
        m_pPanel = aPanel;
        m_dlgLoopSet.SetPanel(aPanel);
    }
    BOOL Is43() const { return m_b43; }
    void Set43(BOOL a43) { m_b43 = a43; }
    BOOL IsFlat() const { return m_bFlat; }
    void SetFlat(BOOL aFlat) { m_bFlat = aFlat; }
    BOOL IsSync() const { return m_bSync; }
    void SetSyncStatus(BOOL aSync);
    BOOL IsPop() const { return m_bPop; }
    void SetPopStatus(BOOL aPop);
    BOOL IsPopButtonEnabled() const { return m_bPopEnabled; }
    void EnablePopButton(BOOL aEnable);
    BOOL IsHideButtonVisible() const { return m_bHideVisible; }
    void SetHideStatus(BOOL aHide, BOOL aShowButton);
    BOOL IsHide() const { return m_bHide; }
    BOOL IsShowName() const { return m_bShowName; }
    BOOL IsLoopOn() const { return m_bLoopOn; }
    BOOL IsAlterByHost() const { return m_bAlterByHost; }
    BOOL IsFlatEnabled() const { return m_bFlatEnabled; }
    BOOL Is43Enabled() const { return m_b43Enabled; }
    const std::string& GetTitle() const { return m_strTitle; }
    const RECT& GetTitleRect() const { return m_rcTitle; }
    CConfBmpButton& GetButton(Button aButton) { return m_buttons[aButton]; }
    CVideoLoopSet& GetLoopSet() { return m_dlgLoopSet; }

    // Ends the user's own rotation (with a warning when it ran and aWarn is set) and tells the component.
    void StopLoop(BOOL aWarn);
    // The rotation the host imposes (aByHost), or the end of it.
    void SetLoopStatus(BOOL aOn, BOOL aByHost);
    // With aEnable clear the host imposes the arrangement; the component rearranges.
    void SetFlatStatus(BOOL aFlat, BOOL aEnable);
    void SetView43Status(BOOL a43, BOOL aEnable);
    void Toggle43();
    void ResetPopState();
    void UpdateButtonState();
    // Runs the rotation's settings dialog with the panel disabled; whether OK ended it.
    BOOL DoModuleLoopSetWnd();
    // A menu of the play windows; the chosen one becomes the first. Whether one was chosen.
    BOOL ChoosePrimaryWnd();

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    void MakeButton(Button aButton, const char* aName, int aFirst, UINT aTip, BOOL aCheckMode, BOOL aChecked);
    void SetButtonLook(Button aButton, int aFirst, UINT aTip);
    void CheckButton(Button aButton, BOOL aChecked);
    void EnableButton(Button aButton, BOOL aEnable);
    void Collapse();
    void Restore(bool aFromHideButton);
    void SendToContainer(UINT aMessage, WPARAM aWParam);
    void SendCommand(DWORD aCmd, DWORD_PTR aParam);

    CVideoLoopSet m_dlgLoopSet;
    std::string m_strTitle;
    RECT m_rcTitle{};
    CVideoPresentWnd* m_pPanel = nullptr;
    CConfBmpButton m_buttons[kButtonCount];
    BOOL m_b43 = TRUE;
    BOOL m_b43Enabled = TRUE;
    BOOL m_bFlatEnabled = TRUE;
    BOOL m_bPop = FALSE;
    BOOL m_bShowName = TRUE;
    BOOL m_bFlat = TRUE;
    BOOL m_bSync = FALSE;
    BOOL m_bAlterByHost = FALSE;
    BOOL m_bLoopOn = FALSE;
    BOOL m_bHide = FALSE;
    BOOL m_bPopEnabled = TRUE;
    BOOL m_bHideVisible = FALSE;
    RECT m_rcSaved{};
    HBITMAP m_hBkBitmap = nullptr;
};
