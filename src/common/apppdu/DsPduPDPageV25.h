#pragma once
// A page (type 41, protocol 2.5; the component sends action 1 for a new page and action 4 when the shown
// page of a document changes): the fields of type 23 up to the page data size, then the slide block id, a
// reserved word (written as 0), the param and the depends data with its 32-bit length. With action 1 the
// depends data is expected to be 24 bytes, of which the fifth 32-bit word is a count; another length is
// logged and travels unchanged. Thread: the unit's user.
#include "DsPduBase.h"
#include "DsPduPDPage.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPDPageV25 : public CDsPduPDPage
{
public:
    CDsPduPDPageV25() : CDsPduPDPage(DS_PDU_PD_PAGE_V25), m_uPptBlockID(0) {}
    CDsPduPDPageV25(BYTE aAction, UINT aPageID, UINT aBlockID, UINT aDocumentID, UINT aPageWidth, UINT aPageHeight,
                    DWORD aParam)
        : CDsPduPDPage(DS_PDU_PD_PAGE_V25, aAction, aPageID, aBlockID, aDocumentID, aPageWidth, aPageHeight, aParam),
          m_uPptBlockID(0)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;
    // A new unit with the same head and fields, a private copy of the depends data and reserved word 0.
    virtual CDsPduBase* Clone();

    UINT GetPptBlockID() const { return m_uPptBlockID; }
    void SetPptBlockID(UINT aId) { m_uPptBlockID = aId; }
    // With action 1 logs the length and the count first. A null pointer or a zero length then keeps what
    // the unit held; otherwise as the type-23 setter.
    void SetDependsDataInfo(const BYTE* aData, DWORD aLength, int aCopy);

private:
    static constexpr DWORD kNewPageDependsLength = 24;

    UINT m_uPptBlockID;
};
