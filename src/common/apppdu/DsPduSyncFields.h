#pragma once
// What the view synchronisation units (types 26, 39 and 43) are made of: every field any of them carries,
// with protected accessors that each unit publishes for the fields it has. All fields start at 0 but those
// the constructor takes (action, document id, page number, doc param). Thread: the unit's user.
#include "DsPduBase.h"
#include "DsPduData.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduSyncFields : public CDsPduBase
{
protected:
    explicit CDsPduSyncFields(WORD aType) : CDsPduSyncFields(aType, 0, 0, 0, 0) {}
    CDsPduSyncFields(WORD aType, BYTE aAction, UINT aDocumentID, UINT aPageNo, DWORD aDocParam)
        : CDsPduBase(aType), m_byAction(aAction), m_uDocumentID(aDocumentID), m_uPageNo(aPageNo), m_uAngle(0),
          m_nZoomFactor(0), m_uHScrollBar(0), m_uVScrollBar(0), m_dwDocParam(aDocParam), m_dwReserve1(0),
          m_dwReserve2(0), m_uPageType(0)
    {}

    BYTE GetAction() const { return m_byAction; }
    void SetAction(BYTE aAction) { m_byAction = aAction; }
    UINT GetDocumentID() const { return m_uDocumentID; }
    void SetDocumentID(UINT aId) { m_uDocumentID = aId; }
    UINT GetPageNo() const { return m_uPageNo; }
    void SetPageNo(UINT aPageNo) { m_uPageNo = aPageNo; }
    UINT GetAngle() const { return m_uAngle; }
    void SetAngle(UINT aAngle) { m_uAngle = aAngle; }
    int GetZoomFactor() const { return m_nZoomFactor; }
    void SetZoomFactor(int aZoom) { m_nZoomFactor = aZoom; }
    UINT GetHScrollBar() const { return m_uHScrollBar; }
    void SetHScrollBar(UINT aPos) { m_uHScrollBar = aPos; }
    UINT GetVScrollBar() const { return m_uVScrollBar; }
    void SetVScrollBar(UINT aPos) { m_uVScrollBar = aPos; }
    DWORD GetDocParam() const { return m_dwDocParam; }
    void SetDocParam(DWORD aParam) { m_dwDocParam = aParam; }
    DWORD GetReserve1() const { return m_dwReserve1; }
    void SetReserve1(DWORD aValue) { m_dwReserve1 = aValue; }
    DWORD GetReserve2() const { return m_dwReserve2; }
    void SetReserve2(DWORD aValue) { m_dwReserve2 = aValue; }
    UINT GetPageType() const { return m_uPageType; }
    void SetPageType(UINT aType) { m_uPageType = aType; }
    DWORD GetDependsDataLength() const { return m_DependsData.GetLength(); }
    BYTE* GetDependsData() const { return m_DependsData.Get(); }
    // Frees what was held; a null pointer or a zero length then leaves no depends data, else aData is copied
    // (aCopy set) or pointed at.
    void SetDependsDataInfo(const BYTE* aData, DWORD aLength, int aCopy)
    {
        m_DependsData.Assign(aData, aLength, aCopy);
    }

    BYTE m_byAction;
    UINT m_uDocumentID;
    UINT m_uPageNo;
    UINT m_uAngle;
    int m_nZoomFactor;
    UINT m_uHScrollBar;
    UINT m_uVScrollBar;
    DWORD m_dwDocParam;
    DWORD m_dwReserve1;
    DWORD m_dwReserve2;
    UINT m_uPageType;
    CDsPduData m_DependsData;
};
