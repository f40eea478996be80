// kwdspeer: one participant of document sharing in a process of its own. It joins a meeting on a conference
// server through kwconfsess, opens the meeting's document-sharing session (type 0x100) for an application object
// with its page view, and takes actions on standard input.
//
//   kwdspeer --controller HOST:PORT --conf ID --user N --name NAME [--presenter] [--timeout MS]
// Actions, one a line: "board" (a whiteboard of one blank page), "picture FILE" (a document of one page whose body
// is the file: .png, .jpg or .emf), "show ID" or "show last" (that document in the view, its current page's blocks asked for),
// "page" (a blank page on the shown document), "wait MS" (the loop runs that long), "switch N" (page N of the shown
// document), "annotate X Y W H" (a framed mark on the shown page, in page units), "png FILE" (the shown page as
// the page view saves it), "dump FOLDER" (each page body's block as "<doc>-<page>.bin"), "docs" (a "DOC" line per
// document), "quit".
// Lines: "JOINED node=<id>", "ATTACHED", "READY", "DONE <action>", "DOC id=<id> pages=<n> current=<n>
// complete=<n>", "LEFT", or "FAILED <what>". Exit 0 after "quit", 1 when joining failed, 2 for a usage error.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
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

void Say(const std::string& aLine)
{
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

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
        HGDIOBJ oldPen = SelectObject(aContext.m_hDc, pen);
        HGDIOBJ oldBrush = SelectObject(aContext.m_hDc, GetStockObject(NULL_BRUSH));
        Rectangle(aContext.m_hDc, m_Box.left, m_Box.top, m_Box.right, m_Box.bottom);
        SelectObject(aContext.m_hDc, oldBrush);
        SelectObject(aContext.m_hDc, oldPen);
        DeleteObject(pen);
    }
    int SerializeToArchive(CDsMemArchive& aArchive) override
    {
        WriteHead(aArchive);
        for (LONG v : {m_Box.left, m_Box.top, m_Box.right, m_Box.bottom})
            aArchive.WriteU32(static_cast<uint32_t>(v));
        return 1;
    }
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
    RECT m_Box{0, 0, 0, 0};
};

CDsIDObject* MakeMark(uint32_t aType)
{
    return aType == kMarkType ? new CDsMark : nullptr;
}

std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class CPeer : public IConferenceSink
{
public:
    CPeer(bool aPresenter) : m_bPresenter(aPresenter)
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
    }
    ~CPeer() override
    {
        m_View.DestroyWindow();
        m_Frame.DestroyWindow();
    }

    void OnJoinConferenceConfirm(int aResult, const CQuenRosterInfo& aUserInfo, const CQuenSID&, const CQuenSID&,
                                 DWORD) override
    {
        m_nJoin = aResult;
        if (aResult == 0) {
            m_App.m_nNodeID = aUserInfo.GetUserId().GetBuffer();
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
    void OnSessionCreateIndication(const CQuenSID&, const CSessionKey& aKey, const CKwString&,
                                   ISessionClient* aSession) override
    {
        Open(aKey, aSession);
    }
    void OnSessionClose(int, const CSessionKey&, const CQuenSID&) override {}
    void OnInviteH323UserRspn(const CQuenSID&, const CQuenSID&, const CKwString&, int) override {}
    void OnDelayTimeIndication(DWORD, DWORD) override {}

    void Open(const CSessionKey& aKey, ISessionClient* aSession)
    {
        if (aKey.nSessionType != kDsSession || aSession == nullptr || m_bAttached)
            return;
        if (m_App.Attach(aSession) != 0) {
            Say("FAILED attach");
            return;
        }
        m_bAttached = true;
        Say("ATTACHED");
    }

    // Said once the link is ready.
    void Watch()
    {
        if (!m_bReadySaid && m_App.m_bReady != 0) {
            m_bReadySaid = true;
            Say("READY");
        }
    }

    CDsDocument* Shown() { return m_View.m_pMasterDoc != nullptr ? m_View.m_pMasterDoc : m_App.GetMasterDoc(); }

    // A page announced to its document's views, current when it is the first.
    CDsPage* AddPage(CDsDocument* aDoc, CDsIDObject* aBody, uint32_t aBodyBlock)
    {
        CDsPage* page = aDoc->CreatePage();
        if (aBodyBlock != 0)
            page->SetPageBodyBlock(aBodyBlock);
        page->PushBlock(aBody, true, 0, 1);
        if (aDoc->GetCurrentPageNo() == 0)
            aDoc->SetCurrentPage(page->GetPageNo());
        CDsDocCmd cmd(CMD_DOC_NEW_PAGE);
        cmd.m_nDocID = aDoc->GetDocID();
        cmd.m_pObject = page;
        aDoc->SendToViews(cmd);
        return page;
    }

    void Show(CDsDocument* aDoc)
    {
        m_App.SetMasterDoc(aDoc);
        CDsDocCmd cmd(CMD_DOC_CHANGE);
        cmd.m_pObject = aDoc;
        aDoc->SendToViews(cmd);
    }

    bool Act(const std::string& aLine)
    {
        std::istringstream in(aLine);
        std::string verb;
        in >> verb;
        if (verb == "board") {
            CDsDocument* doc = m_App.CreateLocalDocument(kDsDocWhiteboard, "board.wb", "Board");
            if (doc == nullptr)
                return false;
            AddPage(doc, new CDsBlankPageObject, 0);
            Show(doc);
        } else if (verb == "picture") {
            std::string path;
            in >> path;
            const std::string bytes = ReadFile(path);
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            const auto size = static_cast<uint32_t>(bytes.size());
            CDsIDObject* body = nullptr;
            const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
            if (ext == ".png") {
                auto* png = new CDsPngObject;
                png->SetData(data, size);
                body = png;
            } else if (ext == ".jpg") {
                auto* jpeg = new CDsJpegObject;
                jpeg->SetData(data, size, false);
                body = jpeg;
            } else if (ext == ".emf") {
                auto* emf = new CDsEmfObject;
                emf->SetPackedData(data, size, nullptr, 0);
                body = emf;
            }
            if (body == nullptr || bytes.empty())
                return false;
            CDsDocument* doc = m_App.CreateLocalDocument(1, path.substr(path.find_last_of('/') + 1), "Picture");
            if (doc == nullptr) {
                delete body;
                return false;
            }
            AddPage(doc, body, 0x100 + ++m_nBlocks);
            Show(doc);
        } else if (verb == "show") {
            std::string which;
            in >> which;
            const auto& docs = m_App.m_DocMgr.Documents();
            CDsDocument* doc = which == "last" ? (docs.empty() ? nullptr : docs.back().get())
                                               : m_App.m_DocMgr.FindDocument(std::strtoul(which.c_str(), nullptr, 10));
            if (doc == nullptr)
                return false;
            Show(doc);
        } else if (verb == "wait") {
            int ms = 0;
            in >> ms;
            KwPlatformPumpFor(static_cast<DWORD>(std::max(ms, 0)));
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
            doc->SetCurrentPage(number);
            CDsDocCmd cmd(CMD_DOC_PAGE_CHANGE);
            cmd.m_nDocID = doc->GetDocID();
            cmd.m_nPageNo = static_cast<uint32_t>(number);
            doc->SendToViews(cmd);
        } else if (verb == "annotate") {
            CDsDocument* doc = Shown();
            CDsPage* page = doc != nullptr ? doc->GetCurrentPage() : nullptr;
            LONG x = 0, y = 0, w = 0, h = 0;
            in >> x >> y >> w >> h;
            if (page == nullptr)
                return false;
            auto* mark = new CDsMark;
            mark->m_Box = RECT{x, y, x + w, y + h};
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
    uint32_t m_nBlocks = 0;
};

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
    std::fprintf(
        stderr, "usage: kwdspeer --controller HOST:PORT --conf ID --user N --name NAME [--presenter] [--timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string controller, conf = "meeting", name = "peer";
    DWORD user = 1;
    bool presenter = false;
    DWORD timeout = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--presenter") {
            presenter = true;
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
    DsSetAnnotationMaker(&MakeMark);
    int status = 0;
    {
        CPeer peer(presenter);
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
        if (ret != 0 || !KwPlatformPumpUntil([&] { return peer.m_nJoin != -1; }, timeout) || peer.m_nJoin != 0) {
            Say("FAILED join " + std::to_string(ret ? ret : peer.m_nJoin));
            return 1;
        }
        if (conference->CreateSession(CSessionKey(kDsSession, 0), 0, nullptr, "") != 0) {
            Say("FAILED session");
            return 1;
        }
        CActions actions;
        std::thread([&actions] {
            char line[1024];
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
        while (!quit && !peer.m_bLeft) {
            KwPlatformPumpFor(20);
            peer.Watch();
            std::string line;
            while (!quit && actions.Take(line)) {
                if (line == "quit")
                    quit = true;
                else if (!line.empty() && !peer.Act(line))
                    Say("FAILED action " + line);
            }
            std::lock_guard<std::mutex> guard(actions.m_Lock);
            quit = quit || (actions.m_bEnded && actions.m_Lines.empty());
        }
        peer.m_App.Detach(0);
        conference->LeaveConference(0, FALSE);
        KwPlatformPumpUntil([&] { return peer.m_bLeft; }, 5000);
        IConference::DestoryInstance(conference);
        KwPlatformPumpFor(100);
    }
    CKwThreadManager::Instance()->StopAllThreads(nullptr);
    CKwThreadManager::Instance()->JoinAllThreads();
    DsSetAnnotationMaker(nullptr);
    Say("LEFT");
    return status;
}
