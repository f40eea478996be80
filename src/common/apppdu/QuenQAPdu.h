#pragma once
// A Q&A operation with copied data (type 2001): service type (u16), action (string, such as "AddNode"),
// information length (u16) and that many bytes. 8 + action length + information length. The unit owns a
// copy of the information. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenQAPduBase.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenQAPdu : public CQuenQAPduBase
{
public:
    CQuenQAPdu() : CQuenQAPduBase(QUEN_QA_PDU), m_wServiceType(0) {}
    // Copies the readable bytes of aData's first block only (further blocks of a chain are left out).
    CQuenQAPdu(WORD aServiceType, CKwString aAction, CKwMessageBlock& aData);

    // 0, or 10001 when a write failed, the action is 0x7FFF bytes or more, or the information is 65536
    // bytes or more (its length is 16 bits).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 8 + static_cast<DWORD>(m_strAction.size() + m_strInfo.size()); }

    WORD GetServiceType() const { return m_wServiceType; }
    CKwString& GetAction() { return m_strAction; }
    const CKwString& GetAction() const { return m_strAction; }
    WORD GetInfoLength() const { return static_cast<WORD>(m_strInfo.size()); }
    // The information bytes, NULL when there are none.
    const char* GetQAInfo() const { return m_strInfo.empty() ? NULL : m_strInfo.data(); }

private:
    WORD m_wServiceType;
    CKwString m_strAction;
    CKwString m_strInfo;
};
