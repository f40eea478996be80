#pragma once
// A view (type 25, the older form; defined, neither built nor read by any part of the system): after the
// head the action (byte), two values and a param (32 bits each). Thread: the unit's user.
#include "DsPduBase.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPDViewing : public CDsPduBase
{
public:
    CDsPduPDViewing() : CDsPduBase(0), m_byAction(0), m_uFirst(0), m_uSecond(0), m_dwParam(0) {}
    CDsPduPDViewing(BYTE aAction, UINT aFirst, UINT aSecond, DWORD aParam)
        : CDsPduBase(DS_PDU_PD_VIEWING), m_byAction(aAction), m_uFirst(aFirst), m_uSecond(aSecond), m_dwParam(aParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

private:
    BYTE m_byAction;
    UINT m_uFirst;
    UINT m_uSecond;
    DWORD m_dwParam;
};
