// "STATIC": text in its alignment, rectangles and frames, a bitmap, or the owner's drawing.
#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserSystem.h"

namespace KwControlsStatic {
namespace {

class CKwStatic : public CKwCtlState
{
public:
    HANDLE m_Image = nullptr;
};

UINT TextFormat(DWORD aStyle)
{
    UINT format = DT_EXPANDTABS;
    switch (aStyle & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        format |= DT_SINGLELINE;
        break;
    default:
        format |= DT_WORDBREAK;
        break;
    }
    if (aStyle & SS_CENTERIMAGE) {
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    }
    if (aStyle & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    if (aStyle & SS_ENDELLIPSIS) {
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    return format;
}

void Paint(CKwStatic& aState, HWND aWindow, HDC aDc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    RECT client{};
    GetClientRect(aWindow, &client);
    UINT type = style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        KwCtlFill(aDc, client,
                  GetSysColor(type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                              : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                    : COLOR_WINDOW));
        return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        KwCtlFrame(aDc, client,
                   GetSysColor(type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                               : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                      : COLOR_WINDOW));
        return;
    case SS_ETCHEDHORZ:
        KwCtlFill(aDc, RECT{client.left, client.top, client.right, client.top + 1}, GetSysColor(COLOR_BTNSHADOW));
        KwCtlFill(aDc, RECT{client.left, client.top + 1, client.right, client.top + 2},
                  GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    case SS_ETCHEDVERT:
        KwCtlFill(aDc, RECT{client.left, client.top, client.left + 1, client.bottom}, GetSysColor(COLOR_BTNSHADOW));
        KwCtlFill(aDc, RECT{client.left + 1, client.top, client.left + 2, client.bottom},
                  GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    case SS_ETCHEDFRAME: {
        RECT r = client;
        KwCtlDrawEdge(aDc, &r, EKwEdge::Etched);
        return;
    }
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(aWindow));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = IsWindowEnabled(aWindow) ? 0 : ODS_DISABLED;
        item.hwndItem = aWindow;
        item.hDC = aDc;
        item.rcItem = client;
        KwCtlToParent(aWindow, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    default:
        break;
    }
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(aDc, &client, brush);
    if (type == SS_BITMAP) {
        BITMAP bm{};
        if (aState.m_Image != nullptr && GetObjectW(aState.m_Image, sizeof(bm), &bm) != 0) {
            HDC memory = CreateCompatibleDC(aDc);
            HGDIOBJ old = SelectObject(memory, aState.m_Image);
            int x = 0;
            int y = 0;
            if (style & SS_CENTERIMAGE) {
                x = (client.right - bm.bmWidth) / 2;
                y = (client.bottom - bm.bmHeight) / 2;
            }
            BitBlt(aDc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        return;
    }
    if (type == SS_ICON) {
        return; // icons are not drawn by this layer yet: the background only
    }
    std::u16string text = KwCtlWindowText(aWindow);
    HGDIOBJ oldFont = KwCtlSelectFont(aState, aDc);
    SetBkMode(aDc, TRANSPARENT);
    UINT format = TextFormat(style);
    if (IsWindowEnabled(aWindow)) {
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &client, format);
    } else {
        SetTextColor(aDc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(aDc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &client, format);
    }
    SelectObject(aDc, oldFont);
}

// Painting, hit tests, the dialog code, the text, enabling and the style.
std::optional<LRESULT> OnFrame(CKwStatic& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND: // the paint fills the background with the parent's brush
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(aState, aWindow, aDc); });
    case WM_NCHITTEST:
        return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
        InvalidateRect(aWindow, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED:
        InvalidateRect(aWindow, nullptr, TRUE);
        return 0;
    default:
        return std::nullopt;
    }
}

// Clicks, told to the parent with SS_NOTIFY.
std::optional<LRESULT> OnMouse(CKwStatic& /*aState*/, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/,
                               LPARAM /*aLParam*/)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    switch (aMessage) {
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY) {
            KwCtlCommand(aWindow, STN_CLICKED);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY) {
            KwCtlCommand(aWindow, STN_DBLCLK);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The bitmap or icon shown.
std::optional<LRESULT> OnImage(CKwStatic& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = aState.m_Image;
        aState.m_Image = reinterpret_cast<HANDLE>(aMessage == STM_SETICON ? aWParam : aLParam);
        InvalidateRect(aWindow, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(aState.m_Image);
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsStatic

void KwCtlRegisterStatic()
{
    using namespace KwControlsStatic;
    KwCtlRegisterClass(WC_STATICA, &KwCtlFamilyProc<CKwStatic, OnFrame, OnMouse, OnImage>, CS_DBLCLKS);
}
