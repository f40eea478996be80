#pragma once
// A question of a poll paper (protocol 2.5). Type 0 and 1 are questions with choices, 2 a question
// answered with text; others have no choices. The answer value is the preset answer of a choice question;
// the answer text, that of a text question, stays in memory.
//
// Serialised as number (32 bits), type (16 bits), description (16-bit length and bytes), answer value
// (32 bits), then for types 0 and 1 only the choice count (32 bits) and the choices.
//
// The question owns its choices (freed on Clear and with it); a copy copies them. Thread: one thread.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollOwnedList.h"
#include "QuenSessionCommonExport.h"
#include "QuestionChoiceItem.h"

class QSC_EXPORT CQuestion
{
public:
    CQuestion() : m_dwNumber(0), m_wType(0), m_dwAnswerValue(0) {}
    virtual ~CQuestion() {}

    // 0, or 10001 when a write failed or a text is 0x7FFF bytes or more.
    int Serialize(CKwMessageBlock& aBlock) const;
    void StreamTo(CKwByteStream& aStream) const;
    // 0; a failure stays in the stream (reading stops there; what was read stays).
    int BuildFromStream(CKwByteStream& aStream);
    // The room a sender allocates: 16 + description length + the choices' lengths.
    DWORD GetLength() const;
    // Frees the choices.
    void Clear() { m_Items.FreeAll(); }
    // Removes the choice at aIndex and frees it; the later choices move up and their numbers drop by one.
    // 1, or 0 when aIndex is not a choice position.
    int DeleteItem(int aIndex);

    bool HasChoices() const { return m_wType == 0 || m_wType == 1; }

    DWORD m_dwNumber;
    WORD m_wType;
    CKwString m_strDescription;
    DWORD m_dwAnswerValue;
    CKwString m_strAnswerText;
    CPollOwnedList<CQuestionChoiceItem> m_Items;
};
