/*
 * Parses the units members address to the Q&A session and answers or redistributes them. HandleQA
 * takes option units first, then command units, whose word picks the action and whose remaining
 * bytes are its data. Nodes pass through Number and go to the whole session; history passes
 * through m_Waiting and m_Tree, which tie a request to a later upload.
 */
#include "KwConfServerQA.h"

#include <cstring>

#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwLog.h"
#include "QuenSvrConfApplicationData.h"

namespace {

constexpr WORD kCommandUnit = 2002;
constexpr WORD kOptionUnit = 2003;
// A node record: id (12), parent (4), text and name (a 16-bit length each), question id (12), state (2), role (4),
// author (12), published (4), count of answers (2).
constexpr size_t kTextLengthAt = 16;
// The size of a record whose text and name are both empty: 12 + 4 + 2 + 2 + 12 + 2 + 4 + 12 + 4 +
// 2.
constexpr size_t kFixedBytes = 56;

// Copied with memcpy because the offsets follow variable texts and need not be aligned. The caller
// checks the range first.
template <class T>
T Read(const std::string& aBytes, size_t aAt)
{
    T value{};
    std::memcpy(&value, aBytes.data() + aAt, sizeof(T));
    return value;
}

template <class T>
void Write(std::string& aBytes, size_t aAt, T aValue)
{
    std::memcpy(aBytes.data() + aAt, &aValue, sizeof(T));
}

} // namespace

std::string CKwConfServerQA::Unit(const std::string& aWord, const std::string& aData)
{
    std::string unit(6, '\0');
    Write<WORD>(unit, 0, kCommandUnit);
    Write<WORD>(unit, 2, kCommandUnit);
    Write<WORD>(unit, 4, static_cast<WORD>(aWord.size()));
    return unit + aWord + aData;
}

// The two lengths are checked one after the other, since the place of the second depends on the
// first. With a text of 5 bytes and a name of 3, the record needs 64 bytes, its question id is at
// 28, its role at 42 and its author at 46. A refused record uses up no number.
bool CKwConfServerQA::Number(bool aQuestion, DWORD aUser, DWORD aRole, std::string& aRecord)
{
    if (aRecord.size() < kFixedBytes)
        return false;
    const size_t text = Read<WORD>(aRecord, kTextLengthAt);
    if (aRecord.size() < kFixedBytes + text)
        return false;
    const size_t name = Read<WORD>(aRecord, kTextLengthAt + 2 + text);
    if (aRecord.size() < kFixedBytes + text + name)
        return false;
    const size_t question = 20 + text + name;
    const DWORD id = ++m_dwLastNode;
    Write<DWORD>(aRecord, 0, id);
    // A question is its own question; an answer keeps the question id its sender wrote.
    if (aQuestion)
        Write<DWORD>(aRecord, question, id);
    Write<DWORD>(aRecord, question + 14, aRole);
    Write<DWORD>(aRecord, question + 18, aUser);
    return true;
}

bool CKwConfServer::HandleQA(CSession& aSession, const CSessMember& aFrom, const std::string& aUnit)
{
    CKwConfServerQA& qa = aSession.qa;
    auto send = [&](const CQuenSID& aTo, const std::string& aBytes) {
        CKwMessageBlock block(static_cast<DWORD>(aBytes.size()));
        (void)block.Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
        CQuenSvrSessApplicationData pdu(aSession.id, aTo, static_cast<DATA_Priority>(2), 2, block);
        SendToMembers(aSession, [&](CSessMember& m) {
            if (m.id == aTo)
                Send(m.peer, pdu);
        });
    };
    // Identifiers are collected first and each is looked up again when its turn comes, because a
    // send may end a peer and change the member list.
    auto toAll = [&](const std::string& aBytes) {
        std::vector<CQuenSID> ids;
        for (const CSessMember& m : aSession.members)
            ids.push_back(m.id);
        for (const CQuenSID& id : ids)
            send(id, aBytes);
    };
    if (aUnit.size() >= 6 && Read<WORD>(aUnit, 0) == kOptionUnit) {
        qa.m_nAutoPublish = Read<int>(aUnit, 2);
        toAll(aUnit.substr(0, 6));
        return true;
    }
    // The size is tested before each read, so the word's length is read only from a unit that
    // holds it.
    if (aUnit.size() < 6 || Read<WORD>(aUnit, 0) != kCommandUnit || aUnit.size() < 6u + Read<WORD>(aUnit, 4)) {
        KW_WARNING_TRACE("CKwConfServer::HandleQA, a unit that is no Q&A command, from " << aFrom.id);
        return true;
    }
    const size_t wordLength = Read<WORD>(aUnit, 4);
    const std::string word = aUnit.substr(6, wordLength);
    std::string data = aUnit.substr(6 + wordLength);
    if (word == "AddNode" || word == "RestoreNode") {
        const CQuenRosterInfo& roster = aFrom.peer->m_Roster;
        if (!qa.Number(word == "AddNode", roster.GetImUserId().m_dwUserId, roster.GetRole(), data)) {
            KW_WARNING_TRACE("CKwConfServer::HandleQA, " << word << " without a whole record, from " << aFrom.id);
            return true;
        }
        KW_INFO_TRACE("CKwConfServer::HandleQA, " << word << " numbered " << qa.m_dwLastNode << " from " << aFrom.id);
        toAll(CKwConfServerQA::Unit(word, data));
    } else if (word == "GetHistory") {
        // Every other member is asked: those whose tree holds questions upload it, the first upload answers.
        std::vector<CQuenSID> others;
        for (const CSessMember& m : aSession.members)
            if (!(m.id == aFrom.id))
                others.push_back(m.id);
        if (others.empty()) {
            if (!qa.m_Tree.empty())
                send(aFrom.id, CKwConfServerQA::Unit("GetHistory", qa.m_Tree));
            return true;
        }
        // Queued before anybody is asked, so that the upload finds the asker waiting.
        qa.m_Waiting.push_back(aFrom.id);
        KW_INFO_TRACE("CKwConfServer::HandleQA, history for " << aFrom.id << " asked of " << others.size()
                                                              << " members");
        for (const CQuenSID& id : others)
            send(id, CKwConfServerQA::Unit("GetHistory", std::string(4, '\0')));
    } else if (word == "UpdateSvrInfo") {
        // A tree's first word counts its nodes: never 0 in a history, which is what tells it from a request.
        if (data.size() < 12 || Read<DWORD>(data, 0) == 0) {
            KW_WARNING_TRACE("CKwConfServer::HandleQA, an upload that is no tree, from " << aFrom.id);
            return true;
        }
        qa.m_Tree = data;
        const std::vector<CQuenSID> waiting = std::move(qa.m_Waiting);
        // With the list emptied, later uploads from other members that were asked only replace the
        // kept tree.
        qa.m_Waiting.clear();
        for (const CQuenSID& id : waiting)
            send(id, CKwConfServerQA::Unit("GetHistory", qa.m_Tree));
    } else {
        KW_WARNING_TRACE("CKwConfServer::HandleQA, " << word << " is no word for the server, from " << aFrom.id);
    }
    return true;
}
