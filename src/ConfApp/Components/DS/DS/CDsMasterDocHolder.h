#pragma once
// The document the component shows at present (none at first).
class CDsDocument;

class CDsMasterDocHolder
{
public:
    void SetMasterDoc(CDsDocument* aDocument);
    CDsDocument* GetMasterDoc() const { return m_pMasterDoc; }

private:
    CDsDocument* m_pMasterDoc = nullptr;
};
