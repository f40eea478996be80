#pragma once
// The 22-pixel strip across the top of the video panel. It keeps the arrangement and display states that the
// client area and the panel read (4:3 or 16:9, flat or primary and secondary, docked or floating, collapsed), and
// the pop and hide buttons' states that floating the panel saves and restores.
#include "KwAtlWindow.h"
#include "KwPlatformTypes.h"

class CVideoPresentWnd;

class CVideoCaptionWnd : public CWindowImpl<CVideoCaptionWnd>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"VideoCaptionWnd"), CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CVideoCaptionWnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    END_MSG_MAP()

    static constexpr int kHeight = 22;

    void SetPanel(CVideoPresentWnd* aPanel) { m_pPanel = aPanel; }
    BOOL Is43() const { return m_b43; }
    void Set43(BOOL a43) { m_b43 = a43; }
    BOOL IsFlat() const { return m_bFlat; }
    void SetFlat(BOOL aFlat) { m_bFlat = aFlat; }
    BOOL IsSync() const { return m_bSync; }
    void SetSyncStatus(BOOL aSync) { m_bSync = aSync; }
    BOOL IsPop() const { return m_bPop; }
    void SetPopStatus(BOOL aPop) { m_bPop = aPop; }
    BOOL IsPopButtonEnabled() const { return m_bPopEnabled; }
    void EnablePopButton(BOOL aEnable) { m_bPopEnabled = aEnable; }
    BOOL IsHideButtonVisible() const { return m_bHideVisible; }
    void SetHideStatus(BOOL aHide, BOOL aShowButton)
    {
        m_bHide = aHide;
        m_bHideVisible = aShowButton;
    }
    BOOL IsHide() const { return m_bHide; }
    BOOL IsShowName() const { return m_bShowName; }
    BOOL IsLoopOn() const { return m_bLoopOn; }
    BOOL IsAlterByHost() const { return m_bAlterByHost; }
    BOOL IsFlatEnabled() const { return m_bFlatEnabled; }
    BOOL Is43Enabled() const { return m_b43Enabled; }

    // Ends the user's own rotation (with a warning when it ran and aWarn is set) and tells the component.
    void StopLoop(BOOL aWarn);
    // The rotation the host imposes (aByHost), or the end of it.
    void SetLoopStatus(BOOL aOn, BOOL aByHost);
    // With aEnable clear the host imposes the arrangement; the component rearranges.
    void SetFlatStatus(BOOL aFlat, BOOL aEnable);
    void SetView43Status(BOOL a43, BOOL aEnable);
    void Toggle43();
    void UpdateButtonState();

    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CVideoPresentWnd* m_pPanel = nullptr;
    BOOL m_b43 = TRUE;
    BOOL m_b43Enabled = TRUE;
    BOOL m_bFlatEnabled = TRUE;
    BOOL m_bShowName = TRUE;
    BOOL m_bAlterByHost = FALSE;
    BOOL m_bLoopOn = FALSE;
    BOOL m_bFlat = TRUE;
    BOOL m_bPop = FALSE;
    BOOL m_bSync = FALSE;
    BOOL m_bPopEnabled = TRUE;
    BOOL m_bHide = FALSE;
    BOOL m_bHideVisible = FALSE;
};
