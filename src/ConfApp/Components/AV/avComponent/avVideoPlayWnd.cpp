#include "avVideoPlayWnd.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserWindows.h"

namespace {

constexpr const char* kPlayClass = "VideoPlayWnd";

LRESULT CALLBACK BlackProc(HWND aWnd, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_ERASEBKGND) {
        RECT rect{};
        GetClientRect(aWnd, &rect);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(reinterpret_cast<HDC>(aWParam), &rect, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcA(aWnd, aMessage, aWParam, aLParam);
}

} // namespace

void KwVideoRegisterBlackClass(const char* aName)
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(nullptr, aName, &existing)) {
        return;
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = BlackProc;
    wc.lpszClassName = aName;
    RegisterClassExA(&wc);
}

CVideoPlayWnd::CVideoPlayWnd(HWND aParent, DWORD aChannelId) : m_nChannelId(aChannelId)
{
    KwVideoRegisterBlackClass(kPlayClass);
    m_hWnd = CreateWindowExA(0, kPlayClass, kPlayClass, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 320, 240,
                             aParent, nullptr, nullptr, nullptr);
}

CVideoPlayWnd::~CVideoPlayWnd()
{
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
}
