#pragma once
// A view of documents (the remote view, the page view): it receives their command messages.
#include "engine/QDXArrayBase.h"
#include "engine/QDXCmdBase.h"

class CQDXDocument;

class CQDXViewBase
{
public:
    CQDXViewBase() = default;
    CQDXViewBase(const CQDXViewBase&) = delete;
    CQDXViewBase& operator=(const CQDXViewBase&) = delete;

    virtual void OnCmdMessage(CQDXCmdBase* aCmd) { HandleCmdMessage(aCmd); }
    virtual void HandleCmdMessage(CQDXCmdBase* aCmd) { (void)aCmd; }
    virtual ~CQDXViewBase(); // leaves every attached document
    virtual bool Notify(CQDXCmdBase* aCmd)
    {
        (void)aCmd;
        return false;
    }

    void AttachDocument(CQDXDocument* aDocument);
    bool DetachDocument(CQDXDocument* aDocument);
    CQDXDocument* GetCurrentDocument() const { return m_pCurrent; }

protected:
    CQDXDocument* m_pCurrent = nullptr;
    CQDXArrayBase<CQDXDocument*, 16> m_documents;
};
