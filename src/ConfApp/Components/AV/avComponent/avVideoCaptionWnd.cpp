#include "avVideoCaptionWnd.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "avVideoPresentWnd.h"

HINSTANCE KwAVResourceInstance();

namespace {

constexpr UINT kLoopWarningText = 13188;
constexpr UINT kLoopWarningTitle = 13189;

std::u16string LoadText(UINT aId)
{
    char16_t text[256] = {};
    HINSTANCE resources = KwAVResourceInstance();
    if (resources == nullptr ||
        LoadStringW(resources, aId, reinterpret_cast<LPWSTR>(text), static_cast<int>(std::size(text))) <= 0) {
        return std::u16string();
    }
    return std::u16string(text);
}

} // namespace

void CVideoCaptionWnd::StopLoop(BOOL aWarn)
{
    if (m_bLoopOn && aWarn) {
        const std::u16string text = LoadText(kLoopWarningText);
        const std::u16string title = LoadText(kLoopWarningTitle);
        MessageBoxW(m_hWnd, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(title.c_str()),
                    MB_ICONWARNING | MB_TOPMOST);
    }
    m_bLoopOn = FALSE;
    if (m_pPanel != nullptr) {
        DWORD off[2] = {0, 0};
        m_pPanel->SendCommand(6, reinterpret_cast<DWORD_PTR>(off));
    }
}

void CVideoCaptionWnd::SetLoopStatus(BOOL aOn, BOOL aByHost)
{
    if (aByHost) {
        m_bAlterByHost = aOn;
    } else if (m_bAlterByHost) {
        m_bAlterByHost = FALSE;
    }
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetLoopStatus m_bAlterByHost: " << m_bAlterByHost);
}

void CVideoCaptionWnd::SetFlatStatus(BOOL aFlat, BOOL aEnable)
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetFlatStatus, flat: " << aFlat << ", enbale: " << aEnable);
    m_bFlatEnabled = aEnable;
    if (!aEnable) {
        m_bFlat = aFlat;
    }
}

void CVideoCaptionWnd::SetView43Status(BOOL a43, BOOL aEnable)
{
    KW_INFO_TRACE_THIS("CVideoCaptionWnd::SetView43Status, 43: " << a43 << ", enbale: " << aEnable);
    if (!aEnable && (m_b43 != 0) != (a43 != 0)) {
        Toggle43();
    }
    m_b43Enabled = aEnable;
}

void CVideoCaptionWnd::Toggle43()
{
    m_b43 = !m_b43;
    if (m_pPanel != nullptr) {
        m_pPanel->GetClientWnd().ArrangeVideo();
    }
}

void CVideoCaptionWnd::UpdateButtonState() {}

LRESULT CVideoCaptionWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    // The strip's background, in the panel's frame colour.
    HBRUSH brush = CreateSolidBrush(RGB(149, 167, 192));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoCaptionWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}
