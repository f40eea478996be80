#pragma once
// Option request (type 13): the option type byte. 2 bytes. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfOptRqst : public CQuenConfPduBase
{
public:
    CQuenConfOptRqst() : CQuenConfPduBase(QUEN_CONF_OPT_RQST), m_byOptType(0) {}
    explicit CQuenConfOptRqst(BYTE aOptType) : CQuenConfPduBase(QUEN_CONF_OPT_RQST), m_byOptType(aOptType) {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 2; }

    BYTE GetOptType() const { return m_byOptType; }

private:
    BYTE m_byOptType;
};
