// kwavhost: the voice component in a process of its own, as the client core will hold it. It loads libkwav.so by
// name, joins a meeting on a conference server through kwconfsess, opens the meeting's voice session for the
// component and answers the component as its container does. Its sound devices are the sound layer's test
// devices: a microphone that plays a WAVE file or a tone (silence without either), a speaker that writes a WAVE
// file (or discards), both paced by the clock.
//
//   kwavhost --controller HOST:PORT --conf ID --user N --name NAME [--host] [--key WORD] [--settings FILE]
//            [--in FILE.wav | --tone HZ] [--out FILE.wav] [--timeout MS] [--video [--camera NAME]]
// --host joins with the host's role; --key encrypts the meeting's data with that word. --video holds the video
// component on the meeting's video session instead, in a 352x288 window, with the video engine; --camera plugs a
// synthetic camera of that name first.
// Actions, one a line on standard input: "pass NODE" and "back NODE" (pass the microphone to the node, take it
// back), "mute" (a click on the panel's microphone button), "view USER CHANNEL" (show a user's camera channel),
// "snap FILE" (the first play window's pixels as a binary PPM), "quit".
// Lines: "JOINED node=<id>", "START <ns>" (the monotonic clock when the component was made), "READY user=<id>
// state=<n> result=<n>" once enrolled, "STATUS user=<id> status=<hex>" for each device status the component tells,
// "MUTE side=<n> muted=<n> at=<ns>", "CAMERA kind=<n> owner=<id> channel=<id>" for each camera notice, "DONE <action> at=<ns>" after each action, "TICK <n>" each second, "LEFT", or
// "FAILED <what>". Exit 0 after "quit", 1 when joining failed, 2 for a usage or loading error.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "CKwSyntheticCamera.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "Conference.h"
#include "IConference.h"
#include "KwCameraRegistry.h"
#include "KwGdiDraw.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwVoiceToolDevices.h"
#include "KwThreadManager.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr WORD kVoiceSession = 0x10;
constexpr int kVoiceComponent = 4;
constexpr WORD kVideoSession = 0x20;
constexpr int kVideoComponent = 5;
constexpr int kMicrophoneButton = 13019;
constexpr UINT kVoipMute = 1635;
constexpr int kDeviceStatus = 6;
constexpr DWORD kHostRole = 0x80000000u;
constexpr DWORD kGuestRole = 0x10000000u;

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void Say(const std::string& aLine)
{
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

std::string Hex(DWORD aValue)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(aValue));
    return text;
}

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

// The container: the conference's roster and names, and the component's notices as lines.
class CHostContainer : public IContainerBase, public IContainerAV
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = nullptr;
        if (aId == KW_IID_CONTAINER_BASE) {
            *aOut = static_cast<IContainerBase*>(this);
        } else if (aId == KW_IID_CONTAINER_AV) {
            *aOut = static_cast<IContainerAV*>(this);
        }
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        auto it = m_Roster.find(aNode & 0xFFFFFF00u);
        if (it == m_Roster.end()) {
            return -1;
        }
        aInfo = it->second;
        return 0;
    }
    int GetUserName(DWORD aNode, CKwString& aName) override
    {
        auto it = m_Roster.find(aNode & 0xFFFFFF00u);
        if (it == m_Roster.end()) {
            return 1;
        }
        aName = it->second.GetImUserName();
        return 0;
    }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_Roster.size());
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
    int SetSpeakerState(DWORD, DWORD, int) override { return 0; }
    int OnAVComponentReady(DWORD aUser, DWORD aState, DWORD aResult) override
    {
        m_bReady = aResult == 0;
        Say("READY user=" + std::to_string(aUser) + " state=" + std::to_string(aState) +
            " result=" + std::to_string(aResult));
        return 0;
    }
    int OnAVCommand(int aType, void* aData) override
    {
        if (aType == kDeviceStatus && aData != nullptr) {
            const DWORD* words = static_cast<const DWORD*>(aData);
            Say("STATUS user=" + std::to_string(words[0]) + " status=" + Hex(words[1]));
        }
        return 0;
    }
    int OnCameraInfoUpdate(int aKind, DWORD aOwner, void* aInfo) override
    {
        // The notice's record begins with the channel id.
        const DWORD channel = aInfo != nullptr ? *static_cast<const DWORD*>(aInfo) : 0;
        Say("CAMERA kind=" + std::to_string(aKind) + " owner=" + std::to_string(aOwner) +
            " channel=" + std::to_string(channel));
        return 0;
    }

    std::map<DWORD, CQuenRosterInfo> m_Roster; // by node
    bool m_bReady = false;
};

struct CComponentLibrary
{
    PFN_VTNewInstance m_pNew = nullptr;
    PFN_VTDeleteInstance m_pDelete = nullptr;
    PFN_VTGetComponentBase m_pBase = nullptr;
};

class CHost : public IConferenceSink
{
public:
    CHost(const CComponentLibrary& aLibrary, HWND aWindow, bool aVideo)
        : m_Library(aLibrary), m_hWindow(aWindow), m_wSession(aVideo ? kVideoSession : kVoiceSession),
          m_nComponent(aVideo ? kVideoComponent : kVoiceComponent)
    {}

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        m_nJoin = aResult;
        if (aResult == 0) {
            m_Me = aUserInfo;
            Say("JOINED node=" + std::to_string(aUserInfo.GetUserId().GetBuffer()));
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
            const CQuenRosterInfo& info = aRoster[i].m_RosterInfo;
            const DWORD node = info.GetUserId().GetBuffer() & 0xFFFFFF00u;
            if (aRoster[i].m_UpdateType == UPDATE_TYPE_REMOVE) {
                m_Container.m_Roster.erase(node);
                continue;
            }
            m_Container.m_Roster[node] = info;
            if (Base() != nullptr && info.GetRole() != 0) {
                Base()->SetUserRole(info.GetUserId().GetBuffer(), 0, info.GetRole());
            }
        }
    }
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserRole(const CQuenSID&, const CQuenSID& aUser, DWORD aOld, DWORD aNew) override
    {
        if (Base() != nullptr) {
            Base()->SetUserRole(aUser.GetBuffer(), aOld, aNew);
        }
    }
    void OnUserPriviledge(const CQuenSID&, WORD, CUpdatePriviledge*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnConferenceStatus(const CQuenSID&, CONF_STATUS_TYPE) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD, const char*) override {}
    void OnSessionCreateConfirm(int aResult, const CSessionKey& aKey, const CKwString&,
                                ISessionClient* aSession) override
    {
        if (aResult != 0) {
            Say("FAILED session " + std::to_string(aResult));
            return;
        }
        Open(aKey, aSession);
    }
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                   ISessionClient* aSession) override
    {
        Open(aKey, aSession);
    }
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    // The session's component: made, told who it is and who holds which role, then attached.
    void Open(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != m_wSession || aSession == nullptr || m_nInstance != 0) {
            return;
        }
        Say("START " + std::to_string(MonotonicNs()));
        m_nInstance = m_Library.m_pNew(m_hWindow, m_nComponent);
        IComponentBase* base = Base();
        if (base == nullptr) {
            Say("FAILED component");
            return;
        }
        base->SetUserInfo(&m_Me);
        if (base->Initialize(&m_Container, m_nComponent) != 0) {
            Say("FAILED initialize");
            return;
        }
        void* av = nullptr;
        base->QueryInterface(KW_IID_COMPONENT_AV, &av);
        m_pAV = static_cast<IComponentAV*>(av);
        for (const auto& entry : m_Container.m_Roster) {
            if (entry.second.GetRole() != 0) {
                base->SetUserRole(entry.second.GetUserId().GetBuffer(), 0, entry.second.GetRole());
            }
        }
        if (base->Attach(aSession) != 0) {
            Say("FAILED attach");
        }
    }

    IComponentBase* Base() { return m_nInstance != 0 ? m_Library.m_pBase(m_nInstance) : nullptr; }

    void Close()
    {
        if (m_nInstance == 0) {
            return;
        }
        Base()->Release();
        m_Library.m_pDelete(m_nInstance);
        m_nInstance = 0;
        m_pAV = nullptr;
    }

    // One scripted action; false for one not known.
    bool Act(const std::string& aLine)
    {
        const size_t space = aLine.find(' ');
        const std::string verb = aLine.substr(0, space);
        const DWORD node =
            space == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(aLine.c_str() + space + 1, nullptr, 10));
        if ((verb == "pass" || verb == "back") && m_pAV != nullptr && node != 0) {
            verb == "pass" ? m_pAV->PassMicro(node) : m_pAV->PassBackMicro(node);
        } else if (verb == "mute") {
            ClickMicrophone();
        } else if (verb == "view" && m_pAV != nullptr && space != std::string::npos) {
            const size_t second = aLine.find(' ', space + 1);
            const DWORD channel =
                second == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(aLine.c_str() + second, nullptr, 10));
            if (m_pAV->StartUserVideo(node, channel) != 0) {
                Say("FAILED view");
            }
        } else if (verb == "snap" && space != std::string::npos) {
            if (!Snap(aLine.substr(space + 1))) {
                Say("FAILED snap");
            }
        } else {
            return false;
        }
        Say("DONE " + verb + " at=" + std::to_string(MonotonicNs()));
        return true;
    }

    // A user's click on the panel's microphone button.
    void ClickMicrophone()
    {
        HWND panel = GetWindow(m_hWindow, GW_CHILD);
        HWND button = panel != nullptr ? GetDlgItem(panel, kMicrophoneButton) : nullptr;
        if (button == nullptr) {
            Say("FAILED no microphone button");
            return;
        }
        POINT point{4, 4};
        ClientToScreen(button, &point);
        KwPlatformInjectMouse(KW_MOUSE_MOVE, point.x, point.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, point.x, point.y);
        KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, point.x, point.y);
    }

    // The first play window of the panel, as the screen shows it, into a binary PPM.
    bool Snap(const std::string& aFile)
    {
        // The panel holds its caption bar and the client area, which holds the play windows.
        HWND panel = GetWindow(m_hWindow, GW_CHILD);
        HWND play = nullptr;
        for (HWND part = panel != nullptr ? GetWindow(panel, GW_CHILD) : nullptr; part != nullptr && play == nullptr;
             part = GetWindow(part, GW_HWNDNEXT)) {
            play = GetWindow(part, GW_CHILD);
        }
        RECT rect{};
        if (play == nullptr || !GetClientRect(play, &rect) || rect.right <= 0 || rect.bottom <= 0) {
            return false;
        }
        std::string pixels;
        HDC dc = GetDC(play);
        for (int y = 0; y < rect.bottom; ++y) {
            for (int x = 0; x < rect.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                pixels += static_cast<char>(GetRValue(c));
                pixels += static_cast<char>(GetGValue(c));
                pixels += static_cast<char>(GetBValue(c));
            }
        }
        ReleaseDC(play, dc);
        std::ofstream out(aFile, std::ios::binary);
        out << "P6\n" << rect.right << " " << rect.bottom << "\n255\n" << pixels;
        return static_cast<bool>(out);
    }

    int m_nJoin = -1;
    bool m_bLeft = false;
    CQuenRosterInfo m_Me;
    CHostContainer m_Container;

private:
    CComponentLibrary m_Library;
    HWND m_hWindow;
    WORD m_wSession;
    int m_nComponent;
    DWORD_PTR m_nInstance = 0;
    IComponentAV* m_pAV = nullptr;
};

LRESULT CALLBACK HostWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kVoipMute) {
        Say("MUTE side=" + std::to_string(aWParam) + " muted=" + std::to_string(aLParam) +
            " at=" + std::to_string(MonotonicNs()));
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

// What standard input asks, for the main thread to take.
struct CActions
{
    std::mutex m_Lock;
    std::deque<std::string> m_Lines;
    bool m_bEnded = false;

    bool Take(std::string& aLine)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Lines.empty()) {
            return false;
        }
        aLine = m_Lines.front();
        m_Lines.pop_front();
        return true;
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: kwavhost --controller HOST:PORT --conf ID --user N --name NAME [--host] [--key WORD] "
                         "[--settings FILE] [--in FILE.wav | --tone HZ] [--out FILE.wav] [--timeout MS] "
                         "[--video [--camera NAME]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string controller, conf = "meeting", name = "guest", key, settings, in, out, camera;
    DWORD user = 1;
    bool host = false;
    bool video = false;
    double tone = 0;
    DWORD timeout = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--host") {
            host = true;
        } else if (arg == "--video") {
            video = true;
        } else if (!more) {
            return Usage();
        } else if (arg == "--controller") {
            controller = argv[++i];
        } else if (arg == "--conf") {
            conf = argv[++i];
        } else if (arg == "--user") {
            user = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--name") {
            name = argv[++i];
        } else if (arg == "--key") {
            key = argv[++i];
        } else if (arg == "--settings") {
            settings = argv[++i];
        } else if (arg == "--in") {
            in = argv[++i];
        } else if (arg == "--tone") {
            tone = std::atof(argv[++i]);
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--camera") {
            camera = argv[++i];
        } else if (arg == "--timeout") {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (controller.empty() || !CKwThreadManager::Instance()) {
        return Usage();
    }
    if (!settings.empty()) {
        setenv("KW_QUENAV_INI", settings.c_str(), 1);
    }
    if (!KwVoicePlugToolDevices("Microphone", in, tone, "Speakers", out)) {
        Say("FAILED devices");
        return 2;
    }
    if (!camera.empty()) {
        KwCameraPlug(CKwSyntheticCamera::MakeUsb(camera), false);
    }
    HMODULE library = LoadLibraryA("libkwav.so");
    CComponentLibrary entries;
    if (library != nullptr) {
        entries.m_pNew = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(library, "VTNewInstance"));
        entries.m_pDelete = reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(library, "VTDeleteInstance"));
        entries.m_pBase = reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(library, "VTGetComponentBase"));
    }
    if (entries.m_pNew == nullptr || entries.m_pDelete == nullptr || entries.m_pBase == nullptr) {
        Say("FAILED load libkwav.so");
        return 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KwAVHostWindow";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "KwAVHostWindow", "kwavhost", WS_POPUP | WS_VISIBLE, 0, 0, video ? 352 : 320,
                                  video ? 288 : 120, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        Say("FAILED window");
        return 2;
    }

    CHost client(entries, window, video);
    IConference* pConf = nullptr;
    const CCmUserID me(1, user);
    if (IConference::CreateInstance(conf, me, &client, pConf) != 0) {
        Say("FAILED create");
        return 1;
    }
    if (!key.empty()) {
        int on = 1;
        pConf->SetOption(CONF_OPT_SECURITY, &on);
        pConf->SetOption(CONF_OPT_DATA_KEYWORD, const_cast<char*>(key.c_str()));
    }
    CConfDetailInfo info;
    info.m_confID = conf;
    CQuenRosterInfo roster;
    roster.SetImUserId(me);
    roster.SetImUserName(Utf16(name));
    roster.SetRole(host ? kHostRole : kGuestRole);
    const CKwString controllers[1] = {controller};
    const int ret = pConf->JoinConference(info, roster, 1, controllers, FALSE, 0);
    if (ret != 0 || !KwPlatformPumpUntil([&] { return client.m_nJoin != -1; }, timeout) || client.m_nJoin != 0) {
        Say("FAILED join " + std::to_string(ret ? ret : client.m_nJoin));
        return 1;
    }
    // Everyone asks; the server makes one session and confirms the later askers.
    if (pConf->CreateSession(CSessionKey(video ? kVideoSession : kVoiceSession, 0), 0, nullptr, "") != 0) {
        Say("FAILED session");
        return 1;
    }

    CActions actions;
    std::thread([&actions] {
        char line[256];
        while (std::fgets(line, sizeof(line), stdin) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            actions.m_Lines.push_back(text);
        }
        std::lock_guard<std::mutex> guard(actions.m_Lock);
        actions.m_bEnded = true;
    }).detach();

    const uint64_t started = MonotonicNs();
    int ticks = 0;
    bool quit = false;
    while (!quit && !client.m_bLeft) {
        KwPlatformPumpFor(20);
        std::string line;
        while (!quit && actions.Take(line)) {
            if (line == "quit") {
                quit = true;
            } else if (!client.Act(line)) {
                Say("FAILED action " + line);
            }
        }
        {
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            quit = quit || (actions.m_bEnded && actions.m_Lines.empty());
        }
        const int seconds = static_cast<int>((MonotonicNs() - started) / 1000000000ull);
        while (ticks < seconds) {
            Say("TICK " + std::to_string(++ticks));
        }
    }
    client.Close();
    pConf->LeaveConference(0, FALSE);
    KwPlatformPumpUntil([&] { return client.m_bLeft; }, 5000);
    IConference::DestoryInstance(pConf);
    KwPlatformPumpFor(100);
    DestroyWindow(window);
    // The network thread ends here, its crypto library's state for the thread with it.
    CKwThreadManager::Instance()->StopAllThreads(nullptr);
    CKwThreadManager::Instance()->JoinAllThreads();
    Say("LEFT");
    // The component library stays loaded: the engine's objects may still be in the process's clean-up chain.
    return 0;
}
