#include "VoteManager.h"

#include <new>

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"

namespace {

void WriteVote(CKwByteStream& aStream, const _POLLING_DATA_VOTE& aVote)
{
    aStream << aVote.m_dwPaperHandle << aVote.m_dwQuestion << aVote.m_dwAnswer << aVote.m_dwUserID << aVote.m_wKind;
}

void ReadVote(CKwByteStream& aStream, _POLLING_DATA_VOTE& aVote)
{
    aStream >> aVote.m_dwPaperHandle >> aVote.m_dwQuestion >> aVote.m_dwAnswer >> aVote.m_dwUserID >> aVote.m_wKind;
}

// Reads aCount records into aList; false when the stream failed.
template <class T, class F>
bool ReadRecords(CKwByteStream& aStream, DWORD aCount, CPollOwnedList<T>& aList, F aRead)
{
    aList.reserve(aCount);
    for (DWORD i = 0; i < aCount; ++i) {
        T* record = aList.AppendNew();
        if (record == nullptr)
            return false;
        aRead(aStream, *record);
    }
    return aStream.IsGood();
}

} // namespace

int CVoteManager::AddVote(const _POLLING_DATA_VOTE& aVote)
{
    _POLLING_DATA_VOTE* record = m_Votes.AppendNew();
    if (record == nullptr)
        return KW_ERROR_FAILURE;
    *record = aVote;
    ++m_dwVoteNum;
    return KW_OK;
}

void CVoteManager::ClearVotes()
{
    m_Votes.FreeAll();
    m_dwVoteNum = 0;
}

DWORD CVoteManager::GetDataLength() const
{
    return 12 + _POLLING_DATA_VOTE::WIRE_SIZE * static_cast<DWORD>(m_Votes.size());
}

int CVoteManager::PopData(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream << m_dwPaperHandle << m_dwUserID << m_dwVoteNum;
    for (const _POLLING_DATA_VOTE* vote : m_Votes)
        WriteVote(stream, *vote);
    return stream.IsGood() ? 1 : 0;
}

int CVoteManager::PushData(CKwMessageBlock& aBlock)
{
    ClearVotes();
    CKwByteStream stream(aBlock);
    DWORD paper = 0;
    DWORD user = 0;
    DWORD count = 0;
    stream >> paper >> user >> count;
    if (!stream.IsGood()) {
        KW_ERROR_TRACE("CVoteManager::PushData, block shorter than its head");
        return 0;
    }
    m_dwPaperHandle = paper;
    m_dwUserID = user;
    if (static_cast<unsigned long long>(count) * _POLLING_DATA_VOTE::WIRE_SIZE > aBlock.GetChainedLength()) {
        KW_ERROR_TRACE("CVoteManager::PushData, vote count " << count << " exceeds the block");
        return 0;
    }
    if (!ReadRecords(stream, count, m_Votes, ReadVote)) {
        KW_ERROR_TRACE("CVoteManager::PushData, block cut short");
        ClearVotes();
        return 0;
    }
    m_dwVoteNum = count;
    return 1;
}

int CVoteStatManager::AddVote(const CVoteManager& aVotes)
{
    if (aVotes.GetPaperHandle() != m_dwPaperHandle)
        return KW_ERROR_FAILURE;
    const CPollOwnedList<_POLLING_DATA_VOTE> copy = aVotes.GetVoteList();
    ++m_dwUserNum;
    for (const _POLLING_DATA_VOTE* vote : copy) {
        _POLLING_DATA_VOTE* record = m_Votes.AppendNew();
        if (record == nullptr)
            return KW_ERROR_FAILURE;
        *record = *vote;
        ++m_dwVoteNum;
        _POLLING_DATA_VOTE_STAT* stat = FindVoteStat(vote->m_dwPaperHandle, vote->m_dwQuestion, vote->m_dwAnswer);
        if (stat != nullptr) {
            bool neither = vote->m_dwQuestion == 0xFFFFFFFF && vote->m_dwAnswer == 0xFFFFFFFF;
            bool both = vote->m_dwQuestion != 0xFFFFFFFF && vote->m_dwAnswer != 0xFFFFFFFF;
            if ((neither && vote->m_wKind == _POLLING_DATA_VOTE::KIND_NONE) ||
                (both && vote->m_wKind == _POLLING_DATA_VOTE::KIND_ANSWER))
                ++stat->m_dwCount;
            continue;
        }
        stat = m_VoteStats.AppendNew();
        if (stat == nullptr)
            return KW_ERROR_FAILURE;
        stat->m_dwPaperHandle = vote->m_dwPaperHandle;
        stat->m_dwQuestion = vote->m_dwQuestion;
        stat->m_dwAnswer = vote->m_dwAnswer;
        stat->m_dwCount = 1;
        ++m_dwVoteStatNum;
    }
    return KW_OK;
}

int CVoteStatManager::VoteIsExisted(DWORD aPaper, DWORD aUser) const
{
    if (aPaper != m_dwPaperHandle)
        return 0;
    for (const _POLLING_DATA_VOTE* vote : m_Votes) {
        if (vote->m_dwPaperHandle == aPaper && vote->m_dwUserID == aUser)
            return 1;
    }
    return 0;
}

_POLLING_DATA_VOTE_STAT* CVoteStatManager::FindVoteStat(DWORD aPaper, DWORD aQuestion, DWORD aAnswer) const
{
    for (_POLLING_DATA_VOTE_STAT* stat : m_VoteStats) {
        if (stat->m_dwPaperHandle == aPaper && stat->m_dwQuestion == aQuestion && stat->m_dwAnswer == aAnswer)
            return stat;
    }
    return nullptr;
}

DWORD CVoteStatManager::GetUserNum(DWORD aPaper) const
{
    return aPaper == m_dwPaperHandle ? m_dwUserNum : 0;
}

DWORD CVoteStatManager::GetVoteNum(DWORD aPaper) const
{
    return aPaper == m_dwPaperHandle ? m_dwVoteNum : 0;
}

DWORD CVoteStatManager::GetVoteNum(DWORD aPaper, DWORD aQuestion) const
{
    if (aPaper != m_dwPaperHandle)
        return 0;
    DWORD sum = 0;
    for (const _POLLING_DATA_VOTE_STAT* stat : m_VoteStats) {
        if (stat->m_dwPaperHandle == aPaper && stat->m_dwQuestion == aQuestion)
            sum += stat->m_dwCount;
    }
    return sum;
}

DWORD CVoteStatManager::GetVoteNum(DWORD aPaper, DWORD aQuestion, DWORD aAnswer) const
{
    if (aPaper != m_dwPaperHandle)
        return 0;
    const _POLLING_DATA_VOTE_STAT* stat = FindVoteStat(aPaper, aQuestion, aAnswer);
    return stat != nullptr ? stat->m_dwCount : 0;
}

void CVoteStatManager::ClearVotes()
{
    m_Votes.FreeAll();
    m_dwVoteNum = 0;
    m_dwUserNum = 0;
}

void CVoteStatManager::ClearVoteStats()
{
    m_VoteStats.FreeAll();
    m_dwVoteStatNum = 0;
    m_dwUserNum = 0;
}

DWORD CVoteStatManager::GetDataLength() const
{
    return 16 + _POLLING_DATA_VOTE::WIRE_SIZE * static_cast<DWORD>(m_Votes.size()) +
           _POLLING_DATA_VOTE_STAT::WIRE_SIZE * static_cast<DWORD>(m_VoteStats.size());
}

int CVoteStatManager::PopData(CKwMessageBlock& aBlock) const
{
    CKwByteStream stream(aBlock);
    stream << m_dwPaperHandle << m_dwUserNum << m_dwVoteNum << m_dwVoteStatNum;
    for (const _POLLING_DATA_VOTE* vote : m_Votes)
        WriteVote(stream, *vote);
    for (const _POLLING_DATA_VOTE_STAT* stat : m_VoteStats)
        stream << stat->m_dwPaperHandle << stat->m_dwQuestion << stat->m_dwAnswer << stat->m_dwCount;
    return stream.IsGood() ? 1 : 0;
}

int CVoteStatManager::PushData(CKwMessageBlock& aBlock)
{
    ClearVotes();
    ClearVoteStats();
    CKwByteStream stream(aBlock);
    DWORD paper = 0;
    DWORD users = 0;
    DWORD votes = 0;
    DWORD stats = 0;
    stream >> paper >> users >> votes >> stats;
    if (!stream.IsGood()) {
        KW_ERROR_TRACE("CVoteStatManager::PushData, block shorter than its head");
        return 0;
    }
    m_dwPaperHandle = paper;
    unsigned long long need = static_cast<unsigned long long>(votes) * _POLLING_DATA_VOTE::WIRE_SIZE +
                              static_cast<unsigned long long>(stats) * _POLLING_DATA_VOTE_STAT::WIRE_SIZE;
    if (need > aBlock.GetChainedLength()) {
        KW_ERROR_TRACE("CVoteStatManager::PushData, counts " << votes << " and " << stats << " exceed the block");
        return 0;
    }
    bool good = ReadRecords(stream, votes, m_Votes, ReadVote) &&
                ReadRecords(stream, stats, m_VoteStats, [](CKwByteStream& aStream, _POLLING_DATA_VOTE_STAT& aStat) {
                    aStream >> aStat.m_dwPaperHandle >> aStat.m_dwQuestion >> aStat.m_dwAnswer >> aStat.m_dwCount;
                });
    if (!good) {
        KW_ERROR_TRACE("CVoteStatManager::PushData, block cut short");
        ClearVotes();
        ClearVoteStats();
        return 0;
    }
    m_dwUserNum = users;
    m_dwVoteNum = votes;
    m_dwVoteStatNum = stats;
    return 1;
}
