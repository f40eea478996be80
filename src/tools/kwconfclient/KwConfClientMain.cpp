// kwconfclient: joins a meeting on a conference server, prints the roster as it changes and the conference messages
// it receives, says one message to everybody and leaves. With a voice count it also opens the meeting's voice
// session, waits until the session has the expected members and each other member has said its enrolment was
// answered (voice sent before that has no addressee there), sends that many voice units ("voice-<i>") and waits
// for as many from the others. With a share length it then opens the meeting's document-sharing session, shares one
// block of that many bytes to the server and, once the server has confirmed it, tells the other members which block
// it was; with --share-recv it waits for that word and retrieves the block.
//   kwconfclient --controller HOST:PORT --conf ID --user N --name NAME [--expect N] [--say TEXT] [--messages M]
//                [--wait-removal] [--voice-send N] [--voice-recv N] [--share-send LEN] [--share-recv]
//                [--timeout MS]
// Lines: "JOINED node=<id>", "ROSTER + <name>" / "ROSTER - <name>", "MESSAGE <name>: <text>", "VOICE ENROLLED",
// "VOICE <bytes>" per unit received, "SHARE ENROLLED", "SHARED <file> <block> <len> <sha256>" once confirmed,
// "RETRIEVED <file> <block> <len> <sha256>", "LEFT", or "FAILED <code>". Exit 0 when every step was done before
// the time-out. The connections to the server go directly and through the proxy of the browser settings or,
// without any, of the environment (http_proxy, https_proxy, all_proxy, no_proxy); the first to answer is used.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Conference.h"
#include "IConference.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "SDProbeCommon.h"

namespace {

// Names travel as UTF-16LE; the program speaks ASCII.
CKwString Utf16(const std::string& aText)
{
    CKwString out;
    for (char c : aText) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string Ascii(const CKwString& aUtf16)
{
    std::string out;
    for (size_t i = 0; i + 1 < aUtf16.size(); i += 2) {
        out.push_back(aUtf16[i]);
    }
    return out;
}

// Runs this thread's messages until aDone holds or aMs pass. Every condition here is changed by a callback on this
// thread, so the wait sleeps until a message or a timer comes instead of looking again every few milliseconds: a
// crowd of waiting clients on one machine then costs nothing while nothing happens.
bool WaitFor(const std::function<bool()>& aDone, DWORD aMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(aMs);
    for (;;) {
        MSG msg;
        while (!aDone() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (aDone()) {
            return true;
        }
        const long long rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (rest <= 0) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(rest), QS_ALLINPUT);
    }
}

void Say(const std::string& aLine)
{
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

constexpr WORD kVoiceType = 0x10;
constexpr WORD kShareType = 0x100;
// What a voice member says to everybody once its enrolment is answered.
const std::string kVoiceReady = "VOICE READY";

// The voice session's component: enrolment, members, and voice arriving on the network thread.
class CVoice : public ISessionClientSink
{
public:
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&) override
    {
        m_nEnroll = aResult;
        m_Self = aUserID;
    }
    void OnDetach(int) override {}
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            m_nMembers += aRoster[i].m_UpdateType == UPDATE_TYPE_REMOVE ? -1 : 1;
        }
    }
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD aFlag, DWORD aLength,
                       const char* aData) override
    {
        if (aFlag != 3) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Received.emplace_back(aData, aLength);
    }
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    size_t Received()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received.size();
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<std::string> out;
        out.swap(m_Received);
        return out;
    }

    ISessionClient* m_pSession = nullptr;
    int m_nEnroll = -1;
    int m_nMembers = 0;
    CQuenSID m_Self;

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Received;
};

// The document-sharing session's component: enrolment, members, the sharer's word of its block, the server's
// confirmation and the retrieved bytes.
class CShare : public ISessionClientSink, public IShareDataSink
{
public:
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID&) override
    {
        m_nEnroll = aResult;
        m_Self = aUserID;
    }
    void OnDetach(int) override {}
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            const DWORD id = aRoster[i].m_SessRosterInfo.GetUserId().GetBuffer();
            if (aRoster[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                m_Members.erase(id);
            } else {
                m_Members[id] = aRoster[i].m_SessRosterInfo.GetUserId();
            }
        }
    }
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                       const char* aData) override
    {
        m_Word.assign(aData, aLength);
    }
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}
    void OnSendShareDataConfirm(DWORD, DWORD, int aResult) override { m_nShared = aResult; }
    void OnRetrieveShareDataConfirm(DWORD aFileHandle, DWORD aBlockHandle, DWORD aLength, const char* aData) override
    {
        const std::string bytes(aData ? aData : "", aData ? aLength : 0);
        m_Retrieved = "RETRIEVED " + std::to_string(aFileHandle) + " " + std::to_string(aBlockHandle) + " " +
                      std::to_string(bytes.size()) + " " + SdProbeSha256Hex(bytes);
    }

    ISessionClient* m_pSession = nullptr;
    int m_nEnroll = -1;
    int m_nShared = -1;
    CQuenSID m_Self;
    std::map<DWORD, CQuenSID> m_Members;
    std::string m_Word; // "BLOCK <file> <block>" from the sharer
    std::string m_Retrieved;
};

class CClient : public IConferenceSink
{
public:
    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        m_nJoin = aResult;
        if (aResult == 0) {
            m_Self = aUserInfo.GetUserId().GetBuffer();
            Say("JOINED node=" + std::to_string(m_Self));
        }
    }
    void OnLeaveConferenceConfirm() override { m_bLeft = true; }
    void OnLeaveConference(int aReason, const CQuenSID&) override
    {
        Say("ENDED " + std::to_string(aReason));
        m_bLeft = true;
    }
    void OnSubConferenceUpdate(WORD, CUpdateSubConference*) override {}
    void OnConferenceRoster(WORD aCount, CUpdateRoster* aRoster) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            const DWORD id = aRoster[i].m_RosterInfo.GetUserId().GetBuffer();
            const std::string name = Ascii(aRoster[i].m_RosterInfo.GetImUserName());
            if (aRoster[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                if (m_Roster.erase(id)) {
                    Say("ROSTER - " + name);
                    ++m_nRemovals;
                }
            } else if (!m_Roster.count(id)) {
                m_Roster[id] = name;
                Say("ROSTER + " + name);
            }
            // Several changes may come in one unit, and several units may be handled before the caller looks: a
            // member that has seen everybody may have left again by then.
            m_nMostSeen = std::max(m_nMostSeen, m_Roster.size());
        }
    }
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override
    {
        for (WORD i = 0; i < aCount; ++i) {
            if (aChannels[i].m_Channel.GetName() == "def_channel_alluser") {
                m_AllUsers = aChannels[i].m_Channel.GetChannelId();
            }
        }
    }
    void OnUserRole(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnUserPriviledge(const CQuenSID&, WORD, CUpdatePriviledge*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnConferenceStatus(const CQuenSID&, CONF_STATUS_TYPE) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID& aSrcID, DATA_Priority, DWORD, DWORD aLength,
                       const char* aData) override
    {
        if (std::string(aData, aLength) == kVoiceReady) {
            m_nVoiceReady += aSrcID.GetBuffer() != m_Self ? 1 : 0;
            return;
        }
        auto it = m_Roster.find(aSrcID.GetBuffer());
        Say("MESSAGE " + (it == m_Roster.end() ? std::string("?") : it->second) + ": " + std::string(aData, aLength));
        ++m_nMessages;
    }
    void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString&,
                                ISessionClient* aSession) override
    {
        if (aResult != 0) {
            Say("FAILED session " + std::to_string(aResult));
            return;
        }
        OpenVoice(aKey, aSession);
        OpenShare(aKey, aSession);
    }
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                   ISessionClient* aSession) override
    {
        OpenVoice(aKey, aSession);
        OpenShare(aKey, aSession);
    }
    void OpenVoice(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != kVoiceType || !aSession || m_Voice.m_pSession) {
            return;
        }
        m_Voice.m_pSession = aSession;
        aSession->AddReference();
        if (aSession->OpenWith(&m_Voice) != 0) {
            Say("FAILED OPEN VOICE");
            return;
        }
        aSession->Enroll(0, nullptr, CSessRosterInfo(), 0);
    }
    void OpenShare(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != kShareType || !aSession || !m_bWantShare || m_Share.m_pSession) {
            return;
        }
        m_Share.m_pSession = aSession;
        aSession->AddReference();
        if (aSession->OpenWith(&m_Share) != 0 || aSession->OpenWithShareSink(&m_Share) != 0) {
            Say("FAILED OPEN SHARE");
            return;
        }
        aSession->Enroll(0, nullptr, CSessRosterInfo(), 0);
    }
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    int m_nJoin = -1;
    DWORD m_Self = 0;
    bool m_bLeft = false;
    std::map<DWORD, std::string> m_Roster;
    size_t m_nMostSeen = 0; // the most members the roster held at once
    CQuenSID m_AllUsers;
    int m_nMessages = 0;
    int m_nVoiceReady = 0;
    int m_nRemovals = 0;
    CVoice m_Voice;
    bool m_bWantShare = false;
    CShare m_Share;
};

} // namespace

int main(int argc, char** argv)
{
    std::string controller, conf = "meeting", name = "guest", say;
    DWORD user = 1;
    size_t expect = 1;
    int messages = 0;
    bool waitRemoval = false;
    DWORD timeout = 20000;
    int voiceSend = -1;
    int voiceRecv = 0;
    DWORD shareSend = 0;
    bool shareRecv = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--controller" && more) {
            controller = argv[++i];
        } else if (arg == "--conf" && more) {
            conf = argv[++i];
        } else if (arg == "--user" && more) {
            user = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--name" && more) {
            name = argv[++i];
        } else if (arg == "--expect" && more) {
            expect = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--say" && more) {
            say = argv[++i];
        } else if (arg == "--messages" && more) {
            messages = std::atoi(argv[++i]);
        } else if (arg == "--wait-removal") {
            waitRemoval = true;
        } else if (arg == "--voice-send" && more) {
            voiceSend = std::atoi(argv[++i]);
        } else if (arg == "--voice-recv" && more) {
            voiceRecv = std::atoi(argv[++i]);
        } else if (arg == "--share-send" && more) {
            shareSend = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--share-recv") {
            shareRecv = true;
        } else if (arg == "--timeout" && more) {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: kwconfclient --controller HOST:PORT --conf ID --user N --name NAME "
                                 "[--expect N] [--say TEXT] [--messages M] [--wait-removal] [--voice-send N] "
                                 "[--voice-recv N] [--share-send LEN] [--share-recv] [--timeout MS]\n");
            return 2;
        }
    }
    if (controller.empty() || !CKwThreadManager::Instance()) {
        return 2;
    }
    CClient client;
    client.m_bWantShare = shareSend > 0 || shareRecv;
    IConference* pConf = nullptr;
    const CCmUserID me(1, user);
    if (IConference::CreateInstance(conf, me, &client, pConf) != 0) {
        Say("FAILED create");
        return 1;
    }
    if (client.m_bWantShare) {
        // Blocks go through the server; no peer listener is opened.
        int off = 0;
        pConf->SetOption(CONF_OPT_P2P, &off);
    }
    CConfDetailInfo info;
    info.m_confID = conf;
    CQuenRosterInfo roster;
    roster.SetImUserId(me);
    roster.SetImUserName(Utf16(name));
    roster.SetRole(0x10000000);
    const CKwString controllers[1] = {controller};
    int ret = pConf->JoinConference(info, roster, 1, controllers, FALSE, 0);
    bool ok = ret == 0 && WaitFor([&] { return client.m_nJoin != -1; }, timeout) && client.m_nJoin == 0;
    if (!ok) {
        Say("FAILED " + std::to_string(ret ? ret : client.m_nJoin));
    }
    ok = ok && WaitFor([&] { return client.m_nMostSeen >= expect && client.m_AllUsers.IsValid(); }, timeout);
    if (ok && !say.empty()) {
        ok = pConf->SendData(client.m_AllUsers, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(say.size()), say.data()) == 0;
    }
    ok = ok && WaitFor([&] { return client.m_nMessages >= messages; }, timeout);
    if (ok && (voiceSend >= 0 || voiceRecv > 0)) {
        CVoice& voice = client.m_Voice;
        // Everyone asks; the server makes one session and confirms the later askers.
        ok = pConf->CreateSession(CSessionKey(kVoiceType, 0), 0, nullptr, "") == 0;
        ok = ok && WaitFor([&] { return voice.m_nEnroll != -1; }, timeout) && voice.m_nEnroll == 0;
        if (ok) {
            Say("VOICE ENROLLED");
            ok = pConf->SendData(client.m_AllUsers, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(kVoiceReady.size()),
                                 kVoiceReady.data()) == 0;
        }
        ok = ok && WaitFor([&] { return voice.m_nMembers >= static_cast<int>(expect); }, timeout);
        ok = ok &&
             (voiceSend <= 0 || WaitFor([&] { return client.m_nVoiceReady + 1 >= static_cast<int>(expect); }, timeout));
        for (int i = 0; ok && i < voiceSend; ++i) {
            const std::string unit = "voice-" + std::to_string(i);
            ok = voice.m_pSession->SendData(voice.m_Self, DATA_PRIORITY_HIGH, 3, static_cast<DWORD>(unit.size()),
                                            unit.data()) == 0;
        }
        ok = ok && KwPlatformPumpUntil([&] { return voice.Received() >= static_cast<size_t>(voiceRecv); }, timeout);
        for (const std::string& unit : voice.Take()) {
            Say("VOICE " + unit);
        }
        if (!ok) {
            Say("FAILED voice");
        }
    }
    if (ok && client.m_bWantShare) {
        CShare& share = client.m_Share;
        ok = pConf->CreateSession(CSessionKey(kShareType, 0), 0, nullptr, "") == 0;
        ok = ok && WaitFor([&] { return share.m_nEnroll != -1; }, timeout) && share.m_nEnroll == 0;
        if (ok) {
            Say("SHARE ENROLLED");
        }
        ok = ok && WaitFor([&] { return share.m_Members.size() >= expect; }, timeout);
        if (ok && shareSend > 0) {
            const std::string bytes = SdProbePattern(shareSend, user);
            DWORD file = 0;
            const DWORD block = 1;
            ok = share.m_pSession->AllocFileHandle(file) == 0 &&
                 share.m_pSession->SendShareData(file, block, bytes.data(), shareSend, TRUE) == 0;
            ok = ok && WaitFor([&] { return share.m_nShared != -1; }, timeout) && share.m_nShared == 0;
            if (ok) {
                Say("SHARED " + std::to_string(file) + " " + std::to_string(block) + " " + std::to_string(shareSend) +
                    " " + SdProbeSha256Hex(bytes));
                const std::string word = "BLOCK " + std::to_string(file) + " " + std::to_string(block);
                for (const auto& member : share.m_Members) {
                    if (member.first != share.m_Self.GetBuffer()) {
                        ok = ok && share.m_pSession->SendData(member.second, DATA_PRIORITY_HIGH, 1,
                                                              static_cast<DWORD>(word.size()), word.data()) == 0;
                    }
                }
            }
        }
        if (ok && shareRecv) {
            ok = WaitFor([&] { return share.m_Word.rfind("BLOCK ", 0) == 0; }, timeout);
            DWORD file = 0;
            DWORD block = 0;
            ok = ok && std::sscanf(share.m_Word.c_str(), "BLOCK %u %u", &file, &block) == 2;
            ok = ok && share.m_pSession->RetrieveShareData(file, block, 1, CQuenSID()) == 0;
            ok = ok && WaitFor([&] { return !share.m_Retrieved.empty(); }, timeout);
            if (ok) {
                Say(share.m_Retrieved);
            }
        }
        if (!ok) {
            Say("FAILED share");
        }
    }
    ok = ok && (!waitRemoval || WaitFor([&] { return client.m_nRemovals > 0; }, timeout));
    if (ok && !client.m_bLeft) {
        pConf->LeaveConference(40501, FALSE);
        WaitFor([&] { return client.m_bLeft; }, 5000);
        Say("LEFT");
    }
    IConference::DestoryInstance(pConf);
    if (client.m_Voice.m_pSession) {
        client.m_Voice.m_pSession->ReleaseReference();
    }
    if (client.m_Share.m_pSession) {
        client.m_Share.m_pSession->ReleaseReference();
    }
    KwPlatformPumpFor(100);
    return ok ? 0 : 1;
}
