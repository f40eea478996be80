#pragma once
// The paper manager of the older poll model: one paper, its questions and the answer options of its
// questions as flat lists in insertion order, and the paper block that carries them (PopData writes it,
// PushData reads it).
//
// Paper block, little-endian, strings as a 16-bit length and the bytes: handle, name, creator, create time,
// release time, paper parameter (32 bits each but the name), status (16 bits), save, result release,
// question count, answer count (32 bits each); then per question handle, number, text, type (16 bits); then
// per answer option handle, question number, answer number, text.
//
// The manager owns its records and is not copyable. Thread: one thread; no locks.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollOwnedList.h"
#include "PollingData.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPaperManager
{
public:
    typedef CPollOwnedList<_POLLING_DATA_QUESTION> QuestionList;
    typedef CPollOwnedList<_POLLING_DATA_ANSWER> AnswerList;

    // An empty paper.
    CPaperManager();
    // A created paper (status 8193) made now.
    CPaperManager(DWORD aHandle, CKwString aName, DWORD aPaperParam, DWORD aCreator);
    explicit CPaperManager(const _POLLING_DATA_BASE& aPaper);
    virtual ~CPaperManager();

    const _POLLING_DATA_BASE& GetPaper() const { return m_Paper; }
    DWORD GetPaperHandle() const { return m_Paper.dwHandle; }
    DWORD GetPaperCreator() const { return m_Paper.dwCreator; }
    DWORD GetQuestionNum() const { return m_dwQuestionNum; }
    DWORD GetAnswerNum() const { return m_dwAnswerNum; }
    const QuestionList& GetQuestionList() const { return m_QuestionList; }
    const AnswerList& GetAnswerList() const { return m_AnswerList; }

    // Copies every field of aPaper, then stamps its handle into every record.
    void SetPaper(const _POLLING_DATA_BASE& aPaper);
    // Stamps aHandle into every question and answer record (the paper's own handle is SetPaper's).
    void SetPaperHandle(DWORD aHandle);
    void SetPaperCreator(DWORD aCreator) { m_Paper.dwCreator = aCreator; }
    void SetPaperSave(int aSave) { m_Paper.nSave = aSave; }
    void SetResultRelease(int aRelease) { m_Paper.nResultRelease = aRelease; }
    void SetPaperStatus(DWORD aStatus) { m_Paper.dwStatus = aStatus & 0xFFFF; }
    // Release time now, status 8194; 0.
    int Release();

    // 0 with a copy appended; 10012 when the record's key exists already; 10001 without memory.
    int AddQuestion(const _POLLING_DATA_QUESTION& aQuestion);
    int AddAnswer(const _POLLING_DATA_ANSWER& aAnswer);
    // The text and type of the question with the same key; 0, or 10011 when there is none.
    int EditQuestion(const _POLLING_DATA_QUESTION& aQuestion);
    // Every matching question, and then every answer option of it; 0, or 10011 when nothing matched.
    int DeleteQuestion(DWORD aHandle, DWORD aQuestionNo);
    // Every answer option of the question; 0, or 10011 when there was none.
    int DeleteAnswer(DWORD aHandle, DWORD aQuestionNo);
    int DeleteAnswer(DWORD aHandle, DWORD aQuestionNo, DWORD aAnswerNo);

    _POLLING_DATA_QUESTION* FindQuestion(DWORD aHandle, DWORD aQuestionNo) const;
    _POLLING_DATA_ANSWER* FindAnswer(DWORD aHandle, DWORD aQuestionNo, DWORD aAnswerNo) const;
    // How many answer options the question has.
    DWORD GetAnswerNum(DWORD aHandle, DWORD aQuestionNo) const;
    // The highest question number of the handle, 0 when none.
    DWORD GetQuestionMaxNo(DWORD aHandle) const;
    // The highest answer number of the question, 0 when none.
    DWORD GetAnserMaxNo(DWORD aHandle, DWORD aQuestionNo) const;

    // Frees every record and empties the paper.
    void Clear();

    // The size of the block that PopData writes.
    DWORD GetDataLength() const;
    // Writes the paper block into aBlock (sized with GetDataLength); 1, or 0 when the block refused a write
    // or a text is 0x7FFF bytes or more.
    int PopData(CKwMessageBlock& aBlock) const;
    // Clears the manager, then reads a paper block: the counts come from the block and that many records are
    // appended in order. 1 when the block held it whole; 0 when it did not (the records read until the
    // failure stay; reading stops there, so a count beyond the data costs nothing).
    int PushData(CKwMessageBlock& aBlock);

private:
    CPaperManager(const CPaperManager&) = delete;
    CPaperManager& operator=(const CPaperManager&) = delete;
    void ClearQuestions();
    void ClearAnswers();
    // Removes the answer options matching aMatch; how many.
    template <class Match>
    DWORD RemoveAnswers(Match aMatch);

    _POLLING_DATA_BASE m_Paper;
    DWORD m_dwQuestionNum;
    DWORD m_dwAnswerNum;
    QuestionList m_QuestionList;
    AnswerList m_AnswerList;
};
