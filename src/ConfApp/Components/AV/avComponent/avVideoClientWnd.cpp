#include "avVideoClientWnd.h"

#include <algorithm>

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "avVideoCloudCtrlToolBar.h"
#include "avVideoPresentWnd.h"

namespace {

const COLORREF kClientColour = RGB(224, 232, 243);

struct CVideoRow
{
    std::vector<int> m_wnds; // the primary window stands twice in each of the first two rows
    int m_rem = 0;
};

// One arrangement: rows of windows and the cell size they allow.
class CArrangement
{
public:
    CArrangement(int aWidth, int aHeight, BOOL a43)
        : m_W(aWidth), m_H(aHeight), m_a(a43 ? 4.0f : 16.0f), m_b(a43 ? 3.0f : 9.0f), m_cw(aWidth), m_ch(aHeight),
          m_maxRem(aWidth)
    {}

    void NewRow(int aWnd = -1)
    {
        m_rows.push_back(CVideoRow{{}, m_W});
        if (aWnd >= 0) {
            m_rows.back().m_wnds.push_back(aWnd);
        }
    }
    // The first row with the largest positive room, else the first row.
    CVideoRow* MostRoom()
    {
        CVideoRow* best = nullptr;
        for (CVideoRow& row : m_rows) {
            if (row.m_rem > 0 && (best == nullptr || row.m_rem > best->m_rem)) {
                best = &row;
            }
        }
        return best != nullptr ? best : (m_rows.empty() ? nullptr : &m_rows.front());
    }
    size_t MostInARow() const
    {
        size_t c = 0;
        for (const CVideoRow& row : m_rows) {
            c = std::max(c, row.m_wnds.size());
        }
        return c;
    }
    // The cell height a column width and a row height allow.
    int HeightFor(float aColumn, float aRow) const
    {
        return aRow * m_a <= aColumn * m_b
                   ? static_cast<int>(aRow)
                   : static_cast<int>(static_cast<float>(static_cast<int>(aColumn)) * m_b / m_a);
    }
    // True: the next window joins a row; false: it opens one.
    bool PreferColumn()
    {
        const size_t r = m_rows.size();
        const size_t c = MostInARow();
        CVideoRow* most = MostRoom();
        if (most != nullptr && most->m_wnds.size() < c) {
            return true;
        }
        const int column = HeightFor(static_cast<float>(m_W) / static_cast<float>(c + 1),
                                     static_cast<float>(m_H) / static_cast<float>(r));
        const size_t c1 = c == 0 ? 1 : c;
        const int row = HeightFor(static_cast<float>(m_W) / static_cast<float>(c1),
                                  static_cast<float>(m_H) / static_cast<float>(r + 1));
        return column >= row;
    }
    void ComputeCellSize()
    {
        const size_t r = m_rows.size();
        const size_t c = std::max<size_t>(1, MostInARow());
        const float cw0 = static_cast<float>(m_W) / static_cast<float>(c);
        const float rh = static_cast<float>(m_H) / static_cast<float>(r);
        if (rh * m_a <= cw0 * m_b) {
            m_ch = static_cast<int>(rh);
            m_cw = static_cast<int>(static_cast<float>(m_ch) * m_a / m_b);
            m_extra = 0;
        } else {
            m_cw = static_cast<int>(cw0);
            m_ch = static_cast<int>(static_cast<float>(m_cw) * m_b / m_a);
            m_extra = m_H - m_ch * static_cast<int>(r);
        }
        for (CVideoRow& row : m_rows) {
            row.m_rem = m_W - m_cw * static_cast<int>(row.m_wnds.size());
        }
        CVideoRow* most = MostRoom();
        m_maxRem = most != nullptr ? most->m_rem : 0;
        if (m_maxRem >= m_cw) {
            m_extra = 0;
        }
    }
    CVideoRow* FindRowWithRoom()
    {
        if (m_maxRem <= m_cw) {
            return MostRoom();
        }
        for (CVideoRow& row : m_rows) {
            if (row.m_rem >= m_cw) {
                return &row;
            }
        }
        return nullptr;
    }
    void Place(std::vector<KwVideoCell>& aCells, int aPrimary)
    {
        const int cw = m_cw - (m_cw % 2);
        const int ch = m_ch - (m_ch % 2);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            for (size_t k = 0; k < m_rows[i].m_wnds.size(); ++k) {
                const int wnd = m_rows[i].m_wnds[k];
                KwVideoCell& cell = aCells[static_cast<size_t>(wnd)];
                if (aPrimary >= 0 && i < 2 && k < 2) {
                    if (i == 0 && k == 0) {
                        cell = {1, 1, 2 * cw - 2, 2 * ch - 2, true};
                    }
                    continue;
                }
                cell = {static_cast<int>(k) * cw + 1, static_cast<int>(i) * ch + 1, cw - 2, ch - 2, true};
            }
        }
    }

    std::vector<CVideoRow> m_rows;
    int m_W;
    int m_H;
    float m_a;
    float m_b;
    int m_cw;
    int m_ch;
    int m_maxRem;
    int m_extra = 0;
};

} // namespace

std::vector<KwVideoCell> KwVideoArrange(int aWidth, int aHeight, const std::vector<BOOL>& aFullScreen, BOOL aFlat,
                                        BOOL a43)
{
    std::vector<KwVideoCell> cells(aFullScreen.size());
    if (aFullScreen.empty() || aWidth <= 0 || aHeight <= 0) {
        return cells;
    }
    CArrangement layout(aWidth, aHeight, a43);
    if (aFlat) {
        layout.NewRow();
        for (size_t i = 0; i < aFullScreen.size(); ++i) {
            if (aFullScreen[i]) {
                continue;
            }
            if (!layout.PreferColumn()) {
                layout.NewRow(static_cast<int>(i));
            } else if (CVideoRow* row = layout.FindRowWithRoom()) {
                row->m_wnds.push_back(static_cast<int>(i));
            }
            layout.ComputeCellSize();
        }
        layout.Place(cells, -1);
        return cells;
    }
    layout.NewRow();
    layout.NewRow();
    int primary = -1;
    for (size_t i = 0; i < aFullScreen.size(); ++i) {
        if (aFullScreen[i]) {
            continue;
        }
        const int wnd = static_cast<int>(i);
        if (layout.m_maxRem < layout.m_extra) {
            layout.NewRow(wnd);
        } else if (primary < 0) {
            primary = wnd;
            for (int r = 0; r < 2; ++r) {
                layout.m_rows[static_cast<size_t>(r)].m_wnds.insert(layout.m_rows[static_cast<size_t>(r)].m_wnds.end(),
                                                                    {wnd, wnd});
            }
        } else if (CVideoRow* row = layout.FindRowWithRoom()) {
            row->m_wnds.push_back(wnd);
        }
        layout.ComputeCellSize();
    }
    layout.Place(cells, primary);
    return cells;
}

CVideoClientWnd::~CVideoClientWnd()
{
    KW_INFO_TRACE_THIS("CVideoClientWnd::~CVideoClientWnd");
    m_vecPlayWnd.clear();
    KW_INFO_TRACE_THIS("CVideoClientWnd::~CVideoClientWnd End.");
}

CVideoPlayWnd* CVideoClientWnd::CreateVideoPlayWnd(DWORD aUserId)
{
    if (CVideoPlayWnd* existing = FindWnd(aUserId, nullptr)) {
        return existing;
    }
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    auto wnd = std::make_unique<CVideoPlayWnd>(this, aUserId);
    auto bar = std::make_unique<CVideoCloudCtrlToolBar>(this);
    bar->SetPlayWnd(wnd.get());
    wnd->SetCloudCtrlToolBar(bar.release());
    if (wnd->Create(m_hWnd) == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoClientWnd::CreateVideoPlayWnd, can not create VideoPlayWnd.");
        return nullptr;
    }
    m_vecPlayWnd.push_back(std::move(wnd));
    return m_vecPlayWnd.back().get();
}

BOOL CVideoClientWnd::RemoveVideoPlayWnd(DWORD aUserId, HWND aWnd)
{
    CVideoPlayWnd* wnd = FindWnd(aUserId, aWnd);
    if (wnd == nullptr) {
        return FALSE;
    }
    KW_INFO_TRACE_THIS("CVideoClientWnd::RemoveVideoPlayWnd userid|loopid: " << wnd->GetChannelId() << "| "
                                                                             << wnd->GetLoopId());
    wnd->SetFullScreen(FALSE);
    auto it = std::find_if(m_vecPlayWnd.begin(), m_vecPlayWnd.end(),
                           [&](const std::unique_ptr<CVideoPlayWnd>& aWnd) { return aWnd.get() == wnd; });
    // A window's own menu can turn its video off: it is freed only after it returns from that message.
    if (wnd->GetCurrentMessage() != nullptr) {
        if (wnd->m_hWnd != nullptr) {
            wnd->ShowWindow(SW_HIDE);
        }
        m_vecRetired.push_back(std::move(*it));
        if (m_hWnd != nullptr) {
            PostMessage(KW_WM_VIDEO_FREE_PLAYWND);
        }
    }
    m_vecPlayWnd.erase(it);
    return TRUE;
}

LRESULT CVideoClientWnd::OnFreePlayWnd(UINT, WPARAM, LPARAM, BOOL&)
{
    std::erase_if(m_vecRetired,
                  [](const std::unique_ptr<CVideoPlayWnd>& aWnd) { return aWnd->GetCurrentMessage() == nullptr; });
    return 0;
}

CVideoPlayWnd* CVideoClientWnd::FindWnd(DWORD aUserId, HWND aWnd)
{
    for (auto& wnd : m_vecPlayWnd) {
        if (aWnd != nullptr ? wnd->GetHwnd() == aWnd
                            : (wnd->GetChannelId() == aUserId || (aUserId != 0 && wnd->GetLoopId() == aUserId))) {
            return wnd.get();
        }
    }
    return nullptr;
}

CVideoPlayWnd* CVideoClientWnd::FindWndForLoop(DWORD aLoopId)
{
    KW_INFO_TRACE_THIS("CVideoClientWnd::FindWndForLoop, Enter.");
    for (auto& wnd : m_vecPlayWnd) {
        if (wnd->IsLoopWnd()) {
            KW_INFO_TRACE_THIS("CVideoClientWnd::FindWndForLoop("
                               << aLoopId << ") index|loopid: " << wnd->GetChannelId() << " | " << wnd->GetLoopId());
            if (wnd->GetLoopId() == aLoopId) {
                return wnd.get();
            }
        }
    }
    for (auto& wnd : m_vecPlayWnd) {
        if (wnd->IsLoopWnd() && wnd->GetLoopId() == 0) {
            KW_INFO_TRACE_THIS("CVideoClientWnd::FindWndForLoop 0 index|loopid: " << wnd->GetChannelId() << " | "
                                                                                  << wnd->GetLoopId());
            wnd->SetLoopId(aLoopId);
            return wnd.get();
        }
    }
    return nullptr;
}

DWORD CVideoClientWnd::GetFirstPlayUser()
{
    if (m_vecPlayWnd.empty()) {
        return 0;
    }
    const CVideoPlayWnd& first = *m_vecPlayWnd.front();
    return first.IsLoopWnd() ? first.GetLoopId() : first.GetChannelId();
}

CVideoPlayWnd* CVideoClientWnd::FindFullScreenWnd()
{
    for (auto& wnd : m_vecPlayWnd) {
        if (wnd->IsFullScreen()) {
            return wnd.get();
        }
    }
    return nullptr;
}

CVideoPlayWnd* CVideoClientWnd::GetPrimaryPlayWnd()
{
    for (auto& wnd : m_vecPlayWnd) {
        if (!wnd->IsFullScreen()) {
            return wnd.get();
        }
    }
    return nullptr;
}

bool CVideoClientWnd::RotatePlayWnds(size_t aIndex)
{
    if (aIndex > m_vecPlayWnd.size()) {
        return false;
    }
    std::rotate(m_vecPlayWnd.begin(), m_vecPlayWnd.begin() + static_cast<std::ptrdiff_t>(aIndex), m_vecPlayWnd.end());
    return true;
}

void CVideoClientWnd::SetFirstWnd(DWORD aUserId)
{
    for (size_t i = 0; i < m_vecPlayWnd.size(); ++i) {
        if (m_vecPlayWnd[i]->GetChannelId() == aUserId || (aUserId != 0 && m_vecPlayWnd[i]->GetLoopId() == aUserId)) {
            RotatePlayWnds(i);
            return;
        }
    }
}

void CVideoClientWnd::ArrangeVideo()
{
    if (m_hWnd == nullptr) {
        return;
    }
    RECT rect{};
    GetClientRect(&rect);
    std::vector<BOOL> fullScreen;
    for (const auto& wnd : m_vecPlayWnd) {
        fullScreen.push_back(wnd->IsFullScreen());
    }
    const BOOL flat = m_pPanel != nullptr ? m_pPanel->IsFlat() : TRUE;
    const BOOL is43 = m_pPanel != nullptr ? m_pPanel->Is43() : TRUE;
    const std::vector<KwVideoCell> cells =
        KwVideoArrange(rect.right - rect.left, rect.bottom - rect.top, fullScreen, flat, is43);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].m_placed) {
            ::SetWindowPos(m_vecPlayWnd[i]->GetHwnd(), nullptr, cells[i].m_x, cells[i].m_y, cells[i].m_width,
                           cells[i].m_height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    Invalidate(TRUE);
    for (auto& wnd : m_vecPlayWnd) {
        ::InvalidateRect(wnd->GetHwnd(), nullptr, TRUE);
    }
}

LRESULT CVideoClientWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    HBRUSH brush = CreateSolidBrush(kClientColour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoClientWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CVideoClientWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    ArrangeVideo();
    return 0;
}

LRESULT CVideoClientWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KW_INFO_TRACE_THIS("CVideoClientWnd::OnDestroy");
    m_vecPlayWnd.clear();
    BOOL handled = TRUE;
    OnFreePlayWnd(0, 0, 0, handled);
    KW_INFO_TRACE_THIS("CVideoClientWnd::OnDestroy End.");
    aHandled = FALSE;
    return 0;
}

void CVideoClientWnd::SetVideoUserCount(DWORD aCount)
{
    m_nVideoUserCount = aCount;
    KW_INFO_TRACE_THIS("CVideoClientWnd::SetVideoUserCount: " << aCount << ", playsize: " << m_vecPlayWnd.size());
    if (aCount <= m_vecPlayWnd.size() && m_pPanel != nullptr) {
        m_pPanel->GetCaptionWnd().StopLoop(FALSE);
    }
}

void CVideoClientWnd::ResetFullScreen()
{
    for (const auto& wnd : m_vecPlayWnd) {
        if (wnd->IsFullScreen()) {
            wnd->SetFullScreen(FALSE);
        }
    }
}
