#pragma once
// Votes in their compact record form: CVoteManager holds one user's votes for one paper, CVoteStatManager many
// users' votes for one paper with a count per (question, answer). Both convert to and from a byte block (no length
// prefix, no type word; integers little-endian):
//   CVoteManager:     paper handle, user ID, vote count (4 each), then the votes (18 each);
//   CVoteStatManager: paper handle, user count, vote count, statistics count (4 each), then the votes (18 each) and
//                     the statistics (16 each).
// A vote is paper handle, question, answer, user ID (4 each) and kind (2); a statistics record paper handle,
// question, answer and count (4 each).
//
// Each manager owns its records; a copy duplicates them, so two managers never free the same record. PushData takes
// no more records than the block can hold. Thread: the caller's; no locks.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "PollOwnedList.h"
#include "PollingExport.h"

struct KW_POLLING_EXPORT _POLLING_DATA_VOTE
{
    static constexpr WORD KIND_NEW = 0x3000;
    static constexpr WORD KIND_ANSWER = 0x3001; // names a question and an answer
    static constexpr WORD KIND_NONE = 0x3002; // names neither
    static constexpr DWORD WIRE_SIZE = 18;

    DWORD m_dwPaperHandle = 0xFFFFFFFF;
    DWORD m_dwQuestion = 0xFFFFFFFF;
    DWORD m_dwAnswer = 0xFFFFFFFF;
    DWORD m_dwUserID = 0xFFFFFFFF;
    WORD m_wKind = KIND_NEW;
};

struct KW_POLLING_EXPORT _POLLING_DATA_VOTE_STAT
{
    static constexpr DWORD WIRE_SIZE = 16;

    DWORD m_dwPaperHandle = 0xFFFFFFFF;
    DWORD m_dwQuestion = 0xFFFFFFFF;
    DWORD m_dwAnswer = 0xFFFFFFFF;
    DWORD m_dwCount = 0;
};

class KW_POLLING_EXPORT CVoteManager
{
public:
    CVoteManager() = default;
    virtual ~CVoteManager() = default;
    CVoteManager(const CVoteManager&) = default;
    CVoteManager& operator=(const CVoteManager&) = default;

    void SetPaperHandle(DWORD aHandle) { m_dwPaperHandle = aHandle; }
    void SetUserID(DWORD aUserID) { m_dwUserID = aUserID; }
    DWORD GetPaperHandle() const { return m_dwPaperHandle; }
    DWORD GetUserID() const { return m_dwUserID; }
    DWORD GetVoteNum() const { return m_dwVoteNum; }
    const CPollOwnedList<_POLLING_DATA_VOTE>& GetVoteList() const { return m_Votes; }

    // Appends a copy of the vote: 0, or 10001 without memory (nothing changed).
    int AddVote(const _POLLING_DATA_VOTE& aVote);
    DWORD GetDataLength() const;
    // Writes the manager into the block: 1, or 0 when the block refused a write.
    int PopData(CKwMessageBlock& aBlock) const;
    // Replaces the manager by the block's: 1; 0 (votes cleared) when the block is short or its count exceeds the
    // records it can hold.
    int PushData(CKwMessageBlock& aBlock);

private:
    void ClearVotes();

    DWORD m_dwPaperHandle = 0xFFFFFFFF;
    DWORD m_dwUserID = 0xFFFFFFFF;
    DWORD m_dwVoteNum = 0;
    CPollOwnedList<_POLLING_DATA_VOTE> m_Votes;
};

class KW_POLLING_EXPORT CVoteStatManager
{
public:
    CVoteStatManager() = default;
    virtual ~CVoteStatManager() = default;
    CVoteStatManager(const CVoteStatManager&) = default;
    CVoteStatManager& operator=(const CVoteStatManager&) = default;

    // Adds one user's votes (counted once as a user): 0, or 10001 when its paper handle is not this one's.
    int AddVote(const CVoteManager& aVotes);
    // 1 when the paper is this one's and a vote of it has that user ID.
    int VoteIsExisted(DWORD aPaper, DWORD aUser) const;
    _POLLING_DATA_VOTE_STAT* FindVoteStat(DWORD aPaper, DWORD aQuestion, DWORD aAnswer) const;
    DWORD GetUserNum(DWORD aPaper) const;
    DWORD GetVoteNum(DWORD aPaper) const;
    DWORD GetVoteNum(DWORD aPaper, DWORD aQuestion) const;
    DWORD GetVoteNum(DWORD aPaper, DWORD aQuestion, DWORD aAnswer) const;
    DWORD GetVoteStatNum() const { return m_dwVoteStatNum; }
    const CPollOwnedList<_POLLING_DATA_VOTE_STAT>& GetVoteStatList() const { return m_VoteStats; }
    DWORD GetPaperHandle() const { return m_dwPaperHandle; }

    DWORD GetDataLength() const;
    int PopData(CKwMessageBlock& aBlock) const;
    // As CVoteManager::PushData, over both counts.
    int PushData(CKwMessageBlock& aBlock);

private:
    void ClearVotes();
    void ClearVoteStats();

    DWORD m_dwPaperHandle = 0xFFFFFFFF;
    DWORD m_dwUserNum = 0;
    DWORD m_dwVoteNum = 0;
    CPollOwnedList<_POLLING_DATA_VOTE> m_Votes;
    DWORD m_dwVoteStatNum = 0;
    CPollOwnedList<_POLLING_DATA_VOTE_STAT> m_VoteStats;
};
