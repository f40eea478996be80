#pragma once
// A page (type 23, the older form; still received, also inside enrolment data): after the head the action
// (byte), page id, block id, document id, page width, page height, page data size and param (32 bits each),
// then the depends data with its 32-bit length. Thread: the unit's user.
#include "DsPduBase.h"
#include "DsPduData.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPDPage : public CDsPduBase
{
public:
    CDsPduPDPage() : CDsPduPDPage(static_cast<WORD>(0)) {}
    CDsPduPDPage(BYTE aAction, UINT aPageID, UINT aBlockID, UINT aDocumentID, UINT aPageWidth, UINT aPageHeight,
                 DWORD aParam)
        : CDsPduPDPage(DS_PDU_PD_PAGE, aAction, aPageID, aBlockID, aDocumentID, aPageWidth, aPageHeight, aParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE GetAction() const { return m_byAction; }
    UINT GetPageID() const { return m_uPageID; }
    UINT GetBlockID() const { return m_uBlockID; }
    UINT GetDocumentID() const { return m_uDocumentID; }
    UINT GetPageWidth() const { return m_uPageWidth; }
    UINT GetPageHeight() const { return m_uPageHeight; }
    DWORD GetPageDataSize() const { return m_dwPageDataSize; }
    void SetPageDataSize(DWORD aSize) { m_dwPageDataSize = aSize; }
    DWORD GetDependsDataLength() const { return m_DependsData.GetLength(); }
    BYTE* GetDependsData() const { return m_DependsData.Get(); }
    // Frees what was held, then copies aData (aCopy set) or points at it.
    void SetDependsDataInfo(const BYTE* aData, DWORD aLength, int aCopy)
    {
        m_DependsData.Assign(aData, aLength, aCopy);
    }

protected:
    explicit CDsPduPDPage(WORD aType)
        : CDsPduBase(aType), m_byAction(0), m_uPageID(0), m_uBlockID(0), m_uDocumentID(0), m_uPageWidth(0),
          m_uPageHeight(0), m_dwPageDataSize(0), m_dwParam(0)
    {}
    CDsPduPDPage(WORD aType, BYTE aAction, UINT aPageID, UINT aBlockID, UINT aDocumentID, UINT aPageWidth,
                 UINT aPageHeight, DWORD aParam)
        : CDsPduBase(aType), m_byAction(aAction), m_uPageID(aPageID), m_uBlockID(aBlockID), m_uDocumentID(aDocumentID),
          m_uPageWidth(aPageWidth), m_uPageHeight(aPageHeight), m_dwPageDataSize(0), m_dwParam(aParam)
    {}

    // The fields from the action to the page data size.
    void WritePageFields(CZMArchive& aArchive) const;
    void ReadPageFields(CZMArchive& aArchive);

    BYTE m_byAction;
    UINT m_uPageID;
    UINT m_uBlockID;
    UINT m_uDocumentID;
    UINT m_uPageWidth;
    UINT m_uPageHeight;
    DWORD m_dwPageDataSize;
    DWORD m_dwParam;
    CDsPduData m_DependsData;
};
