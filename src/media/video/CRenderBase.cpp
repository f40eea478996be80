/*
 * Keeps a picture at buffer size and, when the display size differs, a second image resampled to
 * it; m_pActive points to whichever one is painted, or is null without buffers. TargetRectChanged
 * picks that image and builds the resampler, so it has to run after a change of display size or
 * buffer. Blt and StretchBlt write a picture, blend the banner over the active image and
 * invalidate the window; OnPaint later copies the result to the screen with margins and texts. If
 * the second image cannot be made, painting stretches the first one instead.
 */
#include "CRenderBase.h"

#include <new>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "ZrLog.h"
#include "ZrPixmapAccess.h"
#include "ZrPxBlit.h"
#include "ZrPxStretch.h"

// The value is read when TargetRectChanged builds a resampler, so a change shows only after the
// next such call.
std::atomic<int>& VDStretchQuality()
{
    static std::atomic<int> quality{1};
    return quality;
}

// The view is called from here, so its buffer size and banner property must be ready before the
// renderer is made. m_needResample stays 1 until the first TargetRectChanged, so until then
// OnPaint stretches m_image.
CRenderBase::CRenderBase(IRenderView& aView) : m_view(aView)
{
    SIZE size = m_view.GetBufferSize();
    CreateImage(size.cx, size.cy);
    SetBannerProperty(&m_view.GetBannerProperty());
    if (m_pBanner != nullptr)
        m_pBanner->CreateBannerBuffer(size.cx, size.cy);
}

// Inside a destructor the virtual ReleaseBuffers resolves to this class's version; a derived class
// has to release its own buffers itself.
CRenderBase::~CRenderBase()
{
    ReleaseBuffers();
    DeleteBanner();
    VDFreeText(const_cast<char*>(m_banner.strText));
}

void CRenderBase::DeleteBanner()
{
    delete m_pBanner;
    m_pBanner = nullptr;
}

BOOL CRenderBase::CreateImage(int aWidth, int aHeight)
{
    if (!m_image.CreateEx(aWidth, aHeight, 32, BI_RGB, nullptr))
        return FALSE;
    m_pActive = &m_image;
    return TRUE;
}

// Leaves m_pActive null, which makes Blt, StretchBlt and TargetRectChanged return early until
// CreateImage succeeds. The banner is kept.
void CRenderBase::ReleaseBuffers()
{
    ZrPixmap_DestroyResampler(m_pResampler);
    m_pResampler = nullptr;
    m_resampleImage.Destroy();
    m_image.Destroy();
    m_pActive = nullptr;
}

// Allows for a window frame and caption: with a 1920x1080 primary screen, a frame of 8 and a
// caption of 23, 1912x1057 counts as covering and 1911x1057 does not.
bool CRenderBase::CoversScreen(int cx, int cy)
{
    return cx >= GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXFRAME) &&
           cy >= GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION);
}

// Called with both outcomes at the end of TargetRectChanged, so a display that shrinks again also
// clears the covered state. The posted wParam is the inverse of aCovered.
void CRenderBase::NotifyScreenCovered(BOOL aCovered)
{
    HWND window = m_view.GetRenderWindow();
    if (window == nullptr)
        return;
    // The view list lives on the window's thread; posting keeps a delivering thread from waiting on a painter.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        m_view.SetScreenCovered(aCovered);
    else
        PostMessageA(window, VD_WM_SCREEN_COVERED, aCovered ? 0 : 1, 0);
}

void CRenderBase::TargetRectChanged(int cx, int cy)
{
    if (cx < 1 || cy < 1 || m_pActive == nullptr)
        return;
    if (m_pBanner != nullptr)
        m_pBanner->CreateBannerBuffer(cx, cy);
    const int w = m_image.Width(), h = m_image.Height();
    m_needResample = cx != w || cy != h ? 1 : 0;
    const int quality = VDStretchQuality().load();
    int type;
    float sharpness;
    // Growth in either direction takes this branch. With quality 1 and a 640x480 buffer, 1920x1080
    // gives type 1, while 1280x1024 gives type 3 because both limits are strict; 320x240 goes to
    // the other branch and gives type 2.
    if (cx > w || cy > h) {
        type = cx > 1280 && cy > 1024 ? (quality != 0 ? 1 : 0) : (quality != 0 ? 3 : 2);
        sharpness = -0.6f;
    } else {
        type = quality != 0 ? 2 : 1;
        sharpness = -0.75f;
    }
    ZrPixmap_DestroyResampler(m_pResampler);
    m_pResampler = nullptr;
    m_resampleImage.Destroy();
    // Reset before the new image is tried, so m_pActive does not point at the destroyed one if
    // CreateEx fails. m_needResample then stays 1, which tells OnPaint to stretch.
    m_pActive = &m_image;
    if (m_needResample) {
        if (!m_resampleImage.CreateEx(cx, cy, 32, BI_RGB, nullptr)) {
            ZR_LOG_WRITE_A(1,
                           "CRenderBase::TargetRectChanged, m_resampleImage.CreateEx(%d, %d, 32, BI_RGB, NULL) failed.",
                           cx, cy);
        } else {
            m_pActive = &m_resampleImage;
            const float dst[4] = {0, 0, static_cast<float>(cx), static_cast<float>(cy)};
            const float src[4] = {0, 0, static_cast<float>(w), static_cast<float>(h)};
            const int32_t format = m_image.GetPixmap()->format;
            m_pResampler = ZrPixmap_CreateResampler(dst, cx, cy, format, src, w, h, format, type, type, 1, sharpness);
            if (m_pResampler != nullptr)
                ZrPxResampler_Process(m_pResampler, m_resampleImage.GetPixmap(), m_image.GetPixmap());
            else
                ZrPixmap_StretchBltNearestEz(m_resampleImage.GetPixmap(), m_image.GetPixmap());
        }
    }
    if (m_pBanner != nullptr)
        m_pBanner->BltBanner(m_pActive, FALSE);
    NotifyScreenCovered(CoversScreen(cx, cy) ? TRUE : FALSE);
}

BOOL CRenderBase::Blt(const ZrPixmap* aPicture)
{
    if (m_pActive == nullptr || aPicture == nullptr)
        return FALSE;
    if (m_pActive == &m_image) {
        ZrPixmap_BltEz(m_image.GetPixmap(), aPicture);
    } else {
        // The resampler was built for m_image's size and format. A picture in that format is read
        // directly, saving a copy; another format is converted through m_image first.
        const bool same = aPicture->format == m_image.GetPixmap()->format;
        const ZrPixmap* source = aPicture;
        if (!same) {
            ZrPixmap_BltEz(m_image.GetPixmap(), aPicture);
            source = m_image.GetPixmap();
        }
        if (m_pResampler != nullptr)
            ZrPxResampler_Process(m_pResampler, m_resampleImage.GetPixmap(), source);
        else
            ZrPixmap_StretchBltNearestEz(m_resampleImage.GetPixmap(), source);
    }
    // Only this call passes TRUE for the ticker; the redraws in TargetRectChanged and StretchBlt
    // pass FALSE.
    if (m_pBanner != nullptr)
        m_pBanner->BltBanner(m_pActive, TRUE);
    return InvalidateRect(m_view.GetRenderWindow(), nullptr, FALSE);
}

BOOL CRenderBase::StretchBlt(const ZrPixmap* aPicture)
{
    if (m_pActive == nullptr || aPicture == nullptr)
        return FALSE;
    ZrPixmap* active = m_pActive->GetPixmap();
    ZrPixmap* image = m_image.GetPixmap();
    // Each branch fills m_image as well as the active image, since TargetRectChanged resamples
    // from m_image. This happens before the banner is blended, so the banner does not get into
    // that source.
    if (aPicture->width == active->width && aPicture->height == active->height) {
        ZrPixmap_BltEz(active, aPicture);
        if (m_pActive != &m_image)
            ZrPixmap_StretchBltNearestEz(image, active);
    } else if (aPicture->format != active->format) {
        // Converted once at the picture's own size, so that both stretches below start from the
        // active image's format.
        ZrPixmap* temp = ZrPixmap_CreateLinear(active->format, aPicture->width, aPicture->height, 4);
        if (temp != nullptr) {
            ZrPixmap_BltEz(temp, aPicture);
            ZrPixmap_StretchBltNearestEz(active, temp);
            if (m_pActive != &m_image)
                ZrPixmap_StretchBltNearestEz(image, temp);
            ZrPixmap_DestroyLinear(temp);
        }
    } else {
        ZrPixmap_StretchBltNearestEz(active, aPicture);
        if (m_pActive != &m_image)
            ZrPixmap_StretchBltNearestEz(image, aPicture);
    }
    if (m_pBanner != nullptr && m_pActive != &m_image)
        m_pBanner->BltBanner(m_pActive, FALSE);
    return InvalidateRect(m_view.GetRenderWindow(), nullptr, FALSE);
}

BOOL CRenderBase::ResizeBuffer(int aWidth, int aHeight, const ZrPixmap* aBk)
{
    ZrPixmap* kept = nullptr;
    // Without a new background the old picture is stretched to the new size; this must come before
    // ReleaseBuffers destroys it.
    if (aBk == nullptr && m_image.Exists() && aWidth > 0 && aHeight > 0) {
        kept = ZrPixmap_CreateLinear(ZR_PIXMAP_XRGB8888, aWidth, aHeight, 4);
        if (kept != nullptr)
            ZrPixmap_StretchBltNearestEz(kept, m_image.GetPixmap());
    }
    ReleaseBuffers();
    CreateImage(aWidth, aHeight);
    BOOL result = FALSE;
    if (m_image.Exists()) {
        if (kept != nullptr)
            ZrPixmap_BltEz(m_image.GetPixmap(), kept);
        // TargetRectChanged runs after the kept picture is back in m_image, because it resamples
        // from there, and before StretchBlt, which needs the final active image.
        RECT d = m_view.GetDisplayRect();
        TargetRectChanged(d.right - d.left, d.bottom - d.top);
        if (aBk != nullptr)
            StretchBlt(aBk);
        result = TRUE;
    }
    ZrPixmap_DestroyLinear(kept);
    return result;
}

void CRenderBase::FillMargin(HDC aDc, const RECT& aPaint)
{
    HRGN margin = m_view.GetMarginRegion();
    if (margin == nullptr)
        return;
    // An opaque text call of zero length just fills the rectangle with the background colour; the
    // clip region limits that to the margins.
    SelectClipRgn(aDc, margin);
    SetBkColor(aDc, m_view.GetBackgroundColor());
    ExtTextOutA(aDc, 0, 0, ETO_OPAQUE, &aPaint, "", 0, nullptr);
    SelectClipRgn(aDc, nullptr);
}

BOOL CRenderBase::OnPaint()
{
    HWND window = m_view.GetRenderWindow();
    PAINTSTRUCT ps{};
    HDC paint = BeginPaint(window, &ps);
    const RECT d = m_view.GetDisplayRect();
    CRenderImage back;
    HDC dc = paint;
    // The back image reaches from the window's origin to the display's right and bottom edges, so
    // window coordinates serve both DCs. If it cannot be made, drawing goes straight to the
    // window.
    if (d.right > 0 && d.bottom > 0 && back.CreateEx(d.right, d.bottom, 32, BI_RGB, nullptr))
        dc = back.GetDC();
    if (m_pActive != nullptr) {
        HDC src = m_pActive->GetDC();
        // True when the active image already has the display size, so a plain copy is enough.
        if (m_pActive == &m_resampleImage || m_needResample == 0) {
            BitBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, src, 0, 0, SRCCOPY);
        } else {
            int old = SetStretchBltMode(dc, COLORONCOLOR);
            ::StretchBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, src, 0, 0, m_image.Width(),
                         m_image.Height(), SRCCOPY);
            SetStretchBltMode(dc, old);
        }
        m_pActive->ReleaseDC();
        // Drawing directly, the margins are filled before the texts so that they do not cover
        // them.
        if (dc == paint)
            FillMargin(paint, ps.rcPaint);
    }
    SetBkMode(dc, TRANSPARENT);
    for (const VDTextAttribute& item : m_view.GetTextItems()) {
        if (!item.bVisible || item.strText == nullptr)
            continue;
        HGDIOBJ old = SelectObject(dc, item.hFont);
        SetTextColor(dc, item.crText);
        ExtTextOutA(dc, item.x, item.y, 0, nullptr, item.strText, static_cast<UINT>(std::strlen(item.strText)),
                    nullptr);
        // Puts the previous font back, so the view's font is not left selected in the DC.
        SelectObject(dc, old);
    }
    if (dc != paint) {
        BitBlt(paint, d.left, d.top, d.right - d.left, d.bottom - d.top, dc, d.left, d.top, SRCCOPY);
        back.ReleaseDC();
        FillMargin(paint, ps.rcPaint);
    }
    EndPaint(window, &ps);
    return TRUE;
}

BOOL CRenderBase::SetBannerProperty(const tagBannerProperty* aProperty)
{
    if (aProperty == nullptr)
        return FALSE;
    if (!aProperty->bEnable) {
        // The text copy stays in m_banner; the next enabled property or the destructor frees it.
        m_banner.bEnable = FALSE;
        DeleteBanner();
        return TRUE;
    }
    // A rejected property leaves the current banner and its text as they were.
    if (!VDBannerPropertyValid(*aProperty)) {
        VDLogBannerPropertyError("CRenderBase::SetBannerProperty", *aProperty);
        return FALSE;
    }
    // The old text is freed before the new one is copied, so aProperty must not point to
    // m_banner's own text. The struct assignment brings in the caller's pointer, which the next
    // line replaces with an owned copy.
    VDFreeText(const_cast<char*>(m_banner.strText));
    m_banner = *aProperty;
    m_banner.strText = VDCopyText(aProperty->strText);
    DeleteBanner();
    // CreateBannerBuffer is not called here; the constructor and TargetRectChanged do that. If the
    // allocation fails, m_pBanner is null and the drawing methods skip the banner.
    m_pBanner = new (std::nothrow) CBanner();
    if (m_pBanner != nullptr)
        m_pBanner->SetBannerProperty(&m_banner);
    return TRUE;
}
