// kwdspeer: one participant of document sharing in a process of its own. It joins a meeting on a conference
// server through kwconfsess, opens the meeting's document-sharing session (type 0x100) for an application object
// with its page view, and takes actions on standard input.
//
//   kwdspeer --controller HOST:PORT --conf ID --user N --name NAME [--presenter] [--raw] [--timeout MS]
// Actions, one a line: "board" (a whiteboard of one blank page), "picture FILE" (a document of one page whose body
// is the file: .png, .jpg or .emf), "addpicture FILE" (such a page added to the shown document, turned to and
// shown), "show ID" or "show last" (that document in the view, its current page's blocks asked for), "page" (a
// blank page on the shown document), "wait MS" (the loop runs that long), "switch N" (page N of the shown
// document), "annotate X Y W H" (a framed mark on the shown page, in page units), "png FILE" (the shown page as
// the page view saves it), "dump FOLDER" (each page body's block as "<doc>-<page>.bin"), "docs" (a "DOC" line per
// document), "quit".
// Lines: "JOINED node=<id>", "ATTACHED", "READY", "DONE <action>", "DOC id=<id> pages=<n> current=<n>
// complete=<n>", "LEFT", or "FAILED <what>". Exit 0 after "quit", 1 when joining failed, 2 for a usage error.
// Times, for a driver measuring across processes: "picture" and "addpicture" say "SHARED doc=<id> page=<n>
// t=<ns>" as the page goes to the views, and the page view says "DRAWN doc=<id> page=<n> t=<ns>" after its first
// paint of each complete page (<ns>: the system's monotonic clock, alike in every process).
// With --raw the session carries no application, only its shared data, with the actions "push FILE" (the file's
// bytes as the next block of one file of this participant's; "PUSHED file=<f> block=<b> result=<r> t0=<ns>
// t1=<ns>" on the confirm), "pull F B" ("PULLED file=<f> block=<b> length=<n> sum=<fnv1a> t0=<ns> t1=<ns>" when
// the bytes came), "wait MS" and "quit".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CDsApplication.h"
#include "CDsBlankPageObject.h"
#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsEmfObject.h"
#include "CDsJpegObject.h"
#include "CDsPage.h"
#include "CDsPngObject.h"
#include "CDsWbView.h"
#include "Conference.h"
#include "DsCommands.h"
#include "DsCreateObject.h"
#include "DsPrivilege.h"
#include "IConference.h"
#include "KwGdiDraw.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwPlatformTestPump.h"
#include "KwThreadManager.h"

namespace {

constexpr WORD kDsSession = 0x100;
constexpr DWORD kPresenterRole = 0x40000000u;
constexpr DWORD kGuestRole = 0x10000000u;
constexpr uint32_t kMarkType = 161;

// Flushed line by line: output to a pipe is otherwise held back in a buffer, and a driver waiting
// for "READY" or "DONE" would not see it in time.
void Say(const std::string& aLine)
{
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

// The system's monotonic clock, not the platform's (which a test may move): alike in every process.
std::string Now()
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The 64-bit form: xor a byte in, then multiply, wrapping modulo 2^64. With length 0 the loop does
// not run, so aData may be null and the start value comes back as "cbf29ce484222325".
std::string Fnv1a(const char* aData, size_t aLength)
{
    uint64_t h = 14695981039346656037u;
    // The byte is taken as unsigned: a signed char of 0xFF would widen to 64 one-bits and change
    // the whole hash, not just its low byte.
    for (size_t i = 0; i < aLength; ++i)
        h = (h ^ static_cast<uint8_t>(aData[i])) * 1099511628211u;
    // Sixteen hex digits and the terminator; the zero padding keeps each sum the same length, so
    // sums compare as plain text.
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, h);
    return text;
}

// Widens each byte to two, low byte first: "Ab" becomes 41 00 62 00. This is UTF-16 for ASCII
// names, which is what the caller must pass.
CKwString Utf16(const std::string& aText)
{
    CKwString out;
    for (char c : aText) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// A framed rectangle in page units, as a whiteboard tool would leave one: it travels with its head and box.
class CDsMark : public CDsIDObject
{
public:
    CDsMark() : CDsIDObject(kMarkType) {}
    void Draw(const CDsPaintContext& aContext) override
    {
        HPEN pen = CreatePen(PS_SOLID, 40, RGB(200, 0, 0));
        // The old pen and brush are kept to be selected again before DeleteObject, as a pen must
        // not be deleted while a device context holds it. The null brush leaves the inside
        // unfilled, so the page shows through the frame.
        HGDIOBJ oldPen = SelectObject(aContext.m_hDc, pen);
        HGDIOBJ oldBrush = SelectObject(aContext.m_hDc, GetStockObject(NULL_BRUSH));
        Rectangle(aContext.m_hDc, m_Box.left, m_Box.top, m_Box.right, m_Box.bottom);
        SelectObject(aContext.m_hDc, oldBrush);
        SelectObject(aContext.m_hDc, oldPen);
        DeleteObject(pen);
    }
    // Head first, then left, top, right and bottom as 32-bit values, the order
    // SerializeFromArchive reads. A negative edge travels as its two's complement: -5 is written
    // as 4294967291 and cast back on reading. Change both methods together.
    int SerializeToArchive(CDsMemArchive& aArchive) override
    {
        WriteHead(aArchive);
        for (LONG v : {m_Box.left, m_Box.top, m_Box.right, m_Box.bottom})
            aArchive.WriteU32(static_cast<uint32_t>(v));
        return 1;
    }
    // The four values go into a local array first, so an archive that ends early returns 0 and
    // leaves m_Box as it was.
    int SerializeFromArchive(CDsMemArchive& aArchive) override
    {
        uint32_t v[4] = {};
        if (!ReadHead(aArchive))
            return 0;
        for (uint32_t& w : v)
            if (!aArchive.ReadU32(w))
                return 0;
        m_Box =
            RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
        return 1;
    }
    // Two corners, not a corner and a size: "annotate 10 20 30 40" gives {10, 20, 40, 60}.
    RECT m_Box{0, 0, 0, 0};
};

// Registered by main through DsSetAnnotationMaker. It knows the one type and answers null for
// others; a further annotation type in this program needs a case here.
CDsIDObject* MakeMark(uint32_t aType)
{
    return aType == kMarkType ? new CDsMark : nullptr;
}

// A file that cannot be opened gives an empty string, just as an empty file does; callers take
// empty as failure.
std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A session's shared data with no application on it: pushes and pulls of whole files as blocks.
class CRawShare : public ISessionClientSink, public IShareDataSink
{
public:
    // The object registers itself as both sinks before it enrols, so the confirms have somewhere
    // to go. A return of 0 means only that enrolling was started; actions are refused until
    // OnEnrollConfirm sets m_bReady.
    int Attach(ISessionClient* aSession, DWORD aNode)
    {
        m_pSession = aSession;
        (void)aSession->OpenWith(this);
        (void)aSession->OpenWithShareSink(this);
        CSessRosterInfo me(CQuenSID(aNode), 0, CKwString());
        return aSession->Enroll(0, nullptr, me, 0);
    }
    // Clearing the pointer makes a second call do nothing and makes Act refuse from then on.
    void Detach()
    {
        if (m_pSession != nullptr)
            m_pSession->Detach(0);
        m_pSession = nullptr;
    }
    // True means that the request was accepted, not that it is finished: the result comes later as
    // "PUSHED" or "PULLED" from the confirm methods, so "DONE push" can stand before its "PUSHED"
    // line.
    bool Act(const std::string& aVerb, std::istringstream& aIn)
    {
        if (m_pSession == nullptr || !m_bReady)
            return false;
        if (aVerb == "push") {
            std::string path;
            aIn >> path;
            const std::string bytes = ReadFile(path);
            // The handle is allocated at the first push and then kept; 0 stands for none yet. An
            // empty or unreadable file is turned away first and so does not use up a handle.
            if (bytes.empty() || (m_nFile == 0 && m_pSession->AllocFileHandle(m_nFile) != 0))
                return false;
            // Blocks count from 1 across pushes. A failed send takes its entry back out but not
            // its number, so after a failed block 2 the next push is block 3.
            const DWORD block = ++m_nBlock;
            // Stored before the send, so that the time spent in the call is counted and a confirm
            // finds its entry however soon it comes.
            m_Pushes[block] = Now();
            if (m_pSession->SendShareData(m_nFile, block, bytes.data(), static_cast<DWORD>(bytes.size()), TRUE) != 0) {
                m_Pushes.erase(block);
                return false;
            }
            return true;
        }
        if (aVerb == "pull") {
            DWORD file = 0, block = 0;
            aIn >> file >> block;
            // Keyed by file and block, as a pull may name any file, not just this participant's
            // own. Asking for the same pair again before the answer replaces the start time, and
            // one entry yields one "PULLED" line.
            m_Pulls[{file, block}] = Now();
            if (m_pSession->RetrieveShareData(file, block, 1, CQuenSID()) != 0) {
                m_Pulls.erase({file, block});
                return false;
            }
            return true;
        }
        return false;
    }
    bool Ready() const { return m_bReady; }

    // Sets the flag that CPeer::Watch turns into "READY". After a failure it stays false, so each
    // later push or pull is refused.
    void OnEnrollConfirm(int aResult, const CQuenSID&, const CQuenSID&, const CQuenSID&) override
    {
        m_bReady = aResult == 0;
        if (!m_bReady)
            Say("FAILED enrol " + std::to_string(aResult));
    }
    void OnDetach(int) override { m_bReady = false; }
    void OnRosterUpdateIndication(WORD, CUpdateSessRoster*) override {}
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD, CUpdateChannel*) override {}
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID&, const CQuenSID&, DATA_Priority, DWORD, DWORD, const char*) override {}
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}
    void OnSendShareDataConfirm(DWORD aFile, DWORD aBlock, int aResult) override
    {
        // Taken before the lookup and the formatting, so that neither counts in the measured time.
        const std::string t1 = Now();
        auto it = m_Pushes.find(aBlock);
        // A confirm for another file, or for a block with no push waiting, is passed over. A
        // failed result is still reported, with its number, so the driver can tell it from a
        // missing answer.
        if (aFile != m_nFile || it == m_Pushes.end())
            return;
        Say("PUSHED file=" + std::to_string(aFile) + " block=" + std::to_string(aBlock) +
            " result=" + std::to_string(aResult) + " t0=" + it->second + " t1=" + t1);
        m_Pushes.erase(it);
    }
    void OnRetrieveShareDataConfirm(DWORD aFile, DWORD aBlock, DWORD aLength, const char* aData) override
    {
        const std::string t1 = Now();
        auto it = m_Pulls.find({aFile, aBlock});
        if (it == m_Pulls.end())
            return;
        // Without data the sum is that of no bytes, while the length is printed as it was
        // received.
        Say("PULLED file=" + std::to_string(aFile) + " block=" + std::to_string(aBlock) +
            " length=" + std::to_string(aLength) + " sum=" + Fnv1a(aData, aData != nullptr ? aLength : 0) +
            " t0=" + it->second + " t1=" + t1);
        m_Pulls.erase(it);
    }

private:
    ISessionClient* m_pSession = nullptr;
    bool m_bReady = false;
    DWORD m_nFile = 0;
    DWORD m_nBlock = 0;
    // Start times of pushes still waiting for their confirm, by block; the file is not in the key
    // because this object pushes to a single one.
    std::map<DWORD, std::string> m_Pushes;
    std::map<std::pair<DWORD, DWORD>, std::string> m_Pulls;
};

class CPeer;
// A window procedure is handed no object, so it reaches the peer through this pointer. That allows
// one CPeer at a time in the process.
CPeer* g_pPeer = nullptr;
WNDPROC g_ViewProc = nullptr;
LRESULT CALLBACK WatchedViewProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// Owns the application object, its frame and its view, and takes the conference's callbacks. The
// callbacks mostly leave flags behind (m_nJoin, m_bAttached, m_bLeft) that main looks at between
// rounds of its message loop; Act carries out the typed actions in that same loop.
class CPeer : public IConferenceSink
{
public:
    CPeer(bool aPresenter, bool aRaw) : m_bPresenter(aPresenter), m_bRaw(aRaw)
    {
        m_App.m_QueryPresenter = [] { return 0u; };
        if (aPresenter) {
            m_App.m_nRole = kDsRolePresenter;
            m_App.m_bSyncSwitch = 1;
        }
        m_Frame.Create(nullptr, RECT{0, 0, 400, 300});
        RECT client;
        m_Frame.GetClientRect(&client);
        m_View.Create(m_Frame.m_hWnd, client);
        m_Frame.SetView(m_View.m_hWnd);
        m_View.SetFrame(&m_Frame);
        m_App.m_pDocView = &m_View;
        // The view's paints are watched for the driver's times.
        g_pPeer = this;
        g_ViewProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_View.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedViewProc)));
    }
    ~CPeer() override
    {
        // The view gets its own procedure back before the windows go, so messages sent during
        // destruction no longer pass through WatchedViewProc. The view is destroyed before the
        // frame that is its parent.
        if (g_ViewProc != nullptr)
            SetWindowLongPtrW(m_View.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_ViewProc));
        g_pPeer = nullptr;
        m_View.DestroyWindow();
        m_Frame.DestroyWindow();
    }

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        // Leaves -1, the "no answer yet" value main waits on. The node number is stored here
        // because Open gives it to the raw share and "annotate" marks objects with it as their
        // owner.
        m_nJoin = aResult;
        if (aResult == 0) {
            m_App.m_nNodeID = aUserInfo.GetUserId().GetBuffer();
            Say("JOINED node=" + std::to_string(aUserInfo.GetUserId().GetBuffer()));
        }
    }
    void OnLeaveConferenceConfirm() override { m_bLeft = true; }
    // The conference ended without this peer asking. It sets the same flag as the confirm of its
    // own leaving, so main's loop stops in either case.
    void OnLeaveConference(int aReason, const CQuenSID&) override
    {
        Say("ENDED " + std::to_string(aReason));
        m_bLeft = true;
    }
    void OnSubConferenceUpdate(WORD, CUpdateSubConference*) override {}
    void OnConferenceRoster(WORD, CUpdateRoster*) override {}
    void OnConferenceResourceUpdate(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override { m_App.OnChannelUpdate(aCount, aChannels); }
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
    // A session made by another participant comes in here, one made by this peer through
    // OnSessionCreateConfirm. Both lead to Open, so it does not matter who was first.
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                   ISessionClient* aSession) override
    {
        Open(aKey, aSession);
    }
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    // Takes the first usable session of the document-sharing type and ignores the rest. A failed
    // attach leaves m_bAttached false, so a later session can still be taken.
    void Open(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != kDsSession || aSession == nullptr || m_bAttached)
            return;
        // Both ways of attaching return 0 for success, hence the same test on each branch.
        if (m_bRaw ? m_Raw.Attach(aSession, m_App.m_nNodeID) != 0 : m_App.Attach(aSession) != 0) {
            Say("FAILED attach");
            return;
        }
        m_bAttached = true;
        Say("ATTACHED");
    }

    // Said once the link is ready.
    void Watch()
    {
        // Polled by main on each round, as readiness is a state here and not an event;
        // m_bReadySaid keeps it to one line.
        if (!m_bReadySaid && (m_bRaw ? m_Raw.Ready() : m_App.m_bReady != 0)) {
            m_bReadySaid = true;
            Say("READY");
        }
    }

    // After each paint of the view: the first paint of each complete page is told.
    void Painted()
    {
        // Asks the view, not the application, for the document, since the view is what has just
        // painted.
        CDsDocument* doc = m_View.m_pMasterDoc;
        CDsPage* page = doc != nullptr ? doc->GetCurrentPage() : nullptr;
        if (page == nullptr || page->IsComplete() == 0 || page->GetPageBody() == nullptr)
            return;
        // The insert fails for a pair already there, so turning back to a page says nothing.
        // Incomplete pages returned earlier without being noted, and so are still told once a
        // paint finds them complete.
        if (!m_Drawn.insert({doc->GetDocID(), page->GetPageNo()}).second)
            return;
        Say("DRAWN doc=" + std::to_string(doc->GetDocID()) + " page=" + std::to_string(page->GetPageNo()) +
            " t=" + Now());
    }

    // The view's document comes first, then the application's. It can be null when nothing is
    // shared yet, so callers must check.
    CDsDocument* Shown() { return m_View.m_pMasterDoc != nullptr ? m_View.m_pMasterDoc : m_App.GetMasterDoc(); }

    // A page announced to its document's views, current when it is the first.
    CDsPage* AddPage(CDsDocument* aDoc, CDsIDObject* aBody, uint32_t aBodyBlock)
    {
        CDsPage* page = aDoc->CreatePage();
        // 0 means that no number is set, as for blank pages. Pictures pass 0x100 plus a running
        // count, so the first one gets 0x101.
        if (aBodyBlock != 0)
            page->SetPageBodyBlock(aBodyBlock);
        // The body goes in, and a first page becomes current, before the command is sent, so a
        // view that handles it finds the page filled.
        page->PushBlock(aBody, true, 0, 1);
        // Only a document without a current page is turned here. "page" therefore adds one at the
        // end without leaving the page shown, while "addpicture" calls SwitchTo itself.
        if (aDoc->GetCurrentPageNo() == 0)
            aDoc->SetCurrentPage(page->GetPageNo());
        CDsDocCmd cmd(CMD_DOC_NEW_PAGE);
        cmd.m_nDocID = aDoc->GetDocID();
        cmd.m_pObject = page;
        aDoc->SendToViews(cmd);
        return page;
    }

    // The document is turned first and the views are told after, so they read the new state. The
    // number must name an existing page: "switch" checks it, and "addpicture" passes that of the
    // page it has just made.
    void SwitchTo(CDsDocument* aDoc, int aNumber)
    {
        aDoc->SetCurrentPage(aNumber);
        CDsDocCmd cmd(CMD_DOC_PAGE_CHANGE);
        cmd.m_nDocID = aDoc->GetDocID();
        cmd.m_nPageNo = static_cast<uint32_t>(aNumber);
        aDoc->SendToViews(cmd);
    }

    // A page body of a .png, .jpg or .emf file; null for other files or no bytes.
    static CDsIDObject* MakeBody(const std::string& aPath)
    {
        const std::string bytes = ReadFile(aPath);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto size = static_cast<uint32_t>(bytes.size());
        // The last four characters, compared with case: "a.png" gives ".png", but "a.PNG" and
        // "a.jpeg" match nothing and end in null. A path of four characters or fewer counts as
        // having no extension.
        const std::string ext = aPath.size() > 4 ? aPath.substr(aPath.size() - 4) : "";
        if (bytes.empty())
            return nullptr;
        // The new object belongs to the caller until it is given to a page; "picture" deletes it
        // when no document can be made for it.
        if (ext == ".png") {
            auto* png = new CDsPngObject;
            png->SetData(data, size);
            return png;
        }
        if (ext == ".jpg") {
            auto* jpeg = new CDsJpegObject;
            jpeg->SetData(data, size, false);
            return jpeg;
        }
        if (ext == ".emf") {
            auto* emf = new CDsEmfObject;
            emf->SetPackedData(data, size, nullptr, 0);
            return emf;
        }
        return nullptr;
    }

    // The application's current document is set before the views hear of the change. "addpicture"
    // calls this after SwitchTo, so the new page is already the current one.
    void Show(CDsDocument* aDoc)
    {
        m_App.SetMasterDoc(aDoc);
        CDsDocCmd cmd(CMD_DOC_CHANGE);
        cmd.m_pObject = aDoc;
        aDoc->SendToViews(cmd);
    }

    // False makes main print "FAILED action" with the line; true comes after "DONE". Arguments are
    // read with >>, so a path ends at the first space, and a number left out stays 0.
    bool Act(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string verb;
        in >> verb;
        // In raw mode the share handles everything but "wait", and the document actions below are
        // out of reach. A successful one still falls through to the "DONE" line.
        if (m_bRaw && verb != "wait") {
            if (!m_Raw.Act(verb, in))
                return false;
        } else if (verb == "wait") {
            int ms = 0;
            in >> ms;
            // Held at 0 from below: -1 cast to DWORD would run the loop for 4294967295
            // milliseconds.
            KwPlatformPumpFor(static_cast<DWORD>(std::max(ms, 0)));
        } else if (verb == "board") {
            CDsDocument* doc = m_App.CreateLocalDocument(kDsDocWhiteboard, "board.wb", "Board");
            if (doc == nullptr)
                return false;
            AddPage(doc, new CDsBlankPageObject, 0);
            Show(doc);
        } else if (verb == "picture") {
            std::string path;
            in >> path;
            // Made before the document, so an unusable file does not leave an empty document
            // behind.
            CDsIDObject* body = MakeBody(path);
            if (body == nullptr)
                return false;
            // Keeps the part after the last slash. Without a slash npos + 1 wraps to 0 and the
            // whole path is the name: "/tmp/a.png" and "a.png" both give "a.png".
            CDsDocument* doc = m_App.CreateLocalDocument(1, path.substr(path.find_last_of('/') + 1), "Picture");
            if (doc == nullptr) {
                delete body;
                return false;
            }
            // Said before AddPage, which sends the page to the views, so the time covers all of
            // the sharing. A new document's first page is number 1.
            Say("SHARED doc=" + std::to_string(doc->GetDocID()) + " page=1 t=" + Now());
            AddPage(doc, body, 0x100 + ++m_nBlocks);
            Show(doc);
        } else if (verb == "addpicture") {
            std::string path;
            in >> path;
            CDsDocument* doc = Shown();
            // The file is read only when there is a document to take it, so one null test covers
            // both failures and no body is left without an owner.
            CDsIDObject* body = doc != nullptr ? MakeBody(path) : nullptr;
            if (body == nullptr)
                return false;
            // The page does not exist yet, so its number is foretold as the count plus one: with 2
            // pages it says page=3.
            Say("SHARED doc=" + std::to_string(doc->GetDocID()) + " page=" + std::to_string(doc->GetPageCount() + 1) +
                " t=" + Now());
            const int number = AddPage(doc, body, 0x100 + ++m_nBlocks)->GetPageNo();
            SwitchTo(doc, number);
            // Shown again, the others are told which page to show.
            Show(doc);
        } else if (verb == "show") {
            std::string which;
            in >> which;
            // "last" is the newest entry at the end of the manager's list. Other text goes through
            // strtoul, which gives 0 for a word that is not a number.
            const auto& docs = m_App.m_DocMgr.Documents();
            CDsDocument* doc = which == "last" ? (docs.empty() ? nullptr : docs.back().get())
                                               : m_App.m_DocMgr.FindDocument(std::strtoul(which.c_str(), nullptr, 10));
            if (doc == nullptr)
                return false;
            Show(doc);
        } else if (verb == "page") {
            CDsDocument* doc = Shown();
            if (doc == nullptr)
                return false;
            AddPage(doc, new CDsBlankPageObject, 0);
        } else if (verb == "switch") {
            int number = 0;
            in >> number;
            CDsDocument* doc = Shown();
            if (doc == nullptr || doc->GetPage(number) == nullptr)
                return false;
            SwitchTo(doc, number);
        } else if (verb == "annotate") {
            CDsDocument* doc = Shown();
            CDsPage* page = doc != nullptr ? doc->GetCurrentPage() : nullptr;
            LONG x = 0, y = 0, w = 0, h = 0;
            in >> x >> y >> w >> h;
            if (page == nullptr)
                return false;
            auto* mark = new CDsMark;
            mark->m_Box = RECT{x, y, x + w, y + h};
            // The owner is set before the mark joins the page and goes to the views, so both see
            // it with the local node's number.
            mark->SetOwner(m_App.m_nNodeID);
            page->AddObject(mark);
            CDsDocCmd cmd(CMD_DOC_PAGE_ANNOTATION);
            cmd.m_nDocID = doc->GetDocID();
            cmd.m_pObject = mark;
            doc->SendToViews(cmd);
        } else if (verb == "png") {
            std::string path;
            in >> path;
            CDsDocument* doc = Shown();
            if (doc == nullptr)
                return false;
            // HandleDocPageSave works on the view's own document, which may be unset while Shown
            // falls back to the application's. The view is lent the document and gets its old one
            // back before the result is tested, so a failed save does not change it.
            CDsDocument* was = m_View.m_pMasterDoc;
            m_View.SetMasterDoc(doc);
            const int saved = m_View.HandleDocPageSave(path.c_str());
            m_View.SetMasterDoc(was);
            if (saved == 0)
                return false;
        } else if (verb == "dump") {
            std::string folder;
            in >> folder;
            for (const auto& doc : m_App.m_DocMgr.Documents())
                for (const auto& page : doc->Pages()) {
                    CDsIDObject* body = page->GetPageBody();
                    int owned = 0;
                    CDsBlock* block = body != nullptr ? body->GetBlock(&owned) : nullptr;
                    // Pages with no body, no block or no bytes yet are passed over without
                    // failing, so "DONE dump" does not promise a file for each page.
                    if (block == nullptr || !block->HasData())
                        continue;
                    std::ofstream out(folder + "/" + std::to_string(doc->GetDocID()) + "-" +
                                          std::to_string(page->GetPageNo()) + ".bin",
                                      std::ios::binary);
                    out.write(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
                }
        } else if (verb == "docs") {
            for (const auto& doc : m_App.m_DocMgr.Documents()) {
                int complete = 0;
                for (const auto& page : doc->Pages())
                    complete += page->IsComplete();
                Say("DOC id=" + std::to_string(doc->GetDocID()) + " pages=" + std::to_string(doc->GetPageCount()) +
                    " current=" + std::to_string(doc->GetCurrentPageNo()) + " complete=" + std::to_string(complete));
            }
        } else {
            return false;
        }
        Say("DONE " + verb);
        return true;
    }

    CDsApplication m_App;
    CDsMasterFrame m_Frame;
    CDsWbView m_View{&m_App};
    int m_nJoin = -1;
    bool m_bLeft = false;
    bool m_bAttached = false;
    bool m_bReadySaid = false;
    bool m_bPresenter;
    bool m_bRaw;
    CRawShare m_Raw;
    // Document and page numbers already told as "DRAWN".
    std::set<std::pair<uint32_t, int>> m_Drawn;
    // Shared by "picture" and "addpicture", so body block numbers do not repeat across this peer's
    // documents.
    uint32_t m_nBlocks = 0;
};

LRESULT CALLBACK WatchedViewProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The view's own procedure runs first, so the time Painted takes is that of a finished paint.
    // Its result is returned untouched.
    const LRESULT result = CallWindowProcW(g_ViewProc, aWindow, aMessage, aWParam, aLParam);
    if (aMessage == WM_PAINT && g_pPeer != nullptr)
        g_pPeer->Painted();
    return result;
}

// Hands lines from the thread that reads standard input to main's loop. Reading blocks, and done
// in the loop it would stop the messages. m_Lock guards both the lines and m_bEnded.
struct CActions
{
    std::mutex m_Lock;
    std::deque<std::string> m_Lines;
    bool m_bEnded = false;

    // Holds the lock for one line only, so the reader can go on adding while a long action such as
    // "wait" runs. When it returns false, aLine is unchanged.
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
    std::fprintf(
        stderr,
        "usage: kwdspeer --controller HOST:PORT --conf ID --user N --name NAME [--presenter] [--raw] [--timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string controller, conf = "meeting", name = "peer";
    DWORD user = 1;
    bool presenter = false;
    bool raw = false;
    DWORD timeout = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value need another argument after them. The two plain switches are tested
        // before this is used, so "--raw" may come last while a closing "--conf" is a usage error.
        const bool more = i + 1 < argc;
        if (arg == "--presenter") {
            presenter = true;
        } else if (arg == "--raw") {
            raw = true;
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
        } else if (arg == "--timeout") {
            timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (controller.empty() || !CKwThreadManager::Instance())
        return Usage();
    // Set before joining, so the maker is in place before the first annotation can arrive from the
    // session.
    DsSetAnnotationMaker(&MakeMark);
    int status = 0;
    {
        // The enclosing braces end the peer and its windows before the threads are stopped and the
        // annotation maker is taken away.
        CPeer peer(presenter, raw);
        IConference* conference = nullptr;
        const CCmUserID me(1, user);
        if (IConference::CreateInstance(conf, me, &peer, conference) != 0) {
            Say("FAILED create");
            return 1;
        }
        CConfDetailInfo info;
        info.m_confID = conf;
        CQuenRosterInfo roster;
        roster.SetImUserId(me);
        roster.SetImUserName(Utf16(name));
        roster.SetRole(presenter ? kPresenterRole : kGuestRole);
        const CKwString controllers[1] = {controller};
        const int ret = conference->JoinConference(info, roster, 1, controllers, FALSE, 0);
        // The answer comes through OnJoinConferenceConfirm while the pump runs. A call that fails
        // at once skips the wait.
        if (ret != 0 || !KwPlatformPumpUntil([&] { return peer.m_nJoin != -1; }, timeout) || peer.m_nJoin != 0) {
            // Prints the call's own error if there is one, else the confirm's result; after a
            // timeout that is still -1.
            Say("FAILED join " + std::to_string(ret ? ret : peer.m_nJoin));
            return 1;
        }
        // 0 only means that the request went out; the session itself arrives in the peer's
        // callbacks, which attach to it.
        if (conference->CreateSession(CSessionKey(kDsSession, 0), 0, nullptr, "") != 0) {
            Say("FAILED session");
            return 1;
        }
        CActions actions;
        std::thread([&actions] {
            char line[1024];
            while (std::fgets(line, sizeof(line), stdin) != nullptr) {
                std::string text(line);
                // Both line-end characters are cut, so "quit\r\n" still equals "quit" in the
                // loop's comparison.
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                std::lock_guard<std::mutex> guard(actions.m_Lock);
                actions.m_Lines.push_back(text);
            }
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            actions.m_bEnded = true;
        }).detach();
        bool quit = false;
        while (!quit && !peer.m_bLeft) {
            // Windows paint and conference callbacks are served in this short pump; the typed
            // actions wait until it returns.
            KwPlatformPumpFor(20);
            peer.Watch();
            std::string line;
            // Runs everything queued before pumping again, and stops at "quit" without taking the
            // lines after it.
            while (!quit && actions.Take(line)) {
                if (line == "quit")
                    quit = true;
                else if (!line.empty() && !peer.Act(line))
                    Say("FAILED action " + line);
            }
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            // The end of input also quits, but only once the queue is empty, so a script piped in
            // whole is carried out to its last line. Both values are read under one lock, as the
            // reader changes them.
            quit = quit || (actions.m_bEnded && actions.m_Lines.empty());
        }
        // The session is let go before the conference it belongs to, on the side that Open
        // attached.
        if (raw)
            peer.m_Raw.Detach();
        else
            peer.m_App.Detach(0);
        conference->LeaveConference(0, FALSE);
        // Leaving is confirmed by a callback, so the loop must keep running for it; the limit
        // keeps a lost confirm from holding up the exit for more than five seconds.
        KwPlatformPumpUntil([&] { return peer.m_bLeft; }, 5000);
        IConference::DestoryInstance(conference);
        KwPlatformPumpFor(100);
    }
    // Told to stop first and joined after; in the other order the join would wait for threads that
    // nobody had asked to end.
    CKwThreadManager::Instance()->StopAllThreads(nullptr);
    CKwThreadManager::Instance()->JoinAllThreads();
    DsSetAnnotationMaker(nullptr);
    Say("LEFT");
    return status;
}
