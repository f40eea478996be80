#include "internal/DebugImageButton.h"

#include "KwGdiBitmaps.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "UNBitmapRegion.h"
#include "UNGdiHelpers.h"

namespace {

constexpr COLORREF kTransparent = RGB(0xFF, 0x00, 0xFF);
constexpr DWORD kHoverMs = 50;
constexpr const char* kProp = "KwDebugImageButton";

} // namespace

CKwDebugImageButton::~CKwDebugImageButton()
{
    Detach();
    for (HBITMAP bitmap : {m_hNormal, m_hActive, m_hDisabled}) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
}

BOOL CKwDebugImageButton::Attach(HWND aDialog, int aItem, HMODULE aModule, int aFirstBitmap)
{
    HWND button = GetDlgItem(aDialog, aItem);
    HBITMAP normal = button != nullptr ? LoadBitmapA(aModule, MAKEINTRESOURCEA(aFirstBitmap)) : nullptr;
    BITMAP size{};
    if (normal == nullptr || GetObjectA(normal, sizeof(size), &size) == 0) {
        KW_WARNING_TRACE("CDebug, no image button " << aItem << " (bitmap " << aFirstBitmap << ")");
        if (normal != nullptr)
            DeleteObject(normal);
        return FALSE;
    }
    m_hWnd = button;
    m_hNormal = normal;
    m_hActive = LoadBitmapA(aModule, MAKEINTRESOURCEA(aFirstBitmap + 1));
    m_hDisabled = LoadBitmapA(aModule, MAKEINTRESOURCEA(aFirstBitmap + 2));
    const auto style = static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE));
    SetWindowLongA(button, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
    SetWindowPos(button, nullptr, 0, 0, size.bmWidth, size.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window owns the region once it takes it.
    HRGN shape = BitmapToRegion(normal, kTransparent, 0);
    if (shape != nullptr && !SetWindowRgn(button, shape, TRUE))
        DeleteObject(shape);
    SetPropA(button, kProp, this);
    m_pOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CKwDebugImageButton::WindowProc)));
    InvalidateRect(button, nullptr, TRUE);
    return TRUE;
}

void CKwDebugImageButton::Detach()
{
    if (m_hWnd == nullptr)
        return;
    if (IsWindow(m_hWnd)) {
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldProc));
        RemovePropA(m_hWnd, kProp);
    }
    m_hWnd = nullptr;
}

BOOL CKwDebugImageButton::DrawItem(const DRAWITEMSTRUCT* aItem) const
{
    if (m_hWnd == nullptr || aItem == nullptr || aItem->hwndItem != m_hWnd)
        return FALSE;
    HBITMAP bitmap = m_hNormal;
    if ((aItem->itemState & ODS_DISABLED) != 0) {
        if (m_hDisabled != nullptr)
            bitmap = m_hDisabled;
    } else if ((m_bHover || (aItem->itemState & (ODS_FOCUS | ODS_SELECTED)) != 0) && m_hActive != nullptr) {
        bitmap = m_hActive;
    }
    BITMAP size{};
    GetObjectA(bitmap, sizeof(size), &size);
    UNTransparentBlt(aItem->hDC, aItem->rcItem.left, aItem->rcItem.top, size.bmWidth, size.bmHeight, bitmap, 0, 0,
                     kTransparent);
    return TRUE;
}

LRESULT CALLBACK CKwDebugImageButton::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* self = static_cast<CKwDebugImageButton*>(GetPropA(aWindow, kProp));
    if (self == nullptr)
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    return self->OnMessage(aMessage, aWParam, aLParam);
}

LRESULT CKwDebugImageButton::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND window = m_hWnd;
    WNDPROC old = m_pOldProc;
    switch (aMessage) {
    case WM_MOUSEMOVE:
        if (!m_bTracking) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, window, kHoverMs};
            m_bTracking = TrackMouseEvent(&track) != FALSE;
        }
        break;
    case WM_MOUSEHOVER:
        m_bHover = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSELEAVE:
        m_bHover = false;
        m_bTracking = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        // Enter belongs to the focused button, not to the dialog's default one.
        LRESULT code = CallWindowProcA(old, window, aMessage, aWParam, aLParam);
        const auto* msg = reinterpret_cast<const MSG*>(aLParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN:
        if (aWParam == VK_RETURN) {
            SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
            return 0;
        }
        break;
    case WM_NCDESTROY:
        Detach();
        return CallWindowProcA(old, window, aMessage, aWParam, aLParam);
    default:
        break;
    }
    return CallWindowProcA(old, window, aMessage, aWParam, aLParam);
}
