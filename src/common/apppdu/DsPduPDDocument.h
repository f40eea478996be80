#pragma once
// A document opened, changed or closed (type 22, the older form; still defined, neither sent nor handled):
// after the head the action (byte), the document id and the doc param (32 bits each); for actions 1 and 2
// the doc type (i32), the title length (u32) and the title bytes follow. The title read back ends at its
// first zero byte. Thread: the unit's user.
#include "DsPduBase.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPDDocument : public CDsPduBase
{
public:
    CDsPduPDDocument() : CDsPduPDDocument(0) {}
    CDsPduPDDocument(BYTE aAction, DWORD aUserNodeID, UINT aDocumentID, DWORD aDocParam)
        : CDsPduPDDocument(DS_PDU_PD_DOCUMENT, aAction, aUserNodeID, aDocumentID, aDocParam)
    {}
    CDsPduPDDocument(BYTE aAction, DWORD aUserNodeID, UINT aDocumentID, DWORD aDocParam, int aDocType, CKwString aTitle)
        : CDsPduPDDocument(DS_PDU_PD_DOCUMENT, aAction, aUserNodeID, aDocumentID, aDocParam)
    {
        m_nDocType = aDocType;
        SetTitle(aTitle);
    }

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE GetAction() const { return m_byAction; }
    void SetAction(BYTE aAction) { m_byAction = aAction; }
    UINT GetDocumentID() const { return m_uDocumentID; }
    void SetDocumentID(UINT aId) { m_uDocumentID = aId; }
    DWORD GetDocParam() const { return m_dwDocParam; }
    void SetDocParam(DWORD aParam) { m_dwDocParam = aParam; }
    // The doc type only for action 1; 0 otherwise, although action 2 carries one too.
    int GetDocType() const { return m_byAction == 1 ? m_nDocType : 0; }
    void SetDocType(int aDocType) { m_nDocType = aDocType; }
    const CKwString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CKwString& aTitle) { m_strTitle = aTitle; }

protected:
    // An empty unit of aType, for reading.
    explicit CDsPduPDDocument(WORD aType)
        : CDsPduBase(aType), m_byAction(0), m_uDocumentID(0), m_dwDocParam(0), m_nDocType(0)
    {}
    CDsPduPDDocument(WORD aType, BYTE aAction, DWORD aUserNodeID, UINT aDocumentID, DWORD aDocParam)
        : CDsPduBase(aType, aUserNodeID), m_byAction(aAction), m_uDocumentID(aDocumentID), m_dwDocParam(aDocParam),
          m_nDocType(0)
    {}

    bool HasTitle() const { return m_byAction == 1 || m_byAction == 2; }
    // The doc type, title length and title, for actions 1 and 2.
    void WriteTitle(CZMArchive& aArchive) const;
    void ReadTitle(CZMArchive& aArchive);

    BYTE m_byAction;
    UINT m_uDocumentID;
    DWORD m_dwDocParam;
    int m_nDocType;
    CKwString m_strTitle;
};
