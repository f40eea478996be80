/*
 * Keeps one paper with its questions and answer options, and converts the whole to and from a flat
 * block. Records are tied together by key values, not by nesting: an answer option belongs to a
 * question when handle and question number are equal. Lookups are linear scans, and the Add and
 * Edit methods go through them first. Two counters run beside the lists and are written into the
 * block, so code that changes a list must change its counter too. GetDataLength, PopData and
 * PushData share one layout and have to be changed together.
 */
#include "PaperManager.h"

#include "AppPduCodec.h"
#include "KwError.h"
#include "KwTimeValue.h"
#include "PollOwnedList.h"

namespace {

// Seconds of the current time of day, narrowed to 32 bits to fit the paper's time fields.
DWORD PaperNow()
{
    return static_cast<DWORD>(CKwTimeValue::GetTimeOfDay().GetSec());
}

} // namespace

CPaperManager::CPaperManager() : m_dwQuestionNum(0), m_dwAnswerNum(0) {}

CPaperManager::CPaperManager(DWORD aHandle, CKwString aName, DWORD aPaperParam, DWORD aCreator)
    : m_dwQuestionNum(0), m_dwAnswerNum(0)
{
    m_Paper.dwHandle = aHandle;
    m_Paper.strName = aName;
    m_Paper.dwPaperParam = aPaperParam;
    m_Paper.dwCreator = aCreator;
    m_Paper.dwCreateTime = PaperNow();
    m_Paper.dwStatus = POLLING_PAPER_CREATED;
}

CPaperManager::CPaperManager(const _POLLING_DATA_BASE& aPaper) : m_Paper(aPaper), m_dwQuestionNum(0), m_dwAnswerNum(0)
{}

CPaperManager::~CPaperManager()
{
    Clear();
}

void CPaperManager::SetPaper(const _POLLING_DATA_BASE& aPaper)
{
    m_Paper = aPaper;
    SetPaperHandle(aPaper.dwHandle);
}

// Only the handle half of each key changes, so records that differed by handle alone become
// duplicates: questions (1, 3) and (2, 3) both end as (9, 3) after a call with 9.
void CPaperManager::SetPaperHandle(DWORD aHandle)
{
    for (_POLLING_DATA_QUESTION* q : m_QuestionList) {
        q->dwHandle = aHandle;
    }
    for (_POLLING_DATA_ANSWER* a : m_AnswerList) {
        a->dwHandle = aHandle;
    }
}

// The current status is not checked, so a second call simply moves the release time forward to
// now.
int CPaperManager::Release()
{
    m_Paper.dwReleaseTime = PaperNow();
    m_Paper.dwStatus = POLLING_PAPER_RELEASED;
    return KW_OK;
}

int CPaperManager::AddQuestion(const _POLLING_DATA_QUESTION& aQuestion)
{
    // The key is tested before anything is appended, so a refused question leaves both list and
    // counter as they were.
    if (FindQuestion(aQuestion.dwHandle, aQuestion.dwQuestionNo)) {
        return KW_ERROR_FOUND;
    }
    _POLLING_DATA_QUESTION* q = m_QuestionList.AppendNew();
    if (q == NULL) {
        return KW_ERROR_FAILURE;
    }
    *q = aQuestion;
    ++m_dwQuestionNum;
    return KW_OK;
}

// Works like AddQuestion with a three-part key. Whether the question itself exists is not checked,
// so an option may be added ahead of its question.
int CPaperManager::AddAnswer(const _POLLING_DATA_ANSWER& aAnswer)
{
    if (FindAnswer(aAnswer.dwHandle, aAnswer.dwQuestionNo, aAnswer.dwAnswerNo)) {
        return KW_ERROR_FOUND;
    }
    _POLLING_DATA_ANSWER* a = m_AnswerList.AppendNew();
    if (a == NULL) {
        return KW_ERROR_FAILURE;
    }
    *a = aAnswer;
    ++m_dwAnswerNum;
    return KW_OK;
}

int CPaperManager::EditQuestion(const _POLLING_DATA_QUESTION& aQuestion)
{
    // The lookup yields the stored record itself, so the assignments below change the list in
    // place. With duplicate keys only the first one is edited.
    _POLLING_DATA_QUESTION* q = FindQuestion(aQuestion.dwHandle, aQuestion.dwQuestionNo);
    if (q == NULL) {
        return KW_ERROR_NOT_FOUND;
    }
    q->strText = aQuestion.strText;
    q->wType = aQuestion.wType;
    return KW_OK;
}

// Shared by both DeleteAnswer overloads. It walks the whole list instead of stopping at the first
// match, because one question normally has several options.
template <class Match>
DWORD CPaperManager::RemoveAnswers(Match aMatch)
{
    DWORD dwRemoved = 0;
    for (auto it = m_AnswerList.begin(); it != m_AnswerList.end();) {
        if (aMatch(**it)) {
            // The list holds plain pointers here, so the record is freed before its slot is
            // erased; erase then returns the next position, which is why only the other branch
            // advances.
            delete *it;
            it = m_AnswerList.erase(it);
            // The test for zero keeps the unsigned counter from wrapping round to 0xFFFFFFFF.
            m_dwAnswerNum = m_dwAnswerNum ? m_dwAnswerNum - 1 : 0;
            ++dwRemoved;
        } else {
            ++it;
        }
    }
    return dwRemoved;
}

int CPaperManager::DeleteQuestion(DWORD aHandle, DWORD aQuestionNo)
{
    DWORD dwRemoved = 0;
    // Goes on after a match, since PushData and SetPaperHandle can leave several questions with
    // one key.
    for (auto it = m_QuestionList.begin(); it != m_QuestionList.end();) {
        if ((*it)->dwHandle == aHandle && (*it)->dwQuestionNo == aQuestionNo) {
            delete *it;
            it = m_QuestionList.erase(it);
            m_dwQuestionNum = m_dwQuestionNum ? m_dwQuestionNum - 1 : 0;
            ++dwRemoved;
        } else {
            ++it;
        }
    }
    if (dwRemoved == 0) {
        return KW_ERROR_NOT_FOUND;
    }
    // The result is dropped on purpose: a question without answer options gives KW_ERROR_NOT_FOUND
    // here, yet its own deletion succeeded.
    DeleteAnswer(aHandle, aQuestionNo);
    return KW_OK;
}

int CPaperManager::DeleteAnswer(DWORD aHandle, DWORD aQuestionNo)
{
    const DWORD dwRemoved = RemoveAnswers(
        [=](const _POLLING_DATA_ANSWER& a) { return a.dwHandle == aHandle && a.dwQuestionNo == aQuestionNo; });
    return dwRemoved ? KW_OK : KW_ERROR_NOT_FOUND;
}

int CPaperManager::DeleteAnswer(DWORD aHandle, DWORD aQuestionNo, DWORD aAnswerNo)
{
    const DWORD dwRemoved = RemoveAnswers([=](const _POLLING_DATA_ANSWER& a) {
        return a.dwHandle == aHandle && a.dwQuestionNo == aQuestionNo && a.dwAnswerNo == aAnswerNo;
    });
    return dwRemoved ? KW_OK : KW_ERROR_NOT_FOUND;
}

// Returns the first match in list order. The manager still owns the record, so the pointer is good
// only until that question is deleted or the lists are cleared.
_POLLING_DATA_QUESTION* CPaperManager::FindQuestion(DWORD aHandle, DWORD aQuestionNo) const
{
    for (_POLLING_DATA_QUESTION* q : m_QuestionList) {
        if (q->dwHandle == aHandle && q->dwQuestionNo == aQuestionNo) {
            return q;
        }
    }
    return NULL;
}

_POLLING_DATA_ANSWER* CPaperManager::FindAnswer(DWORD aHandle, DWORD aQuestionNo, DWORD aAnswerNo) const
{
    for (_POLLING_DATA_ANSWER* a : m_AnswerList) {
        if (a->dwHandle == aHandle && a->dwQuestionNo == aQuestionNo && a->dwAnswerNo == aAnswerNo) {
            return a;
        }
    }
    return NULL;
}

DWORD CPaperManager::GetAnswerNum(DWORD aHandle, DWORD aQuestionNo) const
{
    DWORD dwNum = 0;
    for (const _POLLING_DATA_ANSWER* a : m_AnswerList) {
        dwNum += (a->dwHandle == aHandle && a->dwQuestionNo == aQuestionNo) ? 1 : 0;
    }
    return dwNum;
}

// Gives the highest number in use, not the count: questions 1, 2 and 5 yield 5.
DWORD CPaperManager::GetQuestionMaxNo(DWORD aHandle) const
{
    DWORD dwMax = 0;
    for (const _POLLING_DATA_QUESTION* q : m_QuestionList) {
        if (q->dwHandle == aHandle && q->dwQuestionNo > dwMax) {
            dwMax = q->dwQuestionNo;
        }
    }
    return dwMax;
}

DWORD CPaperManager::GetAnserMaxNo(DWORD aHandle, DWORD aQuestionNo) const
{
    DWORD dwMax = 0;
    for (const _POLLING_DATA_ANSWER* a : m_AnswerList) {
        if (a->dwHandle == aHandle && a->dwQuestionNo == aQuestionNo && a->dwAnswerNo > dwMax) {
            dwMax = a->dwAnswerNo;
        }
    }
    return dwMax;
}

// List and counter are reset together; PushData relies on the zero because it counts up from it.
void CPaperManager::ClearQuestions()
{
    m_QuestionList.FreeAll();
    m_dwQuestionNum = 0;
}

void CPaperManager::ClearAnswers()
{
    m_AnswerList.FreeAll();
    m_dwAnswerNum = 0;
}

void CPaperManager::Clear()
{
    ClearQuestions();
    ClearAnswers();
    m_Paper = _POLLING_DATA_BASE();
}

DWORD CPaperManager::GetDataLength() const
{
    // The 40 covers the paper's fixed fields: eight 32-bit values, the 16-bit status and the
    // name's 16-bit length make 38 without the counts' last pair split out, that is 4 x 9 + 2 + 2.
    // The sum is kept in 64 bits so that long texts cannot wrap it.
    unsigned long long len = 40 + m_Paper.strName.size();
    for (const _POLLING_DATA_QUESTION* q : m_QuestionList) {
        // Handle and number take 8 bytes, text length and type 2 each: a 5-byte text adds 17. An
        // answer option has a third number instead of the type, hence 14.
        len += 12 + q->strText.size();
    }
    for (const _POLLING_DATA_ANSWER* a : m_AnswerList) {
        len += 14 + a->strText.size();
    }
    // A total beyond 32 bits is reported as the largest DWORD rather than as a small wrapped
    // value.
    return len > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(len);
}

int CPaperManager::PopData(CKwMessageBlock& aBlock) const
{
    CAppPduWriter writer(aBlock);
    writer.Put(m_Paper.dwHandle).PutString(m_Paper.strName).Put(m_Paper.dwCreator).Put(m_Paper.dwCreateTime);
    // The status is a DWORD in memory but 16 bits in the block, so only its low half is carried.
    writer.Put(m_Paper.dwReleaseTime).Put(m_Paper.dwPaperParam).Put(static_cast<WORD>(m_Paper.dwStatus));
    writer.Put(m_Paper.nSave).Put(m_Paper.nResultRelease).Put(m_dwQuestionNum).Put(m_dwAnswerNum);
    for (const _POLLING_DATA_QUESTION* q : m_QuestionList) {
        writer.Put(q->dwHandle).Put(q->dwQuestionNo).PutString(q->strText).Put(q->wType);
    }
    for (const _POLLING_DATA_ANSWER* a : m_AnswerList) {
        writer.Put(a->dwHandle).Put(a->dwQuestionNo).Put(a->dwAnswerNo).PutString(a->strText);
    }
    return writer.IsGood() ? 1 : 0;
}

int CPaperManager::PushData(CKwMessageBlock& aBlock)
{
    Clear();
    CAppPduReader reader(aBlock);
    WORD wStatus = 0;
    DWORD dwQuestions = 0;
    DWORD dwAnswers = 0;
    reader.Get(m_Paper.dwHandle).GetText(m_Paper.strName).Get(m_Paper.dwCreator).Get(m_Paper.dwCreateTime);
    reader.Get(m_Paper.dwReleaseTime).Get(m_Paper.dwPaperParam).Get(wStatus).Get(m_Paper.nSave);
    reader.Get(m_Paper.nResultRelease).Get(dwQuestions).Get(dwAnswers);
    // The status passes through a 16-bit local and is stored only if the whole header was read;
    // otherwise it keeps the value Clear gave it.
    if (reader.IsGood()) {
        m_Paper.dwStatus = wStatus;
    }
    for (DWORD i = 0; i < dwQuestions && reader.IsGood(); ++i) {
        _POLLING_DATA_QUESTION q;
        reader.Get(q.dwHandle).Get(q.dwQuestionNo).GetText(q.strText).Get(q.wType);
        // Appending only after a good read keeps a record that was cut short out of the list. No
        // duplicate check is made, unlike in AddQuestion.
        _POLLING_DATA_QUESTION* pNew = reader.IsGood() ? m_QuestionList.AppendNew() : NULL;
        if (pNew == NULL) {
            return 0;
        }
        *pNew = q;
        // Counts what was really appended, so after a failure the counter matches the list and not
        // the number announced in the header.
        ++m_dwQuestionNum;
    }
    for (DWORD i = 0; i < dwAnswers && reader.IsGood(); ++i) {
        _POLLING_DATA_ANSWER a;
        reader.Get(a.dwHandle).Get(a.dwQuestionNo).Get(a.dwAnswerNo).GetText(a.strText);
        _POLLING_DATA_ANSWER* pNew = reader.IsGood() ? m_AnswerList.AppendNew() : NULL;
        if (pNew == NULL) {
            return 0;
        }
        *pNew = a;
        ++m_dwAnswerNum;
    }
    return reader.IsGood() ? 1 : 0;
}
