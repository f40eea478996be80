#pragma once
// A document opened or closed (type 40, protocol 2.5; the component sends action 1 with the doc type and
// title when it opens a document, action 3 when it closes one): after the head the action, document id and
// doc param of type 22, then the page total count, a reserved word (written as 0), the depends data with
// its 32-bit length, and for actions 1 and 2 the doc type, title length and title. Thread: the unit's user.
#include "DsPduData.h"
#include "DsPduPDDocument.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPDDocumentV25 : public CDsPduPDDocument
{
public:
    CDsPduPDDocumentV25() : CDsPduPDDocument(static_cast<WORD>(0)), m_dwPageTotalCount(0) {}
    CDsPduPDDocumentV25(BYTE aAction, DWORD aUserNodeID, UINT aDocumentID, DWORD aDocParam)
        : CDsPduPDDocument(DS_PDU_PD_DOCUMENT_V25, aAction, aUserNodeID, aDocumentID, aDocParam), m_dwPageTotalCount(0)
    {}
    CDsPduPDDocumentV25(BYTE aAction, DWORD aUserNodeID, UINT aDocumentID, DWORD aDocParam, int aDocType,
                        CKwString aTitle)
        : CDsPduPDDocumentV25(aAction, aUserNodeID, aDocumentID, aDocParam)
    {
        m_nDocType = aDocType;
        SetTitle(aTitle);
    }

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;
    // A new unit with the same head, fields and reserved word, and a private copy of the depends data.
    virtual CDsPduBase* Clone();

    DWORD GetPageTotalCount() const { return m_dwPageTotalCount; }
    void SetPageTotalCount(DWORD aCount) { m_dwPageTotalCount = aCount; }
    DWORD GetDependsDataLength() const { return m_DependsData.GetLength(); }
    BYTE* GetDependsData() const { return m_DependsData.Get(); }
    // Frees what was held; a null pointer or a zero length then leaves no depends data, else aData is copied
    // (aCopy set) or pointed at.
    void SetDependsDataInfo(const BYTE* aData, DWORD aLength, int aCopy)
    {
        m_DependsData.Assign(aData, aLength, aCopy);
    }

private:
    DWORD m_dwPageTotalCount;
    CDsPduData m_DependsData;
};
