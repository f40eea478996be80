#pragma once
// Option response (type 14): the option type byte, then the result (i32). 6 bytes. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfOptRspn : public CQuenConfPduBase
{
public:
    CQuenConfOptRspn() : CQuenConfPduBase(QUEN_CONF_OPT_RSPN), m_byOptType(0), m_nOptResult(0) {}
    CQuenConfOptRspn(BYTE aOptType, int aResult)
        : CQuenConfPduBase(QUEN_CONF_OPT_RSPN), m_byOptType(aOptType), m_nOptResult(aResult)
    {}

    // 0, or 10001 when a write failed.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 6; }

    BYTE GetOptType() const { return m_byOptType; }
    int GetOptResult() const { return m_nOptResult; }

private:
    BYTE m_byOptType;
    int m_nOptResult;
};
