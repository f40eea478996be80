#pragma once
// The Q&A component's result codes, roles, rights and limits, and the node record: one question or answer with its
// answers inside it. Plain values; any thread.
#include <vector>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"

constexpr DWORD kQANoSession = 123;
constexpr DWORD kQAFailure = 10001;
constexpr DWORD kQABadArgument = 10002;
constexpr DWORD kQANoMemory = 10007;
constexpr DWORD kQALengthUnknown = 0xFFFFFFFFu;
constexpr WORD kQAServiceType = 2002;
constexpr DWORD kQAOptSecure = 0x1102;
constexpr int kQAComponentType = 7;
constexpr int kQAContainerId = 5;

constexpr DWORD kQAHostRole = 0x80000000u;
constexpr DWORD kQATeacherRoles = 0xE0000000u;
constexpr DWORD kQARight = 0x00100000u;

constexpr WORD kQAStateOpen = 0;
constexpr WORD kQAStateLocked = 2;
constexpr WORD kQAStateUnknown = 0xFFFF;

// Bounds on what a history or node record from outside may hold: the answer chain's depth, every node of a
// history, and the fewest bytes a node block can take (ids, counts and two empty strings).
constexpr int kQAMaxDepth = 64;
constexpr DWORD kQAMaxNodes = 65536;
constexpr DWORD kQAMinNodeBytes = 56;
// What GetLength counts for a node beyond its two strings (12 more than a node block writes).
constexpr DWORD kQANodeLengthBase = 68;

inline bool IsTeacherRole(DWORD aRole)
{
    return (aRole & kQATeacherRoles) != 0;
}

struct QANode
{
    CKwString m_strText; // UTF-16LE bytes, no terminator
    CKwString m_strUserName; // UTF-16LE bytes
    std::vector<QANode> m_vecChildren;
    CQuenSID m_NodeId;
    DWORD m_dwParentId = 0;
    WORD m_wState = kQAStateOpen;
    CQuenSID m_QuestionId;
    DWORD m_dwRole = 0;
    CQuenSID m_UserId; // its id is the author's user id
    DWORD m_bPublic = 0;

    DWORD Id() const { return m_NodeId.GetBuffer(); }
    bool IsQuestion() const { return m_QuestionId.GetBuffer() == m_NodeId.GetBuffer(); }
};
