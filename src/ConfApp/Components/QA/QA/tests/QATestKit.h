/*
 * Runs whole Q&A conversations in one thread, without a network. A click makes a participant's
 * component send a unit over the bus, where it waits in m_toServer until the test calls
 * CQATestServer::Serve. Serve takes the units out in rounds, numbers or relays them, and the next
 * round's pump delivers the results to the windows. The participants share one bus and one host,
 * so both have to be built before them and outlive them.
 */
#pragma once
// Q&A participants in one process: each a Q&A window on a member of the session bus, made as a child of a parent
// window, with a host container that answers roster look-ups from a table and counts the activity notices. The
// server's part is played by CQATestServer: it numbers new questions and answers and sends them to everybody, asks
// a member for the tree when a newcomer asks for the history and hands the upload on, and relays option units.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CQAMainDlg.h"
#include "KwControlsTestKit.h"
#include "KwTestSessionBus.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "QuenQAPduAll.h"

// Takes the UTF-16 units as raw bytes, two for each unit and no terminator, so u"Ann" gives 6
// bytes. The length is passed because Latin letters have a zero byte in each unit, which would end
// a C string early.
inline CKwString QATestBytes(const std::u16string& aText)
{
    return CKwString(reinterpret_cast<const char*>(aText.data()), aText.size() * 2);
}

inline std::u16string QATestWide(const CKwString& aBytes)
{
    // The division drops an odd last byte: 7 bytes give 3 units, and the copy below then takes 6.
    std::u16string text(aBytes.size() / 2, u'\0');
    std::memcpy(text.data(), aBytes.data(), text.size() * 2);
    return text;
}

constexpr DWORD kQATestHost = 0x80000000u;
constexpr DWORD kQATestPresenter = 0x40000000u;
constexpr DWORD kQATestAttendee = 0x10000000u;

class CQATestHost : public IContainerBase
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        m_asked.push_back(aId);
        *aOut = aId == KW_IID_CONTAINER_BASE ? static_cast<IContainerBase*>(this) : nullptr;
        // An unknown id is answered with success too, only with a null pointer, so the caller has
        // to look at the pointer and not at the result.
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        // The low byte is masked off, so 0x01000100 and 0x01000105 find the same entry. Add stores
        // the node as given, so a node has to be added with a zero low byte to be found here.
        auto it = m_roster.find(aNode & 0xFFFFFF00u);
        if (it == m_roster.end())
            return -1;
        aInfo = it->second;
        return 0;
    }
    // Answers non-zero and leaves the name untouched; a name can be had from this host only
    // through GetUserInfo.
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = int(m_roster.size());
        return 0;
    }
    int OnComponentNotify(int aKind, void* aData) override
    {
        // Only kind 1 without data counts; other notices are accepted and leave the counter as it
        // is.
        if (aKind == 1 && aData == nullptr)
            ++m_notices;
        return 0;
    }
    CQuenRosterInfo Add(DWORD aNode, DWORD aUser, const std::u16string& aName, DWORD aRole, DWORD aPrivilege)
    {
        // Adding the same node again replaces its entry, so GetUserCount counts nodes and not
        // calls.
        m_roster[aNode] =
            CQuenRosterInfo(CQuenSID(aNode), CCmUserID(1, aUser), QATestBytes(aName), aRole, aPrivilege, CKwString());
        return m_roster[aNode];
    }
    std::map<DWORD, CQuenRosterInfo> m_roster;
    std::vector<int> m_asked;
    int m_notices = 0;
};

struct CQATestParticipant
{
    // Builds the window first, as Base() belongs to the dialog, then enters the participant in the
    // host's roster and hands the component its own entry before Initialize. It does not attach
    // the session: a test that wants units to flow calls Base().Attach(&m_member) itself.
    CQATestParticipant(CKwTestSessionBus& aBus, CQATestHost& aHost, DWORD aNode, DWORD aUser,
                       const std::u16string& aName, DWORD aRole, DWORD aPrivilege, HWND aParent)
        : m_member(aBus.Join(aNode)), m_node(aNode), m_user(aUser)
    {
        m_dialog = std::make_unique<CQAMainDlg>();
        m_dialog->Create(aParent);
        const CQuenRosterInfo own = aHost.Add(aNode, aUser, aName, aRole, aPrivilege);
        Base().SetUserInfo(&own);
        Base().Initialize(&aHost, 7);
        Base().Show(1);
        KwControlsTestKit::Pump();
    }
    ~CQATestParticipant()
    {
        // This runs before m_dialog is released, so the window goes while its C++ object still
        // exists. The check covers a window that is already gone.
        if (m_dialog->m_hWnd != nullptr)
            ::DestroyWindow(m_dialog->m_hWnd);
    }
    IComponentBase& Base() { return m_dialog->Component(); }
    CQAManagerSink& Model() { return m_dialog->Model(); }
    HWND Item(int aId) const { return m_dialog->Item(aId); }
    HWND Tree() const { return Item(IDC_QA_TREE); }
    // The command goes straight to the dialog, so it arrives even if the button is greyed or
    // hidden. SendMessageW returns only after the handler is done, including any modal dialog it
    // opens.
    void Click(int aId)
    {
        ::SendMessageW(m_dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(aId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(aId)));
        KwControlsTestKit::Pump();
    }
    // Opens the input dialog through aButton, types aText and presses OK.
    void Type(int aButton, const std::u16string& aText)
    {
        KwPlatformDialogSteps steps;
        steps.m_Typed[IDC_QA_INPUT_TEXT] = aText;
        steps.m_Button = IDC_QA_INPUT_OK;
        // The steps have to be queued before the click, because the click does not return while
        // the input dialog is open.
        KwPlatformDialogPushSteps(steps);
        Click(aButton);
    }
    // The items' texts depth first, a tab for each level.
    std::vector<std::u16string> Items() const
    {
        std::vector<std::u16string> out;
        Walk(reinterpret_cast<HTREEITEM>(::SendMessageW(Tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, out);
        return out;
    }
    // Siblings are taken by the loop and children by recursion, so an answer follows its question
    // with one more tab: "Ann : How", then "\tTom : With".
    void Walk(HTREEITEM aItem, int aDepth, std::vector<std::u16string>& aOut) const
    {
        for (; aItem != nullptr; aItem = Next(TVGN_NEXT, aItem)) {
            WCHAR text[512] = {};
            TVITEMW item{};
            item.mask = TVIF_HANDLE | TVIF_TEXT;
            item.hItem = aItem;
            item.pszText = text;
            item.cchTextMax = 512;
            ::SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            aOut.push_back(std::u16string(size_t(aDepth), u'\t') + text);
            Walk(Next(TVGN_CHILD, aItem), aDepth + 1, aOut);
        }
    }
    HTREEITEM Next(UINT aCode, HTREEITEM aItem) const
    {
        return reinterpret_cast<HTREEITEM>(
            ::SendMessageW(Tree(), TVM_GETNEXTITEM, aCode, reinterpret_cast<LPARAM>(aItem)));
    }
    // The item whose text begins with aText (depth first), or null.
    HTREEITEM Find(const std::u16string& aText, HTREEITEM aFrom = nullptr) const
    {
        // A null aFrom means the first root item. The recursion passes a first child, and the loop
        // then covers that child's siblings but never climbs back to the parent's level.
        for (HTREEITEM item = aFrom != nullptr ? aFrom : Next(TVGN_ROOT, nullptr); item != nullptr;
             item = Next(TVGN_NEXT, item)) {
            WCHAR text[512] = {};
            TVITEMW data{};
            data.mask = TVIF_HANDLE | TVIF_TEXT;
            data.hItem = item;
            data.pszText = text;
            data.cchTextMax = 512;
            ::SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
            // True only for a match at position 0; an empty aText therefore matches the first
            // item.
            if (std::u16string(text).rfind(aText, 0) == 0)
                return item;
            if (HTREEITEM child = Next(TVGN_CHILD, item))
                if (HTREEITEM found = Find(aText, child))
                    return found;
        }
        return nullptr;
    }
    void Select(const std::u16string& aText)
    {
        HTREEITEM item = Find(aText);
        // The assertion leaves only Select, not the calling test, which goes on with the old
        // selection after the failure is reported.
        ASSERT_NE(nullptr, item) << "no item " << KwUtf16ToUtf8(aText.data(), aText.size());
        ::SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        KwControlsTestKit::Pump();
    }

    CKwTestSessionBus::CMember& m_member;
    DWORD m_node;
    DWORD m_user;
    std::unique_ptr<CQAMainDlg> m_dialog;
};

class CQATestServer
{
public:
    explicit CQATestServer(CKwTestSessionBus& aBus) : m_bus(aBus) {}

    // Handles what reached the server until nothing more comes.
    void Serve(const std::vector<CQATestParticipant*>& aMembers)
    {
        // Handling a unit can make members send more, such as an upload after a history request.
        // The limit of 20 rounds ends an exchange that never settles.
        for (int round = 0; round < 20; ++round) {
            m_bus.Pump();
            KwControlsTestKit::Pump();
            if (m_bus.m_toServer.empty())
                return;
            // The batch is moved out first, so units that arrive while it is handled wait for the
            // next round and do not change the container being walked.
            auto units = std::move(m_bus.m_toServer);
            m_bus.m_toServer.clear();
            for (const auto& [from, bytes] : units)
                Handle(from, bytes, aMembers);
        }
    }
    static std::string Unit(const std::string& aWord, const std::string& aData)
    {
        CKwMessageBlock data(static_cast<DWORD>(aData.size()));
        data.Write(aData.data(), static_cast<DWORD>(aData.size()));
        CQuenQAPduEx unit(2002, aWord, data);
        CKwMessageBlock block(unit.GetLength());
        unit.Encode(block);
        return block.FlattenChained();
    }

    // The words of the decoded units in order of arrival, with "option" for an option unit.
    std::vector<std::string> m_words;
    // Raised before use, so the first node is numbered 0x101.
    DWORD m_next = 0x100;

private:
    void Handle(DWORD aFrom, const std::string& aBytes, const std::vector<CQATestParticipant*>& aMembers)
    {
        CKwMessageBlock block(static_cast<DWORD>(aBytes.size()), aBytes.data(), CKwMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(aBytes.size()));
        CQuenQAPduBase* pdu = nullptr;
        if (CQuenQAPduBase::DecodePDU(block, pdu) != 0 || pdu == nullptr) {
            // A failed decode may still have left an object behind. Such a unit gets no entry in
            // m_words and no answer.
            delete pdu;
            return;
        }
        std::unique_ptr<CQuenQAPduBase> owned(pdu);
        if (pdu->GetType() == QUEN_QA_PDU_OPTION) {
            m_words.push_back("option");
            for (CQATestParticipant* to : aMembers)
                m_bus.FromServer(to->m_member, aBytes);
            return;
        }
        auto& unit = static_cast<CQuenQAPduEx&>(*pdu);
        const std::string word = unit.GetAction();
        // A word that none of the branches below knows is only recorded; no member receives it.
        m_words.push_back(word);
        std::string data = unit.GetData() != nullptr ? unit.GetData()->FlattenChained() : std::string();
        if (word == "AddNode" || word == "RestoreNode") {
            // The new number goes into the first four bytes. AddNode has a second copy behind two
            // counted fields: with a text of 6 bytes and a name of 6, the name's length is at 24,
            // the name at 26 and the second number at 32. RestoreNode keeps what the sender wrote
            // there. The data has to be long enough for these offsets.
            const DWORD id = ++m_next;
            std::memcpy(data.data(), &id, 4);
            if (word == "AddNode") {
                WORD text = 0;
                WORD name = 0;
                std::memcpy(&text, data.data() + 16, 2);
                std::memcpy(&name, data.data() + 18 + text, 2);
                std::memcpy(data.data() + 20 + text + name, &id, 4);
            }
            // The sender is among the receivers and learns the number of its own node this way.
            for (CQATestParticipant* to : aMembers)
                m_bus.FromServer(to->m_member, Unit(word, data));
        } else if (word == "GetHistory") {
            for (CQATestParticipant* to : aMembers) {
                if (to->m_node != aFrom) {
                    // Only the first member other than the newcomer is asked. If there is none,
                    // nobody is noted as waiting and the newcomer gets no answer.
                    m_waiting.push_back(aFrom);
                    m_bus.FromServer(to->m_member, Unit("GetHistory", std::string(4, '\0')));
                    return;
                }
            }
        } else if (word == "UpdateSvrInfo") {
            // One upload serves all who wait, and the list is then emptied, so a second upload for
            // the same wait goes to nobody.
            for (DWORD waiting : m_waiting)
                for (CQATestParticipant* to : aMembers)
                    if (to->m_node == waiting)
                        m_bus.FromServer(to->m_member, Unit("GetHistory", data));
            m_waiting.clear();
        }
    }

    CKwTestSessionBus& m_bus;
    std::vector<DWORD> m_waiting;
};
