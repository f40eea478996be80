#include "ConfView.h"

#include "ConfManage.h"
#include "KwUserWindows.h"

CConfView::~CConfView()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

BOOL CConfView::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CConfView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pManage->SetFrameClientWnd(m_hWnd);
    m_pManage->CreateConfWindows(m_hWnd);
    return 0;
}

LRESULT CConfView::OnSize(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam != SIZE_MINIMIZED) {
        m_pManage->ForceRelayout();
    }
    return 0;
}

LRESULT CConfView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_pManage->DestroyConfWindows();
    aHandled = FALSE;
    return 0;
}

LRESULT CConfView::OnSplitterNotify(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    m_pManage->OnSplitterNotify(m_hWnd, aWParam, reinterpret_cast<const CSplitterNotify*>(aLParam));
    return 0;
}
