#pragma once
// A Q&A operation with linked data (type 2002): service type (u16), action (string), then the data,
// unframed, up to the end of the unit. 6 + action length + data length.
//
// The data is never copied. Built for sending, the unit holds a duplicate of the caller's chain and
// Encode links it behind the caller's block, which then refers to blocks the unit owns: flatten or send
// the block before the unit goes, and never destroy it chained. Decoded, the unit takes the unread rest of
// the received chain and leaves the received block empty; its GetLength counts no data (the length is the
// one the constructor saw). Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenQAPduBase.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenQAPduEx : public CQuenQAPduBase
{
public:
    CQuenQAPduEx() : CQuenQAPduBase(QUEN_QA_PDU_EX), m_wServiceType(0), m_dwDataLen(0) {}
    CQuenQAPduEx(WORD aServiceType, CKwString aAction, CKwMessageBlock& aData)
        : CQuenQAPduBase(QUEN_QA_PDU_EX), m_wServiceType(aServiceType), m_strAction(aAction), m_Data(aData),
          m_dwDataLen(m_Data.GetLength())
    {}

    // 0, or 10001 when a write failed or the action is 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 6 + static_cast<DWORD>(m_strAction.size()) + m_dwDataLen; }

    WORD GetServiceType() const { return m_wServiceType; }
    CKwString& GetAction() { return m_strAction; }
    const CKwString& GetAction() const { return m_strAction; }
    // The data chain (it stays the unit's), or NULL.
    CKwMessageBlock* GetData() const { return m_Data.Get(); }
    DWORD GetInfoLength() const { return m_Data.GetLength(); }
    // Always NULL: the data is a chain, see GetData.
    const char* GetQAInfo() const { return NULL; }

private:
    WORD m_wServiceType;
    CKwString m_strAction;
    CQuenSvrPduChain m_Data;
    DWORD m_dwDataLen;
};
