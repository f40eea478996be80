#pragma once
// The records of the paper manager, the older poll model: a paper, its questions and the answer options of
// its questions, each stamped with the paper's handle. Plain values.
#include "KwPlatformTypes.h"
#include "KwString.h"

// Paper status values.
constexpr DWORD POLLING_PAPER_EMPTY = 8192;
constexpr DWORD POLLING_PAPER_CREATED = 8193;
constexpr DWORD POLLING_PAPER_RELEASED = 8194;

struct _POLLING_DATA_BASE
{
    DWORD dwHandle = 0xFFFFFFFF;
    CKwString strName;
    DWORD dwCreator = 0xFFFFFFFF;
    DWORD dwCreateTime = 0; // seconds since 1970
    DWORD dwReleaseTime = 0; // seconds since 1970
    DWORD dwPaperParam = 0xFFFFFFFF;
    DWORD dwStatus = POLLING_PAPER_EMPTY; // 16 bits on the wire
    int nSave = 0;
    int nResultRelease = 0;
};

// Identified by (handle, question number).
struct _POLLING_DATA_QUESTION
{
    DWORD dwHandle = 0xFFFFFFFF;
    DWORD dwQuestionNo = 0xFFFFFFFF;
    CKwString strText;
    WORD wType = 4096;
};

// An answer option of a question, identified by (handle, question number, answer number).
struct _POLLING_DATA_ANSWER
{
    DWORD dwHandle = 0xFFFFFFFF;
    DWORD dwQuestionNo = 0xFFFFFFFF;
    DWORD dwAnswerNo = 0xFFFFFFFF;
    CKwString strText;
};
