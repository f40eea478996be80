#pragma once
// A video view bound to a window of the host: it subclasses the window, owns the GDI renderer, keeps the picture's
// display rectangle by the display mode and can switch the window to full screen. Pictures (Blt, StretchBlt) and
// the buffer changes may come from any thread and take the render lock; the view list, the full-screen record and
// every window change live on the window's thread (other threads send or post the private messages below).
#include <mutex>
#include <new>
#include <vector>

#include "CRenderBase.h"
#include "VideoView.h"

constexpr UINT VD_WM_SUSPEND = 1041; // wParam: suspended
constexpr UINT VD_WM_FULL_SCREEN = 1051; // wParam: on
constexpr UINT VD_WM_ADD_VIEW = 1052;
constexpr UINT VD_WM_REMOVE_VIEW = 1053;

class CVideoViewBase final : public VideoView, public IRenderView
{
public:
    CVideoViewBase();
    ~CVideoViewBase();

    // VideoView
    BOOL Attach(HWND hWnd, int nWidth, int nHeight, int nDisplayMode, const ZrPixmap* bk) override;
    BOOL Detach() override;
    void Destroy() override;
    BOOL SetBackgroundColor(COLORREF colour) override;
    void SetDisplayMode(int nDisplayMode) override;
    BOOL SetFullScreen(BOOL bOn) override;
    BOOL ResizeBuffer(int nWidth, int nHeight, const ZrPixmap* bk) override;
    void Blt(const ZrPixmap* pxData) override;
    void StretchBlt(const ZrPixmap* pxData) override;
    BOOL SetTextAttributes(const VDTextAttributes* pItems) override;
    BOOL SetBannerProperty(const tagBannerProperty* pProperty) override;
    ZrPixmap* GetDisplayImage() override;

    // IRenderView
    HWND GetRenderWindow() const override { return m_hWnd; }
    RECT GetDisplayRect() const override { return m_rcDisplay; }
    SIZE GetBufferSize() const override { return m_bufferSize; }
    HRGN GetMarginRegion() const override { return m_hMargin; }
    COLORREF GetBackgroundColor() const override { return m_background; }
    const VDTextAttributes& GetTextItems() const override { return m_textItems; }
    const tagBannerProperty& GetBannerProperty() const override { return m_banner; }
    void SetScreenCovered(BOOL aCovered) override;

    // Rebuilds the renderer's filters for the current stretch quality.
    void ResetFilters();
    bool IsSuspended() const { return (m_state & kSuspended) != 0; }
    int DisplayMode() const { return m_theDisplayMode; }
    CRenderBase* Render() { return m_pRender; }

    // Pool 0; null when the pool refuses.
    static void* operator new(size_t aSize, const std::nothrow_t&) noexcept;
    static void operator delete(void* aBlock);
    static void operator delete(void* aBlock, const std::nothrow_t&) noexcept { operator delete(aBlock); }

private:
    static LRESULT CALLBACK SubclassProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT WindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    BOOL MakeFullScreen();
    BOOL ExitFullScreen();
    BOOL CreateRender(const ZrPixmap* bk);
    void DeleteRender();
    void ResizeWindow(int cx, int cy, BOOL bRedraw, BOOL bCheckRender);
    SIZE Crop(int aWidth, int aHeight) const;
    bool OnOwnThread() const;
    void SetOthersSuspended(bool aSuspended);

    static constexpr unsigned kDestroyed = 1;
    static constexpr unsigned kSuspended = 2;

    HWND m_hWnd = nullptr;
    unsigned m_state = 0;
    WNDPROC m_prevProc = nullptr;
    CRenderBase* m_pRender = nullptr;
    HRGN m_hMargin = nullptr;
    int m_theDisplayMode = 0;
    std::recursive_mutex m_pRenderMutex;
    COLORREF m_background = 0;
    COLORREF m_savedBackground = 0;
    UINT_PTR m_nRestoreTimer = 0;
    int m_restoreTicks = 0;
    RECT m_rcDisplay{};
    SIZE m_bufferSize{};
    SIZE m_requestedSize{};
    VDTextAttributes m_textItems;
    tagBannerProperty m_banner{};
};

// A new unattached view, or null when the pool refuses; holds a reference on the video engine while it lives.
VideoView* CreateVideoView();
// The process-wide stretch quality; a change resets every listed view's filters.
void VD_SetStretchQuality(int nQuality);
// Views in the process-wide list, and whether one covers the screen, for tests.
size_t VD_ListedViews();
bool VD_ScreenCovered();
