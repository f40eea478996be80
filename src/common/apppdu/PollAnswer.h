#pragma once
// One voter's answer to a paper (protocol 2.5): voter id, voter name, an answer parameter carried
// unchanged, a status (1: the voter withdrew and the answer carries no keys) and the keys, key i answering
// the paper's question i.
//
// Serialised as voter id, name (16-bit length and bytes), parameter, status, key count (32 bits each but
// the name), then the keys. A reader stops after the key count when the status is 1.
//
// The answer owns its keys (freed on Clear and with it); a copy copies them. Thread: one thread.
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollOwnedList.h"
#include "QuenSessionCommonExport.h"
#include "QuestionKey.h"

class QSC_EXPORT CPollAnswer
{
public:
    static constexpr DWORD STATUS_WITHDRAWN = 1;

    CPollAnswer() : m_dwVoterId(0), m_dwAnswerParam(0), m_dwStatus(0) {}
    virtual ~CPollAnswer() {}

    // 0, or 10001 when a write failed or a text is 0x7FFF bytes or more.
    int Serialize(CKwMessageBlock& aBlock) const;
    void StreamTo(CKwByteStream& aStream) const;
    // 0; a failure stays in the stream (reading stops there; what was read stays).
    int BuildFromStream(CKwByteStream& aStream);
    // The room a sender allocates: 118 + name length + the keys' lengths.
    DWORD GetLength() const;
    // Frees the keys.
    void Clear() { m_Keys.FreeAll(); }
    // The key at aIndex, or NULL outside the keys.
    CQuestionKey* GetKey(int aIndex) const;

    DWORD m_dwVoterId;
    CKwString m_strVoterName;
    DWORD m_dwAnswerParam;
    DWORD m_dwStatus;
    CPollOwnedList<CQuestionKey> m_Keys;
};
