#pragma once
// One voter's answer to one question: the question number, the question's type (16 bits), and for a
// choice question the chosen choices as bits (bit j for the choice at position j), for a text question
// (type 2) the text. Serialised as the number and the type, then the text (type 2) or the value (any other
// type). Thread: one thread; no locks.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuestionKey
{
public:
    CQuestionKey() : m_dwQuestionNo(0), m_wType(0), m_dwValue(0) {}
    virtual ~CQuestionKey() {}

    // 0, or 10001 when a write failed or the text is 0x7FFF bytes or more.
    int Serialize(CKwMessageBlock& aBlock) const;
    void StreamTo(CKwByteStream& aStream) const;
    // 0; a failure stays in the stream.
    int BuildFromStream(CKwByteStream& aStream);
    // The room a sender allocates: 10, plus the text length for type 2.
    DWORD GetLength() const { return 10 + (IsText() ? static_cast<DWORD>(m_strText.size()) : 0); }
    // Nothing to free.
    void Clear() {}

    bool IsText() const { return m_wType == 2; }

    DWORD m_dwQuestionNo;
    WORD m_wType;
    DWORD m_dwValue;
    CKwString m_strText;
};
