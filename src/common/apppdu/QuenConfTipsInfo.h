#pragma once
// Tips (type 16): the tips text (string), then the tips type byte. 4 + text length. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfTipsInfo : public CQuenConfPduBase
{
public:
    CQuenConfTipsInfo() : CQuenConfPduBase(QUEN_CONF_TIPS_INFO), m_byTipsType(0) {}
    CQuenConfTipsInfo(const CKwString& aTips, BYTE& aTipsType)
        : CQuenConfPduBase(QUEN_CONF_TIPS_INFO), m_strTips(aTips), m_byTipsType(aTipsType)
    {}

    // 0, or 10001 when a write failed or the text is 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 4 + static_cast<DWORD>(m_strTips.size()); }

    const CKwString& GetTipsInfo() const { return m_strTips; }
    BYTE GetTipsType() const { return m_byTipsType; }

private:
    CKwString m_strTips;
    BYTE m_byTipsType;
};
