// kwcomponenthost: a session component in a process of its own, held as the client core holds it. It loads the
// component library by file name, binds its three entry points, joins a meeting on a conference server through
// kwconfsess, opens the meeting's session of the given type for the component and calls it in the client core's
// order (VTNewInstance, VTGetComponentBase, QueryInterface 20, SetUserInfo, Initialize, Attach, SetMeetingType,
// SetOnlineWorkMode, SetSessionIndication); its container records the component's notices. The component's own
// controls are driven as a person would: a click is a WM_COMMAND from the control to its parent, a slider's move
// is the slider's change notice, and the file pickers answer from the process's script.
//
//   kwcomponenthost --library FILE --session TYPE --component N --controller HOST:PORT --conf ID --user N
//                   --name NAME [--presenter] [--privilege BITS] [--timeout MS]
// Actions, one a line on standard input: "click ID" (the control of that id in the component's windows), "slide ID
// POS" (the slider moves there and tells its parent), "pick PATH..." (the next file picker answers these native
// paths), "cancel" (the next file picker is cancelled), "wait MS", "quit".
// Lines: "JOINED node=<id>", "ATTACHED", "NOTIFY kind=<n>", "RENDER kind=<1|2> start=<100 ns> bytes=<n>
// sum=<hex> at=<ms>" for every picture and sound block a default renderer presents (at: the monotonic clock),
// "DONE <action>", "LEFT", or "FAILED <what>". Exit 0 after "quit", 1 when joining failed, 2 for a usage or loading
// error.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ComponentContract.h"
#include "Conference.h"
#include "IConference.h"
#include "KwControls.h"
#include "KwDshowGraph.h"
#include "KwPlatformDialog.h"
#include "KwControlsTrackBar.h"
#include "KwPlatformClock.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"
#include "KwUserPickers.h"
#include "KwUserWindows.h"

namespace {

constexpr DWORD kPresenterRole = 0x40000000u;
constexpr DWORD kGuestRole = 0x10000000u;
// Act sends this to a slider's parent, with the control's id and its window, as a step of its own
// after setting the position.
constexpr UINT kSliderChanged = WM_USER + 16;

std::mutex g_sayLock;

void Say(const std::string& aLine)
{
    // The lock keeps a line, its newline and the flush together when several threads report.
    std::lock_guard<std::mutex> lock(g_sayLock);
    std::printf("%s\n", aLine.c_str());
    // Standard output on a pipe is buffered in blocks, so without the flush a reader would wait
    // for lines already printed.
    std::fflush(stdout);
}

// Widens each byte to a little-endian two-byte unit: "Ab" becomes 'A', 0, 'b', 0. That is right
// for ASCII text, and no terminator is added.
CKwString Utf16(const std::string& aText)
{
    CKwString out;
    for (char c : aText) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// What the default renderers present, as lines: a sum of the bytes names a picture on both sides of a meeting.
void OnRendered(void*, const KwRenderedSample* aSample)
{
    // This is the Adler-32 sum. The single byte 0x61 gives a = 98 and b = 98, printed as 00620062;
    // an empty block gives 00000001. Because b adds up the running values of a, the order of the
    // bytes counts too.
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

// The component's view of its surroundings. The host keeps no list of users, so the lookups return
// a non-zero value without touching their output, and the count is zero.
class CHostContainer : public IContainerBase
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_BASE ? static_cast<IContainerBase*>(this) : nullptr;
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD, CQuenRosterInfo&) override { return -1; }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 0;
        return 0;
    }
    int OnComponentNotify(int aKind, void*) override
    {
        Say("NOTIFY kind=" + std::to_string(aKind));
        return 0;
    }
};

// The library's entry points: m_pNew gives an instance number, m_pBase turns that number into the
// interface, and m_pDelete ends it. They hold only while the library is loaded, and main does not
// unload it.
struct CComponentLibrary
{
    HMODULE m_hModule = nullptr;
    PFN_VTNewInstance m_pNew = nullptr;
    PFN_VTDeleteInstance m_pDelete = nullptr;
    PFN_VTGetComponentBase m_pBase = nullptr;
};

// Searches depth first: a child is compared before its own descendants, and those before the next
// sibling, so with a repeated id the first match in that order wins. aWindow itself is not
// compared.
HWND FindControl(HWND aWindow, int aId)
{
    for (HWND child = GetWindow(aWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == aId)
            return child;
        if (HWND inner = FindControl(child, aId))
            return inner;
    }
    return nullptr;
}

// Ties the meeting to the component: as the conference's sink it learns of the join and of the
// session, and it then creates and drives the component on that session. main pumps messages and
// watches m_nJoin and m_bLeft, which the callbacks set.
class CHost : public IConferenceSink
{
public:
    CHost(const CComponentLibrary& aLibrary, HWND aWindow, WORD aSession, int aComponent)
        : m_Library(aLibrary), m_hWindow(aWindow), m_wSession(aSession), m_nComponent(aComponent)
    {}

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        m_nJoin = aResult;
        if (aResult == 0) {
            // The confirmed entry replaces m_Me as a whole, so the privilege given on the command
            // line is saved first and put back, ready for SetUserInfo.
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
        // A meeting that ends from outside sets the same flag as a confirmed leave, so main's loop
        // stops in both cases.
        m_bLeft = true;
    }
    void OnSubConferenceUpdate(WORD, CUpdateSubConference*) override {}
    void OnConferenceRoster(WORD, CUpdateRoster*) override {}
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserRole(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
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
    // The session may be announced as one created elsewhere instead of confirmed as the host's
    // own. Both ways lead to Open, which acts on the first that fits.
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
        // Sessions of other types are passed over, and once an instance exists a second notice for
        // the same session does nothing.
        if (aKey.nSessionType != m_wSession || aSession == nullptr || m_nInstance != 0)
            return;
        m_nInstance = m_Library.m_pNew(m_hWindow, m_nComponent);
        IComponentBase* base = Base();
        void* asked = nullptr;
        if (base == nullptr || base->QueryInterface(KW_IID_COMPONENT_BASE, &asked) != 0) {
            Say("FAILED component");
            return;
        }
        // The component receives the addresses of m_Me and, below, of m_Container. Both live in
        // this host, and main calls Close before the host goes.
        base->SetUserInfo(&m_Me);
        // Attach is tried only when Initialize returned 0. After a failure here the instance
        // number stays set, so no second attempt is made and Close still detaches and releases the
        // component.
        if (base->Initialize(&m_Container, m_nComponent) != 0 || base->Attach(aSession) != 0) {
            Say("FAILED attach");
            return;
        }
        base->SetMeetingType(0);
        base->SetOnlineWorkMode(0);
        base->SetSessionIndication(0, 0);
        Say("ATTACHED");
    }

    // Asks the library anew on each call instead of keeping the pointer; null while there is no
    // instance.
    IComponentBase* Base() { return m_nInstance != 0 ? m_Library.m_pBase(m_nInstance) : nullptr; }

    void Close()
    {
        // A host that never got its session has nothing to undo. Clearing the number at the end
        // makes a second call harmless as well.
        if (m_nInstance == 0)
            return;
        // The interface calls come first, because the instance they reach is gone after m_pDelete.
        Base()->Detach(0);
        Base()->Release();
        m_Library.m_pDelete(m_nInstance);
        m_nInstance = 0;
    }

    // Carries out one script line. False means an unknown verb or a control that was not found,
    // and main then prints the line as a failed action; "quit" is handled in main and does not get
    // here.
    bool Act(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string verb;
        in >> verb;
        if (verb == "click") {
            int id = 0;
            in >> id;
            HWND control = FindControl(m_hWindow, id);
            if (control == nullptr)
                return false;
            // SendMessageW returns after the parent has handled the click, so DONE follows its
            // effects. The id goes in the low word and BN_CLICKED, which is 0, in the high one: id
            // 1001 gives a WPARAM of 1001.
            SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        } else if (verb == "slide") {
            int id = 0;
            int position = 0;
            in >> id >> position;
            HWND control = FindControl(m_hWindow, id);
            if (control == nullptr)
                return false;
            // The position is set first, so a parent that asks the slider while handling the
            // notice reads the new value.
            SendMessageW(control, TBM_SETPOS, TRUE, position);
            SendMessageW(GetParent(control), kSliderChanged, static_cast<WPARAM>(id),
                         reinterpret_cast<LPARAM>(control));
        } else if (verb == "pick") {
            KwPlatformPickerAnswer answer;
            std::string path;
            // Paths are split at white space: "pick /tmp/a /tmp/b" queues one answer with two
            // paths, so a path must not contain a space.
            while (in >> path)
                answer.m_Paths.push_back(KwPlatformFromNativePath(path.c_str()));
            // This only queues the answer. The line has to come before the click that opens the
            // picker, since that click is handled before the next line is read.
            KwPlatformPickerPushAnswer(answer);
        } else if (verb == "cancel") {
            KwPlatformPickerAnswer answer;
            answer.m_Ok = false;
            KwPlatformPickerPushAnswer(answer);
        } else if (verb == "wait") {
            DWORD ms = 0;
            in >> ms;
            // Pumps instead of sleeping, so messages are still handled during the wait.
            KwPlatformPumpFor(ms);
        } else {
            return false;
        }
        Say("DONE " + verb + " at=" + std::to_string(GetTickCount64()));
        return true;
    }

    // -1 means no answer yet, which is what main waits on; 0 means joined, and other values are
    // the failure's code.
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
};

// Hands script lines from the thread that reads standard input to the main thread. m_Lock guards
// both the queue and m_bEnded, which is set after the last line has been queued.
struct CActions
{
    std::mutex m_Lock;
    std::deque<std::string> m_Lines;
    bool m_bEnded = false;

    // Returns at once when the queue is empty, so the main loop can go on pumping. It takes the
    // lock itself, so a caller must not already hold it.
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
    std::fprintf(stderr, "usage: kwcomponenthost --library FILE --session TYPE --component N --controller HOST:PORT "
                         "--conf ID --user N --name NAME [--presenter] [--privilege BITS] [--timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string library, controller, conf = "meeting", name = "guest";
    DWORD user = 1;
    DWORD privilege = 0;
    WORD session = 0;
    int component = 0;
    bool presenter = false;
    DWORD timeout = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value need one more argument. "--presenter" is tested before this
        // matters, so it may stand last, while "--conf" in that place gives the usage text.
        const bool more = i + 1 < argc;
        if (arg == "--presenter") {
            presenter = true;
        } else if (!more) {
            return Usage();
        } else if (arg == "--library") {
            library = argv[++i];
        } else if (arg == "--session") {
            // Base 0 accepts hexadecimal and octal: "0x10" is 16 and "010" is 8. The cast keeps
            // the low 16 bits.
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
        } else if (arg == "--timeout") {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    // Text that is not a number becomes 0 in strtoul, so a mistyped session type ends here too.
    if (library.empty() || controller.empty() || session == 0 || !CKwThreadManager::Instance())
        return Usage();
    InitCommonControls();
    // Set before the library is loaded, so that no block presented by the component goes
    // unreported.
    KwDshowSetRenderTap(&OnRendered, nullptr);
    CComponentLibrary entries;
    entries.m_hModule = LoadLibraryA(library.c_str());
    if (entries.m_hModule != nullptr) {
        entries.m_pNew = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(entries.m_hModule, "VTNewInstance"));
        entries.m_pDelete =
            reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(entries.m_hModule, "VTDeleteInstance"));
        entries.m_pBase =
            reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(entries.m_hModule, "VTGetComponentBase"));
    }
    // Also covers a library that did not load, since the pointers then keep their null values.
    if (entries.m_pNew == nullptr || entries.m_pDelete == nullptr || entries.m_pBase == nullptr) {
        Say("FAILED load " + library);
        return 2;
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KwComponentHost";
    RegisterClassExA(&wc);
    // The component gets this window when it is created, and FindControl starts its search for the
    // script's controls here.
    HWND window = CreateWindowExA(0, "KwComponentHost", name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
    int status = 0;
    {
        // The host lives in this inner block, so it is gone before the render tap is removed and
        // the threads are stopped.
        CHost host(entries, window, session, component);
        const CCmUserID me(1, user);
        host.m_Me.SetImUserId(me);
        host.m_Me.SetPriviledge(privilege);
        IConference* conference = nullptr;
        if (IConference::CreateInstance(conf, me, &host, conference) != 0) {
            Say("FAILED create");
            return 1;
        }
        CConfDetailInfo info;
        info.m_confID = conf;
        CQuenRosterInfo roster;
        roster.SetImUserId(me);
        roster.SetImUserName(Utf16(name));
        roster.SetRole(presenter ? kPresenterRole : kGuestRole);
        host.m_Me.SetRole(roster.GetRole());
        const CKwString controllers[1] = {controller};
        const int ret = conference->JoinConference(info, roster, 1, controllers, FALSE, 0);
        // Three ways to fail: the call is refused, no answer comes in time, or the answer is not
        // 0. A refusal skips the wait and prints its own code; a time-out prints -1, the value
        // m_nJoin still has.
        if (ret != 0 || !KwPlatformPumpUntil([&] { return host.m_nJoin != -1; }, timeout) || host.m_nJoin != 0) {
            Say("FAILED join " + std::to_string(ret ? ret : host.m_nJoin));
            return 1;
        }
        // A result of 0 only means that the request went out; the component is created later, when
        // a session notice reaches Open during pumping.
        if (conference->CreateSession(CSessionKey(session, 0), 0, nullptr, "") != 0) {
            Say("FAILED session");
            return 1;
        }
        CActions actions;
        // fgets blocks until a line comes, so reading has its own thread and the main thread keeps
        // pumping between actions.
        std::thread([&actions] {
            char line[4096];
            while (std::fgets(line, sizeof(line), stdin) != nullptr) {
                std::string text(line);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                std::lock_guard<std::mutex> guard(actions.m_Lock);
                actions.m_Lines.push_back(text);
            }
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            actions.m_bEnded = true;
        }).detach();
        bool quit = false;
        while (!quit && !host.m_bLeft) {
            KwPlatformPumpFor(10);
            std::string line;
            // All lines queued so far run in order within one round. A "quit" stops at once and
            // leaves the lines behind it undone.
            while (!quit && actions.Take(line)) {
                if (line == "quit")
                    quit = true;
                else if (!line.empty() && !host.Act(line))
                    Say("FAILED action " + line);
            }
            // The end of the input counts as "quit" only once the queue is empty. Both are checked
            // under one lock, because lines may have arrived since the last Take.
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            quit = quit || (actions.m_bEnded && actions.m_Lines.empty());
        }
        // The component is detached while its session and the conference still exist; only then
        // does the host leave. The wait for the confirmation is limited to 5 seconds, so a silent
        // server cannot hold up the exit.
        host.Close();
        conference->LeaveConference(0, FALSE);
        KwPlatformPumpUntil([&] { return host.m_bLeft; }, 5000);
        IConference::DestoryInstance(conference);
        KwPlatformPumpFor(100);
    }
    KwDshowSetRenderTap(nullptr, nullptr);
    DestroyWindow(window);
    CKwThreadManager::Instance()->StopAllThreads(nullptr);
    CKwThreadManager::Instance()->JoinAllThreads();
    // Printed after the threads are joined, so whoever reads the output can take it as the end of
    // the shutdown.
    Say("LEFT");
    return status;
}
