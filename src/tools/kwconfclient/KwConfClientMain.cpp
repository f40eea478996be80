// kwconfclient: joins a meeting on a conference server, prints the roster as it changes and the conference messages
// it receives, says one message to everybody and leaves.
//   kwconfclient --controller HOST:PORT --conf ID --user N --name NAME [--expect N] [--say TEXT] [--messages M]
//                [--wait-removal] [--timeout MS]
// Lines: "JOINED node=<id>", "ROSTER + <name>" / "ROSTER - <name>", "MESSAGE <name>: <text>", "LEFT", or
// "FAILED <code>". Exit 0 when every step was done before the time-out.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "IConference.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"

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

void Say(const std::string& aLine)
{
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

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
        auto it = m_Roster.find(aSrcID.GetBuffer());
        Say("MESSAGE " + (it == m_Roster.end() ? std::string("?") : it->second) + ": " + std::string(aData, aLength));
        ++m_nMessages;
    }
    void OnSessionCreateConfirm(int, const CSessionKey&, const CKwString&, ISessionClient*) override {}
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey&, const CKwString&, ISessionClient*) override {}
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    int m_nJoin = -1;
    DWORD m_Self = 0;
    bool m_bLeft = false;
    std::map<DWORD, std::string> m_Roster;
    CQuenSID m_AllUsers;
    int m_nMessages = 0;
    int m_nRemovals = 0;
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
        } else if (arg == "--timeout" && more) {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: kwconfclient --controller HOST:PORT --conf ID --user N --name NAME "
                                 "[--expect N] [--say TEXT] [--messages M] [--wait-removal] [--timeout MS]\n");
            return 2;
        }
    }
    if (controller.empty() || !CKwThreadManager::Instance()) {
        return 2;
    }
    CClient client;
    IConference* pConf = nullptr;
    const CCmUserID me(1, user);
    if (IConference::CreateInstance(conf, me, &client, pConf) != 0) {
        Say("FAILED create");
        return 1;
    }
    CConfDetailInfo info;
    info.m_confID = conf;
    CQuenRosterInfo roster;
    roster.SetImUserId(me);
    roster.SetImUserName(Utf16(name));
    roster.SetRole(0x10000000);
    const CKwString controllers[1] = {controller};
    int ret = pConf->JoinConference(info, roster, 1, controllers, FALSE, 0);
    bool ok = ret == 0 && KwPlatformPumpUntil([&] { return client.m_nJoin != -1; }, timeout) && client.m_nJoin == 0;
    if (!ok) {
        Say("FAILED " + std::to_string(ret ? ret : client.m_nJoin));
    }
    ok = ok &&
         KwPlatformPumpUntil([&] { return client.m_Roster.size() >= expect && client.m_AllUsers.IsValid(); }, timeout);
    if (ok && !say.empty()) {
        pConf->SendData(client.m_AllUsers, DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(say.size()), say.data());
    }
    ok = ok && KwPlatformPumpUntil([&] { return client.m_nMessages >= messages; }, timeout);
    ok = ok && (!waitRemoval || KwPlatformPumpUntil([&] { return client.m_nRemovals > 0; }, timeout));
    if (ok && !client.m_bLeft) {
        pConf->LeaveConference(40501, FALSE);
        KwPlatformPumpUntil([&] { return client.m_bLeft; }, 5000);
        Say("LEFT");
    }
    IConference::DestoryInstance(pConf);
    KwPlatformPumpFor(100);
    return ok ? 0 : 1;
}
