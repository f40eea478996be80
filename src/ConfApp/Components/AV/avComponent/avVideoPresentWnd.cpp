#include "avVideoPresentWnd.h"

#include <algorithm>
#include <cmath>

#include "KwLog.h"
#include "KwUserWindows.h"

namespace {

constexpr const char* kPanelClass = "VideoPresentWnd";
constexpr int kGap = 2;

} // namespace

CVideoPresentWnd::~CVideoPresentWnd()
{
    m_playWnds.clear();
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
}

HWND CVideoPresentWnd::Create(HWND aParent)
{
    KwVideoRegisterBlackClass(kPanelClass);
    RECT rect{};
    GetClientRect(aParent, &rect);
    m_hWnd = CreateWindowExA(0, kPanelClass, kPanelClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                             0, rect.right - rect.left, rect.bottom - rect.top, aParent, nullptr, nullptr, nullptr);
    if (m_hWnd != nullptr) {
        ShowWindow(m_hWnd, SW_SHOW);
    }
    return m_hWnd;
}

CVideoPlayWnd* CVideoPresentWnd::FindPlayWnd(DWORD aChannelId)
{
    for (auto& wnd : m_playWnds) {
        if (wnd->GetChannelId() == aChannelId) {
            return wnd.get();
        }
    }
    return nullptr;
}

CVideoPlayWnd* CVideoPresentWnd::CreateVideoPlayWnd(DWORD aChannelId)
{
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    auto wnd = std::make_unique<CVideoPlayWnd>(m_hWnd, aChannelId);
    if (wnd->GetHwnd() == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoPresentWnd::CreateVideoPlayWnd, can not create VideoPlayWnd.");
        return nullptr;
    }
    m_playWnds.push_back(std::move(wnd));
    return m_playWnds.back().get();
}

void CVideoPresentWnd::RemovePlayWnd(DWORD aChannelId)
{
    m_playWnds.erase(
        std::remove_if(m_playWnds.begin(), m_playWnds.end(),
                       [&](const std::unique_ptr<CVideoPlayWnd>& aWnd) { return aWnd->GetChannelId() == aChannelId; }),
        m_playWnds.end());
    RelayoutVideo();
}

void CVideoPresentWnd::RelayoutVideo()
{
    if (m_hWnd == nullptr || m_playWnds.empty()) {
        return;
    }
    RECT rect{};
    GetClientRect(m_hWnd, &rect);
    const int count = static_cast<int>(m_playWnds.size());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    const int width = (rect.right - rect.left) / columns;
    const int height = (rect.bottom - rect.top) / rows;
    for (int i = 0; i < count; ++i) {
        const int x = (i % columns) * width;
        const int y = (i / columns) * height;
        MoveWindow(m_playWnds[static_cast<size_t>(i)]->GetHwnd(), x + kGap / 2, y + kGap / 2, std::max(1, width - kGap),
                   std::max(1, height - kGap), TRUE);
    }
}
