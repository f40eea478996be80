#pragma once
// The interface through which hosts hold a video view (sub-tool 0x10001), the banner settings and the text
// overlay items. Pictures may be given from any thread; window work happens on the window's own thread.
#include <vector>

#include "KwGdiTypes.h"
#include "KwGdiFonts.h"
#include "ZrPixmap.h"

enum
{
    AF_LEFT = 0,
    AF_RIGHT = 1,
    AF_CENTER = 2,
};

struct tagBannerProperty
{
    int nBgPosPercent; // the band's top edge at (100 - this) % of the display height
    int nBgHeightPercent; // band height, % of the 144-line canvas
    int nBgTransPercent; // transparency of the band colour
    COLORREF dwBgColor;
    int eAlign; // AF_LEFT, AF_RIGHT, AF_CENTER
    LOGFONTA lfFont;
    COLORREF dwTextColor;
    const char* strText; // copied by every holder
    int nMilliSeconds; // time between two movement steps
    int bVertical; // 0 static, 1 paged, else a horizontal ticker
    BOOL bEnable;
};

// One text overlay as callers pass it.
struct VDTextAttribute
{
    int x;
    int y;
    HFONT hFont; // not owned
    COLORREF crText;
    const char* strText;
    BOOL bVisible;
};
using VDTextAttributes = std::vector<VDTextAttribute>;

class VideoView
{
public:
    virtual BOOL Attach(HWND hWnd, int nWidth, int nHeight, int nDisplayMode, const ZrPixmap* bk) = 0;
    virtual BOOL Detach() = 0;
    virtual void Destroy() = 0;
    virtual BOOL SetBackgroundColor(COLORREF colour) = 0;
    virtual void SetDisplayMode(int nDisplayMode) = 0;
    virtual BOOL SetFullScreen(BOOL bOn) = 0;
    virtual BOOL ResizeBuffer(int nWidth, int nHeight, const ZrPixmap* bk) = 0;
    virtual void Blt(const ZrPixmap* pxData) = 0;
    virtual void StretchBlt(const ZrPixmap* pxData) = 0;
    virtual BOOL SetTextAttributes(const VDTextAttributes* pItems) = 0;
    virtual BOOL SetBannerProperty(const tagBannerProperty* pProperty) = 0;
    virtual ZrPixmap* GetDisplayImage() = 0;

protected:
    VideoView() = default;
    ~VideoView() = default;
};
