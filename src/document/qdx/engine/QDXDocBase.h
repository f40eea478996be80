#pragma once
// The hub of a document's command messages between its views.
#include "engine/QDXArrayBase.h"
#include "engine/QDXCmdBase.h"

class CQDXDocument;
class CQDXViewBase;

class CQDXDocBase
{
public:
    CQDXDocBase() = default;
    CQDXDocBase(const CQDXDocBase&) = delete;
    CQDXDocBase& operator=(const CQDXDocBase&) = delete;

    // Each view in order until one sets handled; then the document's own handling when none did.
    virtual void OnCmdMessage(CQDXCmdBase* aCmd);
    virtual void HandleCmdMessage(CQDXCmdBase* aCmd) { (void)aCmd; }
    virtual ~CQDXDocBase();
    virtual void OnCmdMessageFromView(CQDXViewBase* aView, CQDXCmdBase* aCmd);
    // Every view but the sender's Notify, whatever handled says; no own handling.
    virtual void NotifyViews(CQDXViewBase* aView, CQDXCmdBase* aCmd);

    bool AttachView(CQDXViewBase* aView);
    void DetachView(CQDXViewBase* aView) { m_views.Remove(aView); }

protected:
    // The document's destructor leaves its views while it is still whole.
    void DetachFromViews(CQDXDocument* aSelf);

    CQDXArrayBase<CQDXViewBase*, 16> m_views;
};
