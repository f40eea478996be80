#pragma once
// An annotation (type 24): after the head the action (byte), page id, document id, annotation id, user node
// id, annotation type and param (32 bits each; the constructor takes the annotation type first). With
// action 1 (added) the annotation object's own bytes follow the unit in the same buffer: the reader stops
// before them and the component reads them (decrypting them first when the session encrypts its data).
// Thread: the unit's user.
#include "DsPduBase.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduAnnotation : public CDsPduBase
{
public:
    CDsPduAnnotation()
        : CDsPduBase(DS_PDU_ANNOTATION), m_byAction(0), m_uPageID(0), m_uDocID(0), m_uAnnoID(0), m_uUserNodID(0),
          m_uAnnoType(0), m_dwParam(0)
    {}
    CDsPduAnnotation(UINT aAnnoType, BYTE aAction, UINT aPageID, UINT aDocID, UINT aAnnoID, UINT aUserNodID,
                     DWORD aParam)
        : CDsPduBase(DS_PDU_ANNOTATION), m_byAction(aAction), m_uPageID(aPageID), m_uDocID(aDocID), m_uAnnoID(aAnnoID),
          m_uUserNodID(aUserNodID), m_uAnnoType(aAnnoType), m_dwParam(aParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE GetAction() const { return m_byAction; }
    UINT GetPageID() const { return m_uPageID; }
    UINT GetDocID() const { return m_uDocID; }
    UINT GetAnnoID() const { return m_uAnnoID; }
    UINT GetUserNodID() const { return m_uUserNodID; }
    UINT GetAnnoType() const { return m_uAnnoType; }
    DWORD GetParam() const { return m_dwParam; }
    void SetParam(DWORD aParam) { m_dwParam = aParam; }

private:
    BYTE m_byAction;
    UINT m_uPageID;
    UINT m_uDocID;
    UINT m_uAnnoID;
    UINT m_uUserNodID;
    UINT m_uAnnoType;
    DWORD m_dwParam;
};
