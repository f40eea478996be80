#pragma once
// The GDI renderer of a video view: the picture at the buffer size (m_image), resampled to the display size
// (m_resampleImage) once per delivered picture, painted with the view's margins, text overlays and banner.
// Every operation runs under the owning view's render lock: pictures on the delivering thread, OnPaint on the
// window's thread.
#include <atomic>

#include "CBanner.h"
#include "CRenderImage.h"
#include "VideoView.h"
#include "ZrPxResampler.h"

// What the renderer reads of its view.
class IRenderView
{
public:
    virtual HWND GetRenderWindow() const = 0;
    virtual RECT GetDisplayRect() const = 0;
    virtual SIZE GetBufferSize() const = 0;
    virtual HRGN GetMarginRegion() const = 0;
    virtual COLORREF GetBackgroundColor() const = 0;
    virtual const VDTextAttributes& GetTextItems() const = 0;
    virtual const tagBannerProperty& GetBannerProperty() const = 0;
    // On the window's thread: every other view of the process suspended (or resumed), the screen-covered flag set.
    virtual void SetScreenCovered(BOOL aCovered) = 0;

protected:
    ~IRenderView() = default;
};

// The process-wide stretch quality (0 faster filters, else better ones), 1 at the start.
std::atomic<int>& VDStretchQuality();

class CRenderBase
{
public:
    explicit CRenderBase(IRenderView& aView);
    virtual ~CRenderBase();
    CRenderBase(const CRenderBase&) = delete;
    CRenderBase& operator=(const CRenderBase&) = delete;

    virtual BOOL Blt(const ZrPixmap* aPicture);
    virtual BOOL StretchBlt(const ZrPixmap* aPicture);
    virtual BOOL ResizeBuffer(int aWidth, int aHeight, const ZrPixmap* aBk);
    virtual BOOL OnPaint();
    virtual void TargetRectChanged(int cx, int cy);
    virtual BOOL IsValid() { return m_image.Exists(); }
    virtual void ReleaseBuffers();
    virtual BOOL TryRestore() { return TRUE; }
    BOOL SetBannerProperty(const tagBannerProperty* aProperty);

    // The displayed image's pixmap, or null before the first image.
    ZrPixmap* GetDisplayImage() { return m_pActive != nullptr ? m_pActive->GetPixmap() : nullptr; }
    // For tests.
    const ZrPxResampler* Resampler() const { return m_pResampler; }
    bool HasResampleImage() const { return m_resampleImage.Exists(); }
    CBanner* Banner() { return m_pBanner; }

private:
    BOOL CreateImage(int aWidth, int aHeight);
    static bool CoversScreen(int cx, int cy);
    void NotifyScreenCovered(BOOL aCovered);
    void FillMargin(HDC aDc, const RECT& aPaint);
    void DeleteBanner();

    IRenderView& m_view;
    ZrPxResampler* m_pResampler = nullptr;
    CRenderImage m_image;
    CRenderImage m_resampleImage;
    int m_needResample = 1;
    CBanner* m_pBanner = nullptr;
    tagBannerProperty m_banner{};
    CRenderImage* m_pActive = nullptr;
};

// The message a renderer posts to its view's window from another thread: every other view suspended
// (wParam 0) or resumed (wParam 1).
constexpr UINT VD_WM_SCREEN_COVERED = 1054;
