#pragma once
// Documents handed back by a sub-conference (type 42, protocol 2.5; on receipt only its type is used).
// The component fills the fields directly. After the head: the flag (byte, 1 from the constructor), two
// reserved words (0), the document count and the document ids (32 bits each), then twice a text (counted
// string, 16-bit length) and a pair of 16-bit values, passed through unchanged. Thread: the unit's user.
#include <vector>

#include "DsPduBase.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDsPduSubConfTransferV25 : public CDsPduBase
{
public:
    CDsPduSubConfTransferV25()
        : CDsPduBase(DS_PDU_SUBCONF_TRANSFER_V25), m_byFlag(1), m_dwReserved1(0), m_dwReserved2(0), m_wFirstPair1(0),
          m_wFirstPair2(0), m_wSecondPair1(0), m_wSecondPair2(0)
    {}

    // The count written is the number of ids.
    int SerializeToArchive(CZMArchive& aArchive) override;
    // A count beyond what the archive still holds reads no ids and leaves the archive failed.
    int SerializeFromArchive(CZMArchive& aArchive) override;

    BYTE m_byFlag;
    DWORD m_dwReserved1;
    DWORD m_dwReserved2;
    std::vector<DWORD> m_DocumentIds;
    CKwString m_strFirstText;
    WORD m_wFirstPair1;
    WORD m_wFirstPair2;
    CKwString m_strSecondText;
    WORD m_wSecondPair1;
    WORD m_wSecondPair2;
};
