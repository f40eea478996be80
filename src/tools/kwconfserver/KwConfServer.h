#pragma once
// A global controller and a conference server in one object, on 127.0.0.1, over the connection provider's
// listener (reliable TCP, selector 2). It answers the conference ping, joins and enrols clients, keeps a roster per
// meeting and reflects every conference-wide change to every participant, the sender included; it relays conference
// data to one node or, for a channel, to every participant; it lets a host eject, lets clients leave and can end a
// meeting.
//
// Peers are checked: before its enrolment a client may only join, enrol or leave (a data connection only bind);
// every conference unit must name the sender's own node as its source and every session unit the sender's own
// identifier in that session, or it is refused with a log line. What waits for a member that does not read is
// bounded: past the backlog limit the member is dropped with a log line.
//
// Test modes: a script (expected units with the reply to give each: an answer with a code, silence, a close that
// refuses the resume, a redirect) consumed in order, and, when turned on, a recording of every received unit.
//
// Sub-conferences: the meeting keeps those announced and not yet removed; a newcomer gets them after its roster.
//
// Sessions: creates them on request and announces them to every participant, enrols participants with an
// identifier of their own in the session, keeps each session's roster and channels, reflects resources, channels
// and user status to the session's members and routes session data by its destination (a member's identifier or
// a channel of the session). Voice: a participant's data connection is bound by its bind request; its audio goes
// to the other members of the voice session as combined audio packets, on their data connections when bound, each
// RTP packet marked with its speaker's mixing slot (1 to 3) in the top bits of its payload head. A voice session has
// the command channel "def_channel_all" (type 4) from its start: a member gets it with its roster, and what is sent
// to it reaches every member, the sender too. A newcomer to any session gets the latest resource of each type.
// Q&A: the server's part of the Q&A session (KwConfServerQA.h).
// Shared data: once ServeSharedData is called (the block store in serving mode), share-data units of enrolled
// participants reach the meeting's serving group (KwConfServerShareData.h).
//
// Roster changes reach the other members together: the newcomers and departures of a 20 ms gathering window go to
// each member as one roster update when the window ends, or before anything else the server sends that member, so
// a crowd joining or leaving at once costs each member one unit a window, not one a change.
//
// Thread: the thread that made it (the provider's); everything runs there.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IConnProvider.h"
#include "KwTimerWrapper.h"
#include "QuenChannel.h"
#include "QuenResource.h"
#include "QuenRosterInfo.h"
#include "QuenSID.h"
#include "QuenSubConference.h"
#include "QuenSvrPduBase.h"
#include "SessRosterInfo.h"
#include "KwConfServerDocs.h"
#include "KwConfServerQA.h"
#include "SessionKey.h"
#include "TransportAddress.h"
#include "UpdateRoster.h"

class CKwConfServerPeer;
class CKwConfServerShareData;
class CUpdateChannel;

// The identifiers the server gives itself and the channels every meeting has.
constexpr DWORD KW_CONF_SERVER_SID = 0x01400000;
constexpr DWORD KW_CONF_SERVER_ALLUSER_CHANNEL = 0x01600001;
constexpr DWORD KW_CONF_SERVER_ALL_CHANNEL = 0x01600002;
// Bytes that may wait for one member that does not read: two of the largest messages.
constexpr size_t KW_CONF_SERVER_BACKLOG_LIMIT = 32u * 1024u * 1024u;

class CKwConfServer : public IConnProviderSink, public CKwTimerWrapperSink
{
public:
    enum EAction
    {
        ACTION_ANSWER, // the normal reply, with m_nResult as its code
        ACTION_SILENT, // no reply
        ACTION_CLOSE, // disconnect at once; the client may not resume
        ACTION_TWICE // the reply twice (enrol)
    };

    struct CStep
    {
        WORD type; // 10111 for the ping, else a server unit type
        EAction action;
        int result;
        // Addresses of the ping answer (empty: the server itself as "0.0.0.0") or of the join response (empty:
        // the server's own).
        std::vector<TransportAddress> addrs;
    };

    struct CRecord
    {
        int peer;
        WORD type;
        CQuenSID src;
        CQuenSID dst;
        DWORD flag;
        int priority;
        std::string bytes;
    };

    CKwConfServer();
    ~CKwConfServer() override;

    // Listens on 127.0.0.1:aPort (0: a free port). 0 or the provider's code. When aPort is taken the provider
    // listens on a fallback port: GetPort() says where.
    int Start(WORD aPort);
    void Stop();
    WORD GetPort() const { return m_wPort; }

    void OnConnectionReady(int aResult, IConnection* aConn, const CKwInetAddr* aPeer) override;
    // The roster changes' announcement at the end of a gathering window.
    void OnTimer(CKwTimerWrapper* aId) override;

    // Ends a meeting: every participant gets a leave notification with aReason.
    void EndMeeting(const std::string& aConfID, int aReason);
    // Ends one participation: that member gets a leave notification with aReason and the others see it go. False
    // when the node is no member of the meeting.
    bool EndParticipation(const std::string& aConfID, DWORD aNode, int aReason);
    // Drops every connection of the meeting with a disconnect the clients do not resume.
    void CutMeeting(const std::string& aConfID);
    // Closes the bound data connections of the meeting's participants.
    void DropDataConnections(const std::string& aConfID);
    // Serves shared-data sessions from now on; the process's block store must be in serving mode.
    void ServeSharedData();
    // Participants admitted into the meeting's shared-data group.
    size_t SharedDataMembers(const std::string& aConfID) const;

    void Script(const CStep& aStep) { m_Script.push_back(aStep); }
    size_t ScriptLeft() const { return m_Script.size(); }
    // The test mode that keeps every received unit; off unless turned on.
    void SetRecording(bool aOn) { m_bRecording = aOn; }
    const std::vector<CRecord>& Records() const { return m_Records; }
    // The enrol answer's flag (0 unless set): 1 lets a client publish its defaults and ask for its sessions at once.
    void SetEnrollFlag(DWORD aFlag) { m_dwEnrollFlag = aFlag; }
    size_t CountOf(WORD aType) const;
    const CRecord* LastOf(WORD aType) const;
    size_t RosterSize(const std::string& aConfID) const;
    size_t PeerCount() const { return m_Peers.size(); }
    size_t SessionCount(const std::string& aConfID) const;
    // The sub-conferences the meeting's members announced and did not remove.
    size_t SubConfCount(const std::string& aConfID) const;
    // The data connections bound so far.
    size_t BoundDataCount() const;
    WORD GetDataPort() const { return m_wDataPort; }
    // The port the answers give out for the meeting's addresses, 0 for its own: a relay in front of it then carries
    // every connection after the first, the data connections too (its own port takes them).
    WORD m_wAdvertisedPort = 0;
    // Optional observer of every received unit (after it is recorded).
    std::function<void(const CRecord&)> m_OnRecord;
    // Optional observer of every voice packet relayed, as the members get it, with its speaker's identifier.
    std::function<void(const CQuenSID&, const std::string&)> m_OnVoice;
    // Optional observer of every camera picture packet relayed to viewers (the RTP packet behind the unit's type
    // byte), with the camera's channel.
    std::function<void(const CQuenSID&, const std::string&)> m_OnVideo;
    void SetBacklogLimit(size_t aBytes) { m_nBacklogLimit = aBytes; }
    size_t GetBacklogLimit() const { return m_nBacklogLimit; }

    // Called by the peers.
    void OnPeerData(CKwConfServerPeer* aPeer, CKwMessageBlock& aData);
    void OnPeerGone(CKwConfServerPeer* aPeer);
    void OnPeerCanSend(CKwConfServerPeer* aPeer);
    // The peer owes more than the backlog limit: its member's connections end now, the member leaves its meeting
    // once the unit at hand is done.
    void OnPeerOverflow(CKwConfServerPeer* aPeer);
    // Encodes and sends one unit; the connection's result.
    int Send(CKwConfServerPeer* aPeer, const CQuenSvrPduBase& aPdu);

private:
    struct CSessMember
    {
        CKwConfServerPeer* peer;
        CQuenSID id; // the member's identifier in the session
        CSessRosterInfo roster;
    };
    struct CSession
    {
        CSessionKey key;
        CQuenSID id; // the session server's identifier
        std::vector<CSessMember> members;
        std::vector<CQuenSID> channels;
        std::vector<CQuenChannel> own; // the channels the server made with the session
        std::vector<CQuenResource> resources; // the latest of each type, for newcomers
        std::vector<CQuenChannel> cameras; // video channels members added, for newcomers
        std::map<DWORD, std::vector<CQuenSID>> viewers; // by video channel id: the members subscribed to it
        CKwConfServerDocs docs; // a document-sharing session's announcements, for newcomers
        // Application sharing: who shares (granted by 103), and who joined the sharing channel (109).
        CQuenSID sharer;
        CQuenSID sharingChannel;
        std::vector<CQuenSID> sharingMembers;
        // File transfer: the files offered, by file handle, with their sharers.
        std::map<DWORD, CQuenSID> offered;
        // Q&A: the numbering, the history requests, the kept tree and the auto-publish switch.
        CKwConfServerQA qa;
    };
    struct CMeeting
    {
        std::vector<CKwConfServerPeer*> members; // enrolled, in enrol order
        std::vector<CSession> sessions;
        std::vector<CQuenSubConference> subConfs; // announced and not removed, for newcomers
        // Roster changes of the open gathering window, in order; a member has been told those before its m_nAnnounced.
        std::vector<CUpdateRoster> changes;
    };

    bool TakeStep(WORD aType, CStep& aStep);
    void Record(CKwConfServerPeer* aPeer, WORD aType, const CQuenSvrPduBase* aPdu, const std::string& aBytes);
    // Whether the unit may come from this peer now: enrolment and source checks; a refusal is logged.
    bool Admits(CKwConfServerPeer* aPeer, const CQuenSvrPduBase& aPdu);
    // Members dropped for their backlog leave their meetings.
    void RemoveDropped();
    void HandlePing(CKwConfServerPeer* aPeer, CKwMessageBlock& aData);
    void HandleUnit(CKwConfServerPeer* aPeer, CQuenSvrPduBase& aPdu);
    // Keeps a roster change for the others and makes sure the window's end tells them.
    void QueueRosterChange(CMeeting& aMeeting, const CUpdateRoster& aChange);
    // Tells aPeer, a member, the changes it has not heard of yet.
    void AnnounceChanges(CKwConfServerPeer* aPeer);
    void AnnounceAll();
    void Broadcast(const std::string& aConfID, const CQuenSvrPduBase& aPdu, CKwConfServerPeer* aExcept = nullptr);
    void Remove(CKwConfServerPeer* aPeer, bool aTellOthers);
    CKwConfServerPeer* FindNode(const std::string& aConfID, DWORD aNode);
    // Session units; false when the type is not one.
    bool HandleSessionUnit(CKwConfServerPeer* aPeer, CQuenSvrPduBase& aPdu, const CStep& aStep);
    CSession* FindSession(const std::string& aConfID, const CSessionKey& aKey);
    // The session and member that aID names (a member identifier or a channel), or null.
    CSession* FindByDestination(const std::string& aConfID, const CQuenSID& aID);
    CSessMember* FindMember(CSession& aSession, CKwConfServerPeer* aPeer);
    // A member left the session: it views no camera any more.
    static void ForgetViewer(CSession& aSession, const CQuenSID& aMember);
    // An application-sharing unit the server itself answers or routes (KwConfServerSessions.cpp): true when done.
    // A file transfer unit the server keeps track of; true when it answered it itself (not to be relayed).
    bool HandleFileTransfer(CSession& aSession, const CQuenSID& aFrom, const std::string& aUnit);
    // A Q&A unit sent to the session server itself (KwConfServerQA.h); true: done, not to be relayed.
    bool HandleQA(CSession& aSession, const CSessMember& aFrom, const std::string& aUnit);
    bool HandleSharing(CSession& aSession, CKwConfServerPeer* aPeer, const CQuenSID& aFrom, const CQuenSID& aDst,
                       const std::string& aUnit, CQuenSvrPduBase& aPdu);
    static void ForgetSharing(CSession& aSession, const CQuenSID& aMember);
    // Keeps the video channels of a channel update and who subscribes to them.
    static void KeepCamera(CSession& aSession, const CUpdateChannel& aEntry);
    // The session in which aPeer is the member aID, or null with a log line naming aWhat.
    CSession* FindOwnSession(const std::string& aConfID, CKwConfServerPeer* aPeer, const CQuenSID& aID,
                             const char* aWhat);
    void SendToMembers(CSession& aSession, const std::function<void(CSessMember&)>& aSend);
    void LeaveSessions(CKwConfServerPeer* aPeer);
    void SendVoice(CKwConfServerPeer* aPeer, const std::string& aBytes);
    void EndSharedData(const std::string& aConfID);

    WORD m_wPort;
    WORD m_wDataPort;
    DWORD m_dwNextSession;
    DWORD m_dwNextVideoChannel = 0;
    std::vector<std::unique_ptr<CKwConfServerPeer>> m_Peers;
    std::map<std::string, CMeeting> m_Meetings;
    std::deque<CStep> m_Script;
    std::vector<CRecord> m_Records;
    bool m_bRecording;
    size_t m_nBacklogLimit;
    std::vector<CKwConfServerPeer*> m_Dropped;
    int m_nNextPeer;
    DWORD m_dwNextNode;
    std::unique_ptr<CKwConfServerShareData> m_pShareData;
    DWORD m_dwEnrollFlag = 0;
    CKwTimerWrapper m_AnnounceTimer;
    bool m_bAnnounceDue = false;
};
