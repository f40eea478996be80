#pragma once
// Conference message (type 18): the message text (string), the value (u32), then the message type byte.
// 8 + text length. Note the order: the constructor takes the message type first. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenConfPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenConfMsg : public CQuenConfPduBase
{
public:
    CQuenConfMsg() : CQuenConfPduBase(QUEN_CONF_MSG), m_dwVal(0), m_byMsgType(0) {}
    CQuenConfMsg(BYTE& aMsgType, DWORD aVal, const CKwString& aMsg)
        : CQuenConfPduBase(QUEN_CONF_MSG), m_strMsg(aMsg), m_dwVal(aVal), m_byMsgType(aMsgType)
    {}

    // 0, or 10001 when a write failed or the text is 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 8 + static_cast<DWORD>(m_strMsg.size()); }

    const CKwString& GetMsg() const { return m_strMsg; }
    BYTE GetMsgType() const { return m_byMsgType; }
    DWORD GetVal() const { return m_dwVal; }

private:
    CKwString m_strMsg;
    DWORD m_dwVal;
    BYTE m_byMsgType;
};
