// The sessions' side of the loopback conference server: create and announce, enrol, roster, status, resources,
// channels, data routed by destination, detach and close; the data connection's bind and the voice relay.
#include <algorithm>
#include <cstring>

#include "KwConfServer.h"
#include "KwConfServerPeer.h"
#include "KwConfServerShareData.h"
#include "KwLog.h"
#include "QuenSvrAudioCombineData.h"
#include "QuenSvrAudioDataPdu.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrEnrollSessionRqstPdu.h"
#include "QuenSvrEnrollSessionRspnPdu.h"
#include "QuenSvrQueryUserIdRqstPdu.h"
#include "QuenSvrSessionCreateIndicatePdu.h"
#include "QuenSvrSessionCreateRqstPdu.h"
#include "QuenSvrSessionCreateRspnPdu.h"
#include "QuenSvrShareData.h"
#include "QuenSvrUpdateConfChannelPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"
#include "QuenSvrUpdateSessRosterPdu.h"
#include "QuenSvrUpdateSessUserStatusPdu.h"
#include "QuenSvrUserBindDataChannelRqstPdu.h"
#include "QuenSvrUserBindDataChannelRspnPdu.h"
#include "QuenSvrUserDetachRqstPdu.h"
#include "UpdateSessRoster.h"
#include "FTPduAll.h"

namespace {

// The session kind that shares documents.
constexpr DWORD kDocumentSession = 0x100;

// The server's own identifier: the source of its answers, and the destination of session data
// meant for the server and not for a member or channel.
const CQuenSID kServerSID(KW_CONF_SERVER_SID);
constexpr WORD kVoiceSession = 0x10;
// The voice session's command channel.
constexpr BYTE kVoiceCommandChannel = 4;
// Session number n gets the channel base + n, so session 3 has 0x01610003.
constexpr DWORD kVoiceCommandChannelBase = 0x01610000;
constexpr BYTE kDocumentChannel = 30;
// Each session takes two consecutive ids, base + 2n and base + 2n + 1: session 3 has 0x01620006
// and 0x01620007, session 4 starts at 0x01620008.
constexpr DWORD kDocumentChannelBase = 0x01620000;
// Video: a camera's channel (type 5) gets its id here; kinds 3 and 4 (subscribe, unsubscribe) name the member
// who caused them.
constexpr BYTE kVideoChannel = 5;
// The channel counter is added above the low byte, so counter 2 gives 0x01500211.
constexpr DWORD kVideoChannelBase = 0x01500011;
// The media player: its session speaks on the same two default channels as document sharing, and an owner's
// channel (type 14) gets its id here; later members learn it as they enrol.
constexpr WORD kPlayerSession = 0x200;
constexpr BYTE kPlayerChannel = 14;
constexpr DWORD kPlayerChannelBase = 0x01630000;
// The unit that carries a camera's RTP packet behind its type byte.
constexpr BYTE kVideoDataUnit = 14;
// Application sharing: its all-members channel and its sharing channel (type 13), which only those who joined
// (unit 109) hear; the server grants the one sharer (unit 103) and asks it for a key frame on each join (115).
constexpr DWORD kSharingSession = 0x800;
constexpr BYTE kSharingChannel = 13;
constexpr DWORD kSharingChannelBase = 0x01630000;
constexpr uint32_t kShareRequestUnit = 103;
constexpr uint32_t kShareJoinUnit = 109;
constexpr uint32_t kShareKeyFrameUnit = 115;
// Chat and file transfer speak on the same two default channels as document sharing. The server keeps the files
// offered in a file transfer session (4097) until their sharer withdraws them (4099, reason 3) or leaves, and
// answers a search-file request (4101) itself: 4102 with 0 while the file is offered, 1 when it is gone.
constexpr WORD kChatSession = 0x4;
constexpr WORD kFileSession = 0x8;
// Polling speaks on them too; its units are relayed as they come, and its paper handles are the shared-data
// store's file handles.
constexpr WORD kPollingSession = 0x1000;
// Co-browsing relays its tab and page messages on its session's "def_channel_all".
constexpr WORD kCoBrowseSession = 0x4000;
constexpr int kFileWithdrawn = 3;
// Q&A: its one default channel has a fixed id; units sent to the session server are the server's own part.
constexpr WORD kQASession = 0x400;

// Reads the type from the first four bytes in the machine's byte order. A shorter unit yields 0,
// which is none of the types handled here. The bytes are copied because a string's data need not
// be aligned for a 32-bit read.
uint32_t UnitType(const std::string& aUnit)
{
    uint32_t type = 0;
    if (aUnit.size() >= 4)
        std::memcpy(&type, aUnit.data(), 4);
    return type;
}
// These two are compared with the integer value of an entry's update type, next to UPDATE_TYPE_ADD
// and UPDATE_TYPE_REMOVE.
constexpr int kChannelSubscribe = 3;
constexpr int kChannelUnsubscribe = 4;
// The mixing slots a listener's audio engine plays from (its play channels 1 to 3).
constexpr int kMixSlots = 3;

// Writes the speaker's slot into the top bits of an RTP packet's payload head (version 2, no extension, no
// contributing sources, so the head is at byte 12); other packets pass as they are.
void MarkMixSlot(std::string& aPacket, int aSlot)
{
    // The mask ignores the padding bit, so first bytes 0x80 and 0xA0 both pass, while 0x90 (an
    // extension) and 0x81 (one contributing source) do not, as their payload starts later than
    // byte 12.
    if (aPacket.size() < 14 || (static_cast<unsigned char>(aPacket[0]) & 0xDF) != 0x80) {
        return;
    }
    // The low four bits stay as the speaker sent them: slot 2 turns 0x05 into 0x25.
    aPacket[12] = static_cast<char>((static_cast<unsigned char>(aPacket[12]) & 0x0F) | (aSlot << 4));
}

} // namespace

// An unknown conference counts as one without sessions.
size_t CKwConfServer::SessionCount(const std::string& aConfID) const
{
    auto it = m_Meetings.find(aConfID);
    return it == m_Meetings.end() ? 0 : it->second.sessions.size();
}

// Counts pairs by their data side, the only side whose m_pCommand is set by a bind, so a
// participant with its bound connection counts once.
size_t CKwConfServer::BoundDataCount() const
{
    size_t n = 0;
    for (const auto& peer : m_Peers) {
        n += peer->m_pCommand ? 1 : 0;
    }
    return n;
}

// Closes the bound data connections of a meeting while its participants stay in it; voice for them
// then goes over the command connection. Both pointers of a pair are cleared before Close, so
// neither side is left pointing at a connection that has ended.
void CKwConfServer::DropDataConnections(const std::string& aConfID)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    for (CKwConfServerPeer* pPeer : it->second.members) {
        if (pPeer->m_pData) {
            CKwConfServerPeer* pData = pPeer->m_pData;
            pPeer->m_pData = nullptr;
            pData->m_pCommand = nullptr;
            pData->Close();
        }
    }
}

// The result points into the meeting's vector of sessions and holds only until a session is added
// or erased.
CKwConfServer::CSession* CKwConfServer::FindSession(const std::string& aConfID, const CSessionKey& aKey)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return nullptr;
    }
    for (CSession& s : it->second.sessions) {
        if (s.key == aKey) {
            return &s;
        }
    }
    return nullptr;
}

// Resolves a destination of any of three kinds: the session itself, one of its channels, or a
// member's identifier in it. The member case also serves to find a sender's session when a unit is
// addressed to the server. The first session that matches wins.
CKwConfServer::CSession* CKwConfServer::FindByDestination(const std::string& aConfID, const CQuenSID& aID)
{
    auto it = m_Meetings.find(aConfID);
    if (it == m_Meetings.end()) {
        return nullptr;
    }
    for (CSession& s : it->second.sessions) {
        if (s.id == aID || std::find(s.channels.begin(), s.channels.end(), aID) != s.channels.end()) {
            return &s;
        }
        for (const CSessMember& m : s.members) {
            if (m.id == aID) {
                return &s;
            }
        }
    }
    return nullptr;
}

// The result points into aSession.members, so adding or erasing a member makes it invalid. Copy
// the id or roster first if they are needed later.
CKwConfServer::CSessMember* CKwConfServer::FindMember(CSession& aSession, CKwConfServerPeer* aPeer)
{
    for (CSessMember& m : aSession.members) {
        if (m.peer == aPeer) {
            return &m;
        }
    }
    return nullptr;
}

// Takes the member out of the viewers of each channel but leaves the channel's entry, even when it
// becomes empty. The entry is what marks the channel as one whose pictures go to viewers only.
void CKwConfServer::ForgetViewer(CSession& aSession, const CQuenSID& aMember)
{
    for (auto& [channel, viewers] : aSession.viewers) {
        viewers.erase(std::remove(viewers.begin(), viewers.end(), aMember), viewers.end());
    }
}

// Applies one channel entry to the session's cameras and viewers, which also cover the player's
// channels. Subscriptions change only the viewer list; a removal drops the camera and its viewers;
// an entry for a known id replaces the description and keeps the viewers; a new one is kept only
// if its type is video or player.
void CKwConfServer::KeepCamera(CSession& aSession, const CUpdateChannel& aEntry)
{
    const CQuenChannel& channel = aEntry.m_Channel;
    const DWORD id = channel.GetChannelId().GetBuffer();
    auto camera = std::find_if(aSession.cameras.begin(), aSession.cameras.end(),
                               [&](const CQuenChannel& c) { return c.GetChannelId().GetBuffer() == id; });
    const int kind = static_cast<int>(aEntry.m_UpdateType);
    if (kind == kChannelSubscribe || kind == kChannelUnsubscribe) {
        // A subscription to a channel that was never added, or is already removed, has no effect.
        if (camera == aSession.cameras.end()) {
            return;
        }
        std::vector<CQuenSID>& viewers = aSession.viewers[id];
        // Taken out first in both cases, so a member that subscribes twice is still listed once.
        viewers.erase(std::remove(viewers.begin(), viewers.end(), aEntry.m_Id), viewers.end());
        if (kind == kChannelSubscribe) {
            viewers.push_back(aEntry.m_Id);
        }
    } else if (aEntry.m_UpdateType == UPDATE_TYPE_REMOVE) {
        if (camera != aSession.cameras.end()) {
            aSession.cameras.erase(camera);
        }
        aSession.viewers.erase(id);
    } else if (camera != aSession.cameras.end()) {
        *camera = channel;
    } else if (channel.GetChannelType() == kVideoChannel || channel.GetChannelType() == kPlayerChannel) {
        aSession.cameras.push_back(channel);
        // Creates an empty viewer list on purpose. Without it the relay would find no entry for
        // the channel and send the pictures to every other member as ordinary channel data.
        aSession.viewers[id];
    }
}

// Finds the session in which aPeer itself is enrolled under aID. Both must match, so an identifier
// that belongs to another member yields null, as does an unknown conference. The caller then drops
// the request; aWhat only names it in the log.
CKwConfServer::CSession* CKwConfServer::FindOwnSession(const std::string& aConfID, CKwConfServerPeer* aPeer,
                                                       const CQuenSID& aID, const char* aWhat)
{
    auto it = m_Meetings.find(aConfID);
    if (it != m_Meetings.end()) {
        for (CSession& s : it->second.sessions) {
            const CSessMember* pMember = FindMember(s, aPeer);
            if (pMember && pMember->id == aID) {
                return &s;
            }
        }
    }
    KW_WARNING_TRACE("CKwConfServer::HandleSessionUnit, " << aWhat
                                                          << " refused: not the sender's own in a session, src=" << aID
                                                          << ",node=" << aPeer->m_Roster.GetUserId());
    return nullptr;
}

// aSend receives copies, so anything it changes in a member is lost. It must not rely on pointers
// into aSession.members taken before the loop.
void CKwConfServer::SendToMembers(CSession& aSession, const std::function<void(CSessMember&)>& aSend)
{
    // A copy: a send may end a peer, and the members with it.
    std::vector<CSessMember> members = aSession.members;
    for (CSessMember& m : members) {
        aSend(m);
    }
}

// Ends the member's part in sharing both as a viewer and as the sharer. If it held the right to
// share, the right is free again and the next start request is granted.
void CKwConfServer::ForgetSharing(CSession& aSession, const CQuenSID& aMember)
{
    std::vector<CQuenSID>& joined = aSession.sharingMembers;
    joined.erase(std::remove(joined.begin(), joined.end(), aMember), joined.end());
    if (aSession.sharer == aMember)
        aSession.sharer = CQuenSID();
}

// Returns true when the unit has been dealt with here and false when the caller is to relay it by
// its destination. Units for the server and data on the sharing channel end here. A share request
// is answered here and then relayed as well, so the other members see it too.
bool CKwConfServer::HandleSharing(CSession& aSession, CKwConfServerPeer* aPeer, const CQuenSID& aFrom,
                                  const CQuenSID& aDst, const std::string& aUnit, CQuenSvrPduBase& aPdu)
{
    auto answer = [&](const CQuenSID& aTo, const std::string& aBytes) {
        CKwMessageBlock block(static_cast<DWORD>(aBytes.size()));
        (void)block.Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
        CQuenSvrSessApplicationData pdu(kServerSID, aTo, static_cast<DATA_Priority>(3), 2, block);
        for (CSessMember& m : aSession.members) {
            if (m.id == aTo)
                Send(m.peer, pdu);
        }
    };
    const uint32_t type = UnitType(aUnit);
    if (aDst == kServerSID) {
        // 109: the sender joins (1) or leaves (0) the sharing channel; only itself, whatever SID the unit names.
        if (type != kShareJoinUnit || aUnit.size() < 5) {
            KW_INFO_TRACE("CKwConfServer::HandleSharing, unit " << type << " for the server ignored, from=" << aFrom);
            return true;
        }
        std::vector<CQuenSID>& joined = aSession.sharingMembers;
        const bool in = std::find(joined.begin(), joined.end(), aFrom) != joined.end();
        // A repeated join, a leave by someone who is not in, or another value changes nothing.
        // Each member is therefore listed at most once, and a repeated join asks the sharer for no
        // second key frame.
        if (aUnit[4] == 1 && !in) {
            joined.push_back(aFrom);
            // The newcomer needs a whole picture.
            if (!aSession.sharer.IsNull() && !(aSession.sharer == aFrom)) {
                // The key frame request is the four-byte type alone, with nothing behind it.
                const uint32_t key = kShareKeyFrameUnit;
                answer(aSession.sharer, std::string(reinterpret_cast<const char*>(&key), 4));
            }
        } else if (aUnit[4] == 0 && in) {
            joined.erase(std::remove(joined.begin(), joined.end(), aFrom), joined.end());
        }
        return true;
    }
    if (aDst == aSession.sharingChannel) {
        // Picture data reaches those who joined, not the sender.
        for (CSessMember& m : aSession.members) {
            if (m.peer != aPeer && std::find(aSession.sharingMembers.begin(), aSession.sharingMembers.end(), m.id) !=
                                       aSession.sharingMembers.end())
                Send(m.peer, aPdu);
        }
        // Also true when nobody has joined. The channel is in aSession.channels as well, so
        // returning false would let the caller send the picture to all other members.
        return true;
    }
    if (type == kShareRequestUnit && aUnit.size() >= 9) {
        // 103: a start request is granted (2) when nobody else shares, else refused (3); a stop frees the right.
        const uint8_t state = static_cast<uint8_t>(aUnit[8]);
        if (state == 0) {
            // The present sharer may ask again and is granted again. With A sharing, a start from
            // B is refused and A keeps the right.
            const bool granted = aSession.sharer.IsNull() || aSession.sharer == aFrom;
            if (granted)
                aSession.sharer = aFrom;
            // Bytes 4 to 7 go back as they came, and only the state byte is replaced. Anything
            // after byte 8 is left out of the reply.
            std::string reply = aUnit.substr(0, 9);
            reply[8] = static_cast<char>(granted ? 2 : 3);
            answer(aFrom, reply);
        } else if (state == 1 && aSession.sharer == aFrom) {
            aSession.sharer = CQuenSID();
        }
    }
    // Not consumed: requests, and units of other types on the session's other destinations,
    // continue through the caller's normal routing.
    return false;
}

// Follows the file units that pass through a session to keep its list of offers. Offers and status
// units return false and are still relayed; only a search is answered here and returns true. An
// empty unit, or one that cannot be parsed, is relayed unchanged.
bool CKwConfServer::HandleFileTransfer(CSession& aSession, const CQuenSID& aFrom, const std::string& aUnit)
{
    // The block borrows aUnit's bytes and must not free them; the string stays their owner and has
    // to live as long as the block.
    CKwMessageBlock block(static_cast<DWORD>(aUnit.size()), aUnit.data(), CKwMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(aUnit.size()));
    std::unique_ptr<CFTPdu> pdu(aUnit.empty() ? nullptr : CFTPdu::StreamFrom(block));
    if (pdu == nullptr)
        return false;
    switch (pdu->GetPduType()) {
    case FT_PDU_SHARE_FILE_REQUEST:
        // A later offer under the same handle replaces the earlier one, and with it the member
        // entitled to withdraw the file.
        aSession.offered[static_cast<const CFTPduShareFileRequest&>(*pdu).GetFileHandle()] = aFrom;
        return false;
    case FT_PDU_FILE_STATUS: {
        const auto& status = static_cast<const CFTPduFileStatus&>(*pdu);
        auto offer = aSession.offered.find(status.GetFileHandle());
        // Only its sharer withdraws a file.
        if (status.GetReason() == kFileWithdrawn && offer != aSession.offered.end() && offer->second == aFrom)
            aSession.offered.erase(offer);
        return false;
    }
    case FT_PDU_SEARCH_FILE_REQUEST: {
        const auto& search = static_cast<const CFTPduSearchFileRequest&>(*pdu);
        // Only the handle decides the result. The name and type are copied from the request into
        // the answer without being compared.
        const WORD result = aSession.offered.count(search.GetFileHandle()) != 0 ? 0 : 1;
        CFTPduSearchFileResponse answer(search.GetFileName(), search.GetFileHandle(), search.GetFileType(), result);
        CKwMessageBlock out(answer.GetStreamLength());
        CKwByteStream stream(out);
        answer.StreamTo(stream);
        CQuenSvrSessApplicationData reply(kServerSID, aFrom, static_cast<DATA_Priority>(1), 2, out);
        for (CSessMember& m : aSession.members) {
            if (m.id == aFrom)
                Send(m.peer, reply);
        }
        KW_INFO_TRACE("CKwConfServer::HandleFileTransfer, search for file " << search.GetFileHandle() << " from "
                                                                            << aFrom << ": " << result);
        return true;
    }
    default:
        return false;
    }
}

// Removes a peer from all sessions of its meeting and tells the remaining members of each. A
// session stays even if its last member leaves; it ends when it is closed or with its meeting.
void CKwConfServer::LeaveSessions(CKwConfServerPeer* aPeer)
{
    auto it = m_Meetings.find(aPeer->m_ConfID);
    if (it == m_Meetings.end()) {
        return;
    }
    for (CSession& s : it->second.sessions) {
        CSessMember* pMember = FindMember(s, aPeer);
        if (!pMember) {
            continue;
        }
        // The removal notice and all cleanup by id come before the erase, because pMember points
        // into the vector that the erase changes.
        CUpdateSessRoster gone(UPDATE_TYPE_REMOVE, pMember->roster);
        ForgetViewer(s, pMember->id);
        ForgetSharing(s, pMember->id);
        // Files offered by the leaver are dropped, so a later search for them answers 1. The
        // iterator comes from erase when an entry goes, as the erased one can no longer be
        // advanced.
        for (auto offer = s.offered.begin(); offer != s.offered.end();)
            offer = offer->second == pMember->id ? s.offered.erase(offer) : std::next(offer);
        // The pointer difference gives the member's index: the third member yields begin() + 2.
        s.members.erase(s.members.begin() + (pMember - s.members.data()));
        SendToMembers(s, [&](CSessMember& m) {
            CQuenSvrUpdateSessRosterPdu pdu(s.id, m.id, s.key, 1, &gone);
            Send(m.peer, pdu);
        });
    }
}

// Relays one voice packet to the other members of the voice session in which the speaker is
// enrolled. It may arrive on the command connection or on the bound data connection; either way it
// counts as the participant's. Empty packets, packets above 65535 bytes and those of an unknown
// meeting are dropped without a reply.
void CKwConfServer::SendVoice(CKwConfServerPeer* aPeer, const std::string& aBytes)
{
    CKwConfServerPeer* pOwner = aPeer->m_pCommand ? aPeer->m_pCommand : aPeer;
    auto it = m_Meetings.find(pOwner->m_ConfID);
    if (it == m_Meetings.end() || aBytes.empty() || aBytes.size() > 65535) {
        return;
    }
    for (CSession& s : it->second.sessions) {
        CSessMember* pFrom = s.key.nSessionType == kVoiceSession ? FindMember(s, pOwner) : nullptr;
        if (!pFrom) {
            continue;
        }
        // Copied because pFrom points into the member list, which may change during the sends.
        const CQuenSID from = pFrom->id;
        std::string bytes = aBytes;
        // The slot follows the speaker's position in the member list: positions 0, 1, 2 and 3 give
        // slots 1, 2, 3 and 1. It can change when an earlier member leaves, and the fourth speaker
        // shares a slot with the first.
        MarkMixSlot(bytes, static_cast<int>((pFrom - s.members.data()) % kMixSlots) + 1);
        if (m_OnVoice) {
            m_OnVoice(from, bytes);
        }
        SendToMembers(s, [&](CSessMember& m) {
            if (m.peer == pOwner) {
                return;
            }
            // One packet per unit: the mix of a single speaker.
            CKwMessageBlock packet(static_cast<DWORD>(bytes.size()));
            packet.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
            MIX_SELECTED_CHANNEL channel;
            channel.pPacket = &packet;
            CQuenSvrAudioCombineData pdu(from, m.id, &channel, 1);
            // Voice prefers the listener's data connection and uses the command connection while
            // none is bound.
            Send(m.peer->m_pData ? m.peer->m_pData : m.peer, pdu);
        });
    }
}

// Turns on shared data for the server. A second call keeps the existing object and its state.
// Until the first call, share-data units are dropped and the calls that pass events on to it do
// nothing.
void CKwConfServer::ServeSharedData()
{
    if (!m_pShareData) {
        m_pShareData.reset(new CKwConfServerShareData(this));
    }
}

// Zero also means that shared data is not being served, not only that nobody was admitted.
size_t CKwConfServer::SharedDataMembers(const std::string& aConfID) const
{
    return m_pShareData ? m_pShareData->AdmittedCount(aConfID) : 0;
}

// Called by a peer once its waiting queue has been emptied, so that shared data held up by a slow
// connection can continue.
void CKwConfServer::OnPeerCanSend(CKwConfServerPeer* aPeer)
{
    if (m_pShareData) {
        m_pShareData->OnPeerCanSend(aPeer);
    }
}

void CKwConfServer::EndSharedData(const std::string& aConfID)
{
    if (m_pShareData) {
        m_pShareData->OnMeetingEnded(aConfID);
    }
}

// Handles one unit by its type and returns true once the type is known, even if the request was
// refused or dropped; false leaves the unit to the caller. aStep.result is the outcome to report
// for creating, enrolling and binding: a value other than 0 is answered as it stands and changes
// nothing.
bool CKwConfServer::HandleSessionUnit(CKwConfServerPeer* aFrom, CQuenSvrPduBase& aPdu, const CStep& aStep)
{
    // A unit on a bound data connection is its participant's.
    CKwConfServerPeer* aPeer = aFrom->m_pCommand ? aFrom->m_pCommand : aFrom;
    const std::string conf = aPeer->m_ConfID;
    switch (aPdu.GetType()) {
    case QUEN_PDU_SESSION_CREATE_RQST: {
        const CQuenSvrSessionCreateRqstPdu& rqst = static_cast<const CQuenSvrSessionCreateRqstPdu&>(aPdu);
        const CSessionKey key = rqst.GetSessionKey();
        CQuenSvrSessionCreateRspnPdu rspn(kServerSID, aPeer->m_Roster.GetUserId(), key, aStep.result);
        Send(aPeer, rspn);
        // The response is sent before any indication. A peer not yet enrolled in the conference
        // gets its response too, but no session is created for it.
        if (aStep.result != 0 || !aPeer->m_bEnrolled) {
            return true;
        }
        CSession* pSession = FindSession(conf, key);
        const bool created = pSession == nullptr;
        // A key names at most one session in a meeting. When it exists already, nothing is created
        // and only the requester is told of it, under the existing session's id.
        if (created) {
            CSession s;
            s.key = key;
            s.id = CQuenSID(CQuenSID::SID_TYPE_4, 1, m_dwNextSession, 0, 0);
            // Each default channel is entered twice: in own, which describes it to members as they
            // enrol, and in channels, by which data is routed. With only the first, members would
            // know a channel on which nothing is relayed.
            if (key.nSessionType == kVoiceSession) {
                const CQuenSID channel(kVoiceCommandChannelBase + m_dwNextSession);
                s.own.push_back(CQuenChannel(channel, s.id, kVoiceCommandChannel, "def_channel_all", 0));
                s.channels.push_back(channel);
            } else if (key.nSessionType == kDocumentSession || key.nSessionType == kPlayerSession ||
                       key.nSessionType == kChatSession || key.nSessionType == kFileSession ||
                       key.nSessionType == kPollingSession) {
                // Document sharing speaks on two channels of its own session, told to each member as it enrols.
                const CQuenSID all(kDocumentChannelBase + 2 * m_dwNextSession);
                const CQuenSID allUser(kDocumentChannelBase + 2 * m_dwNextSession + 1);
                s.own.push_back(CQuenChannel(all, s.id, kDocumentChannel, "def_channel_all", 0));
                s.own.push_back(CQuenChannel(allUser, s.id, kDocumentChannel, "def_channel_alluser", 0));
                s.channels.push_back(all);
                s.channels.push_back(allUser);
            } else if (key.nSessionType == kQASession) {
                // This id does not depend on the session number, unlike the default channels of
                // the other kinds.
                const CQuenSID all(KW_CONF_SERVER_QA_CHANNEL);
                s.own.push_back(CQuenChannel(all, s.id, kDocumentChannel, "def_channel_all", 0));
                s.channels.push_back(all);
            } else if (key.nSessionType == kCoBrowseSession) {
                const CQuenSID all(kDocumentChannelBase + 2 * m_dwNextSession);
                const CQuenSID allUser(kDocumentChannelBase + 2 * m_dwNextSession + 1);
                s.own.push_back(CQuenChannel(all, s.id, kDocumentChannel, "def_channel_all", 0));
                s.own.push_back(CQuenChannel(allUser, s.id, kDocumentChannel, "def_channel_alluser", 0));
                s.channels.push_back(all);
                s.channels.push_back(allUser);
            } else if (key.nSessionType == kSharingSession) {
                const CQuenSID all(kSharingChannelBase + 2 * m_dwNextSession);
                const CQuenSID sharing(kSharingChannelBase + 2 * m_dwNextSession + 1);
                s.own.push_back(CQuenChannel(all, s.id, kDocumentChannel, "def_channel_all", 0));
                s.own.push_back(CQuenChannel(sharing, s.id, kSharingChannel, "as_channel", 0));
                s.channels.push_back(all);
                s.channels.push_back(sharing);
                // Kept apart from the general list so that HandleSharing can recognise picture
                // data by its destination.
                s.sharingChannel = sharing;
            }
            ++m_dwNextSession;
            m_Meetings[conf].sessions.push_back(s);
            // Taken after push_back, which may move the sessions and make earlier pointers to them
            // invalid.
            pSession = &m_Meetings[conf].sessions.back();
        }
        // Copied out, so that the announcements do not depend on pSession while sends are under
        // way.
        const CQuenSID sessID = pSession->id;
        const CQuenSID creator = aPeer->m_Roster.GetUserId();
        auto announce = [&](CKwConfServerPeer* aTo) {
            CQuenSvrSessionCreateIndicatePdu ind(kServerSID, aTo->m_Roster.GetUserId(), sessID, creator, key,
                                                 rqst.GetUserData(), CQuenSID(KW_CONF_SERVER_ALL_CHANNEL),
                                                 CQuenSID(KW_CONF_SERVER_ALLUSER_CHANNEL), CQuenSID());
            Send(aTo, ind);
        };
        if (created) {
            // A copy of the list, since a send may end a peer and change the meeting's members
            // during the loop.
            const std::vector<CKwConfServerPeer*> members = m_Meetings[conf].members;
            for (CKwConfServerPeer* pPeer : members) {
                announce(pPeer);
            }
        } else {
            announce(aPeer);
        }
        return true;
    }
    case QUEN_PDU_SESSION_CLOSED_RQST: {
        const CQuenSvrSessionClosedRqstPdu& rqst = static_cast<const CQuenSvrSessionClosedRqstPdu&>(aPdu);
        auto it = m_Meetings.find(conf);
        if (it == m_Meetings.end()) {
            return true;
        }
        std::vector<CSession>& sessions = it->second.sessions;
        auto s = std::find_if(sessions.begin(), sessions.end(),
                              [&](const CSession& x) { return x.key == rqst.GetSessionKey(); });
        // Closing a session that does not exist, or was closed before, is silently ignored: no
        // answer and no indication.
        if (s == sessions.end()) {
            return true;
        }
        // The key is copied before the erase, after which s no longer refers to the session.
        // Members, channels, resources, kept documents and the rest of its state go with it, and a
        // later create under the same key starts afresh.
        const CSessionKey key = s->key;
        sessions.erase(s);
        CQuenSvrSessionClosedIndicatePdu ind(aPeer->m_Roster.GetUserId(), CQuenSID(), key, rqst.GetResult());
        Broadcast(conf, ind);
        return true;
    }
    case QUEN_PDU_ENROLL_SESSION_RQST: {
        const CQuenSvrEnrollSessionRqstPdu& rqst = static_cast<const CQuenSvrEnrollSessionRqstPdu&>(aPdu);
        CSession* pSession = FindSession(conf, rqst.GetSessionkey());
        if (!pSession) {
            // Without a session, the response carries null identifiers and KW_ERROR_NOT_FOUND.
            CQuenSvrEnrollSessionRspnPdu rspn(kServerSID, aPeer->m_Roster.GetUserId(), rqst.GetSessionkey(), CQuenSID(),
                                              CQuenSID(), CQuenSID(), KW_ERROR_NOT_FOUND);
            Send(aPeer, rspn);
            return true;
        }
        const int result = aStep.result;
        CSessMember* pMember = FindMember(*pSession, aPeer);
        // A member that enrols again is given the identifier it already has.
        CQuenSID id = pMember ? pMember->id : CQuenSID();
        if (result == 0 && !pMember) {
            // The member's identifier: its node with the session's number as the sequence.
            const CQuenSID node = aPeer->m_Roster.GetUserId();
            // With node 0x01000500 and a session sequence of 3, the member becomes 0x01000503. The
            // same node thus has different identifiers in sessions 3 and 4, and a destination
            // tells which of them is meant.
            id = CQuenSID(node.GetBuffer() | (pSession->id.GetNodeSequence() & 0xFF));
            CSessRosterInfo roster = rqst.GetRosterInfo();
            // The client's roster entry is stored under the assigned identifier, so that the
            // roster updates name the member as its data will.
            roster.SetUserId(id);
            pSession->members.push_back({aPeer, id, roster});
        }
        CQuenSvrEnrollSessionRspnPdu rspn(kServerSID, aPeer->m_Roster.GetUserId(), pSession->key, id, kServerSID,
                                          pSession->id, result);
        Send(aPeer, rspn);
        // A failed or repeated enrolment ends with the response. The roster, resources, channels
        // and documents below are sent once, at the first successful one.
        if (result != 0 || pMember) {
            return true;
        }
        // The newcomer gets the whole session roster, the others the newcomer.
        std::vector<CUpdateSessRoster> all;
        for (const CSessMember& m : pSession->members) {
            all.push_back(CUpdateSessRoster(UPDATE_TYPE_ADD, m.roster));
        }
        // The newcomer was just appended, so it is the last member.
        CUpdateSessRoster one(UPDATE_TYPE_ADD, pSession->members.back().roster);
        CSession& session = *pSession;
        SendToMembers(session, [&](CSessMember& m) {
            if (m.peer == aPeer) {
                CQuenSvrUpdateSessRosterPdu pdu(session.id, m.id, session.key, static_cast<WORD>(all.size()),
                                                all.data());
                Send(m.peer, pdu);
            } else {
                CQuenSvrUpdateSessRosterPdu pdu(session.id, m.id, session.key, 1, &one);
                Send(m.peer, pdu);
            }
        });
        // State set before the newcomer came is now told to it alone, as additions; the others
        // heard of it when it changed. Empty lists send no unit.
        if (!session.resources.empty()) {
            std::vector<CUpdateResource> resources;
            for (const CQuenResource& r : session.resources) {
                resources.push_back(CUpdateResource(r, UPDATE_TYPE_ADD));
            }
            CQuenSvrUpdateSessResourceIndicationPdu ind(session.id, id, static_cast<WORD>(resources.size()),
                                                        resources.data());
            Send(aPeer, ind);
        }
        if (!session.own.empty() || !session.cameras.empty()) {
            std::vector<CUpdateChannel> channels;
            // Default channels come first, then the cameras and player channels that are already
            // open. Without the second list a late member could not learn which channels it may
            // subscribe to.
            for (const std::vector<CQuenChannel>* list : {&session.own, &session.cameras}) {
                for (const CQuenChannel& c : *list) {
                    channels.push_back(CUpdateChannel(c, UPDATE_TYPE_ADD));
                }
            }
            CQuenSvrUpdateSessChannelIndicationPdu ind(session.id, id, static_cast<WORD>(channels.size()),
                                                       channels.data());
            Send(aPeer, ind);
        }
        if (session.key.nSessionType == kDocumentSession) {
            // Each kept unit travels in its own PDU and in the order of EnrolInfo, so that
            // documents arrive before the annotations on them.
            for (const std::string& info : session.docs.EnrolInfo()) {
                CKwMessageBlock block(static_cast<DWORD>(info.size()));
                (void)block.Write(info.data(), static_cast<DWORD>(info.size()));
                CQuenSvrSessApplicationData pdu(kServerSID, id, static_cast<DATA_Priority>(0), 1, block);
                Send(aPeer, pdu);
            }
        }
        return true;
    }
    case QUEN_PDU_USER_DETACH_RQST: {
        CSession* pSession = FindOwnSession(conf, aPeer, aPdu.GetsrcID(), "detach");
        CSessMember* pMember = pSession ? FindMember(*pSession, aPeer) : nullptr;
        if (!pMember) {
            return true;
        }
        // Everything that needs pMember happens before the erase below, which makes the pointer
        // invalid.
        CUpdateSessRoster gone(UPDATE_TYPE_REMOVE, pMember->roster);
        ForgetViewer(*pSession, pMember->id);
        ForgetSharing(*pSession, pMember->id);
        pSession->members.erase(pSession->members.begin() + (pMember - pSession->members.data()));
        CSession& session = *pSession;
        // Runs after the removal, so the one who detaches gets no notice, only those who stay.
        SendToMembers(session, [&](CSessMember& m) {
            CQuenSvrUpdateSessRosterPdu pdu(session.id, m.id, session.key, 1, &gone);
            Send(m.peer, pdu);
        });
        return true;
    }
    case QUEN_PDU_UPDATE_SESS_RESOURCE: {
        const CQuenSvrUpdateConfResourcePdu& rqst = static_cast<const CQuenSvrUpdateConfResourcePdu&>(aPdu);
        CSession* pSession = FindOwnSession(conf, aPeer, rqst.GetsrcID(), "resource update");
        if (!pSession) {
            return true;
        }
        const CUpdateResource* pUpdates = rqst.GetUpdateResources();
        for (WORD i = 0; pUpdates && i < rqst.GetNumResource(); ++i) {
            std::vector<CQuenResource>& kept = pSession->resources;
            // At most one resource is kept for each type: an update replaces the kept one of its
            // type, a removal drops it, and removing an absent type does nothing.
            const RESOURCE_TYPE type = pUpdates[i].m_Resource.GetType();
            auto it =
                std::find_if(kept.begin(), kept.end(), [&](const CQuenResource& r) { return r.GetType() == type; });
            if (pUpdates[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                if (it != kept.end()) {
                    kept.erase(it);
                }
            } else if (it != kept.end()) {
                *it = pUpdates[i].m_Resource;
            } else {
                kept.push_back(pUpdates[i].m_Resource);
            }
        }
        // The update goes out as received and to the sender as well, which thereby sees it
        // confirmed.
        SendToMembers(*pSession, [&](CSessMember& m) {
            CQuenSvrUpdateSessResourceIndicationPdu ind(rqst.GetsrcID(), m.id, rqst.GetNumResource(),
                                                        rqst.GetUpdateResources());
            Send(m.peer, ind);
        });
        return true;
    }
    case QUEN_PDU_UPDATE_SESS_CHANNEL: {
        const CQuenSvrUpdateConfChannelPdu& rqst = static_cast<const CQuenSvrUpdateConfChannelPdu&>(aPdu);
        CSession* pSession = FindOwnSession(conf, aPeer, rqst.GetsrcID(), "channel update");
        if (!pSession) {
            return true;
        }
        CUpdateChannel* pChannels = rqst.GetUpdateChannels();
        for (WORD i = 0; pChannels && i < rqst.GetNumChannel(); ++i) {
            CUpdateChannel& entry = pChannels[i];
            const int kind = static_cast<int>(entry.m_UpdateType);
            // An id of 0 in an added video channel asks the server for one; an id already set is
            // left alone.
            if (kind == UPDATE_TYPE_ADD && entry.m_Channel.GetChannelType() == kVideoChannel &&
                entry.m_Channel.GetChannelId().GetBuffer() == 0) {
                // Written into the request's own entry. The indication below is built from the
                // same entries, so all members, the requester included, learn the assigned id.
                entry.m_Channel.SetChannelId(CQuenSID(kVideoChannelBase + (m_dwNextVideoChannel++ << 8)));
            }
            if (kind == UPDATE_TYPE_ADD && entry.m_Channel.GetChannelType() == kPlayerChannel &&
                entry.m_Channel.GetChannelId().GetBuffer() == 0) {
                // Player and video channels draw on one counter, so a number used for one kind is
                // skipped by the other.
                entry.m_Channel.SetChannelId(CQuenSID(kPlayerChannelBase + (m_dwNextVideoChannel++ << 8)));
            }
            if (kind == kChannelSubscribe || kind == kChannelUnsubscribe) {
                // Replaces whatever member the entry names with the sender, so a member can
                // subscribe or unsubscribe only itself. The indication then carries the replaced
                // id.
                entry.m_Id = rqst.GetsrcID();
                KeepCamera(*pSession, entry);
                // A subscription does not open or close a channel, so the routing list below stays
                // as it is.
                continue;
            }
            KeepCamera(*pSession, entry);
            const CQuenSID channel = pChannels[i].m_Channel.GetChannelId();
            std::vector<CQuenSID>& list = pSession->channels;
            if (pChannels[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                list.erase(std::remove(list.begin(), list.end(), channel), list.end());
            } else if (std::find(list.begin(), list.end(), channel) == list.end()) {
                // Added only if absent: an update of an open channel does not list it twice.
                list.push_back(channel);
            }
        }
        SendToMembers(*pSession, [&](CSessMember& m) {
            CQuenSvrUpdateSessChannelIndicationPdu ind(rqst.GetsrcID(), m.id, rqst.GetNumChannel(), pChannels);
            Send(m.peer, ind);
        });
        return true;
    }
    case QUEN_PDU_UPDATE_SESS_USER_STATUS: {
        const CQuenSvrUpdateSessUserStatusPdu& rqst = static_cast<const CQuenSvrUpdateSessUserStatusPdu&>(aPdu);
        CSession* pSession = FindOwnSession(conf, aPeer, rqst.GetsrcID(), "user status");
        if (!pSession) {
            return true;
        }
        // Relayed to all members, the sender included, but not stored: a member who enrols later
        // is not told of earlier status changes.
        SendToMembers(*pSession, [&](CSessMember& m) {
            CQuenSvrUpdateSessUserStatusPdu ind(rqst.GetsrcID(), m.id, rqst.GetUpdatedID(), rqst.GetOldStatus(),
                                                rqst.GetNewStatus());
            Send(m.peer, ind);
        });
        return true;
    }
    case QUEN_PDU_QUERY_USER_ID_RQST: {
        const CQuenSvrQueryUserIdRqstPdu& rqst = static_cast<const CQuenSvrQueryUserIdRqstPdu&>(aPdu);
        CSession* pSession = FindOwnSession(conf, aPeer, rqst.GetsrcID(), "user query");
        if (!pSession) {
            return true;
        }
        // If no member of the session belongs to the queried node, the answer is the queried
        // identifier itself.
        CQuenSID answer = rqst.GetQueryNodeID();
        for (const CSessMember& m : pSession->members) {
            // Compares only the node part, because a member's identifier in the session differs
            // from its conference one in the sequence.
            if (m.id.GetNodeId() == rqst.GetQueryNodeID().GetNodeId()) {
                answer = m.id;
            }
        }
        CQuenSvrQueryUserIdRspnPdu rspn(pSession->id, rqst.GetsrcID(), answer);
        Send(aPeer, rspn);
        return true;
    }
    case QUEN_PDU_SESS_APPLICATION_DATA: {
        const CQuenSID dst = aPdu.GetdstID();
        // A unit for the server itself belongs to the sender's session.
        CSession* pSession = FindByDestination(conf, dst == kServerSID ? aPdu.GetsrcID() : dst);
        if (!pSession) {
            KW_INFO_TRACE("CKwConfServer::HandleUnit, session data for no session, dst=" << dst);
            return true;
        }
        const CSessMember* pFrom = FindMember(*pSession, aPeer);
        // The source must be the sender's own identifier in the very session the unit goes to. The
        // check stands before all special handling, so the handlers below can take pFrom->id as
        // the sender.
        if (!pFrom || !(pFrom->id == aPdu.GetsrcID())) {
            KW_WARNING_TRACE("CKwConfServer::HandleSessionUnit, session data refused: not the sender's own in the "
                             "session, src="
                             << aPdu.GetsrcID() << ",node=" << aPeer->m_Roster.GetUserId());
            return true;
        }
        if (pSession->key.nSessionType == kSharingSession) {
            const CKwMessageBlock* pUnit = static_cast<const CQuenSvrConfApplicationData&>(aPdu).GetData();
            const CKwString flat = pUnit ? pUnit->FlattenChained() : CKwString();
            // The length is passed along because a unit is binary and may contain zero bytes, at
            // which a plain C string would end.
            if (HandleSharing(*pSession, aPeer, pFrom->id, dst, std::string(flat.data(), flat.length()), aPdu))
                return true;
        }
        // Only units addressed to the session itself are commands to the server. Those for the Q&A
        // channel fall through and are relayed like other channel data.
        if (pSession->key.nSessionType == kQASession && dst == pSession->id) {
            const CKwMessageBlock* pUnit = static_cast<const CQuenSvrConfApplicationData&>(aPdu).GetData();
            const CKwString flat = pUnit ? pUnit->FlattenChained() : CKwString();
            return HandleQA(*pSession, *pFrom, std::string(flat.data(), flat.length()));
        }
        if (pSession->key.nSessionType == kFileSession) {
            const CKwMessageBlock* pUnit = static_cast<const CQuenSvrConfApplicationData&>(aPdu).GetData();
            const CKwString flat = pUnit ? pUnit->FlattenChained() : CKwString();
            if (HandleFileTransfer(*pSession, pFrom->id, std::string(flat.data(), flat.length())))
                return true;
        }
        const bool toChannel =
            std::find(pSession->channels.begin(), pSession->channels.end(), dst) != pSession->channels.end();
        // The voice command channel carries the host's word to every member, its own included.
        const bool toAll = std::any_of(pSession->own.begin(), pSession->own.end(), [&](const CQuenChannel& c) {
            return c.GetChannelId() == dst && c.GetChannelType() == kVoiceCommandChannel;
        });
        // A camera's pictures go only to those who view it (a copy: a send may end a peer).
        const DWORD flag = aPdu.GetDataFlag();
        auto found = pSession->viewers.find(dst.GetBuffer());
        const bool toViewers = flag >= 4 && flag <= 8 && found != pSession->viewers.end();
        const std::vector<CQuenSID> viewers = toViewers ? found->second : std::vector<CQuenSID>();
        const CKwMessageBlock* pData = static_cast<const CQuenSvrConfApplicationData&>(aPdu).GetData();
        if (toViewers && m_OnVideo && pData) {
            const CKwString flat = pData->FlattenChained();
            // The type byte is cut off, so the hook gets the bare RTP packet; a unit holding
            // nothing but that byte is skipped. The hook runs once for each unit, however many
            // viewers there are.
            if (flat.length() > 1 && static_cast<BYTE>(flat.data()[0]) == kVideoDataUnit) {
                m_OnVideo(dst, std::string(flat.data() + 1, flat.length() - 1));
            }
        }
        // Three routes: pictures go to the channel's viewers, channel data to everyone but the
        // sender, and anything else to the one member whose identifier is the destination. If that
        // matches nobody, the unit goes nowhere.
        SendToMembers(*pSession, [&](CSessMember& m) {
            if (toViewers) {
                if (m.peer != aPeer && std::find(viewers.begin(), viewers.end(), m.id) != viewers.end()) {
                    Send(m.peer, aPdu);
                }
            } else if (toAll || (toChannel ? m.peer != aPeer : m.id == dst)) {
                Send(m.peer, aPdu);
            }
        });
        // What a document-sharing session announces to all is told again to those who enrol later.
        if (toChannel && pSession->key.nSessionType == kDocumentSession && pData) {
            const CKwString flat = pData->FlattenChained();
            pSession->docs.OnUnit(std::string(flat.data(), flat.length()));
        }
        return true;
    }
    case QUEN_PDU_USER_BIND_DATA_CHANNEL_RQST: {
        const CQuenSvrUserBindDataChannelRqstPdu& rqst = static_cast<const CQuenSvrUserBindDataChannelRqstPdu&>(aPdu);
        // The participant is looked up by the conference and node in the request, as a new data
        // connection has no link to it yet.
        CKwConfServerPeer* pOwner = FindNode(rqst.GetConfID(), rqst.GetsrcID().GetBuffer());
        const int result = pOwner ? aStep.result : KW_ERROR_NOT_FOUND;
        // A participant that binds the connection it already commands on gets a success answer,
        // but no link: a peer must not be its own data connection.
        if (result == 0 && pOwner != aFrom) {
            // A newer data connection takes the place of the older one. The older loses its link
            // and is not closed here; what it sends afterwards no longer counts as the
            // participant's.
            if (pOwner->m_pData && pOwner->m_pData != aFrom) {
                pOwner->m_pData->m_pCommand = nullptr;
            }
            // The two pointers are set together and must stay a pair: voice is sent along m_pData,
            // and incoming units are attributed along m_pCommand.
            pOwner->m_pData = aFrom;
            aFrom->m_pCommand = pOwner;
        }
        CQuenSvrUserBindDataChannelRspnPdu rspn(kServerSID, rqst.GetsrcID(), rqst.GetConfID(), result);
        // Answered on the connection that asked, not on the participant's command connection.
        Send(aFrom, rspn);
        return true;
    }
    case QUEN_PDU_SHARE_DATA: {
        // Only a participant of a meeting talks to its group, as the node the conference made it.
        if (!m_pShareData || !aPeer->m_bEnrolled) {
            KW_INFO_TRACE("CKwConfServer::HandleUnit, share data not served, enrolled=" << aPeer->m_bEnrolled);
            return true;
        }
        m_pShareData->OnShareData(aPeer, conf, aPeer->m_Roster.GetUserId(),
                                  static_cast<const CQuenSvrShareData&>(aPdu));
        return true;
    }
    case QUEN_PDU_AUDIO_DATA: {
        const CQuenSvrAudioDataPdu& pdu = static_cast<const CQuenSvrAudioDataPdu&>(aPdu);
        // The packet arrives as plain audio data and leaves as combined data; the sender gets no
        // answer.
        SendVoice(aPeer, pdu.GetAudioData());
        return true;
    }
    default:
        return false;
    }
}
