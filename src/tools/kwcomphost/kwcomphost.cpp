// kwcomphost: one session component in a process of its own, held as the client core holds it. It loads the
// component library by file name, binds its three entry points, joins a meeting on a conference server through
// kwconfsess, opens the meeting's session of the given type for the component and calls it in the client core's
// order (VTNewInstance, VTGetComponentBase, QueryInterface 20, SetUserInfo, Initialize, Attach, SetMeetingType,
// SetOnlineWorkMode(1), SetSessionIndication, then the document sharing manager's set-up of a component that has
// that interface). Its containers (base, audio/video, document sharing, application sharing, file transfer) answer
// from the conference's roster and say the component's notices as lines. The component's windows are driven as a
// person would, from a script on standard input.
//
//   kwcomphost --library FILE --session TYPE --component N --controller HOST:PORT [--conf ID] [--user N]
//              [--name NAME] [--presenter] [--host] [--privilege BITS] [--roles] [--key WORD] [--size WxH]
//              [--popup] [--settings FILE] [--in FILE.wav | --tone HZ] [--out FILE.wav] [--camera NAME]
//              [--timeout MS]
// --presenter and --host join with that role; --roles tells the component every participant's role as the roster
// brings it (else it knows only its own, from its user information); --key encrypts the meeting's data with that
// word. --size and --popup shape the host window (800x600, overlapped). --settings names the voice settings file;
// --in, --tone and --out plug the sound layer's test devices (a microphone playing the file or the tone, a speaker
// writing the file); --camera plugs a synthetic camera of that name.
//
// Windows are named by a selector: "#ID" (the first window of that control id), "~D" (the first window D levels below
// the host window, depth first), "screen", or a class name (the first window of that class). Actions, one a line:
// "click ID" (WM_COMMAND from the control of that id to its parent), "press SEL" (a pointer click injected 4 points
// into the window), "slide ID POS" (the slider moves there and tells its parent), "type SEL TEXT" (the window gets the
// focus and the text as injected characters), "key VK..." (virtual keys pressed and released in turn), "answer ID" (the
// next modal dialog presses that button), "box N" (the next message box answers N), "pick PATH..." (the next file
// picker answers these native paths), "save PATH" (the next save picker answers that native path), "cancel" (the next
// file picker is cancelled), "png FILE [SEL]" (the window, the host window without one, as a PNG), "snap FILE SEL" (the
// window's client area as the screen shows it, a binary PPM), "log TEXT" (waits for a log line holding the text, since
// the start), "logs N TEXT" (waits for N such lines), "logged TEXT" (such a line is there already: no wait, for what
// must not have come), "wait MS", "pass NODE", "back NODE" (the microphone passed to the node and taken back), "view USER
// CHANNEL" (a user's camera channel shown), "share" and "unshare" (the application sharing component asked to share and
// to stop), "picture FILE" (the screen engine's received picture as a PNG), "menu ITEM SEL" (the next popup menu
// chooses ITEM, then a right click injected 4 points into the window; done once a menu took it), "select SEL ROW" (the list view's row selected, as a click selects it), "children SEL" (says
// "CHILDREN <w>x<h> ..." of the window's shown children), "forge set USER CHANNEL FPS" and "forge ptz USER CHANNEL
// ACTION" (a camera set request or steering unit sent to USER straight into the session, as a peer without the rights
// might send it), "board", "open TYPE", "capture" and "sync FLAG" (the document sharing component asked to share a
// whiteboard, to open a document of that type, to capture the screen, the presenter's synchronisation set), "docs"
// ("DOC id=<id> kind=<k> owner=<node> name=<name>" for each of its documents), "node SEL TEXT" (the tree view's
// first item beginning with TEXT selected), "items SEL" (says "ITEMS <item>|<item>..." of the tree view, depth
// first, a tab for each level), "send DST HEX" (the bytes straight into the session to the identifier DST, as a
// modified client might send them), "quit". "answer ID" may name items
// to type into first: "answer 1 13184=30 13187=1".
// Co-browsing: "settext SEL TEXT" (the window's text replaced, and the focus), "pressat SEL X Y" (a pointer click injected at that point
// of the window), "role BITS" (the component told that its own role is now BITS, as a modified client would believe),
// "web" (says "WEB <i> shown=<0|1> busy=<0|1> top=<t> left=<l> url=<url> title=<title>" for every browser control in
// the host window, read through the control), "webscroll TOP LEFT" (the shown browser scrolled as by the user's
// wheel) and "webwait URL [TOP]" (waits until the shown browser shows URL, loaded, and scrolled to TOP).
// Lines: "JOINED node=<id>", "START <ns>" when the component is made, "ATTACHED", "NOTIFY kind=<n>", "RENDER
// kind=<1|2> start=<100 ns> bytes=<n> sum=<hex> at=<ms>" for every picture and sound block a default renderer
// presents, "READY user=<id> state=<n> result=<n>", "STATUS user=<id> status=<hex>", "CAMERA kind=<n> owner=<id>
// channel=<id>", "SYNC value=<n>" for each notice of the synchronised or bound video view, "MUTE side=<n>
// muted=<n> at=<ns>", "SHOWCONF <n>", "CLICKED x=<x> y=<y>" for a left press in the host window, "DVCOMMAND <n>"
// for the document sharing component's notices but its presenter and full-screen questions, "DONE <action> at=<ms>",
// "TICK <n>" each second, "ENDED <reason>", "LEFT", or "FAILED <what>". Exit 0 after "quit", 1 when joining failed,
// 2 for a usage or loading error.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "Conference.h"
#include "IComponentDV.h"
#include "IConference.h"
#include "IVideoEngine.h"
#include "KwCompHostDevices.h"
#include "KwControls.h"
#include "KwControlsListView.h"
#include "KwControlsTrackBar.h"
#include "KwControlsTreeView.h"
#include "KwDshowGraph.h"
#include "KwGdiPng.h"
#include "KwGdiDraw.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDialog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"
#include "KwWebBrowser.h"
#include "QuenAVCPduVideoCtrlIndication.h"
#include "QuenAVCPduVideoParam.h"

namespace {

constexpr DWORD kHostRole = 0x80000000u;
constexpr DWORD kPresenterRole = 0x40000000u;
constexpr DWORD kGuestRole = 0x10000000u;
constexpr UINT kSliderChanged = WM_USER + 16;
// The voice panel tells its window of the microphone button's state.
constexpr UINT kVoipMute = 1635;
constexpr int kDeviceStatus = 6;
// The video component tells whether the view is synchronised or bound to a must-see video.
constexpr int kVideoSync = 17;
// Log lines kept for "log": enough for a test's run, never without end.
constexpr size_t kMostLogLines = 20000;

std::mutex g_sayLock;

void Say(const std::string& aLine)
{
    std::lock_guard<std::mutex> lock(g_sayLock);
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// Pumps for aMs and no longer: a pump that runs every ready message first would not come back while a stream keeps
// the queue full, and the actions (and their answers) would wait for the stream to pause.
void PumpFor(DWORD aMs)
{
    const uint64_t end = MonotonicNs() + static_cast<uint64_t>(aMs) * 1000000ull;
    KwPlatformPumpUntil([end] { return MonotonicNs() >= end; }, aMs);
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

// The log file's lines since the start, for "log": read on as they come, the last of them kept.
std::deque<std::string> g_logLines;
std::string g_logPartial;
long long g_logRead = 0;

// How many of the lines kept hold the text.
size_t LoggedCount(const std::string& aText)
{
    const char* name = CKwLog::Instance()->GetFileName();
    std::ifstream file(name != nullptr && name[0] != '\0' ? KwPlatformToNativePath(name) : std::string(),
                       std::ios::binary);
    if (file) {
        file.seekg(g_logRead);
        std::string more((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        g_logRead += static_cast<long long>(more.size());
        g_logPartial += more;
        for (size_t end = g_logPartial.find('\n'); end != std::string::npos; end = g_logPartial.find('\n')) {
            g_logLines.push_back(g_logPartial.substr(0, end));
            g_logPartial.erase(0, end + 1);
            if (g_logLines.size() > kMostLogLines)
                g_logLines.pop_front();
        }
    }
    size_t count = 0;
    for (const std::string& line : g_logLines)
        if (line.find(aText) != std::string::npos)
            ++count;
    return count;
}

bool Logged(const std::string& aText)
{
    return LoggedCount(aText) > 0;
}

// What the default renderers present, as lines: a sum of the bytes names a picture on both sides of a meeting.
void OnRendered(void*, const KwRenderedSample* aSample)
{
    uint32_t a = 1;
    uint32_t b = 0;
    for (LONG i = 0; i < aSample->length; ++i) {
        a = (a + aSample->data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    char sum[16];
    std::snprintf(sum, sizeof(sum), "%08x", static_cast<unsigned>((b << 16) | a));
    Say("RENDER kind=" + std::to_string(aSample->kind) + " start=" + std::to_string(aSample->start) +
        " bytes=" + std::to_string(aSample->length) + " sum=" + sum + " at=" + std::to_string(GetTickCount64()));
}

// The host's containers: the conference's roster and names, and the component's notices as lines.
class CHostContainer : public IContainerBase,
                       public IContainerAV,
                       public IContainerDV,
                       public IContainerAS,
                       public IContainerFT
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = nullptr;
        if (aId == KW_IID_CONTAINER_BASE)
            *aOut = static_cast<IContainerBase*>(this);
        else if (aId == KW_IID_CONTAINER_AV)
            *aOut = static_cast<IContainerAV*>(this);
        else if (aId == KW_IID_CONTAINER_DV)
            *aOut = static_cast<IContainerDV*>(this);
        else if (aId == KW_IID_CONTAINER_AS)
            *aOut = static_cast<IContainerAS*>(this);
        else if (aId == KW_IID_CONTAINER_FT)
            *aOut = static_cast<IContainerFT*>(this);
        return *aOut != nullptr ? 0 : 1;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        auto it = m_Roster.find(aNode & 0xFFFFFF00u);
        if (it == m_Roster.end())
            return -1;
        aInfo = it->second;
        return 0;
    }
    int GetUserName(DWORD aNode, CKwString& aName) override
    {
        auto it = m_Roster.find(aNode & 0xFFFFFF00u);
        if (it == m_Roster.end())
            return 1;
        aName = it->second.GetImUserName();
        return 0;
    }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = static_cast<int>(m_Roster.size());
        return 0;
    }
    int OnComponentNotify(int aKind, void*) override
    {
        Say("NOTIFY kind=" + std::to_string(aKind));
        return 0;
    }

    // Audio/video.
    int SetSpeakerState(DWORD, DWORD, int) override { return 0; }
    int OnAVComponentReady(DWORD aUser, DWORD aState, DWORD aResult) override
    {
        Say("READY user=" + std::to_string(aUser) + " state=" + std::to_string(aState) +
            " result=" + std::to_string(aResult));
        return 0;
    }
    int OnAVCommand(int aType, void* aData) override
    {
        if (aType == kDeviceStatus && aData != nullptr) {
            const DWORD* words = static_cast<const DWORD*>(aData);
            Say("STATUS user=" + std::to_string(words[0]) + " status=" + Hex(words[1]));
        } else if (aType == kVideoSync && aData != nullptr) {
            Say("SYNC value=" + std::to_string(*static_cast<const DWORD*>(aData)));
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

    // Document sharing: 126 asks for the presenter, the participant with the presenter's role seen last.
    int ToggleFullScreen() override { return 0; }
    int OnDVCommand(int aType, void* aData) override
    {
        if (aType == 126 && aData != nullptr) {
            CQuenSID presenter;
            for (const auto& entry : m_Roster)
                if ((entry.second.GetRole() & kPresenterRole) != 0)
                    presenter = entry.second.GetUserId();
            *static_cast<CQuenSID*>(aData) = presenter;
        } else if (aType == 128 && aData != nullptr) {
            *static_cast<DWORD*>(aData) = 0;
        } else {
            Say("DVCOMMAND " + std::to_string(aType));
        }
        return 0;
    }
    int ShowStatusTip(const CKwString*) override { return 0; }

    // Application sharing.
    int ResumeVideo() override { return 0; }
    int ShowConference(int aShow) override
    {
        Say("SHOWCONF " + std::to_string(aShow));
        return 0;
    }
    DWORD GetPlayerState() override { return 0; }
    int ToggleLocalAudio(DWORD) override
    {
        m_bAudio = !m_bAudio;
        return 0;
    }
    DWORD IsLocalAudioOn() override { return m_bAudio ? 1 : 0; }
    int CanSpeak() override { return 1; }
    HWND GetMainWindow() override { return m_hWindow; }
    int GetConferenceName(CKwString& aName) override
    {
        aName = Utf16(m_Conf);
        return 0;
    }

    std::map<DWORD, CQuenRosterInfo> m_Roster; // by node
    HWND m_hWindow = nullptr;
    std::string m_Conf;
    bool m_bAudio = false;
};

struct CComponentLibrary
{
    PFN_VTNewInstance m_pNew = nullptr;
    PFN_VTDeleteInstance m_pDelete = nullptr;
    PFN_VTGetComponentBase m_pBase = nullptr;
};

std::string ClassOf(HWND aWindow)
{
    char name[256] = {};
    GetClassNameA(aWindow, name, sizeof(name));
    return name;
}

// Depth first below aWindow: the first window aMatch takes, aDepth its level (1 for a child).
template <class Match>
HWND FindBelow(HWND aWindow, int aDepth, const Match& aMatch)
{
    for (HWND child = GetWindow(aWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (aMatch(child, aDepth))
            return child;
        if (HWND inner = FindBelow(child, aDepth + 1, aMatch))
            return inner;
    }
    return nullptr;
}

HWND FindControl(HWND aWindow, int aId)
{
    return FindBelow(aWindow, 1, [&](HWND aChild, int) { return GetDlgCtrlID(aChild) == aId; });
}

class CHost : public IConferenceSink
{
public:
    CHost(const CComponentLibrary& aLibrary, HWND aWindow, WORD aSession, int aComponent, bool aAllRoles)
        : m_Library(aLibrary), m_hWindow(aWindow), m_wSession(aSession), m_nComponent(aComponent),
          m_bAllRoles(aAllRoles)
    {
        m_Container.m_hWindow = aWindow;
    }

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        m_nJoin = aResult;
        if (aResult == 0) {
            const DWORD privilege = m_Me.GetPri();
            m_Me = aUserInfo;
            m_Me.SetPriviledge(privilege);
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
            TellRole(info.GetUserId().GetBuffer(), 0, info.GetRole());
        }
    }
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserRole(const CQuenSID&, const CQuenSID& aUser, DWORD aOld, DWORD aNew) override
    {
        TellRole(aUser.GetBuffer(), aOld, aNew);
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

    // The client core's order of calls.
    void Open(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != m_wSession || aSession == nullptr || m_nInstance != 0)
            return;
        Say("START " + std::to_string(MonotonicNs()));
        m_nInstance = m_Library.m_pNew(m_hWindow, m_nComponent);
        IComponentBase* base = Base();
        void* asked = nullptr;
        if (base == nullptr || base->QueryInterface(KW_IID_COMPONENT_BASE, &asked) != 0) {
            Say("FAILED component");
            return;
        }
        base->SetUserInfo(&m_Me);
        if (base->Initialize(&m_Container, m_nComponent) != 0) {
            Say("FAILED initialize");
            return;
        }
        void* av = nullptr;
        if (base->QueryInterface(KW_IID_COMPONENT_AV, &av) == 0)
            m_pAV = static_cast<IComponentAV*>(av);
        void* as = nullptr;
        if (base->QueryInterface(KW_IID_COMPONENT_AS, &as) == 0)
            m_pAS = static_cast<IComponentAS*>(as);
        void* dv = nullptr;
        if (base->QueryInterface(KW_IID_COMPONENT_DV, &dv) == 0 && dv != nullptr)
            m_pDV = static_cast<IComponentDV*>(dv);
        for (const auto& entry : m_Container.m_Roster)
            TellRole(entry.second.GetUserId().GetBuffer(), 0, entry.second.GetRole());
        if (base->Attach(aSession) != 0) {
            Say("FAILED attach");
            return;
        }
        m_pSession = aSession;
        base->SetMeetingType(0);
        base->SetOnlineWorkMode(1);
        base->SetSessionIndication(0, 0);
        if (m_pDV != nullptr) {
            m_pDV->SetCaptureWindow(m_hWindow, &m_dwCaptureHide);
            m_pDV->SetFrameWindow(m_hWindow);
        }
        Say("ATTACHED");
    }

    IComponentBase* Base() { return m_nInstance != 0 ? m_Library.m_pBase(m_nInstance) : nullptr; }

    void Close()
    {
        if (m_nInstance == 0)
            return;
        Base()->Detach(0);
        Base()->Release();
        m_Library.m_pDelete(m_nInstance);
        m_nInstance = 0;
        m_pAV = nullptr;
        m_pAS = nullptr;
        m_pDV = nullptr;
        m_pSession = nullptr;
    }

    // A selector's window; null when there is none.
    HWND Find(const std::string& aSelector) const
    {
        if (aSelector.empty())
            return m_hWindow;
        if (aSelector[0] == '#')
            return FindControl(m_hWindow, std::atoi(aSelector.c_str() + 1));
        if (aSelector[0] == '~') {
            const int depth = std::atoi(aSelector.c_str() + 1);
            return depth == 0 ? m_hWindow : FindBelow(m_hWindow, 1, [&](HWND, int aDepth) { return aDepth == depth; });
        }
        HWND found = FindBelow(m_hWindow, 1, [&](HWND aChild, int) { return ClassOf(aChild) == aSelector; });
        return found != nullptr ? found : FindWindowA(aSelector.c_str(), nullptr);
    }

    // One scripted action; false for one not known or not possible.
    bool Act(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string verb;
        in >> verb;
        bool done = true;
        if (verb == "click") {
            int id = 0;
            in >> id;
            HWND control = FindControl(m_hWindow, id);
            done = control != nullptr;
            if (done)
                SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
        } else if (verb == "press") {
            std::string selector;
            in >> selector;
            HWND window = Find(selector);
            done = window != nullptr;
            if (done) {
                POINT point{4, 4};
                ClientToScreen(window, &point);
                KwPlatformInjectMouse(KW_MOUSE_MOVE, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, point.x, point.y);
            }
        } else if (verb == "slide") {
            int id = 0;
            int position = 0;
            in >> id >> position;
            HWND control = FindControl(m_hWindow, id);
            done = control != nullptr;
            if (done) {
                SendMessageW(control, TBM_SETPOS, TRUE, position);
                SendMessageW(GetParent(control), kSliderChanged, static_cast<WPARAM>(id),
                             reinterpret_cast<LPARAM>(control));
            }
        } else if (verb == "type") {
            std::string selector, text;
            in >> selector;
            std::getline(in >> std::ws, text);
            HWND window = Find(selector);
            done = window != nullptr;
            if (done) {
                SetFocus(window);
                for (char c : text)
                    KwPlatformInjectChar(static_cast<WCHAR>(static_cast<unsigned char>(c)));
                Deliver();
            }
        } else if (verb == "key") {
            unsigned key = 0;
            while (in >> key) {
                KwPlatformInjectKey(key, true);
                KwPlatformInjectKey(key, false);
            }
            Deliver();
        } else if (verb == "answer") {
            KwPlatformDialogSteps steps;
            in >> steps.m_Button;
            for (std::string typed; in >> typed;) {
                const size_t equals = typed.find('=');
                done = done && equals != std::string::npos;
                if (equals != std::string::npos)
                    steps.m_Typed[std::atoi(typed.c_str())] =
                        std::u16string(typed.begin() + static_cast<std::ptrdiff_t>(equals) + 1, typed.end());
            }
            if (done)
                KwPlatformDialogPushSteps(steps);
        } else if (verb == "box") {
            int answer = 0;
            in >> answer;
            KwPlatformMessageBoxPushAnswer(answer);
        } else if (verb == "pick") {
            KwPlatformPickerAnswer answer;
            std::string path;
            while (in >> path)
                answer.m_Paths.push_back(KwPlatformFromNativePath(path.c_str()));
            KwPlatformPickerPushAnswer(answer);
        } else if (verb == "save") {
            KwPlatformPickerAnswer answer;
            answer.m_Kind = KW_PICKER_SAVE;
            std::string path;
            in >> path;
            answer.m_Paths.push_back(KwPlatformFromNativePath(path.c_str()));
            KwPlatformPickerPushAnswer(answer);
        } else if (verb == "cancel") {
            KwPlatformPickerAnswer answer;
            answer.m_Ok = false;
            KwPlatformPickerPushAnswer(answer);
        } else if (verb == "png") {
            std::string file, selector;
            in >> file >> selector;
            if (selector == "screen") {
                done = KwPlatformSaveScreenPng(file.c_str()) != FALSE;
            } else {
                HWND window = Find(selector);
                done = window != nullptr && KwPlatformSaveWindowPng(window, file.c_str()) != FALSE;
            }
        } else if (verb == "snap") {
            std::string file, selector;
            in >> file >> selector;
            done = Snap(Find(selector), file);
        } else if (verb == "log") {
            std::string text;
            std::getline(in >> std::ws, text);
            done = KwPlatformPumpUntil([&] { return Logged(text); }, 20000);
        } else if (verb == "logs") {
            size_t count = 0;
            std::string text;
            in >> count;
            std::getline(in >> std::ws, text);
            done = KwPlatformPumpUntil([&] { return LoggedCount(text) >= count; }, 20000);
        } else if (verb == "logged") {
            std::string text;
            std::getline(in >> std::ws, text);
            PumpFor(0);
            done = Logged(text);
        } else if (verb == "wait") {
            DWORD ms = 0;
            in >> ms;
            PumpFor(ms);
        } else if ((verb == "pass" || verb == "back") && m_pAV != nullptr) {
            DWORD node = 0;
            in >> node;
            done = node != 0;
            if (done)
                verb == "pass" ? m_pAV->PassMicro(node) : m_pAV->PassBackMicro(node);
        } else if ((verb == "share" || verb == "unshare") && m_pAS != nullptr) {
            done = (verb == "share" ? m_pAS->LaunchAppShare(0) : m_pAS->StopAppShare()) == 0;
        } else if (verb == "point") {
            // The sharing verbs: "point X Y" (a left click injected at that screen point), "choose LIST ROW ID" (the
            // next modal dialog selects that row of its list view LIST, then presses ID), "dialog ID TITLE"
            // (WM_COMMAND from control ID of the top-level window of that title).
            LONG x = 0;
            LONG y = 0;
            in >> x >> y;
            KwPlatformInjectMouse(KW_MOUSE_MOVE, x, y);
            KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, x, y);
            KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, x, y);
            Deliver();
        } else if (verb == "choose") {
            int list = 0;
            int row = 0;
            KwPlatformDialogSteps steps;
            in >> list >> row >> steps.m_Button;
            steps.m_Ready = [list, row] {
                HWND dialog = KwPlatformModalDialog();
                if (dialog == nullptr)
                    return false;
                LVITEMW state{};
                state.stateMask = LVIS_SELECTED;
                state.state = LVIS_SELECTED;
                SendMessageW(GetDlgItem(dialog, list), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                             reinterpret_cast<LPARAM>(&state));
                return true;
            };
            KwPlatformDialogPushSteps(steps);
        } else if (verb == "dialog") {
            int id = 0;
            std::string title;
            in >> id;
            std::getline(in >> std::ws, title);
            HWND window = FindWindowA(nullptr, title.c_str());
            HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
            done = control != nullptr;
            if (done)
                SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        } else if (verb == "picture") {
            std::string file;
            in >> file;
            done = SavePicture(file);
        } else if (verb == "view" && m_pAV != nullptr) {
            DWORD user = 0;
            DWORD channel = 0;
            in >> user >> channel;
            done = m_pAV->StartUserVideo(user, channel) == 0;
        } else if (verb == "menu") {
            UINT item = 0;
            std::string selector;
            in >> item >> selector;
            HWND window = Find(selector);
            done = window != nullptr;
            if (done) {
                KwPlatformMenuPushCommand(item);
                POINT point{4, 4};
                ClientToScreen(window, &point);
                KwPlatformInjectMouse(KW_MOUSE_MOVE, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_RIGHT_DOWN, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_RIGHT_UP, point.x, point.y);
                // Done once the menu took its answer, so that the next action finds what the choice made.
                done = KwPlatformPumpUntil([] { return KwPlatformMenuPendingAnswers() == 0; }, 5000);
                if (!done)
                    KwPlatformMenuClearScript();
            }
        } else if (verb == "select") {
            std::string selector;
            int row = -1;
            in >> selector >> row;
            HWND list = Find(selector);
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            done = list != nullptr && row >= 0 &&
                   SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        } else if (verb == "children") {
            std::string selector;
            in >> selector;
            HWND window = Find(selector);
            done = window != nullptr;
            std::string line = "CHILDREN";
            for (HWND child = done ? GetWindow(window, GW_CHILD) : nullptr; child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT rect{};
                if (IsWindowVisible(child) && GetWindowRect(child, &rect))
                    line += " " + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
            }
            if (done)
                Say(line);
        } else if (verb == "board" || verb == "open" || verb == "capture" || verb == "sync" || verb == "docs") {
            done = m_pDV != nullptr && Document(verb, in);
        } else if (verb == "settext") {
            std::string selector, text;
            in >> selector;
            std::getline(in >> std::ws, text);
            HWND window = Find(selector);
            done = window != nullptr && SetWindowTextA(window, text.c_str()) != FALSE;
            if (done)
                SetFocus(window);
        } else if (verb == "pressat") {
            std::string selector;
            LONG x = 0;
            LONG y = 0;
            in >> selector >> x >> y;
            HWND window = Find(selector);
            done = window != nullptr;
            if (done) {
                POINT point{x, y};
                ClientToScreen(window, &point);
                KwPlatformInjectMouse(KW_MOUSE_MOVE, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, point.x, point.y);
                KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, point.x, point.y);
                Deliver();
            }
        } else if (verb == "role") {
            std::string bits;
            in >> bits;
            done = Base() != nullptr;
            if (done)
                Base()->SetUserRole(m_Me.GetUserId().GetBuffer(), m_Me.GetRole(),
                                    static_cast<DWORD>(std::strtoul(bits.c_str(), nullptr, 0)));
        } else if (verb == "web") {
            int index = 0;
            for (const CWebState& web : Browsers())
                Say("WEB " + std::to_string(index++) + " shown=" + std::to_string(web.m_shown ? 1 : 0) +
                    " busy=" + std::to_string(web.m_busy ? 1 : 0) + " top=" + std::to_string(web.m_top) +
                    " left=" + std::to_string(web.m_left) + " url=" + web.m_url + " title=" + web.m_title);
        } else if (verb == "webscroll") {
            LONG top = 0;
            LONG left = 0;
            in >> top >> left;
            done = false;
            for (const CWebState& web : Browsers())
                if (web.m_shown && web.m_view != nullptr)
                    done = web.m_view->UserScrollTo(top, left) == S_OK;
        } else if (verb == "webwait") {
            std::string url;
            std::string top;
            in >> url >> top;
            done = KwPlatformPumpUntil(
                [&] {
                    for (const CWebState& web : Browsers())
                        if (web.m_shown && !web.m_busy && web.m_url == url &&
                            (top.empty() || std::to_string(web.m_top) == top))
                            return true;
                    return false;
                },
                20000);
        } else if (verb == "forge") {
            std::string kind;
            DWORD user = 0;
            DWORD channel = 0;
            DWORD value = 0;
            in >> kind >> user >> channel >> value;
            done = Forge(kind, user, channel, value);
        } else if (verb == "node") {
            std::string selector;
            std::string prefix;
            in >> selector;
            std::getline(in >> std::ws, prefix);
            done = SelectTreeItem(Find(selector), prefix);
        } else if (verb == "items") {
            std::string selector;
            in >> selector;
            HWND tree = Find(selector);
            done = tree != nullptr;
            if (done)
                Say("ITEMS " + TreeItems(tree));
        } else if (verb == "send") {
            std::string destination;
            std::string hex;
            in >> destination >> hex;
            done = SendRaw(static_cast<DWORD>(std::strtoul(destination.c_str(), nullptr, 0)), hex);
        } else {
            return false;
        }
        if (!done) {
            Say("FAILED " + verb);
            return true;
        }
        Say("DONE " + verb + " at=" + std::to_string(GetTickCount64()));
        return true;
    }

    int m_nJoin = -1;
    bool m_bLeft = false;
    CQuenRosterInfo m_Me;
    CHostContainer m_Container;

private:
    void TellRole(DWORD aNode, DWORD aOld, DWORD aNew)
    {
        if (Base() != nullptr && aNew != 0 && m_bAllRoles)
            Base()->SetUserRole(aNode, aOld, aNew);
    }

    // A browser control of the host window, as read through it.
    struct CWebState
    {
        bool m_shown = false;
        bool m_busy = false;
        LONG m_top = 0;
        LONG m_left = 0;
        std::string m_url;
        std::string m_title;
        IKwWebView* m_view = nullptr; // borrowed: the control outlives the step
    };
    static std::string Utf8(BSTR aText)
    {
        std::string text = KwUtf16ToUtf8(aText, SysStringLen(aText));
        SysFreeString(aText);
        return text;
    }
    // The scroll position the page shows: its body's, or in standards mode its document element's.
    static void ReadScroll(IWebBrowser2* aBrowser, CWebState& aState)
    {
        IDispatch* dispatch = nullptr;
        if (aBrowser->get_Document(&dispatch) != S_OK || dispatch == nullptr)
            return;
        IHTMLDocument2* document = nullptr;
        IHTMLDocument3* root = nullptr;
        IHTMLElement* element = nullptr;
        IHTMLElement2* scroll = nullptr;
        for (int which = 0; which < 2; ++which) {
            element = nullptr;
            if (which == 0 &&
                dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)) == S_OK) {
                document->get_body(&element);
                document->Release();
            } else if (which == 1 &&
                       dispatch->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&root)) == S_OK) {
                root->get_documentElement(&element);
                root->Release();
            }
            if (element != nullptr &&
                element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&scroll)) == S_OK) {
                LONG top = 0;
                LONG left = 0;
                scroll->get_scrollTop(&top);
                scroll->get_scrollLeft(&left);
                aState.m_top = std::max(aState.m_top, top);
                aState.m_left = std::max(aState.m_left, left);
                scroll->Release();
            }
            if (element != nullptr)
                element->Release();
        }
        dispatch->Release();
    }
    std::vector<CWebState> Browsers() const
    {
        std::vector<CWebState> found;
        FindBelow(m_hWindow, 1, [&](HWND aChild, int) {
            IUnknown* control = nullptr;
            if (ClassOf(aChild) != "AtlAxWin" || AtlAxGetControl(aChild, &control) != S_OK)
                return false;
            IWebBrowser2* browser = nullptr;
            CWebState state;
            if (control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)) == S_OK) {
                state.m_shown = IsWindowVisible(aChild) != FALSE;
                VARIANT_BOOL busy = VARIANT_FALSE;
                browser->get_Busy(&busy);
                state.m_busy = busy != VARIANT_FALSE;
                BSTR text = nullptr;
                browser->get_LocationURL(&text);
                state.m_url = Utf8(text);
                text = nullptr;
                browser->get_LocationName(&text);
                state.m_title = Utf8(text);
                ReadScroll(browser, state);
                if (browser->QueryInterface(IID_IKwWebView, reinterpret_cast<void**>(&state.m_view)) == S_OK)
                    state.m_view->Release();
                browser->Release();
                found.push_back(state);
            }
            control->Release();
            return false;
        });
        return found;
    }

    // The screen engine's picture (a bottom-up DIB of 32 bits) as a PNG, top row first.
    static bool SavePicture(const std::string& aFile)
    {
        IVideoEngineBrowse* engine = IVideoEngineBrowse::Instance();
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        if (engine == nullptr || !engine->GetPictureSize(&width, &height, &bits) || bits != 32 || width <= 0 ||
            height <= 0)
            return false;
        const size_t stride = static_cast<size_t>(width) * 4;
        std::vector<BYTE> dib(stride * static_cast<size_t>(height));
        DWORD delivered = 0;
        engine->CopyPicture(dib.data(), static_cast<DWORD>(dib.size()), &delivered);
        if (delivered != dib.size())
            return false;
        std::vector<uint32_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&rows[static_cast<size_t>(y) * width], &dib[static_cast<size_t>(height - 1 - y) * stride],
                        stride);
        return KwGdiWritePng(aFile, width, height, rows.data(), stride);
    }

    // The document sharing component's verbs.
    bool Document(const std::string& aVerb, std::istringstream& aIn)
    {
        DWORD value = 0;
        aIn >> value;
        if (aVerb == "board")
            return m_pDV->ShareWhiteboard() != 0;
        if (aVerb == "open") {
            m_pDV->OpenDocument(1, value);
        } else if (aVerb == "capture") {
            m_pDV->CaptureScreen();
        } else if (aVerb == "sync") {
            m_pDV->SetSyncMode(value, 0);
        } else {
            std::vector<CDVDocumentRecord> docs;
            m_pDV->GetDocumentList(docs);
            for (const CDVDocumentRecord& doc : docs)
                Say("DOC id=" + std::to_string(doc.m_dwDocID) + " kind=" + std::to_string(doc.m_dwKind) +
                    " owner=" + std::to_string(doc.m_dwOwner) + " name=" + doc.m_strName);
        }
        return true;
    }

    // The tree view's items depth first, "|" between them, a tab before an answer for each level.
    static std::string TreeItems(HWND aTree)
    {
        std::string out;
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM aItem, int aDepth) {
            for (; aItem != nullptr; aItem = TreeNext(aTree, TVGN_NEXT, aItem)) {
                if (!out.empty())
                    out += "|";
                out += std::string(static_cast<size_t>(aDepth), '\t') + TreeText(aTree, aItem);
                walk(TreeNext(aTree, TVGN_CHILD, aItem), aDepth + 1);
            }
        };
        walk(TreeNext(aTree, TVGN_ROOT, nullptr), 0);
        return out;
    }
    static HTREEITEM TreeNext(HWND aTree, UINT aCode, HTREEITEM aItem)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(aTree, TVM_GETNEXTITEM, aCode, reinterpret_cast<LPARAM>(aItem)));
    }
    static std::string TreeText(HWND aTree, HTREEITEM aItem)
    {
        WCHAR text[1024] = {};
        TVITEMW item{};
        item.mask = TVIF_HANDLE | TVIF_TEXT;
        item.hItem = aItem;
        item.pszText = text;
        item.cchTextMax = 1024;
        SendMessageW(aTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return KwUtf16ToUtf8(text, std::char_traits<char16_t>::length(text));
    }
    // The first item (depth first) whose text begins with aPrefix becomes the selection, as a click would make it.
    static bool SelectTreeItem(HWND aTree, const std::string& aPrefix)
    {
        if (aTree == nullptr)
            return false;
        HTREEITEM found = nullptr;
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM aItem) {
            for (; aItem != nullptr && found == nullptr; aItem = TreeNext(aTree, TVGN_NEXT, aItem)) {
                if (TreeText(aTree, aItem).rfind(aPrefix, 0) == 0)
                    found = aItem;
                else
                    walk(TreeNext(aTree, TVGN_CHILD, aItem));
            }
        };
        walk(TreeNext(aTree, TVGN_ROOT, nullptr));
        return found != nullptr &&
               SendMessageW(aTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found)) != 0;
    }
    // Bytes given in hex straight into the session to aTo, as a peer without the rights might send them.
    bool SendRaw(DWORD aTo, const std::string& aHex)
    {
        if (m_pSession == nullptr || aTo == 0 || aHex.empty() || aHex.size() % 2 != 0)
            return false;
        std::string bytes;
        for (size_t i = 0; i < aHex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::strtoul(aHex.substr(i, 2).c_str(), nullptr, 16)));
        return m_pSession->SendData(CQuenSID(aTo), static_cast<DATA_Priority>(2), 2, static_cast<DWORD>(bytes.size()),
                                    bytes.data()) == 0;
    }

    // A camera's set request (a frame rate) or steering unit (an action), straight into the session to aUser.
    bool Forge(const std::string& aKind, DWORD aUser, DWORD aChannel, DWORD aValue)
    {
        if (m_pSession == nullptr || aUser == 0 || (aKind != "set" && aKind != "ptz"))
            return false;
        CKwMessageBlock block(256);
        const int encoded = aKind == "set" ? CQuenAVCPduVideoParam(CQuenSID(aUser), CQuenSID(aChannel), 1, 0, 4, 262144,
                                                                   static_cast<WORD>(aValue), 0, 0)
                                                 .Encode(block)
                                           : CQuenAVCPduVideoCtrlIndication(CQuenSID(aChannel), aValue).Encode(block);
        if (encoded != 0)
            return false;
        const std::string bytes = block.FlattenChained();
        return m_pSession->SendData(CQuenSID(aUser), DATA_PRIORITY_HIGH, 1, static_cast<DWORD>(bytes.size()),
                                    bytes.data()) == 0;
    }

    // What the injection queued is handed out before the step says it is done.
    static void Deliver()
    {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // The window's client area as the screen shows it, into a binary PPM.
    static bool Snap(HWND aWindow, const std::string& aFile)
    {
        RECT rect{};
        if (aWindow == nullptr || !GetClientRect(aWindow, &rect) || rect.right <= 0 || rect.bottom <= 0)
            return false;
        std::string pixels;
        HDC dc = GetDC(aWindow);
        for (int y = 0; y < rect.bottom; ++y) {
            for (int x = 0; x < rect.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                pixels += static_cast<char>(GetRValue(c));
                pixels += static_cast<char>(GetGValue(c));
                pixels += static_cast<char>(GetBValue(c));
            }
        }
        ReleaseDC(aWindow, dc);
        std::ofstream out(aFile, std::ios::binary);
        out << "P6\n" << rect.right << " " << rect.bottom << "\n255\n" << pixels;
        return static_cast<bool>(out);
    }

    CComponentLibrary m_Library;
    HWND m_hWindow;
    WORD m_wSession;
    int m_nComponent;
    bool m_bAllRoles;
    DWORD_PTR m_nInstance = 0;
    IComponentAV* m_pAV = nullptr;
    IComponentAS* m_pAS = nullptr;
    IComponentDV* m_pDV = nullptr;
    DWORD m_dwCaptureHide = 1;
    ISessionClient* m_pSession = nullptr;
};

LRESULT CALLBACK HostWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kVoipMute) {
        Say("MUTE side=" + std::to_string(aWParam) + " muted=" + std::to_string(aLParam) +
            " at=" + std::to_string(MonotonicNs()));
        return 0;
    }
    if (aMessage == WM_LBUTTONDOWN)
        Say("CLICKED x=" + std::to_string(static_cast<int16_t>(LOWORD(aLParam))) +
            " y=" + std::to_string(static_cast<int16_t>(HIWORD(aLParam))));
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
        if (m_Lines.empty())
            return false;
        aLine = m_Lines.front();
        m_Lines.pop_front();
        return true;
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: kwcomphost --library FILE --session TYPE --component N --controller HOST:PORT "
                         "[--conf ID] [--user N] [--name NAME] [--presenter] [--host] [--privilege BITS] [--roles] "
                         "[--key WORD] [--size WxH] [--popup] [--settings FILE] [--in FILE.wav | --tone HZ] "
                         "[--out FILE.wav] [--camera NAME] [--timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string library, controller, conf = "meeting", name = "guest", key, settings, in, out, camera;
    DWORD user = 1;
    DWORD privilege = 0;
    WORD session = 0;
    int component = 0;
    bool presenter = false;
    bool host = false;
    bool roles = false;
    bool popup = false;
    bool devices = false;
    int width = 800;
    int height = 600;
    double tone = 0;
    DWORD timeout = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--presenter") {
            presenter = true;
        } else if (arg == "--host") {
            host = true;
        } else if (arg == "--roles") {
            roles = true;
        } else if (arg == "--popup") {
            popup = true;
        } else if (!more) {
            return Usage();
        } else if (arg == "--library") {
            library = argv[++i];
        } else if (arg == "--session") {
            session = static_cast<WORD>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--component") {
            component = static_cast<int>(std::strtol(argv[++i], nullptr, 0));
        } else if (arg == "--controller") {
            controller = argv[++i];
        } else if (arg == "--conf") {
            conf = argv[++i];
        } else if (arg == "--user") {
            user = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--name") {
            name = argv[++i];
        } else if (arg == "--privilege") {
            privilege = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--key") {
            key = argv[++i];
        } else if (arg == "--size") {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return Usage();
        } else if (arg == "--settings") {
            settings = argv[++i];
        } else if (arg == "--in") {
            in = argv[++i];
            devices = true;
        } else if (arg == "--tone") {
            tone = std::atof(argv[++i]);
            devices = true;
        } else if (arg == "--out") {
            out = argv[++i];
            devices = true;
        } else if (arg == "--camera") {
            camera = argv[++i];
        } else if (arg == "--timeout") {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (library.empty() || controller.empty() || session == 0 || !CKwThreadManager::Instance())
        return Usage();
    if (!settings.empty())
        setenv("KW_QUENAV_INI", settings.c_str(), 1);
    if (devices && !KwCompHostPlugSound(in, tone, out)) {
        Say("FAILED devices");
        return 2;
    }
    if (!camera.empty())
        KwCompHostPlugCamera(camera);
    InitCommonControls();
    KwDshowSetRenderTap(&OnRendered, nullptr);
    CComponentLibrary entries;
    HMODULE module = LoadLibraryA(library.c_str());
    if (module != nullptr) {
        entries.m_pNew = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(module, "VTNewInstance"));
        entries.m_pDelete = reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(module, "VTDeleteInstance"));
        entries.m_pBase = reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(module, "VTGetComponentBase"));
    }
    if (entries.m_pNew == nullptr || entries.m_pDelete == nullptr || entries.m_pBase == nullptr) {
        Say("FAILED load " + library);
        return 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KwComponentHost";
    RegisterClassExA(&wc);
    HWND window =
        CreateWindowExA(0, "KwComponentHost", name.c_str(), (popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_VISIBLE, 0, 0,
                        width, height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        Say("FAILED window");
        return 2;
    }
    {
        CHost client(entries, window, session, component, roles);
        client.m_Container.m_Conf = conf;
        const CCmUserID me(1, user);
        client.m_Me.SetImUserId(me);
        client.m_Me.SetPriviledge(privilege);
        IConference* conference = nullptr;
        if (IConference::CreateInstance(conf, me, &client, conference) != 0) {
            Say("FAILED create");
            return 1;
        }
        if (!key.empty()) {
            int on = 1;
            conference->SetOption(CONF_OPT_SECURITY, &on);
            conference->SetOption(CONF_OPT_DATA_KEYWORD, const_cast<char*>(key.c_str()));
        }
        CConfDetailInfo info;
        info.m_confID = conf;
        CQuenRosterInfo roster;
        roster.SetImUserId(me);
        roster.SetImUserName(Utf16(name));
        roster.SetRole((host ? kHostRole : 0u) | (presenter ? kPresenterRole : 0u) |
                       (host || presenter ? 0u : kGuestRole));
        client.m_Me.SetRole(roster.GetRole());
        const CKwString controllers[1] = {controller};
        const int ret = conference->JoinConference(info, roster, 1, controllers, FALSE, 0);
        if (ret != 0 || !KwPlatformPumpUntil([&] { return client.m_nJoin != -1; }, timeout) || client.m_nJoin != 0) {
            Say("FAILED join " + std::to_string(ret ? ret : client.m_nJoin));
            return 1;
        }
        // Everyone asks; the server makes one session and confirms the later askers.
        if (conference->CreateSession(CSessionKey(session, 0), 0, nullptr, "") != 0) {
            Say("FAILED session");
            return 1;
        }
        // The reader outlives this block when the input ends while the process exits: it shares the queue.
        auto actions = std::make_shared<CActions>();
        std::thread([actions] {
            char line[4096];
            while (std::fgets(line, sizeof(line), stdin) != nullptr) {
                std::string text(line);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                std::lock_guard<std::mutex> guard(actions->m_Lock);
                actions->m_Lines.push_back(text);
            }
            std::lock_guard<std::mutex> guard(actions->m_Lock);
            actions->m_bEnded = true;
        }).detach();
        const uint64_t started = MonotonicNs();
        int ticks = 0;
        bool quit = false;
        while (!quit && !client.m_bLeft) {
            PumpFor(10);
            std::string line;
            while (!quit && actions->Take(line)) {
                if (line == "quit")
                    quit = true;
                else if (!line.empty() && !client.Act(line))
                    Say("FAILED action " + line);
            }
            {
                std::lock_guard<std::mutex> guard(actions->m_Lock);
                quit = quit || (actions->m_bEnded && actions->m_Lines.empty());
            }
            const int seconds = static_cast<int>((MonotonicNs() - started) / 1000000000ull);
            while (ticks < seconds)
                Say("TICK " + std::to_string(++ticks));
        }
        client.Close();
        conference->LeaveConference(0, FALSE);
        KwPlatformPumpUntil([&] { return client.m_bLeft; }, 5000);
        IConference::DestoryInstance(conference);
        KwPlatformPumpFor(100);
    }
    KwDshowSetRenderTap(nullptr, nullptr);
    DestroyWindow(window);
    // The network thread ends here, its crypto library's state for the thread with it.
    CKwThreadManager::Instance()->StopAllThreads(nullptr);
    CKwThreadManager::Instance()->JoinAllThreads();
    Say("LEFT");
    // The component library stays loaded: the engine's objects may still be in the process's clean-up chain.
    return 0;
}
