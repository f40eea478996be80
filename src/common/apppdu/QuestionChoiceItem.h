#pragma once
// A choice of a poll question: its number (byte) and its text. Serialised as the number and the text (a
// 16-bit length and the bytes). Thread: one thread; no locks.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuestionChoiceItem
{
public:
    CQuestionChoiceItem() : m_byNumber(0) {}
    CQuestionChoiceItem(BYTE aNumber, const CKwString& aText) : m_byNumber(aNumber), m_strText(aText) {}
    virtual ~CQuestionChoiceItem() {}

    // 0, or 10001 when a write failed or the text is 0x7FFF bytes or more.
    int Serialize(CKwMessageBlock& aBlock) const;
    // The same through a stream that the containing object writes with.
    void StreamTo(CKwByteStream& aStream) const;
    // 0; a failure stays in the stream.
    int BuildFromStream(CKwByteStream& aStream);
    // The room a sender allocates: 3 + text length.
    DWORD GetLength() const { return 3 + static_cast<DWORD>(m_strText.size()); }
    // Nothing to free.
    void Clear() {}

    BYTE m_byNumber;
    CKwString m_strText;
};
