#include "CFTMainWnd.h"

#include "KwControls.h"
#include "KwGdiDc.h"
#include "KwGdiBlit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiText.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserOwnerDraw.h"
#include "KwUserTypes.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CFTMainWnd::CFTMainWnd() : m_container(*this) {}

CFTMainWnd::~CFTMainWnd()
{
    m_holder.ClearWindow();
    m_container.SetWindow(nullptr);
    if (m_font != nullptr)
        ::DeleteObject(m_font);
}

bool CFTMainWnd::Create(HWND aParent)
{
    RECT client{};
    if (aParent != nullptr)
        ::GetClientRect(aParent, &client);
    const std::u16string title = FTString(8008);
    CWindowImpl<CFTMainWnd>::Create(aParent, client, title.c_str(), 0x56000000u, 0);
    return m_hWnd != nullptr;
}

LRESULT CFTMainWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_font != nullptr)
        ::DeleteObject(m_font);
    m_font = FTMakeFont();
    m_container.SetWindow(m_hWnd);
    m_holder.SetWindow(&m_container, m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_pages.Create(m_hWnd, client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_tabs.Create(m_hWnd, client, IDC_FT_TAB);
    m_tabs.SetFonts(m_font, m_font);
    m_tabs.SetColors(0, 0, 0xFFFFFF, 0xF3E8E0, kFTFrameColor);
    m_browse.Create(m_pages.m_hWnd);
    m_browse.SetHolder(&m_holder);
    m_pages.AddPage(m_browse.m_hWnd);
    m_tabs.InsertItem(FTString(8005));
    m_mine.Create(m_pages.m_hWnd);
    m_mine.SetHolder(&m_holder);
    m_pages.AddPage(m_mine.m_hWnd);
    m_tabs.InsertItem(FTString(8004));
    m_tabs.SetCurSel(0);
    m_pages.SetActivePage(0);
    return 0;
}

void CFTMainWnd::SetRoleAndPrivilege(DWORD aRole, DWORD aPrivilege)
{
    if (m_hWnd == nullptr)
        return;
    if (m_browse.m_hWnd != nullptr)
        m_browse.SetRoleAndPrivilege(aRole, aPrivilege);
    if (m_mine.m_hWnd != nullptr)
        m_mine.SetRoleAndPrivilege(aRole, aPrivilege);
    // Every call brings the tab of the role back to the front.
    const int tab = (aRole & 0xE0000000u) != 0 ? 1 : (aRole & 0x10000000u) != 0 ? 0 : -1;
    if (tab < 0) {
        ShowWindow(SW_HIDE);
        return;
    }
    if (m_tabs.GetCurSel() != tab)
        m_tabs.SetCurSel(tab);
    else
        m_pages.SetActivePage(tab);
}

LRESULT CFTMainWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_tabs.m_hWnd == nullptr || m_pages.m_hWnd == nullptr)
        return 0;
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::InflateRect(&r, -1, -1);
    ::MoveWindow(m_tabs.m_hWnd, r.left, r.top, r.right - r.left, 30, TRUE);
    ::MoveWindow(m_pages.m_hWnd, r.left, r.top + 30, r.right - r.left, r.bottom - r.top - 30, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
    return 0;
}

LRESULT CFTMainWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP buffer = ::CreateCompatibleBitmap(target, r.right, r.bottom);
    HGDIOBJ oldBuffer = ::SelectObject(dc, buffer);
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(dc, &r, white);
    ::DeleteObject(white);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kFTFrameColor);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 1, r.top);
    ::LineTo(dc, r.right - 1, r.bottom - 1);
    ::LineTo(dc, r.left, r.bottom - 1);
    ::LineTo(dc, r.left, r.top);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::BitBlt(target, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBuffer);
    ::DeleteObject(buffer);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CFTMainWnd::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CFTMainWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (HWND child : {m_browse.m_hWnd, m_mine.m_hWnd, m_pages.m_hWnd, m_tabs.m_hWnd})
        if (child != nullptr && ::IsWindow(child))
            ::DestroyWindow(child);
    m_holder.ClearWindow();
    m_container.SetWindow(nullptr);
    // Notices still queued for this window would never be freed.
    m_container.FreePending();
    aHandled = FALSE;
    return 0;
}

LRESULT CFTMainWnd::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(aLParam);
    if (header != nullptr && header->code == TCN_SELCHANGE) {
        m_pages.SetActivePage(m_tabs.GetCurSel());
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFTMainWnd::OnNotice(UINT aMessage, WPARAM, LPARAM aLParam, BOOL&)
{
    CFTNotify* record = reinterpret_cast<CFTNotify*>(aLParam);
    if (record == nullptr)
        return 0;
    m_container.Received(record);
    switch (aMessage) {
    case WM_FT_OFFER:
        if (m_browse.m_hWnd != nullptr)
            m_browse.AddOffer(record->m_user, record->m_first, record->m_second, record->m_size);
        break;
    case WM_FT_SHARED:
        if (m_mine.m_hWnd != nullptr)
            m_mine.AddShare(record->m_first, record->m_second, record->m_fileHandle, record->m_size);
        break;
    case WM_FT_STATUS:
        if (m_browse.m_hWnd != nullptr)
            m_browse.FileStatus(record->m_fileHandle, record->m_status, record->m_percent);
        if (m_mine.m_hWnd != nullptr)
            m_mine.FileStatus(record->m_fileHandle, record->m_status, record->m_percent);
        KW_INFO_TRACE("CFTMainWnd, status, filehandle:" << record->m_fileHandle << ", status:" << record->m_status
                                                        << ", percent:" << record->m_percent);
        break;
    default:
        break;
    }
    delete record;
    return 0;
}

std::u16string CFTMainWnd::ProposedName(const std::u16string& aRemotePath)
{
    return FTProposedName(aRemotePath);
}
