#pragma once
// A poll paper (protocol 2.5): its id, whether the poll is not anonymous (1 from the constructor), the
// time allowed for answering, two values carried for the polling component (A and B), the subject, a local
// tag that is never serialised, and the questions in paper order.
//
// Serialised as paper id, value B, not anonymous, polling time, value A (32 bits each), subject (16-bit
// length and bytes), question count (32 bits), then the questions.
//
// The paper owns its questions and their choices (freed on Clear and with it); a copy copies them.
// Thread: one thread.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollOwnedList.h"
#include "QuenSessionCommonExport.h"
#include "Question.h"

class QSC_EXPORT CPollPaper
{
public:
    CPollPaper()
        : m_dwPaperId(0), m_dwNotAnonymous(1), m_dwPollingTime(0), m_dwValueA(0), m_dwValueB(0), m_dwLocalTag(0)
    {}
    virtual ~CPollPaper() {}

    // 0, or 10001 when a write failed or a text is 0x7FFF bytes or more.
    int Serialize(CKwMessageBlock& aBlock) const;
    void StreamTo(CKwByteStream& aStream) const;
    // 0; a failure stays in the stream (reading stops there; what was read stays).
    int StreamFrom(CKwByteStream& aStream);
    // The room a sender allocates for the 2-byte unit type and the paper: 30 + subject length + the
    // questions' lengths.
    DWORD GetLength() const;
    // Frees the questions.
    void Clear() { m_Questions.FreeAll(); }
    void SetTopic(const CKwString& aSubject) { m_strSubject = aSubject; }
    // The number of choices over the questions of types 0 and 1: one statistics item each.
    DWORD GetSelectStatItem() const;

    DWORD m_dwPaperId;
    DWORD m_dwNotAnonymous;
    DWORD m_dwPollingTime;
    DWORD m_dwValueA;
    DWORD m_dwValueB;
    CKwString m_strSubject;
    DWORD m_dwLocalTag;
    CPollOwnedList<CQuestion> m_Questions;
};
