#pragma once
// A right changed (type 27; received and ignored by the component): after the head the action (byte), the
// privilege, the node id and a param (32 bits each). Thread: the unit's user.
#include "DsPduBase.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduPrivilege : public CDsPduBase
{
public:
    CDsPduPrivilege() : CDsPduBase(0), m_byAction(0), m_uPrivilege(0), m_dwNodeID(0), m_dwParam(0) {}
    CDsPduPrivilege(BYTE aAction, UINT aPrivilege, DWORD aNodeID, DWORD aParam)
        : CDsPduBase(DS_PDU_PRIVILEGE), m_byAction(aAction), m_uPrivilege(aPrivilege), m_dwNodeID(aNodeID),
          m_dwParam(aParam)
    {}

    int SerializeToArchive(CZMArchive& aArchive) override;
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE GetAction() const { return m_byAction; }
    UINT GetPrivilege() const { return m_uPrivilege; }
    DWORD GetNodeID() const { return m_dwNodeID; }
    DWORD GetParam() const { return m_dwParam; }

private:
    BYTE m_byAction;
    UINT m_uPrivilege;
    DWORD m_dwNodeID;
    DWORD m_dwParam;
};
