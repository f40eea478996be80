#pragma once
// The one unit of the chat session: every message a participant types. No type and no factory: a receiver
// decodes every buffer as this unit. Wire order: public flag (1 byte), sender, text, character set (1 byte),
// face name; the strings carry UTF-16LE text as bytes, unchecked. Length: 8 + the three string lengths.
// A plain value class, used on one thread.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CChatDataPdu
{
public:
    CChatDataPdu() : m_bPublic(FALSE), m_byCharSet(0) {}
    CChatDataPdu(const CChatDataPdu& aOther) = default;
    CChatDataPdu& operator=(const CChatDataPdu& aOther) = default;
    virtual ~CChatDataPdu() {}

    // 0, or 10001 when a write failed or a string had 0x7FFF bytes or more.
    int Encode(CKwMessageBlock& aBlock) const;
    // Any public byte but 0 reads as TRUE. 0, or 10001 when a read failed; the fields after the failing one
    // keep their values.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const;

    BOOL m_bPublic;
    CKwString m_strSender;
    CKwString m_strText;
    BYTE m_byCharSet;
    CKwString m_strFaceName;
};
