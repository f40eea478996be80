/*
 * Draws a coloured band with text over a render image. SetBannerProperty checks and copies the
 * settings, and Initialize prepares a canvas of fixed width with its font. CreateBannerBuffer
 * needs that canvas and builds the band and text images for one display size, and BltBanner blends
 * both onto an image of exactly that size. DrawBannerText draws on the canvas and stretches the
 * result, so a text step leaves the band alone. SetBannerProperty discards every buffer through
 * CleanUp, so CreateBannerBuffer has to run again before BltBanner can draw.
 */
#include "CBanner.h"

#include <cstring>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformClock.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPxStretch.h"

namespace {

const char* AlignName(int aAlign)
{
    switch (aAlign) {
    case AF_LEFT:
        return "AF_LEFT";
    case AF_RIGHT:
        return "AF_RIGHT";
    case AF_CENTER:
        return "AF_CENTER";
    default:
        return "unknown AlignFormat";
    }
}

// The stopwatch's frequency and the cost of one counter read, measured once per process.
struct Stopwatch
{
    int64_t frequency = 1;
    int64_t readCost = 0;
    Stopwatch()
    {
        LARGE_INTEGER f{}, a{}, b{};
        QueryPerformanceFrequency(&f);
        // ElapsedMs divides by the frequency, so a reported 0 is replaced by 1.
        frequency = f.QuadPart != 0 ? f.QuadPart : 1;
        QueryPerformanceCounter(&a);
        QueryPerformanceCounter(&b);
        // Two reads in a row: their distance is what a read itself costs, and ElapsedMs takes it
        // off.
        readCost = b.QuadPart - a.QuadPart;
    }
};

const Stopwatch& GetStopwatch()
{
    // A function-local static is built on first use and only once, even if several threads arrive
    // together.
    static const Stopwatch watch;
    return watch;
}

int64_t Counter()
{
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

// Linear filters for enlarging (type 1 above 1280 x 1024, else 3), 2 for reducing.
ZrPxResampler* MakeResampler(int aSrcWidth, int aSrcHeight, int aDstWidth, int aDstHeight)
{
    int type = 2;
    float sharpness = -0.75f;
    // Growing in one direction is enough to count as enlarging: 800 x 100 to 640 x 200 takes this
    // branch. An equal size keeps type 2.
    if (aDstWidth > aSrcWidth || aDstHeight > aSrcHeight) {
        // Both sides have to exceed their limit: 1920 x 1080 gets type 1, but a flat band of 1920
        // x 200 gets type 3.
        type = aDstWidth > 1280 && aDstHeight > 1024 ? 1 : 3;
        sharpness = -0.6f;
    }
    const float dst[4] = {0, 0, static_cast<float>(aDstWidth), static_cast<float>(aDstHeight)};
    const float src[4] = {0, 0, static_cast<float>(aSrcWidth), static_cast<float>(aSrcHeight)};
    return ZrPixmap_CreateResampler(dst, aDstWidth, aDstHeight, ZR_PIXMAP_XRGB8888, src, aSrcWidth, aSrcHeight,
                                    ZR_PIXMAP_XRGB8888, type, type, 1, sharpness);
}

} // namespace

// Returns a copy the caller owns and must give to VDFreeText, since it comes from the memory pool
// and not from malloc or new. Null means either a null input or a failed allocation.
char* VDCopyText(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    // The terminator is counted, so memcpy brings it along.
    size_t n = std::strlen(aText) + 1;
    auto* copy = static_cast<char*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(n)));
    if (copy != nullptr)
        std::memcpy(copy, aText, n);
    return copy;
}

void VDFreeText(char* aText)
{
    Zr_MempoolFree(nullptr, aText);
}

// Percentages may be 0 and 100 themselves. An empty text passes, a null one does not, and the
// interval has to be above zero. Colours and alignment are not checked; Initialize treats an
// unknown alignment as left.
bool VDBannerPropertyValid(const tagBannerProperty& p)
{
    auto percent = [](int v) { return v >= 0 && v <= 100; };
    return percent(p.nBgPosPercent) && percent(p.nBgHeightPercent) && percent(p.nBgTransPercent) &&
           p.strText != nullptr && p.nMilliSeconds > 0;
}

// Also called for settings whose text is null, so the text is replaced before it reaches %s.
void VDLogBannerPropertyError(const char* aWho, const tagBannerProperty& p)
{
    ZR_LOG_WRITE_A(
        1,
        "%s: parameter is error!\ntagBannerProperty = {\n\t\tnBgPosPercent=%d\n\t\tnBgHeightPercent=%d\n\t\t"
        "nBgTransPercent=%d\n\t\tdwBgColor=RGB(%d,%d,%d)\n\t\tdwTextColor=RGB(%d,%d,%d)\n\t\tstrText=\"%s\"\n\t\t"
        "nMilliSeconds=%d\n\t\tbVertical=%d\n\t\tbEnable=%d }",
        aWho, p.nBgPosPercent, p.nBgHeightPercent, p.nBgTransPercent, GetRValue(p.dwBgColor), GetGValue(p.dwBgColor),
        GetBValue(p.dwBgColor), GetRValue(p.dwTextColor), GetGValue(p.dwTextColor), GetBValue(p.dwTextColor),
        p.strText != nullptr ? p.strText : "(null)", p.nMilliSeconds, p.bVertical, p.bEnable);
}

BOOL CBanner::SetBannerProperty(const tagBannerProperty* aProperty)
{
    // Refused settings leave the current banner as it is, because nothing has been torn down yet.
    // A null pointer is refused without a log line.
    if (aProperty == nullptr || !VDBannerPropertyValid(*aProperty)) {
        if (aProperty != nullptr)
            VDLogBannerPropertyError("CBanner::SetBannerProperty", *aProperty);
        return FALSE;
    }
    const tagBannerProperty& p = *aProperty;
    ZR_LOG_WRITE_A(
        4,
        "CBanner::SetBannerProperty: \ntagBannerProperty = {\n\t\tnBgPosPercent=%d\n\t\tnBgHeightPercent=%d\n"
        "\t\tnBgTransPercent=%d\n\t\tdwBgColor=RGB(%d,%d,%d)\n\t\teAlign=%s\n\t\tdwTextColor=RGB(%d,%d,%d)\n\t\t"
        "strText=\"%s\"\n\t\tnMilliSeconds=%d\n\t\tbVertical=%d\n\t\tbEnable=%d }",
        p.nBgPosPercent, p.nBgHeightPercent, p.nBgTransPercent, GetRValue(p.dwBgColor), GetGValue(p.dwBgColor),
        GetBValue(p.dwBgColor), AlignName(p.eAlign), GetRValue(p.dwTextColor), GetGValue(p.dwTextColor),
        GetBValue(p.dwTextColor), p.strText, p.nMilliSeconds, p.bVertical, p.bEnable);
    // Has to come before the assignment, which would overwrite the old text pointer and lose the
    // copy it owns. It also frees that copy, so aProperty must not point at this banner's own
    // settings.
    CleanUp();
    m_property = p;
    // The assignment above copied only the caller's pointer; the banner needs a text of its own
    // that outlives the call.
    m_property.strText = VDCopyText(p.strText);
    // Makes the next BltBanner draw the text at once, without waiting for the interval.
    m_bRedraw = true;
    // A disabled banner is stored but gets no canvas, and this still counts as success.
    return p.bEnable ? Initialize() : TRUE;
}

// Builds the canvas, its DC and the font from m_property, and derives the colours and the layout.
// On failure it returns at once and leaves what it has made to the next CleanUp. The value of
// bVertical selects the layout: 0 is a wrapped block, 1 shows one line piece by piece, and
// anything else is a ticker.
BOOL CBanner::Initialize()
{
    ZR_LOG_WRITE_A(4, "CBanner::Initialize( ) begin.");
    m_canvasHeight = m_property.nBgHeightPercent * kMaxHeight / 100;
    if (m_canvasHeight > kMaxHeight)
        m_canvasHeight = kMaxHeight;
    // Turns transparency into opacity: 0 percent gives 255, 40 percent gives 255 - 102 = 153, and
    // 100 percent gives 0.
    m_bandAlpha = static_cast<BYTE>(255 - (m_property.nBgTransPercent * 255 / 100));
    // The key colour marks canvas pixels that become transparent, so it must differ from the text
    // colour. Black text gets RGB(1,1,1) as its key, all other text gets black.
    m_keyColor = (m_property.dwTextColor & 0xFFFFFF) == 0 ? RGB(1, 1, 1) : RGB(0, 0, 0);
    m_textColor = m_property.dwTextColor;
    m_uAlign = m_property.eAlign == AF_CENTER ? DT_CENTER : (m_property.eAlign == AF_RIGHT ? DT_RIGHT : DT_LEFT);
    // Points into the text owned by m_property and is never freed by itself.
    m_pBuffer = const_cast<char*>(m_property.strText);
    // Counts the terminator, so code that wants the number of characters uses m_nBufferLen - 1.
    m_nBufferLen = m_pBuffer != nullptr ? static_cast<int>(std::strlen(m_pBuffer)) + 1 : 0;
    if (!m_BannerImage.CreateEx(kCanvasWidth, m_canvasHeight, 32, BI_RGB, nullptr)) {
        ZR_LOG_WRITE_A(1, "CBanner::Initialize( ), m_BannerImage.CreateEx(%d, %d, 32, BI_RGB, NULL)_1 failed.",
                       kCanvasWidth, m_canvasHeight);
        return FALSE;
    }
    m_hBannerDC = m_BannerImage.GetDC();
    m_hFont = CreateFontIndirectA(&m_property.lfFont);
    if (m_hFont == nullptr || m_hBannerDC == nullptr) {
        ZR_LOG_WRITE_A(1, "CBanner::Initialize( ), create banner font failed.");
        return FALSE;
    }
    // The text measuring below uses whatever font is selected in the DC, so this has to come
    // first.
    SelectObject(m_hBannerDC, m_hFont);
    // Taken from the height before wrapped text changes it: a canvas 48 high gives a margin of 8
    // on each side.
    m_margin = m_canvasHeight / 6;
    if (m_property.bVertical == 0) {
        RECT measure{m_margin, 2, kCanvasWidth - m_margin, m_canvasHeight};
        // With DT_CALCRECT nothing is drawn; the call only moves measure.bottom to the height that
        // the wrapped text needs at this width.
        DrawTextA(m_hBannerDC, m_pBuffer, -1, &measure,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXTERNALLEADING | DT_VCENTER);
        // The rectangle starts at 2, so text 30 high gives a canvas of 32. Text that needs more
        // than kMaxHeight is limited to it.
        m_canvasHeight = measure.bottom < kMaxHeight ? measure.bottom : kMaxHeight;
        // The DC belongs to the image that is about to be replaced, so it is released first.
        m_BannerImage.ReleaseDC();
        if (!m_BannerImage.CreateEx(kCanvasWidth, m_canvasHeight, 32, BI_RGB, nullptr)) {
            ZR_LOG_WRITE_A(1, "CBanner::Initialize( ), m_BannerImage.CreateEx(%d, %d, 32, BI_RGB, NULL)_2 failed.",
                           kCanvasWidth, m_canvasHeight);
            // The DC was already released above; null keeps CleanUp from releasing it a second
            // time.
            m_hBannerDC = nullptr;
            return FALSE;
        }
        m_hBannerDC = m_BannerImage.GetDC();
        // The new DC does not know the font chosen for the old one.
        SelectObject(m_hBannerDC, m_hFont);
    } else if (m_property.bVertical != 1) {
        SIZE extent{};
        GetTextExtentPoint32A(m_hBannerDC, m_pBuffer, m_nBufferLen - 1, &extent);
        m_textWidth = extent.cx;
        m_tickerStep = 3;
        // DrawBannerText moves the ticker before it draws, so starting one step to the right puts
        // the first picture exactly at the margin.
        m_tickerX = m_margin + 3;
    }
    m_canvasRect = {0, 0, kCanvasWidth, m_canvasHeight};
    SetTextColor(m_hBannerDC, m_textColor);
    // DrawTextA fills the cells behind the letters with the background colour, so they must carry
    // the key colour to turn transparent as well.
    SetBkColor(m_hBannerDC, m_keyColor);
    ZR_LOG_WRITE_A(4, "CBanner::Initialize( ) end.");
    return TRUE;
}

// Clears the canvas to the key colour, draws the next state of the text, sets the alpha of each
// pixel and stretches the result into m_DestImage if that exists. Each call moves a paged or
// ticker text one step on, so BltBanner limits how often it runs. It returns FALSE without a
// canvas or text, and also when nothing was drawn.
BOOL CBanner::DrawBannerText()
{
    if (m_hBannerDC == nullptr || m_pBuffer == nullptr)
        return FALSE;
    HBRUSH key = CreateSolidBrush(m_keyColor);
    FillRect(m_hBannerDC, &m_canvasRect, key);
    DeleteObject(key);
    int drawn = 0;
    const int right = kCanvasWidth - m_margin;
    if (m_property.bVertical == 1) {
        // m_DispNum still holds the length of the piece drawn last time, so this steps to the next
        // piece; after a reset both are 0 and the text starts over.
        m_pieceOffset += m_DispNum;
        const int rest = m_nBufferLen - 1 - m_pieceOffset;
        // The characters that fit in the line, by their extents.
        int fit = 0;
        for (int n = 1; n <= rest; ++n) {
            SIZE s{};
            GetTextExtentPoint32A(m_hBannerDC, m_pBuffer + m_pieceOffset, n, &s);
            if (s.cx > kCanvasWidth - 2 * m_margin)
                break;
            fit = n;
        }
        // A character wider than the line is drawn anyway, since a step of 0 would keep the text
        // on it for good.
        if (fit == 0 && rest > 0)
            fit = 1;
        m_DispNum = fit;
        RECT r{m_margin, 0, right, m_canvasHeight};
        drawn = DrawTextA(m_hBannerDC, m_pBuffer + m_pieceOffset, fit, &r,
                          m_uAlign | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
        if (drawn == 0)
            ZR_LOG_WRITE_A(
                1,
                "CBanner::SetBannerProperty: \nParameter = {\n\t\tm_hBannerDC=0x%08x\n\t\tpBuffer=\"%s\"\n\t\t"
                "m_DispNum=%d\n\t\trectangle=(%d,%d,%d,%d)\n\t\tm_uAlign=%d }",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hBannerDC)), m_pBuffer + m_pieceOffset, m_DispNum,
                r.left, r.top, r.right, r.bottom, m_uAlign);
        // The last piece was just drawn, so the next call starts again. With 10 characters and 4
        // to a line, the pieces start at 0, 4 and 8, and at 8 + 2 = 10 both counters return to 0.
        if (m_pieceOffset + fit >= m_nBufferLen - 1) {
            m_pieceOffset = 0;
            m_DispNum = 0;
        }
    } else {
        RECT r{};
        if (m_property.bVertical == 0) {
            r = {m_margin, 1, right, m_canvasHeight};
            drawn = DrawTextA(m_hBannerDC, m_pBuffer, -1, &r,
                              m_uAlign | DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS);
        } else {
            // The end of the text has passed the left margin, so it enters again from the right.
            // With a margin of 8 and a text 100 wide this happens at -92 or below.
            if (m_tickerX <= m_margin - m_textWidth)
                m_tickerX = right;
            m_tickerX -= m_tickerStep;
            // The right edge is fixed and the text is clipped to it, which keeps the right margin
            // free of letters for the copy below.
            r = {m_tickerX, 0, right, m_canvasHeight};
            drawn = DrawTextA(m_hBannerDC, m_pBuffer, -1, &r, DT_SINGLELINE | DT_VCENTER);
            // The left margin shows what the right margin does: the key colour.
            BitBlt(m_hBannerDC, 0, 0, m_margin, m_canvasHeight, m_hBannerDC, right, 0, SRCCOPY);
        }
        if (drawn == 0)
            ZR_LOG_WRITE_A(
                1,
                "CBanner::SetBannerProperty: \nParameter = {\n\t\tm_hBannerDC=0x%08x\n\t\tm_pBuffer=\"%s\"\n\t\t"
                "m_nBufferLen=%d\n\t\trectangle=(%d,%d,%d,%d)\n\t\tm_uAlign=%d }",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hBannerDC)), m_pBuffer, m_nBufferLen, r.left, r.top,
                r.right, r.bottom, m_uAlign);
    }
    if (drawn != 0) {
        // GDI text drawing does not set a usable alpha byte, so it is written here: key-coloured
        // pixels get 0 and all others 255. The second blend in BltBanner depends on it.
        ZrPixmap* px = m_BannerImage.GetPixmap();
        for (int y = 0; y < px->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(px->data + static_cast<intptr_t>(y) * px->pitch);
            for (int x = 0; x < px->width; ++x)
                row[x] = (row[x] & 0xFFFFFF) == m_keyColor ? (row[x] & 0xFFFFFF) : (row[x] | 0xFF000000u);
        }
    }
    // Before CreateBannerBuffer there is no target yet; that method stretches the canvas itself
    // once it has made one.
    if (m_DestImage.Exists()) {
        if (m_pResampler != nullptr)
            ZrPxResampler_Process(m_pResampler, m_DestImage.GetPixmap(), m_BannerImage.GetPixmap());
        else
            ZrPixmap_StretchBltNearestEz(m_DestImage.GetPixmap(), m_BannerImage.GetPixmap());
    }
    return drawn != 0;
}

// Builds the images that depend on the display size and must follow a successful Initialize, whose
// canvas height it scales. Call it again whenever the size changes, because BltBanner refuses
// images of any other size.
BOOL CBanner::CreateBannerBuffer(int nDispWidth, int nDispHeight)
{
    ZR_LOG_WRITE_A(4, "CBanner::CreateBannerBuffer(nDispWidth=%d,nDispHeight=%d) begin.", nDispWidth, nDispHeight);
    m_nDispWidth = nDispWidth;
    m_nDispHeight = nDispHeight;
    // A display 720 high gives a scale of 5, so a canvas 48 high becomes a band of 240.
    const float scale = static_cast<float>(nDispHeight) * (1.0f / 144.0f);
    m_bandHeight = static_cast<int>(static_cast<float>(m_canvasHeight) * scale);
    m_bandX = 0;
    // The position counts from the bottom: 100 percent puts the band's top edge at 0, and 25
    // percent on a display 720 high puts it at 540.
    m_bandY = (100 - m_property.nBgPosPercent) * nDispHeight / 100;
    m_bandWidth = nDispWidth;
    ZrPixmap_DestroyResampler(m_pResampler);
    // Cleared at once, because the returns below would otherwise leave a pointer to a destroyed
    // resampler for DrawBannerText and CleanUp.
    m_pResampler = nullptr;
    if (!m_DestImage.CreateEx(m_bandWidth, m_bandHeight, 32, BI_RGB, nullptr)) {
        ZR_LOG_WRITE_A(1,
                       "CBanner::CreateBannerBuffer(nDispWidth=%d,nDispHeight=%d),m_DestImage.CreateEx(%d, %d, 32, "
                       "BI_RGB, NULL) failed.",
                       nDispWidth, nDispHeight, m_bandWidth, m_bandHeight);
        return FALSE;
    }
    if (m_BannerImage.Exists()) {
        // Its sizes are fixed when it is made, so it is built anew for each display size. If that
        // fails, the nearest-pixel stretch takes its place.
        m_pResampler = MakeResampler(kCanvasWidth, m_canvasHeight, m_bandWidth, m_bandHeight);
        if (m_pResampler != nullptr)
            ZrPxResampler_Process(m_pResampler, m_DestImage.GetPixmap(), m_BannerImage.GetPixmap());
        else
            ZrPixmap_StretchBltNearestEz(m_DestImage.GetPixmap(), m_BannerImage.GetPixmap());
    }
    if (!m_MaskImage.CreateEx(m_bandWidth, m_bandHeight, 32, BI_RGB, nullptr)) {
        ZR_LOG_WRITE_A(1,
                       "CBanner::CreateBannerBuffer(nDispWidth=%d,nDispHeight=%d),m_MaskImage.CreateEx(%d, %d, 32, "
                       "BI_RGB, NULL) failed.",
                       nDispWidth, nDispHeight, m_bandWidth, m_bandHeight);
        return FALSE;
    }
    HBRUSH band = CreateSolidBrush(m_property.dwBgColor);
    if (band == nullptr) {
        ZR_LOG_WRITE_A(1, "CBanner::CreateBannerBuffer(nDispWidth=%d,nDispHeight=%d),create background brush failed.",
                       nDispWidth, nDispHeight);
        return FALSE;
    }
    HDC dc = m_MaskImage.GetDC();
    RECT all{0, 0, m_bandWidth, m_bandHeight};
    // The band is one solid colour, so it is painted once here and reused for every frame.
    FillRect(dc, &all, band);
    m_MaskImage.ReleaseDC();
    DeleteObject(band);
    ZR_LOG_WRITE_A(4, "CBanner::CreateBannerBuffer(nDispWidth=%d,nDispHeight=%d) end.", nDispWidth, nDispHeight);
    return TRUE;
}

void CBanner::Restart()
{
    m_stopwatchStart = Counter();
}

int64_t CBanner::ElapsedMs() const
{
    const Stopwatch& w = GetStopwatch();
    // Two reads close together can differ by less than the measured read cost, so the result may
    // be negative and is raised to 0 below.
    int64_t ticks = Counter() - m_stopwatchStart - w.readCost;
    // Multiplying first keeps the fractions of a second: at 10,000,000 ticks per second, 25,000
    // ticks give 2 ms, rounded down.
    return (ticks < 0 ? 0 : ticks) * 1000 / w.frequency;
}

// Steps the text if it is due, then blends the band and the text onto the image. The text moves on
// even when the image is refused afterwards. TRUE means both blends were tried; a blend that fails
// is only logged.
BOOL CBanner::BltBanner(CRenderImage* pActiveImage, BOOL bTickerGo)
{
    if (m_bRedraw) {
        DrawBannerText();
        Restart();
        // A forced redraw happens once, whatever bTickerGo says. Later steps need bTickerGo, a
        // layout that moves and an elapsed interval, so wrapped text is never redrawn by the
        // timer.
        m_bRedraw = false;
    } else if (bTickerGo && m_property.bVertical != 0 &&
               static_cast<uint64_t>(ElapsedMs()) >= static_cast<uint64_t>(m_property.nMilliSeconds)) {
        DrawBannerText();
        Restart();
    }
    // The band's position and size were computed for one display size and would not fit another.
    if (pActiveImage == nullptr || pActiveImage->Width() != m_nDispWidth || pActiveImage->Height() != m_nDispHeight) {
        ZR_LOG_WRITE_A(1,
                       "CBanner::BltBanner(pActiveImage:0x%08x,bTickerGo:%d),Banner size error.(m_nDispWidth=%d,"
                       "nActiveWidth=%d,m_nDispHeight=%d,nActiveHeight=%d)",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pActiveImage)), bTickerGo, m_nDispWidth,
                       pActiveImage != nullptr ? pActiveImage->Width() : 0, m_nDispHeight,
                       pActiveImage != nullptr ? pActiveImage->Height() : 0);
        return FALSE;
    }
    // The state after CleanUp or a failed CreateBannerBuffer.
    if (!m_MaskImage.Exists() || !m_DestImage.Exists())
        return FALSE;
    HDC dst = pActiveImage->GetDC();
    HDC mask = m_MaskImage.GetDC();
    // One alpha for the whole band, with the alpha bytes of its pixels ignored.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, m_bandAlpha, 0};
    if (!AlphaBlend(dst, m_bandX, m_bandY, m_bandWidth, m_bandHeight, mask, 0, 0, m_bandWidth, m_bandHeight, blend))
        ZR_LOG_WRITE_A(1,
                       "CBanner::BltBanner(pActiveImage:0x%08x,bTickerGo:%d),display background image failed,\t\t\t\t"
                       "AlphaBlend(0x%08x, %d, %d, %d, %d,0x%08x, 0, 0, %d, %d,blendFunction.SourceConstantAlpha=%d).",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pActiveImage)), bTickerGo,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), m_bandX, m_bandY, m_bandWidth,
                       m_bandHeight, static_cast<unsigned>(reinterpret_cast<uintptr_t>(mask)), m_bandWidth,
                       m_bandHeight, m_bandAlpha);
    m_MaskImage.ReleaseDC();
    HDC text = m_DestImage.GetDC();
    // Here the alpha bytes decide, with the constant at 255, so the letters stay opaque however
    // transparent the band is. This blend comes second so that the text lies on top of the band.
    blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!AlphaBlend(dst, m_bandX, m_bandY, m_bandWidth, m_bandHeight, text, 0, 0, m_bandWidth, m_bandHeight, blend))
        ZR_LOG_WRITE_A(1,
                       "CBanner::BltBanner(pActiveImage:0x%08x,bTickerGo:%d),display banner image failed,\t\t\t\t"
                       "AlphaBlend(0x%08x, %d, %d, %d, %d,0x%08x, 0, 0, %d, %d,blendFunction.SourceConstantAlpha=%d).",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pActiveImage)), bTickerGo,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), m_bandX, m_bandY, m_bandWidth,
                       m_bandHeight, static_cast<unsigned>(reinterpret_cast<uintptr_t>(text)), m_bandWidth,
                       m_bandHeight, 255);
    m_DestImage.ReleaseDC();
    pActiveImage->ReleaseDC();
    return TRUE;
}

// Returns the banner to its empty state so that SetBannerProperty can build a new one. It also
// handles a half-finished Initialize, since the DC and the font are released only if they exist.
void CBanner::CleanUp()
{
    ZR_LOG_WRITE_A(4, "CBanner::CleanUp( ) begin.");
    // The DC is given back while its image still exists.
    if (m_hBannerDC != nullptr)
        m_BannerImage.ReleaseDC();
    m_hBannerDC = nullptr;
    m_BannerImage.Destroy();
    // It points into the text that is freed below, so it is cleared together with it.
    m_pBuffer = nullptr;
    m_nBufferLen = 0;
    m_DestImage.Destroy();
    m_MaskImage.Destroy();
    ZrPixmap_DestroyResampler(m_pResampler);
    m_pResampler = nullptr;
    VDFreeText(const_cast<char*>(m_property.strText));
    m_property.strText = nullptr;
    // Deleted after the canvas DC is gone, because GDI does not delete a font that is still
    // selected into a DC.
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    m_hFont = nullptr;
    // A new text has to start at its first piece; an old offset could lie beyond its end.
    m_DispNum = m_pieceOffset = 0;
    ZR_LOG_WRITE_A(4, "CBanner::CleanUp( ) end.");
}
