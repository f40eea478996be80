#pragma once
// A call's end in a meeting on a conference server: it joins the meeting, enrols in its voice session and carries
// the engine's packets as the session's voice data; what the server relays from the others goes into the engine.
// Joining and leaving run on the calling thread, which pumps its queue meanwhile; sends come from the engine's
// threads, receipts on the conference's network thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "IConference.h"
#include "IVoiceEngine.h"

class CKwVoiceCallMeeting : public IConferenceSink, public ISessionClientSink, public IVETransport
{
public:
    CKwVoiceCallMeeting() = default;
    ~CKwVoiceCallMeeting() override;
    CKwVoiceCallMeeting(const CKwVoiceCallMeeting&) = delete;
    CKwVoiceCallMeeting& operator=(const CKwVoiceCallMeeting&) = delete;

    // Joins aConf through aController (HOST:PORT) as aUser and enrols in the voice session; false with the step
    // that failed in aFailure.
    bool Join(const std::string& aController, const std::string& aConf, uint32_t aUser, const std::string& aName,
              uint32_t aTimeoutMs, std::string& aFailure);
    // Received voice goes to aEngine on aChannel (-1: the engine routes by the relay's source number). With
    // aKitPackets the source number the relay wrote over the first frame's length is taken off again. A null
    // engine drops what comes; no receipt runs on past the call.
    void Feed(IVoiceEngine* aEngine, int aChannel, bool aKitPackets);
    void Leave();
    // The node and the voice session's identifier the server gave.
    uint32_t Node() const { return m_node; }
    uint32_t VoiceId() const { return m_voiceId; }

    int SendPacket(int aChannel, const void* aData, int aLength, uint32_t aLevel) override;

    // IConferenceSink
    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override;
    void OnLeaveConferenceConfirm() override { m_left = true; }
    void OnLeaveConference(int, const CQuenSID&) override { m_left = true; }
    void OnSubConferenceUpdate(WORD, CUpdateSubConference*) override {}
    void OnConferenceRoster(WORD, CUpdateRoster*) override {}
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserRole(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnUserPriviledge(const CQuenSID&, WORD, CUpdatePriviledge*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnConferenceStatus(const CQuenSID&, CONF_STATUS_TYPE) override {}
    void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString&,
                                ISessionClient* aSession) override;
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                   ISessionClient* aSession) override;
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    // ISessionClientSink (the roster, channel, status and data calls serve both sinks: the conference's data is
    // never voice)
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&) override;
    void OnDetach(int) override { m_enrolled = false; }
    void OnRosterUpdateIndication(WORD, CUpdateSessRoster*) override {}
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD aDataFlag, DWORD aLength,
                       const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    std::atomic<uint64_t> m_sent{0};
    std::atomic<uint64_t> m_received{0};

private:
    void Open(const CSessionKey& aKey, ISessionClient* aSession);

    IConference* m_conference = nullptr;
    ISessionClient* m_session = nullptr;
    CQuenRosterInfo m_me;
    int m_join = -1;
    int m_enroll = -1;
    std::atomic<bool> m_enrolled{false};
    bool m_left = false;
    uint32_t m_node = 0;
    uint32_t m_voiceId = 0;
    std::mutex m_feedLock;
    IVoiceEngine* m_engine = nullptr;
    int m_channel = -1;
    bool m_kitPackets = false;
};
