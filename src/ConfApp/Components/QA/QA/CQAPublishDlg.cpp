/*
 * Runs the publish confirmation as a dialog whose answer stays in two public fields after the
 * window closes. Initialisation builds the font and bitmaps, hands them to the subclassed buttons
 * and lock box, and clears both answers. The command handler then records the answer and ends the
 * dialog, and destruction of the window detaches the controls again. The font and bitmaps belong
 * to the dialog object, not to the window.
 */
#include "CQAPublishDlg.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "QADialogs.h"
#include "QAFont.h"
#include "QAResources.h"

CQAPublishDlg::~CQAPublishDlg()
{
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(m_hChecked), static_cast<HGDIOBJ>(m_hUnchecked), static_cast<HGDIOBJ>(m_hFont)})
        if (object != nullptr)
            ::DeleteObject(object);
}

LRESULT CQAPublishDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    QACenterDialog(m_hWnd);
    // Handles left from an earlier showing of the same object are deleted before new ones replace
    // them; the bitmaps below follow the same rule.
    if (m_hFont != nullptr)
        ::DeleteObject(m_hFont);
    m_hFont = QACreateFont();
    m_ok.Attach(GetDlgItem(IDC_QA_PUBLISH_OK), 10225, 10227, 10227, 10226, m_hFont);
    m_cancel.Attach(GetDlgItem(IDCANCEL), 16118, 16119, 16119, 16120, m_hFont);
    for (HBITMAP* bitmap : {&m_hChecked, &m_hUnchecked})
        if (*bitmap != nullptr)
            ::DeleteObject(*bitmap);
    m_hChecked = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(10214));
    m_hUnchecked = ::LoadBitmapW(QAResourceInstance(), MAKEINTRESOURCEW(10215));
    HWND box = GetDlgItem(IDC_QA_PUBLISH_LOCK);
    m_lock.SubclassWindow(box);
    m_lock.m_hChecked = m_hChecked;
    m_lock.m_hUnchecked = m_hUnchecked;
    m_lock.m_FillColor = kQABackColor;
    m_lock.m_TextBkColor = kQABackColor;
    m_lock.m_hFont = m_hFont;
    // The low four style bits hold the button type, so they are cleared before BS_OWNERDRAW goes
    // in; merely adding it would mix two types.
    m_lock.SetCheck(FALSE);
    ::SetWindowLongW(box, GWL_STYLE, (::GetWindowLongW(box, GWL_STYLE) & ~0xFL) | BS_OWNERDRAW);
    QASizeButton(m_hWnd, IDC_QA_PUBLISH_OK);
    QASizeButton(m_hWnd, IDCANCEL);
    m_dwChoice = 0;
    m_dwResult = 0;
    return TRUE;
}

LRESULT CQAPublishDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_ok.Detach();
    m_cancel.Detach();
    if (m_lock.m_hWnd != nullptr)
        m_lock.UnsubclassWindow();
    // Left unhandled so that default processing of WM_DESTROY still runs.
    aHandled = FALSE;
    return 0;
}

LRESULT CQAPublishDlg::OnEraseBackground(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(kQABackColor);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, back);
    ::DeleteObject(back);
    // Nonzero tells Windows the background is already painted.
    return 1;
}

LRESULT CQAPublishDlg::OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // The system paints with this brush after the handler returns, so it is kept in a member and
    // reused.
    if (m_hBackground == nullptr)
        m_hBackground = ::CreateSolidBrush(kQABackColor);
    ::SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_hBackground);
}

LRESULT CQAPublishDlg::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    if (id == IDC_QA_PUBLISH_OK) {
        // Read while the box still exists; after Cancel the choice stays 0 from initialisation.
        m_dwChoice = m_lock.GetCheck() ? 1 : 0;
        m_dwResult = 1;
        EndDialog(1);
        return 0;
    }
    if (id == IDCANCEL) {
        m_dwResult = 0;
        EndDialog(0);
        return 0;
    }
    if (id == IDOK) {
        m_dwResult = 1;
        return 0;
    }
    aHandled = FALSE;
    return 0;
}
