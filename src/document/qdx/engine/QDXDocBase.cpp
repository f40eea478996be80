/*
 * Passes a document's commands round its attached views. Dispatch stops at the first view that
 * sets handled, and the document's own HandleCmdMessage runs only if none did, whereas NotifyViews
 * reaches the views regardless.
 */
#include "engine/QDXDocBase.h"

#include "engine/QDXDocument.h"
#include "engine/QDXViewBase.h"
#include "util/QDXTrace.h"

CQDXDocBase::~CQDXDocBase()
{
    m_views.RemoveAll();
}

void CQDXDocBase::DetachFromViews(CQDXDocument* aSelf)
{
    for (int i = 0; i < m_views.GetCount(); ++i)
        m_views.GetAt(i)->DetachDocument(aSelf);
    m_views.RemoveAll();
}

bool CQDXDocBase::AttachView(CQDXViewBase* aView)
{
    // A view already attached is refused here, so its AttachDocument is not called a second time.
    if (!m_views.Add(aView, 1))
        return false;
    // The cast requires that this object really is a CQDXDocument.
    aView->AttachDocument(static_cast<CQDXDocument*>(this));
    return true;
}

void CQDXDocBase::OnCmdMessage(CQDXCmdBase* aCmd)
{
    for (int i = 0; i < m_views.GetCount() && aCmd->handled == 0; ++i)
        m_views.GetAt(i)->OnCmdMessage(aCmd);
    if (aCmd->handled == 0)
        HandleCmdMessage(aCmd);
}

void CQDXDocBase::OnCmdMessageFromView(CQDXViewBase* aView, CQDXCmdBase* aCmd)
{
    QDXTrace("CQDXDocBase::OnCmdMessageFromView");
    for (int i = 0; i < m_views.GetCount() && aCmd->handled == 0; ++i) {
        // The sender is skipped so that its own command does not come back to it.
        if (m_views.GetAt(i) != aView)
            m_views.GetAt(i)->OnCmdMessage(aCmd);
    }
    if (aCmd->handled == 0)
        HandleCmdMessage(aCmd);
}

void CQDXDocBase::NotifyViews(CQDXViewBase* aView, CQDXCmdBase* aCmd)
{
    for (int i = 0; i < m_views.GetCount(); ++i) {
        if (m_views.GetAt(i) != aView)
            m_views.GetAt(i)->Notify(aCmd);
    }
}
