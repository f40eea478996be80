#pragma once
// One record of a channel request or response: the attendee's identifier, then a type byte chosen by the
// client core (255 when default-constructed). 13 bytes. A value type, not reference counted.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenChannInfo
{
public:
    CQuenChannInfo() : m_byType(0xFF) {}
    CQuenChannInfo(BYTE aType, const CQuenSID& aSid) : m_Sid(aSid), m_byType(aType) {}
    virtual ~CQuenChannInfo() {}
    void operator=(const CQuenChannInfo& aOther)
    {
        m_Sid = aOther.m_Sid;
        m_byType = aOther.m_byType;
    }

    // 0, or 10001 when the identifier is not valid (nothing written) or the block refused a write.
    int Encode(CKwMessageBlock& aBlock) const;
    // 0, or 10001 when the block ran short or the identifier read is not valid.
    int Decode(CKwMessageBlock& aBlock);
    WORD GetLength() const { return 13; }

    CQuenSID m_Sid;
    BYTE m_byType;
};
