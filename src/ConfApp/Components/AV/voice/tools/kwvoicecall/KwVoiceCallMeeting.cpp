/*
 * Runs one voice call over a conference session. Join blocks while it creates the conference,
 * joins it and asks for the voice session; the callbacks report back through m_join and m_enroll,
 * where -1 means no answer yet. Open takes the session from whichever callback brings it first and
 * enrols. From then on SendPacket turns engine packets into session data, and OnReceiveData passes
 * the session's data to the engine given to Feed. Leave takes it all down and also runs from the
 * destructor.
 */
#include "KwVoiceCallMeeting.h"

#include <cstring>

#include "KwPlatformTestPump.h"

namespace {

constexpr WORD kVoiceSession = 0x10;
constexpr DWORD kVoiceData = 3;
constexpr DWORD kEnrollFlag = 0x21;
constexpr DWORD kGuestRole = 0x10000000u;
constexpr int kMaxPacket = 1500;

// Where the voice component sends its voice: the session's data, not a member.
const CQuenSID& VoiceDataSid()
{
    // The halves combine to 0xFFFFFFFFFFFFC001, which is -16383 as a signed 64-bit number.
    static const CQuenSID sid(CQuenSID::SID_TYPE_SERVICE, 0, 3, 0,
                              static_cast<LONGLONG>((0xFFFFFFFFull << 32) | 0xFFFFC001ull));
    return sid;
}

// Names travel as UTF-16LE; the program speaks ASCII.
CKwString Utf16(const std::string& aText)
{
    CKwString out;
    // The low byte goes first, then a zero: "Al" becomes 41 00 6C 00, with no terminator added.
    for (char c : aText) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace

CKwVoiceCallMeeting::~CKwVoiceCallMeeting()
{
    Leave();
}

bool CKwVoiceCallMeeting::Join(const std::string& aController, const std::string& aConf, uint32_t aUser,
                               const std::string& aName, uint32_t aTimeoutMs, std::string& aFailure)
{
    const CCmUserID me(1, aUser);
    if (IConference::CreateInstance(aConf, me, this, m_conference) != 0 || m_conference == nullptr) {
        m_conference = nullptr;
        aFailure = "create";
        return false;
    }
    CConfDetailInfo info;
    info.m_confID = aConf;
    CQuenRosterInfo roster;
    roster.SetImUserId(me);
    roster.SetImUserName(Utf16(aName));
    roster.SetRole(kGuestRole);
    const CKwString controllers[1] = {aController};
    // The result arrives later through OnJoinConferenceConfirm, so a time-out reads "join -1". The
    // conference stays set on failure, and Leave or the destructor destroys it.
    if (m_conference->JoinConference(info, roster, 1, controllers, FALSE, 0) != 0 ||
        !KwPlatformPumpUntil([&] { return m_join != -1; }, aTimeoutMs) || m_join != 0) {
        aFailure = "join " + std::to_string(m_join);
        return false;
    }
    // Every member asks; the server makes one session and confirms the later askers.
    if (m_conference->CreateSession(CSessionKey(kVoiceSession, 0), 0, nullptr, "") != 0 ||
        !KwPlatformPumpUntil([&] { return m_enroll != -1; }, aTimeoutMs) || m_enroll != 0) {
        // With a session in hand, the number is -1 for a time-out, -2 for a failure in Open, or
        // else the confirm's result.
        aFailure = m_session == nullptr ? "session" : "enroll " + std::to_string(m_enroll);
        return false;
    }
    return true;
}

void CKwVoiceCallMeeting::Feed(IVoiceEngine* aEngine, int aChannel, bool aKitPackets)
{
    std::lock_guard<std::mutex> guard(m_feedLock);
    m_engine = aEngine;
    m_channel = aChannel;
    m_kitPackets = aKitPackets;
}

void CKwVoiceCallMeeting::Leave()
{
    // With the engine dropped first, a receipt during the teardown is counted but goes no further.
    Feed(nullptr, -1, false);
    m_enrolled = false;
    if (m_session != nullptr) {
        m_session->Detach(0);
        (void)m_session->OpenWith(nullptr);
        m_session->ReleaseReference();
        m_session = nullptr;
    }
    if (m_conference != nullptr) {
        if (m_join == 0) {
            m_conference->LeaveConference(0, FALSE);
            KwPlatformPumpUntil([&] { return m_left; }, 5000);
        }
        IConference::DestoryInstance(m_conference);
        // Both pointers end up null, so the destructor finds nothing to do after an explicit
        // Leave.
        m_conference = nullptr;
        KwPlatformPumpFor(100);
    }
}

int CKwVoiceCallMeeting::SendPacket(int aChannel, const void* aData, int aLength, uint32_t)
{
    // Raw sound (channel -1) stays here.
    if (aChannel == -1 || aData == nullptr || aLength <= 0 || !m_enrolled.load()) {
        return 0;
    }
    if (m_session->SendData(VoiceDataSid(), DATA_PRIORITY_HIGH, kVoiceData, static_cast<DWORD>(aLength),
                            static_cast<const char*>(aData)) == 0) {
        ++m_sent;
    }
    // The engine gets 0 even for a failed send; only m_sent shows the difference.
    return 0;
}

void CKwVoiceCallMeeting::OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&,
                                                  const CQuenSID&, DWORD)
{
    if (aResult == 0) {
        m_me = aUserInfo;
        m_node = aUserInfo.GetUserId().GetBuffer();
    }
    // Set last because Join waits on it: by then m_me, which Open enrols with, must be filled in.
    m_join = aResult;
}

void CKwVoiceCallMeeting::OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString&,
                                                 ISessionClient* aSession)
{
    if (aResult != 0) {
        m_enroll = aResult;
        return;
    }
    Open(aKey, aSession);
}

void CKwVoiceCallMeeting::OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                                    ISessionClient* aSession)
{
    Open(aKey, aSession);
}

void CKwVoiceCallMeeting::Open(const CSessionKey& aKey, ISessionClient* aSession)
{
    // The confirm and the indication may both bring the session; the m_session test lets only the
    // first one through.
    if (aKey.nSessionType != kVoiceSession || aSession == nullptr || m_session != nullptr) {
        return;
    }
    aSession->AddReference();
    m_session = aSession;
    CSessRosterInfo me(m_me.GetUserId(), m_me.GetStatus(), CKwString());
    // The sink goes in before Enroll, since the answer comes through OnEnrollConfirm.
    if (m_session->OpenWith(this) != 0 || m_session->Enroll(0, nullptr, me, kEnrollFlag) != 0) {
        m_enroll = -2;
    }
}

void CKwVoiceCallMeeting::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&)
{
    if (aResult == 0) {
        m_voiceId = aUserID.GetBuffer();
        m_enrolled = true;
    }
    // Join returns once this changes, and its caller then reads VoiceId, so the identifier is
    // stored before it.
    m_enroll = aResult;
}

void CKwVoiceCallMeeting::OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD aDataFlag, DWORD aLength,
                                        const char* aData)
{
    // 12 bytes is the fixed RTP header; the upper bound keeps the copy inside the stack buffer.
    if (aDataFlag != kVoiceData || aData == nullptr || aLength < 12 || aLength > kMaxPacket) {
        return;
    }
    ++m_received;
    char packet[kMaxPacket];
    std::memcpy(packet, aData, aLength);
    std::lock_guard<std::mutex> guard(m_feedLock);
    if (m_engine == nullptr) {
        return;
    }
    // The relay's source number sits in the top 4 bits behind the fixed header, where the kit's packets keep the
    // high bits of their first frame's length.
    if (m_kitPackets && aLength > 12) {
        // 0x35 becomes 0x05.
        packet[12] = static_cast<char>(packet[12] & 0x0F);
    }
    (void)m_engine->IVEReceivedRTPPacket(m_channel, packet, static_cast<int>(aLength));
}
