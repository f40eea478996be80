/*
 * Shows a shared screen's picture in three nested windows: a frame, a view that fits the picture
 * into the space it has, and a canvas that paints. Layout runs downwards: the frame leaves room
 * for a docked toolbar, the view sizes the canvas to the fitted picture, and the canvas works out
 * its own scale for painting and for the mouse. To paint, the canvas has the engine copy the
 * picture into its buffer, stretches it and draws the comments on top. Its input goes to the
 * annotation manager or, as records, to the data pipe while that runs.
 */
#include "CAsBrowser.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "AsInputRecords.h"
#include "AsLibrary.h"
#include "CAsDataPipe.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwUserImages.h"
#include "KwUserPickers.h"
#include "KwUserPaint.h"

namespace {

constexpr COLORREF kBackground = RGB(0, 118, 163);
constexpr UINT kEmptyText = 14326;
constexpr UINT kControlCursor = 14008;
constexpr UINT kFrameIcon = 1131;
constexpr UINT kPaintTimer = 201;
constexpr int kDumpEvery = 50;
// With kMostBits this bounds a picture at 8192 * 8192 * 4 = 268435456 bytes, so its size still
// fits the DWORD and int values it is cast to below.
constexpr int64_t kMostSide = 8192;
constexpr int64_t kMostBits = 32;

// One count for the process, so that the first paint of every viewer is among those saved.
int g_nPaints = 0;

int Width(const RECT& aRect)
{
    return aRect.right - aRect.left;
}

int Height(const RECT& aRect)
{
    return aRect.bottom - aRect.top;
}

// The picture is the presenter's screen: it is written to disk only when a developer asks for it.
bool PictureDumpWanted()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vantorel\\Debug\\NeedDebug", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The size passed on is one byte short of the zeroed array: a registry string may be stored
    // without its terminator, and the last zero then ends it for the comparison. A value longer
    // than 63 bytes makes the query fail, which counts as off.
    BYTE value[64] = {};
    DWORD size = sizeof(value) - 1;
    DWORD type = 0;
    bool on = false;
    if (RegQueryValueExA(key, "NeedBrowserPicture", nullptr, &type, value, &size) == ERROR_SUCCESS) {
        // Both forms of the value are accepted: a number other than 0, or the string "1".
        if (type == REG_DWORD && size >= 4) {
            DWORD number = 0;
            std::memcpy(&number, value, 4);
            on = number != 0;
        } else if (type == REG_SZ) {
            on = strcasecmp(reinterpret_cast<const char*>(value), "1") == 0;
        }
    }
    RegCloseKey(key);
    return on;
}

// The face and the height come from string resources, so a translation can change them. The caller
// owns the font and must delete it.
HFONT CreateDefaultFont()
{
    std::u16string face = AsLoadString(110);
    if (face.empty())
        face = u"\u5B8B\u4F53";
    const std::u16string height = AsLoadString(111);
    int points = 0;
    // Only the leading digits count: "12px" gives 12, and a string that starts with anything else
    // gives 0.
    for (char16_t c : height) {
        if (c < u'0' || c > u'9')
            break;
        points = points * 10 + (c - u'0');
    }
    // A negative height asks CreateFontW for a character height, a positive one for a cell height.
    // A resource of "9" gives 9 * -1.2 = -10.8, cut to -10; without a usable number the cell
    // height is 10.
    const int size = points > 0 ? static_cast<int>(points * -1.2) : 10;
    return CreateFontW(size, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, reinterpret_cast<LPCWSTR>(face.c_str()));
}

} // namespace

// Fits a picture into a client area without enlarging it. 1920x1080 in 960x700 has the ratios 2
// and 1.54; the larger one wins, so the result is 960x540 at (0, 80). On false aFit is left as it
// was, and the callers keep their last layout.
bool AsFitPicture(int aWidth, int aHeight, int aClientWidth, int aClientHeight, CAsFit& aFit)
{
    // A negative size is no layout either (a window is never given one).
    if (aClientWidth <= 0 || aClientHeight <= 0 || aWidth < 0 || aHeight < 0)
        return false;
    const double sx = static_cast<double>(aWidth) / aClientWidth;
    const double sy = static_cast<double>(aHeight) / aClientHeight;
    double scale = sx > sy ? sx : sy;
    // A picture smaller than the client keeps its size and is only centred: 800x600 in 1000x700
    // lies at (100, 50). It also keeps the scale from being 0 for an empty picture, which the
    // divisions below rely on.
    if (!(scale > 1.0))
        scale = 1.0;
    aFit.m_Scale = scale;
    aFit.m_Width = static_cast<int>(aWidth / scale);
    aFit.m_Height = static_cast<int>(aHeight / scale);
    aFit.m_X = aClientWidth > aFit.m_Width ? (aClientWidth - aFit.m_Width) / 2 : 0;
    aFit.m_Y = aClientHeight > aFit.m_Height ? (aClientHeight - aFit.m_Height) / 2 : 0;
    return true;
}

// The bytes of an uncompressed bitmap whose rows are padded to 4 bytes: 101 pixels at 24 bits are
// 303 bytes, stored as 304. 0 means that the measures are out of range, and callers must not
// allocate or draw then. The limits are checked before the multiplication, so it can't overflow.
uint64_t AsPictureBytes(int64_t aWidth, int64_t aHeight, int64_t aBitsPerPixel)
{
    if (aWidth <= 0 || aHeight <= 0 || aBitsPerPixel <= 0 || aWidth > kMostSide || aHeight > kMostSide ||
        aBitsPerPixel > kMostBits)
        return 0;
    return static_cast<uint64_t>((aWidth * aBitsPerPixel / 8 + 3) / 4 * aHeight * 4);
}

// --- the offscreen bitmap -------------------------------------------------------------------------------------------

CMemDCY::CMemDCY(HDC aTarget, const RECT* aRect, HBRUSH aBackground) : m_hTarget(aTarget)
{
    // Without a rectangle the clip box is used, that is, the part of the target that needs
    // painting.
    if (aRect != nullptr)
        m_Rect = *aRect;
    else
        GetClipBox(aTarget, &m_Rect);
    m_hDc = CreateCompatibleDC(aTarget);
    if (m_hDc == nullptr) {
        KW_INFO_TRACE("AS.CMemDCY 1");
        return;
    }
    // The bitmap is measured in device pixels, so the rectangle is converted for its creation and
    // turned back into logical points afterwards for the origin, the fill and the final copy.
    LPtoDP(aTarget, reinterpret_cast<POINT*>(&m_Rect), 2);
    m_hBitmap = CreateCompatibleBitmap(aTarget, Width(m_Rect), Height(m_Rect));
    if (m_hBitmap == nullptr)
        KW_INFO_TRACE("AS.CMemDCY 2");
    m_hOldBitmap = SelectObject(m_hDc, m_hBitmap);
    if (m_hOldBitmap == nullptr)
        KW_INFO_TRACE("AS.CMemDCY 3");
    DPtoLP(aTarget, reinterpret_cast<POINT*>(&m_Rect), 2);
    // Moves the origin so that callers draw with the target's own coordinates, even when the
    // rectangle doesn't start at (0, 0).
    SetWindowOrgEx(m_hDc, m_Rect.left, m_Rect.top, nullptr);
    FillRect(m_hDc, &m_Rect, aBackground);
}

// The drawing reaches the target here, when the object goes out of scope. The target must
// therefore still be valid, and whatever should be visible has to be drawn before that.
CMemDCY::~CMemDCY()
{
    if (m_hDc == nullptr)
        return;
    if (!BitBlt(m_hTarget, m_Rect.left, m_Rect.top, Width(m_Rect), Height(m_Rect), m_hDc, m_Rect.left, m_Rect.top,
                SRCCOPY))
        KW_INFO_TRACE("AS.Copy the offscreen bitmap onto the screen Failed! Error Code = " << GetLastError());
    // The bitmap is taken out of the context first, since GDI doesn't delete a bitmap that is
    // still selected.
    if (m_hOldBitmap != nullptr)
        SelectObject(m_hDc, m_hOldBitmap);
    DeleteDC(m_hDc);
    if (m_hBitmap != nullptr)
        DeleteObject(m_hBitmap);
}

// --- the canvas -----------------------------------------------------------------------------------------------------

CAsBrowseCanvas::CAsBrowseCanvas(IAsBrowserSite& aSite)
    : m_Site(aSite),
      m_Comments("CAsBrowseCanvas::", CAsCommentHost{[this] { return m_Site.CommentNode(); },
                                                     [this] {
                                                         if (m_hWnd != nullptr)
                                                             InvalidateRect(nullptr, FALSE);
                                                     },
                                                     [this](const CAsUnit& aUnit) { m_Site.SendComment(aUnit); }}),
      m_Sink(*this)
{
    // The callbacks handed over above read the window handle when they are called, not now,
    // because the canvas has no window until the view creates it.
    KW_INFO_TRACE("CAsBrowseCanvas::CAsBrowseCanvas");
    m_Sink.m_Save = [this] { SaveSnapshot(); };
    m_hBackground = CreateSolidBrush(kBackground);
    m_hArrow = LoadCursorA(nullptr, IDC_ARROW);
    m_hControlCursor = LoadCursorA(AsResourceInstance(), MAKEINTRESOURCEA(kControlCursor));
    if (m_hControlCursor == nullptr)
        m_hControlCursor = LoadCursorA(nullptr, IDC_CROSS);
}

CAsBrowseCanvas::~CAsBrowseCanvas()
{
    // The annotation manager holds a pointer to m_Sink, so it is stopped and destroyed before the
    // window and the members go.
    EnableComment(false);
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    std::free(m_pBuffer);
    DeleteObject(m_hBackground);
    KW_INFO_TRACE("CAsBrowseCanvas::~CAsBrowseCanvas()");
    m_Comments.Clear();
}

CAsBrowseCanvas::CSink::CSink(CAsBrowseCanvas& aCanvas)
    : CAsCommentSink(aCanvas.m_Comments, [&aCanvas] { return aCanvas.m_hWnd; }), m_Canvas(aCanvas)
{}

SIZE CAsBrowseCanvas::CSink::GetDrawingSize()
{
    return m_Canvas.AnnotationWindowExtent();
}

// Maps the presenter's screen size onto the painted picture. With a remote width of 1920 and a
// painted width of 960, a distance of 1920 units covers 960 pixels. Both origins are the picture's
// top left corner, so that point maps to itself. EndDC must follow on the same context.
void CAsBrowseCanvas::CSink::PrepareDC(HDC aDc)
{
    const SIZE window = m_Canvas.AnnotationWindowExtent();
    const SIZE viewport = m_Canvas.AnnotationViewportExtent();
    // The mapping mode comes first, because the extents are ignored in a fixed mode such as
    // MM_TEXT.
    m_nOldMode = SetMapMode(aDc, MM_ANISOTROPIC);
    SetWindowExtEx(aDc, window.cx, window.cy, nullptr);
    SetViewportExtEx(aDc, viewport.cx, viewport.cy, nullptr);
    SetWindowOrgEx(aDc, m_Canvas.m_DestRect.left, m_Canvas.m_DestRect.top, nullptr);
    SetViewportOrgEx(aDc, m_Canvas.m_DestRect.left, m_Canvas.m_DestRect.top, nullptr);
}

void CAsBrowseCanvas::CSink::EndDC(HDC aDc)
{
    // Equal extents and zero origins make the mapping one to one again; this has to happen before
    // the mode is put back, while the extents can still be set.
    SetWindowExtEx(aDc, 10000, 10000, nullptr);
    SetViewportExtEx(aDc, 10000, 10000, nullptr);
    SetWindowOrgEx(aDc, 0, 0, nullptr);
    SetViewportOrgEx(aDc, 0, 0, nullptr);
    // SetMapMode returns 0 on failure, and 0 is no mode to go back to.
    SetMapMode(aDc, m_nOldMode != 0 ? m_nOldMode : MM_TEXT);
}

void CAsBrowseCanvas::CSink::OnInvalidateRect(const RECT& aRect, BOOL)
{
    // The invalidated part is repainted at once through UpdateWindow instead of waiting for the
    // next WM_PAINT in the queue, so a stroke follows the mouse. The background isn't erased, as
    // the paint covers it.
    if (m_Canvas.m_hWnd == nullptr)
        return;
    ::InvalidateRect(m_Canvas.m_hWnd, &aRect, FALSE);
    ::UpdateWindow(m_Canvas.m_hWnd);
}

// Makes or destroys the annotation manager; m_pAtn not being null is what the other methods take
// as "commenting is on". Switching on twice keeps the existing manager, and switching off when it
// is already off does no harm.
void CAsBrowseCanvas::EnableComment(bool aOn)
{
    if (aOn) {
        if (m_pAtn != nullptr) {
            KW_INFO_TRACE("CAsBrowserView::Already Can Comment!");
            return;
        }
        m_pAtn = IAnnotationMgr::CreateAnnotationMgr();
        if (m_pAtn == nullptr) {
            KW_INFO_TRACE("CAsBrowserView::Create IAnnotationMgr Error!");
            return;
        }
        m_pAtn->SetEventSink(&m_Sink);
        m_pAtn->SetUserNodeID(m_Site.CommentNode());
        const std::u16string name = m_Site.CommentName();
        // The length is given in bytes, two for each UTF-16 unit, without the terminator.
        m_pAtn->SetUserName(reinterpret_cast<const WCHAR*>(name.c_str()), static_cast<int>(name.size() * 2));
        if (m_hWnd != nullptr)
            SetTimer(kPaletteTimer, 200);
        return;
    }
    if (m_hWnd != nullptr)
        KillTimer(kPaletteTimer);
    if (m_pAtn != nullptr) {
        // Stopped before it is destroyed, and the pointer is cleared at once, since later messages
        // to the window test it.
        m_pAtn->Stop(0);
        IAnnotationMgr::DestroyAnnotationMgr(m_pAtn);
        m_pAtn = nullptr;
    }
}

namespace {

// These types must match the functions exported by the library: GetProcAddress checks only the
// name, and a wrong signature would show up as a damaged stack or memory.
typedef int (*PFN_JpegEncode)(const uint8_t*, int, int, uint8_t**, int*);
typedef void (*PFN_JpegFree)(void*);

// The JPEG writer kwjpeg, from the program's folder, bound on first use.
bool AsWriteJpeg(const std::vector<uint8_t>& aDib, const std::string& aPath)
{
    // Runs once for the process, so a failed load is remembered too and isn't tried again. The
    // library stays loaded, which keeps the function pointers below valid.
    static HMODULE library = [] {
        char program[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(nullptr, program, sizeof(program));
        // A path that fills the whole array was cut off. It is then treated as empty, no backslash
        // is found, and no library is loaded.
        std::string path(program, n < sizeof(program) ? n : 0);
        const size_t cut = path.find_last_of('\\');
        return cut == std::string::npos ? nullptr : LoadLibraryA((path.substr(0, cut + 1) + "kwjpeg.dll").c_str());
    }();
    auto encode = library != nullptr ? reinterpret_cast<PFN_JpegEncode>(GetProcAddress(library, "BMPtoJPEG")) : nullptr;
    auto release = library != nullptr ? reinterpret_cast<PFN_JpegFree>(GetProcAddress(library, "FreeMemory")) : nullptr;
    if (encode == nullptr || release == nullptr) {
        KW_ERROR_TRACE("AS.CAsBrowseCanvas::SaveSnapshot, no JPEG writer");
        return false;
    }
    uint8_t* out = nullptr;
    int length = 0;
    // The return value isn't used; success is read from the buffer and the length, which both
    // start out empty.
    encode(aDib.data(), static_cast<int>(aDib.size()), -1, &out, &length);
    bool written = false;
    if (out != nullptr && length > 0) {
        FILE* file = KwPlatformFopen(aPath.c_str(), "wb");
        if (file != nullptr) {
            written = std::fwrite(out, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
            // Closing writes out what is still buffered, so it can fail on a full disk after a
            // successful fwrite. The file is closed first in the expression, so that it also
            // happens when the write failed.
            written = std::fclose(file) == 0 && written;
        }
    }
    // The buffer comes from the library's own allocator and has to go back through its FreeMemory,
    // not through free.
    if (out != nullptr)
        release(out);
    return written;
}

} // namespace

// Asks for a file name and writes the last painted picture there as a JPEG, with the comments on
// it. It returns false when there is nothing to save, when the dialog is cancelled and when
// writing fails, without telling these apart.
bool CAsBrowseCanvas::SaveSnapshot()
{
    const int width = Width(m_RemoteRect);
    const int height = Height(m_RemoteRect);
    const uint64_t painted = AsPictureBytes(Width(m_ImageRect), Height(m_ImageRect), m_nBitsPerPixel);
    const uint64_t saved = AsPictureBytes(width, height, 24);
    // The buffer may still belong to a smaller picture if the image rectangle has changed since
    // the last paint. Its capacity is therefore compared with what the present rectangle needs
    // before it is read.
    if (m_pBuffer == nullptr || painted == 0 || saved == 0 || m_nCapacity < painted)
        return false;
    WCHAR file[MAX_PATH] = {};
    const std::string initial = m_Site.SnapshotFileName();
    // The bound leaves the last element zero, so a name that is too long is cut but still
    // terminated.
    for (size_t i = 0; i < initial.size() && i + 1 < MAX_PATH; ++i)
        file[i] = static_cast<unsigned char>(initial[i]);
    // The dialog expects pairs of a description and a pattern, each ended by a zero, with an empty
    // string closing the list.
    const char16_t filter[] = u"JPG File(*.jpg)\0*.jpg\0\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = reinterpret_cast<LPCWSTR>(filter);
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = reinterpret_cast<LPCWSTR>(u"jpg");
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
    if (!GetSaveFileNameW(&dialog))
        return false;
    std::string path;
    for (const WCHAR* c = file; *c != 0; ++c)
        path.push_back(static_cast<char>(*c));
    // The painted picture (the image rectangle at its depth), stretched to the presenter's screen size: the buffer
    // is never read as anything else.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    bool written = false;
    if (bitmap != nullptr && memory != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BITMAPINFO source{};
        source.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        source.bmiHeader.biWidth = Width(m_ImageRect);
        source.bmiHeader.biHeight = Height(m_ImageRect);
        source.bmiHeader.biPlanes = 1;
        source.bmiHeader.biBitCount = static_cast<WORD>(m_nBitsPerPixel);
        source.bmiHeader.biCompression = BI_RGB;
        source.bmiHeader.biSizeImage = static_cast<DWORD>(painted);
        // HALFTONE averages the source pixels when shrinking, which keeps small text readable; the
        // default mode would drop rows and columns.
        const int oldMode = SetStretchBltMode(memory, HALFTONE);
        StretchDIBits(memory, 0, 0, width, height, 0, 0, Width(m_ImageRect), Height(m_ImageRect), m_pBuffer, &source,
                      DIB_RGB_COLORS, SRCCOPY);
        SetStretchBltMode(memory, oldMode);
        // No mapping is set up here as it is in DoPaint: the bitmap already has the presenter's
        // screen size, which is the space the comments are drawn in.
        m_Comments.Draw(memory, RECT{0, 0, width, height});
        // GetDIBits requires that the bitmap isn't selected into a device context, so it is
        // released before its pixels are read.
        SelectObject(memory, old);
        // The encoder gets a bitmap in memory without a file header: 40 bytes of info header and
        // then the rows. For 1920x1080 at 24 bits that is 40 + 5760 * 1080 = 6220840 bytes.
        std::vector<uint8_t> dib(40 + saved);
        info.bmiHeader.biSizeImage = static_cast<DWORD>(saved);
        std::memcpy(dib.data(), &info.bmiHeader, 40);
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), dib.data() + 40, &info, DIB_RGB_COLORS);
        written = AsWriteJpeg(dib, path);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memory != nullptr)
        DeleteDC(memory);
    return written;
}

// Stops the manager and shows its toolbar again over the canvas. The frame calls this after
// changing to or from full screen, when the canvas has moved. It does nothing while commenting is
// off.
void CAsBrowseCanvas::ReshowPalette()
{
    if (m_pAtn == nullptr || m_hWnd == nullptr)
        return;
    m_pAtn->Stop(0);
    m_pAtn->ShowToolBar(m_hWnd, kToolMask, 1);
}

LRESULT CAsBrowseCanvas::OnTimer(UINT, WPARAM aId, LPARAM, BOOL& aHandled)
{
    if (aId != kPaletteTimer) {
        aHandled = FALSE;
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    // The canvas is created with an empty rectangle and gets its size from a later layout. Until
    // it has a width the timer keeps running and tries again every 200 ms; after the toolbar is
    // shown it is no longer needed.
    if (client.right - client.left != 0 && m_pAtn != nullptr) {
        m_pAtn->ShowToolBar(m_hWnd, kToolMask, 1);
        KillTimer(kPaletteTimer);
    }
    return 0;
}

LRESULT CAsBrowseCanvas::OnShowPalette(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pAtn != nullptr)
        m_pAtn->ShowToolBar(m_hWnd, kToolMask, 1);
    return 0;
}

// Offers a message to the annotation manager first. While commenting is off, or when the manager
// doesn't take it, aHandled stays FALSE and the message goes on to the usual handling.
LRESULT CAsBrowseCanvas::OnToAnnotations(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_pAtn == nullptr)
        return 0;
    BOOL handled = FALSE;
    const LRESULT result = m_pAtn->ProcessMessage(m_hWnd, aMessage, aWParam, aLParam, &handled, 0);
    // WM_DESTROY is passed on even if the manager claims it, so that the window's own clean-up
    // isn't cut short.
    aHandled = aMessage == WM_DESTROY ? FALSE : handled;
    return result;
}

void CAsBrowseCanvas::SetImageRect(const RECT& aRect, int aBitsPerPixel)
{
    KW_INFO_TRACE("CAsBrowserView::ChangeImageRect Rect:" << aRect.left << "," << aRect.top << "," << aRect.right << ","
                                                          << aRect.bottom);
    // The values are kept even without a window, so a rectangle that arrives early isn't lost.
    m_ImageRect = aRect;
    m_nBitsPerPixel = aBitsPerPixel;
    if (m_hWnd == nullptr)
        return;
    GetClientRect(&m_ClientRect);
    RecalcLayout();
    InvalidateRect(nullptr, TRUE);
}

void CAsBrowseCanvas::SetRemoteRect(const RECT& aRect)
{
    KW_INFO_TRACE("CAsBrowserView::Remote Rect: " << aRect.left << "," << aRect.top << "," << aRect.right << ","
                                                  << aRect.bottom);
    m_RemoteRect = aRect;
}

// The view has normally sized the canvas to the fitted picture already, so the offsets here come
// out as 0 while the scale remains: a 1920x1080 image in a 960x540 canvas gives scale 2 and the
// destination (0, 0, 960, 540).
void CAsBrowseCanvas::RecalcLayout()
{
    if (!AsFitPicture(Width(m_ImageRect), Height(m_ImageRect), Width(m_ClientRect), Height(m_ClientRect), m_Fit))
        return;
    m_DestRect = RECT{m_Fit.m_X, m_Fit.m_Y, m_Fit.m_X + m_Fit.m_Width, m_Fit.m_Y + m_Fit.m_Height};
}

LRESULT CAsBrowseCanvas::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // Without an engine there is no picture to lay out. SetImageRect reads the client area again
    // by itself, so the size isn't missed.
    if (m_Site.BrowseEngine() != nullptr) {
        GetClientRect(&m_ClientRect);
        RecalcLayout();
    }
    return 0;
}

void CAsBrowseCanvas::PaintEmpty(HDC aDc)
{
    RECT client{};
    GetClientRect(&client);
    FillRect(aDc, &client, m_hBackground);
    const std::u16string text = AsLoadString(kEmptyText);
    const int cx = Width(client) / 2;
    const int cy = Height(client) / 2;
    // A box of 200 by 20 around the middle of the client area, in which the text is centred
    // horizontally.
    RECT box{cx - 100, cy - 10, cx + 100, cy + 10};
    HFONT font = CreateDefaultFont();
    HGDIOBJ old = SelectObject(aDc, font);
    SetTextColor(aDc, RGB(255, 255, 255));
    SetBkMode(aDc, TRANSPARENT);
    DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &box, DT_CENTER);
    SelectObject(aDc, old);
    DeleteObject(font);
}

LRESULT CAsBrowseCanvas::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint run on each path, even when nothing is drawn: they mark the window
    // as painted, and without them Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    IVideoEngineBrowse* engine = m_Site.BrowseEngine();
    if (engine == nullptr || engine->HasPicture() == 0)
        PaintEmpty(dc);
    else if (IsWindowVisible())
        DoPaint(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

void CAsBrowseCanvas::DoPaint(HDC aDc)
{
    IVideoEngineBrowse* engine = m_Site.BrowseEngine();
    if (engine == nullptr) {
        KW_INFO_TRACE("AS.CAsBrowserView::DoPaint 0 p = NULL!");
        return;
    }
    const int width = Width(m_ImageRect);
    const int height = Height(m_ImageRect);
    const uint64_t bytes = AsPictureBytes(width, height, m_nBitsPerPixel);
    if (bytes == 0) {
        KW_INFO_TRACE("AS.CAsBrowserView::DoPaint 1 dwTempSize = 0!");
        return;
    }
    // The buffer only grows, so a smaller picture reuses it. The old content needn't be kept,
    // because the engine fills the buffer again below. When the allocation fails the capacity is
    // 0, which also stops SaveSnapshot.
    if (m_pBuffer == nullptr || m_nCapacity < bytes) {
        std::free(m_pBuffer);
        m_pBuffer = static_cast<BYTE*>(std::malloc(bytes));
        m_nCapacity = m_pBuffer != nullptr ? bytes : 0;
        if (m_pBuffer == nullptr)
            return;
    }
    DWORD delivered = 0;
    engine->CopyPicture(m_pBuffer, static_cast<DWORD>(m_nCapacity), &delivered);
    // Nothing was copied, so the window keeps what it shows; the offscreen bitmap isn't made yet
    // and can't wipe it with the background.
    if (delivered == 0) {
        KW_INFO_TRACE("AS.CAsBrowserView Can not Get Bitmap Data!");
        return;
    }
    RECT client{};
    GetClientRect(&client);
    // Everything from here on is drawn offscreen and copied to aDc in one step when this object
    // goes out of scope, which avoids flicker.
    CMemDCY memory(aDc, &client, m_hBackground);
    const int oldMode = SetStretchBltMode(memory.Dc(), HALFTONE);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(m_nBitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    StretchDIBits(memory.Dc(), m_DestRect.left, m_DestRect.top, Width(m_DestRect), Height(m_DestRect), 0, 0, width,
                  height, m_pBuffer, &info, DIB_RGB_COLORS, SRCCOPY);
    // True for the counts 0, 50, 100 and so on; only paints that got a picture are counted.
    if (g_nPaints % kDumpEvery == 0)
        SavePicture(bytes);
    ++g_nPaints;
    SetStretchBltMode(memory.Dc(), oldMode);
    if (!m_Comments.Empty()) {
        // Comments are kept in the presenter's screen points, so the mapping shrinks them along
        // with the picture: with a remote width of 1920 and a painted width of 960, x = 960 is
        // drawn at 480.
        const SIZE window = AnnotationWindowExtent();
        const SIZE viewport = AnnotationViewportExtent();
        const int oldMap = SetMapMode(memory.Dc(), MM_ANISOTROPIC);
        SetWindowExtEx(memory.Dc(), window.cx, window.cy, nullptr);
        SetViewportExtEx(memory.Dc(), viewport.cx, viewport.cy, nullptr);
        SetWindowOrgEx(memory.Dc(), 0, 0, nullptr);
        SetViewportOrgEx(memory.Dc(), 0, 0, nullptr);
        m_Comments.Draw(memory.Dc(), client);
        // Back to one to one before the old mode returns, because the offscreen copy at the end of
        // the method uses logical coordinates.
        SetWindowExtEx(memory.Dc(), 10000, 10000, nullptr);
        SetViewportExtEx(memory.Dc(), 10000, 10000, nullptr);
        SetWindowOrgEx(memory.Dc(), 0, 0, nullptr);
        SetViewportOrgEx(memory.Dc(), 0, 0, nullptr);
        SetMapMode(memory.Dc(), oldMap);
    }
}

// Writes the buffer as a bitmap file below the log folder, if the registry asks for it. aBytes
// must be the size DoPaint computed for the present image rectangle, as the header is built from
// that rectangle. Failures are silent, since painting must go on.
void CAsBrowseCanvas::SavePicture(uint64_t aBytes) const
{
    if (!PictureDumpWanted())
        return;
    const char* logs = CKwLog::Instance()->GetLogDir();
    if (logs == nullptr || logs[0] == '\0')
        return;
    const std::string folder = std::string(logs) + "\\AS";
    // The parent folder is taken before its subfolder, and nothing is written unless both calls
    // succeed.
    if (!KwPlatformTakePrivateFolder(logs) || !KwPlatformTakePrivateFolder(folder.c_str()))
        return;
    FILE* file = KwPlatformFopenPrivate((folder + "\\CAsBrowserView.bmp").c_str());
    if (file == nullptr)
        return;
    // A bitmap file starts with a 14-byte file header, followed by the 40-byte info header, so the
    // pixels begin at byte 54. The fields are copied with memcpy because the size at offset 2
    // isn't aligned for a 32-bit write; the bytes not set stay zero.
    BYTE head[54] = {'B', 'M'};
    const uint32_t size = static_cast<uint32_t>(aBytes + 54);
    std::memcpy(head + 2, &size, 4);
    const uint32_t offset = 54;
    std::memcpy(head + 10, &offset, 4);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = Width(m_ImageRect);
    info.biHeight = Height(m_ImageRect);
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(m_nBitsPerPixel);
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(aBytes);
    std::memcpy(head + 14, &info, 40);
    std::fwrite(head, 1, sizeof(head), file);
    std::fwrite(m_pBuffer, 1, aBytes, file);
    std::fclose(file);
}

// The logical size for annotations: the presenter's screen, which can differ from the size of the
// transmitted image. AnnotationViewportExtent is its counterpart in pixels on this screen.
SIZE CAsBrowseCanvas::AnnotationWindowExtent() const
{
    return SIZE{Width(m_RemoteRect), Height(m_RemoteRect)};
}

SIZE CAsBrowseCanvas::AnnotationViewportExtent() const
{
    return SIZE{Width(m_DestRect), Height(m_DestRect)};
}

LRESULT CAsBrowseCanvas::OnSetCursor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // While commenting is on the annotation manager chooses the pointer. TRUE is returned even
    // when it declines, so that the default handling doesn't put the class cursor back.
    if (m_pAtn != nullptr) {
        BOOL handled = FALSE;
        const LRESULT result = m_pAtn->ProcessMessage(m_hWnd, aMessage, aWParam, aLParam, &handled, 0);
        return handled ? result : TRUE;
    }
    SetCursor(m_bRemoteControl ? m_hControlCursor : m_hArrow);
    return TRUE;
}

// Turns a client point into fractions of the image and returns the bits of the two floats, the
// form in which records carry them. At scale 2 and offset 0, the point (480, 270) becomes (960,
// 540), which in a 1920x1080 image is 0.5 and 0.5. Fractions make the result independent of the
// window's size. With an empty image or client both are 0.
void CAsBrowseCanvas::ClientToImage(int aX, int aY, uint32_t& aFirst, uint32_t& aSecond) const
{
    const int x = static_cast<int>((aX - m_Fit.m_X) * m_Fit.m_Scale);
    const int y = static_cast<int>((aY - m_Fit.m_Y) * m_Fit.m_Scale);
    float fx = 0.0f;
    float fy = 0.0f;
    const int width = Width(m_ImageRect);
    const int height = Height(m_ImageRect);
    if (width > 0 && Height(m_ClientRect) > 0 && height > 0) {
        fx = static_cast<float>(x) / static_cast<float>(width);
        fy = static_cast<float>(y) / static_cast<float>(height);
    }
    std::memcpy(&aFirst, &fx, 4);
    std::memcpy(&aSecond, &fy, 4);
}

LRESULT CAsBrowseCanvas::OnInput(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // While commenting is allowed these draw, and make no record.
    if (m_pAtn != nullptr &&
        (aMessage == WM_KEYDOWN || aMessage == WM_MOUSEMOVE || aMessage == WM_LBUTTONDOWN || aMessage == WM_LBUTTONUP ||
         aMessage == WM_RBUTTONDOWN || aMessage == WM_RBUTTONUP || aMessage == WM_RBUTTONDBLCLK)) {
        BOOL handled = FALSE;
        return m_pAtn->ProcessMessage(m_hWnd, aMessage, aWParam, aLParam, &handled, 0);
    }
    CAsInputRecord record;
    switch (aMessage) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // These two keys make no record, neither when pressed nor when released.
        if (aWParam == 0x5B || aWParam == 0x5C)
            return 0;
        record = AsKeyRecord(static_cast<WORD>(aMessage), static_cast<UINT>(aWParam));
        break;
    case WM_MOUSEMOVE: {
        // Key messages go to the window with the focus, so the canvas takes it as soon as the
        // mouse moves over it.
        SetFocus();
        uint32_t point[2] = {0, 0};
        ClientToImage(LOWORD(aLParam), HIWORD(aLParam), point[0], point[1]);
        // Windows can send WM_MOUSEMOVE without any movement. Repeats are dropped here, so they
        // don't fill the pipe; comparing the bits of the floats is enough for that.
        if (point[0] == m_LastMove[0] && point[1] == m_LastMove[1])
            return 0;
        m_LastMove[0] = point[0];
        m_LastMove[1] = point[1];
        record.m_Kind = AS_RECORD_MOUSE;
        record.m_Message = AS_MSG_MOVE;
        record.m_First = point[0];
        record.m_Second = point[1];
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        record.m_Kind = AS_RECORD_MOUSE;
        record.m_Message = static_cast<WORD>(aMessage);
        ClientToImage(LOWORD(aLParam), HIWORD(aLParam), record.m_First, record.m_Second);
        break;
    // These records carry the message alone; a position is sent with moves and with the left
    // button's down and up.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        record.m_Kind = AS_RECORD_MOUSE;
        record.m_Message = static_cast<WORD>(aMessage);
        break;
    case WM_MOUSEWHEEL: {
        // The high word is signed: a step back of -120 must become 0xFFFFFF88, not 65416, hence
        // the cast to 16 bits before widening.
        int32_t delta = static_cast<int16_t>(HIWORD(aWParam));
        uint32_t word = static_cast<uint32_t>(delta);
        // A negative delta has the top bit already, so this changes only a delta of 0, which
        // becomes 0x80000000. A step forward of 120 stays 0x78.
        if (delta <= 0)
            word |= 0x80000000u;
        record.m_Kind = AS_RECORD_MOUSE;
        record.m_Message = AS_MSG_WHEEL;
        record.m_First = word;
        break;
    }
    default:
        return 0;
    }
    CAsDataPipe& pipe = m_Site.BrowsePipe();
    // Records are dropped unless the pipe runs, and EnableCtrl starts and stops it; this is what
    // keeps a viewer without control from sending input.
    if (pipe.IsRunning())
        pipe.Append(AsRecordBytes(record));
    return 0;
}

// --- the view -------------------------------------------------------------------------------------------------------

CAsBrowserView::CAsBrowserView(IAsBrowserSite& aSite) : m_Site(aSite), m_Canvas(aSite) {}

CAsBrowserView::~CAsBrowserView()
{
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
}

LRESULT CAsBrowserView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Created empty; RecalcLayout gives the canvas its place once the image rectangle is known.
    m_Canvas.Create(m_hWnd, RECT{0, 0, 0, 0}, reinterpret_cast<LPCWSTR>(u"BrowserCanvas"),
                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    return 0;
}

LRESULT CAsBrowserView::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_Canvas.m_hWnd != nullptr)
        m_Canvas.DestroyWindow();
    return 0;
}

// Takes two different rectangles: with aIsImage 1 the size and depth of the transmitted picture,
// otherwise the presenter's screen. Only the first changes the layout; the second is the space of
// comments and snapshots. The view and the canvas each keep a copy, so changes should come through
// here.
void CAsBrowserView::ChangeImageRect(const RECT& aRect, int aBitsPerPixel, int aIsImage)
{
    if (aIsImage == 1) {
        KW_INFO_TRACE("AS.CAsBrowserView::ChangeImageRect Rect:" << aRect.left << "," << aRect.top << "," << aRect.right
                                                                 << "," << aRect.bottom);
        m_ImageRect = aRect;
        m_nBitsPerPixel = aBitsPerPixel;
        if (m_hWnd != nullptr)
            GetClientRect(&m_ClientRect);
        // The canvas is moved first, so that SetImageRect then reads its new client area and
        // computes the scale from that.
        RecalcLayout();
        m_Canvas.SetImageRect(aRect, aBitsPerPixel);
    } else {
        KW_INFO_TRACE("AS.CAsBrowserView::Remote Rect: " << aRect.left << "," << aRect.top << "," << aRect.right << ","
                                                         << aRect.bottom);
        m_RemoteRect = aRect;
        m_Canvas.SetRemoteRect(aRect);
    }
}

void CAsBrowserView::Repaint()
{
    if (m_Canvas.m_hWnd != nullptr)
        m_Canvas.InvalidateRect(nullptr, FALSE);
}

// The cursor and the pipe are switched together, so the control cursor is shown for the time in
// which input is being sent.
void CAsBrowserView::EnableCtrl(bool aOn)
{
    m_Canvas.SetRemoteControl(aOn);
    if (aOn)
        m_Site.BrowsePipe().Start();
    else
        m_Site.BrowsePipe().Stop();
}

// Moves the canvas to exactly the fitted picture. The margins around it belong to the view, whose
// OnPaint fills them with the background colour.
void CAsBrowserView::RecalcLayout()
{
    if (!AsFitPicture(m_ImageRect.right - m_ImageRect.left, m_ImageRect.bottom - m_ImageRect.top,
                      m_ClientRect.right - m_ClientRect.left, m_ClientRect.bottom - m_ClientRect.top, m_Fit))
        return;
    if (m_Canvas.m_hWnd != nullptr)
        m_Canvas.MoveWindow(m_Fit.m_X, m_Fit.m_Y, m_Fit.m_Width, m_Fit.m_Height, TRUE);
}

LRESULT CAsBrowserView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_Site.BrowseEngine() != nullptr) {
        GetClientRect(&m_ClientRect);
        RecalcLayout();
    }
    return 0;
}

LRESULT CAsBrowserView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = CreateSolidBrush(kBackground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAsBrowserView::OnTimer(UINT, WPARAM aId, LPARAM, BOOL& aHandled)
{
    if (aId != kRejoinTimer) {
        aHandled = FALSE;
        return 0;
    }
    // Stopped before the call, so that the timer fires once and a new one set while rejoining
    // isn't killed afterwards.
    KillTimer(kRejoinTimer);
    m_Site.RejoinChannel();
    return 0;
}

// --- the frame ------------------------------------------------------------------------------------------------------

CAsBrowser::CAsBrowser(IAsBrowserSite& aSite) : m_Site(aSite), m_View(aSite) {}

CAsBrowser::~CAsBrowser()
{
    if (m_hWnd != nullptr && IsWindow())
        DestroyWindow();
    KW_INFO_TRACE("AS.CAsBrowser::~CAsBrowser()");
}

HWND CAsBrowser::CreateFrame(HWND aParent, const RECT& aRect, const std::u16string& aTitle, DWORD aStyle,
                             DWORD aExStyle)
{
    if (aStyle == 0)
        aStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (Create(aParent, aRect, reinterpret_cast<LPCWSTR>(aTitle.c_str()), aStyle, aExStyle) == nullptr) {
        KW_ERROR_TRACE("AS.CAsBrowser:: Create Window Failed!");
        return nullptr;
    }
    m_View.Create(m_hWnd, RECT{0, 0, 0, 0}, reinterpret_cast<LPCWSTR>(u"BrowserView"),
                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    if (m_View.m_hWnd != nullptr)
        m_View.SetTimer(kPaintTimer, 100);
    // Windows sends the frame its first WM_SIZE during Create, before the view exists, so the view
    // has to be placed explicitly here.
    RecalcLayout();
    return m_hWnd;
}

LRESULT CAsBrowser::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    HINSTANCE resources = AsResourceInstance();
    // A numeric resource identifier travels in the pointer value itself, so the result of the A
    // macro can be cast for the W function.
    HANDLE big = LoadImageW(resources, reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(kFrameIcon)), IMAGE_ICON,
                            GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0);
    HANDLE small = LoadImageW(resources, reinterpret_cast<LPCWSTR>(MAKEINTRESOURCEA(kFrameIcon)), IMAGE_ICON,
                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    return 0;
}

// Handles the message without passing it on, so closing the frame, by Alt+F4 in full screen for
// instance, leaves it open. It ends through DestroyWindow, as in the destructor.
LRESULT CAsBrowser::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_WARNING_TRACE("CAsBrowser::OnClose Disabled!");
    return 0;
}

void CAsBrowser::RecalcLayout()
{
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    GetClientRect(&client);
    int start = 0;
    // A docked toolbar takes a strip across the top and the view gets the rest. With no docked
    // toolbar the view starts at 0 and fills the client area. MoveWindow makes the view lay itself
    // out in turn through its OnSize.
    HWND bar = m_Site.DockedToolbar();
    if (bar != nullptr && ::IsWindow(bar)) {
        ::MoveWindow(bar, 0, 0, client.right - client.left, kToolbarHeight, TRUE);
        start = kToolbarHeight;
    }
    if (m_View.m_hWnd != nullptr)
        m_View.MoveWindow(0, start, client.right - client.left, client.bottom - client.top - start, TRUE);
}

LRESULT CAsBrowser::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RecalcLayout();
    return 0;
}

// Lifts the frame out of its parent to cover the screen, or puts it back. On and off must
// alternate, because switching on overwrites the saved parent, style and rectangle that switching
// off needs.
void CAsBrowser::SetFullScreen(bool aOn)
{
    if (m_hWnd == nullptr)
        return;
    if (aOn) {
        m_hOldParent = GetParent();
        m_nOldStyle = ::GetWindowLongW(m_hWnd, GWL_STYLE);
        GetWindowRect(&m_OldRect);
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        HWND desktop = GetDesktopWindow();
        SetParent(desktop);
        RECT screen{};
        ::GetWindowRect(desktop, &screen);
        MoveWindow(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, TRUE);
        // Made topmost and then ordinary again: this brings the frame above the other windows
        // without keeping it there, so other programs can still come to the front.
        SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        m_bFullScreen = true;
        m_Site.PlaceToolbar(false);
    } else {
        // The toolbar is docked again before the frame moves back, so the layouts caused by the
        // move already leave room for it.
        m_Site.PlaceToolbar(true);
        SetParent(m_hOldParent);
        ::SetWindowLongW(m_hWnd, GWL_STYLE, m_nOldStyle | static_cast<LONG>(WS_VISIBLE));
        MoveWindow(m_OldRect.left, m_OldRect.top, m_OldRect.right - m_OldRect.left, m_OldRect.bottom - m_OldRect.top,
                   TRUE);
        m_bFullScreen = false;
    }
    // The move above has already caused a layout, but in full screen that was before the toolbar
    // was placed, so the view's area is worked out again. The palette comes last, when the canvas
    // has its final position.
    RecalcLayout();
    m_View.Canvas().ReshowPalette();
}
