#include "CUDibWnd.h"

#include <cstdlib>
#include <cstring>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwPlatformModules.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr char kShadowClass[] = "WTL_MenuShadow";

// The class is registered by whichever copy of these sources shows a shadow first, and several libraries carry
// them: so it runs the default procedure, and each window is bound to its object by subclassing afterwards, which
// never depends on which copy registered it.
bool RegisterShadowClass()
{
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kShadowClass, &existing)) {
        return true;
    }
    WNDCLASSA cls{};
    cls.style = CS_SAVEBITS | CS_DBLCLKS;
    cls.lpfnWndProc = &DefWindowProcA;
    cls.hInstance = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&RegisterShadowClass));
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    cls.lpszClassName = kShadowClass;
    return RegisterClassA(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

CUDibWnd::~CUDibWnd()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    Free();
}

void CUDibWnd::Free()
{
    std::free(m_pDib);
    m_pDib = nullptr;
    m_pBits = nullptr;
    m_Header = BITMAPINFOHEADER{};
    m_Stride = 0;
}

bool CUDibWnd::Capture(const RECT& aScreenRect)
{
    Free();
    int width = aScreenRect.right - aScreenRect.left;
    int height = aScreenRect.bottom - aScreenRect.top;
    if (width <= 0 || height <= 0) {
        return false;
    }
    m_BytesPerPixel = 3;
    m_Stride = ((24 * width + 31) / 32) * 4;
    size_t image = static_cast<size_t>(m_Stride) * static_cast<size_t>(height);
    m_pDib = static_cast<BYTE*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + image));
    if (m_pDib == nullptr) {
        return false;
    }
    m_pBits = m_pDib + sizeof(BITMAPINFOHEADER);
    m_Header.biSize = sizeof(BITMAPINFOHEADER);
    m_Header.biWidth = width;
    m_Header.biHeight = height; // bottom-up
    m_Header.biPlanes = 1;
    m_Header.biBitCount = 24;
    m_Header.biCompression = BI_RGB;
    m_Header.biSizeImage = static_cast<DWORD>(image);
    std::memcpy(m_pDib, &m_Header, sizeof(m_Header));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, aScreenRect.left, aScreenRect.top, SRCCOPY);
    SelectObject(memory, old);
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), m_pBits, reinterpret_cast<BITMAPINFO*>(m_pDib),
                         DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return rows == height;
}

void CUDibWnd::DarkenPixel(int aX, int aRow, int aDivisor)
{
    BYTE* p = Pixel(aX, aRow);
    for (int i = 0; i < 3; ++i) {
        p[i] = static_cast<BYTE>(p[i] * 16 / aDivisor);
    }
}

void CUDibWnd::DarkenRight()
{
    if (m_pBits == nullptr) {
        return;
    }
    int height = Height();
    int width = Width() < 5 ? Width() : 5;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            int k = row - (height - 5); // 0 to 4 in the five top rows
            int d = k >= 0 ? (10 - 2 * x) / (k + 1) + 16 : 26 - 2 * x;
            DarkenPixel(x, row, d);
        }
    }
}

void CUDibWnd::DarkenBottom()
{
    if (m_pBits == nullptr) {
        return;
    }
    int width = Width();
    int rows = Height() < 5 ? Height() : 5;
    for (int k = 0; k < rows; ++k) {
        for (int x = 0; x < width - 1; ++x) { // the last pixel keeps the screen's colour
            int d = 0;
            if (x < 5) {
                d = 4 * k / (6 - x) + 16;
            } else if (x <= width - 7) {
                d = 16 + 2 * k;
            } else if (x >= width - 6) {
                d = 3 * (k + 1) / (x - (width - 6) + 3) + 16;
            } else {
                continue;
            }
            DarkenPixel(x, k, d);
        }
    }
}

bool CUDibWnd::CreateBehind(HWND aOwner, const RECT& aScreenRect)
{
    if (m_hWnd != nullptr || !RegisterShadowClass()) {
        return false;
    }
    int width = aScreenRect.right - aScreenRect.left;
    int height = aScreenRect.bottom - aScreenRect.top;
    HWND window = CreateWindowExA(
        0, kShadowClass, "", WS_POPUP | WS_DISABLED, aScreenRect.left, aScreenRect.top, width, height, aOwner, nullptr,
        KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&RegisterShadowClass)), nullptr);
    if (window == nullptr) {
        return false;
    }
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return false;
    }
    ::SetWindowPos(window, aOwner, aScreenRect.left, aScreenRect.top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

LRESULT CUDibWnd::OnPaint(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam != 0) {
        return 0; // a DC of someone else's: nothing is painted into it
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc != nullptr && m_pDib != nullptr) {
        SetStretchBltMode(dc, COLORONCOLOR);
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(Width()), static_cast<DWORD>(Height()), 0, 0, 0,
                          static_cast<UINT>(Height()), m_pBits, reinterpret_cast<const BITMAPINFO*>(m_pDib),
                          DIB_RGB_COLORS);
    }
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CUDibWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}
