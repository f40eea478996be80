#pragma once
// A translucent band with a text (static, paged or a ticker) drawn on a 176-wide canvas, scaled to the display and
// blended over the active image. Used under its renderer's lock only.
#include "CRenderImage.h"
#include "VideoView.h"
#include "ZrPxResampler.h"

class CBanner
{
public:
    CBanner() = default;
    ~CBanner() { CleanUp(); }
    CBanner(const CBanner&) = delete;
    CBanner& operator=(const CBanner&) = delete;

    // FALSE with a log line for a property out of range; else keeps a copy and, when enabled, builds the canvas.
    BOOL SetBannerProperty(const tagBannerProperty* aProperty);
    BOOL Initialize();
    BOOL CreateBannerBuffer(int nDispWidth, int nDispHeight);
    // FALSE (nothing drawn) when the image is not of the display size the buffers were made for.
    BOOL BltBanner(CRenderImage* pActiveImage, BOOL bTickerGo);
    void CleanUp();

    // For tests: the band's place and alpha, the canvas, the key colour and the ticker's position.
    int BandY() const { return m_bandY; }
    int BandHeight() const { return m_bandHeight; }
    BYTE BandAlpha() const { return m_bandAlpha; }
    COLORREF KeyColor() const { return m_keyColor; }
    int TickerX() const { return m_tickerX; }
    int Margin() const { return m_margin; }
    int TextWidth() const { return m_textWidth; }
    CRenderImage& Canvas() { return m_BannerImage; }

private:
    BOOL DrawBannerText();
    void Restart();
    int64_t ElapsedMs() const;

    static constexpr int kCanvasWidth = 176;
    static constexpr int kMaxHeight = 144;
    int m_canvasHeight = 0;
    CRenderImage m_BannerImage;
    int m_DispNum = 0;
    int m_pieceOffset = 0;
    UINT m_uAlign = 0;
    int m_margin = 0;
    int m_tickerStep = 3;
    int m_tickerX = 0;
    int m_textWidth = 0;
    int m_nBufferLen = 0;
    char* m_pBuffer = nullptr;
    HDC m_hBannerDC = nullptr;
    RECT m_canvasRect{};
    COLORREF m_textColor = 0;
    COLORREF m_keyColor = 0;
    CRenderImage m_DestImage;
    CRenderImage m_MaskImage;
    ZrPxResampler* m_pResampler = nullptr;
    int m_bandX = 0;
    int m_bandY = 0;
    int m_bandWidth = 0;
    int m_bandHeight = 0;
    BYTE m_bandAlpha = 255;
    int m_nDispWidth = 0;
    int m_nDispHeight = 0;
    HFONT m_hFont = nullptr;
    tagBannerProperty m_property{};
    int64_t m_stopwatchStart = 0;
    bool m_bRedraw = false;
};

// A copy of the property's text (pool memory), or null for none.
char* VDCopyText(const char* aText);
void VDFreeText(char* aText);
// The checks every holder makes of an enabled property: percentages 0..100, a text, a positive period.
bool VDBannerPropertyValid(const tagBannerProperty& aProperty);
// The property's parameter-error log line, headed by the caller's name.
void VDLogBannerPropertyError(const char* aWho, const tagBannerProperty& aProperty);
