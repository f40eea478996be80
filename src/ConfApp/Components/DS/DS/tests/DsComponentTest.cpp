// The entry points and the component object as the client core calls them, and the application object's own-user
// words, privilege notices and window switching behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsComponent.h"
#include "CDsDocument.h"
#include "CDsSharePanel.h"
#include "CDsVPrinterAdapter.h"
#include "CDsWbView.h"
#include "CGdiPlusStarter.h"
#include "ComponentFeatures.h"
#include "DsDisplayScale.h"
#include "KwGdiMetafile.h"
#include "KwMeetDiagnose.h"
#include "KwTestLogProbe.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

// The instance handle is the address of a CDsApplication passed as a number, which the fixture
// casts back to reach the object behind the interfaces.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int aType);
KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance);
KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance);

namespace {

// The two ids still differ with their low byte cleared, 0x01200100 against 0x01200200, which the
// test of the user name depends on.
constexpr DWORD kMe = 0x01200105;
constexpr DWORD kOther = 0x01200201;

// Counts the privilege notices.
struct CNoticeCounter : IDsObserver
{
    int m_nCount = 0;
    void Notify(CDsObserverList*) override { ++m_nCount; }
};

// Stands in for the client core with both container interfaces on one object, and records the
// kinds of the notices and commands it receives. The other calls answer with fixed values, such as
// an empty roster.
struct CFakeContainer : IContainerBase, IContainerDV
{
    std::vector<int> m_DVCommands;
    std::vector<int> m_Notices;
    // Each interface is cast to its own base before it becomes a void pointer, because the two
    // bases lie at different addresses in the object. An unknown id gives null, though the return
    // value is 0 as well.
    int QueryInterface(int aId, void** aOut) override
    {
        *aOut = aId == KW_IID_CONTAINER_BASE ? static_cast<void*>(static_cast<IContainerBase*>(this))
                : aId == KW_IID_CONTAINER_DV ? static_cast<void*>(static_cast<IContainerDV*>(this))
                                             : nullptr;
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
        m_Notices.push_back(aKind);
        return 0;
    }
    int ToggleFullScreen() override { return 0; }
    int OnDVCommand(int aType, void*) override
    {
        m_DVCommands.push_back(aType);
        return 0;
    }
    int ShowStatusTip(const CKwString*) override { return 0; }
};

// A provider whose imports fail with a code of its own.
struct CFailingProvider : IDsPrinterProvider
{
    int ImportFile(const std::string&) override { return 0; }
    void CancelImport(const std::string&) override {}
    int SetOption(int, const void*) override { return 0; }
    int GetErrorCode() override { return 77; }
};

class DsComponentTest : public ::testing::Test
{
protected:
    // Builds the host window first, then the instance in it, then the interface from the instance,
    // and stops at the first that fails. The window class is registered anew for each test; the
    // repeated registration fails without harm, as the class from the first is still there.
    void SetUp() override
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DsComponentTestParent";
        RegisterClassExA(&wc);
        m_hParent = CreateWindowExA(0, "DsComponentTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                    480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hParent, nullptr);
        m_nInstance = VTNewInstance(m_hParent, 1);
        ASSERT_NE(m_nInstance, 0u);
        m_pApp = reinterpret_cast<CDsApplication*>(m_nInstance);
        m_pBase = VTGetComponentBase(m_nInstance);
        ASSERT_NE(m_pBase, nullptr);
        // Message boxes recorded by an earlier test would otherwise be counted by this one.
        KwPlatformMessageBoxClearRecords();
    }
    void TearDown() override
    {
        // The provider maker is global, so it is put back here for the tests that follow, whether
        // or not this one changed it.
        DsSetPrinterProviderMaker(nullptr);
        if (m_nInstance != 0) {
            // The component is released before the instance that owns it is deleted, and the
            // parent window outlives both. One test has released already by now, so a second
            // release has to be harmless.
            m_pBase->Release();
            VTDeleteInstance(m_nInstance);
        }
        DestroyWindow(m_hParent);
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    IComponentDV* DV()
    {
        void* out = nullptr;
        EXPECT_EQ(m_pBase->QueryInterface(KW_IID_COMPONENT_DV, &out), 0);
        return static_cast<IComponentDV*>(out);
    }
    // Gives the component an own user with a fixed id and the given words. A second call replaces
    // both words, which the tests use to return to a known start.
    void BeMe(DWORD aRole = 0, DWORD aPrivilege = 0)
    {
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kMe));
        me.SetRole(aRole);
        me.SetPriviledge(aPrivilege);
        m_pBase->SetUserInfo(&me);
    }

    HWND m_hParent = nullptr;
    DWORD_PTR m_nInstance = 0;
    CDsApplication* m_pApp = nullptr;
    IComponentBase* m_pBase = nullptr;
};

} // namespace

TEST_F(DsComponentTest, QueryInterfaceGivesTwoFacesOfOneObjectAndRefusesOthers)
{
    // The outputs start as a non-null value, so the null expected for the refused interface must
    // have been written by the call.
    void* base = reinterpret_cast<void*>(1);
    void* dv = reinterpret_cast<void*>(1);
    void* ft = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_pBase->QueryInterface(KW_IID_COMPONENT_BASE, &base), 0);
    EXPECT_EQ(m_pBase->QueryInterface(KW_IID_COMPONENT_DV, &dv), 0);
    EXPECT_EQ(m_pBase->QueryInterface(KW_IID_COMPONENT_FT, &ft), -1);
    EXPECT_EQ(ft, nullptr);
    EXPECT_EQ(base, static_cast<void*>(m_pBase));
    ASSERT_NE(dv, nullptr);
    // The two interfaces are separate bases, so their addresses differ; the casts back to the
    // class show that they still belong to one object.
    EXPECT_NE(dv, base);
    EXPECT_EQ(dynamic_cast<CDsComponent*>(static_cast<IComponentDV*>(dv)),
              dynamic_cast<CDsComponent*>(static_cast<IComponentBase*>(base)));
}

TEST_F(DsComponentTest, NullHandlesGiveNothingAndOnlyReleaseAGdiPlusCount)
{
    EXPECT_EQ(VTGetComponentBase(0), nullptr);
    // This fixture's instance holds one count; a null delete gives one back, without an instance to free.
    CGdiPlusStarter::AddInstance();
    // The release answers with the count that remains, so adding one and giving it back reads the
    // count without changing it. With a count of 1 held is 1, the null delete leaves 0, and the
    // second reading gives 0, held - 1. The last call restores the 1 that the fixture's own delete
    // gives back.
    const int held = CGdiPlusStarter::ReleaseInstance();
    VTDeleteInstance(0);
    CGdiPlusStarter::AddInstance();
    EXPECT_EQ(CGdiPlusStarter::ReleaseInstance(), held - 1);
    CGdiPlusStarter::AddInstance();
}

TEST_F(DsComponentTest, TheWindowsAreMadeInTheParentAndThePanelShowsWithoutDocuments)
{
    HWND frame = m_pApp->GetFrame()->m_hWnd;
    HWND panel = m_pApp->GetSharePanel()->m_hWnd;
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(panel, nullptr);
    char title[64] = {};
    GetWindowTextA(frame, title, sizeof(title));
    EXPECT_STREQ(title, "MastFrame");
    GetWindowTextA(panel, title, sizeof(title));
    EXPECT_STREQ(title, "DSBackgrounWnd");
    EXPECT_EQ(GetParent(frame), m_hParent);
    EXPECT_EQ(GetParent(panel), m_hParent);
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_TRUE(IsWindowVisible(panel));
    // Without documents a hide shows the frame and hides the panel; a show the other way round.
    m_pBase->Show(0);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_FALSE(IsWindowVisible(panel));
    m_pBase->Show(1);
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_TRUE(IsWindowVisible(panel));
    // The rectangle holds edges and not sizes: 310 - 10 is the width of 300 and 220 - 20 the
    // height of 200. One window is checked by width and the other by height, so both have to
    // follow the move.
    RECT moved{10, 20, 310, 220};
    m_pBase->Move(&moved);
    RECT at{};
    GetWindowRect(frame, &at);
    EXPECT_EQ(at.right - at.left, 300);
    GetWindowRect(panel, &at);
    EXPECT_EQ(at.bottom - at.top, 200);
    // The release destroys both windows while the instance lives on until the fixture deletes it.
    m_pBase->Release();
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(DsComponentTest, OfflineMakesTheOwnUserOfflineWithTheLeadingRoles)
{
    BeMe(0x10000000u);
    // Going online changes nothing in the role; the words are replaced when the component goes
    // offline.
    m_pBase->SetOnlineWorkMode(1);
    EXPECT_EQ(m_pApp->GetOwnUser().GetRole(), 0x10000000u);
    m_pBase->SetOnlineWorkMode(0);
    const CKwString& name = m_pApp->GetOwnUser().GetImUserName();
    // The name is UTF-16 text kept as bytes: seven letters make 14. The length is given because a
    // plain literal would end at the first zero byte.
    EXPECT_EQ(name, std::string("O\0f\0f\0l\0i\0n\0e\0", 14));
    // 0xC0000000 is the host bit and the presenter bit together, and the application's own copy of
    // the role must follow the user's.
    EXPECT_EQ(m_pApp->GetOwnUser().GetRole(), 0xC0000000u);
    EXPECT_EQ(m_pApp->m_nRole, 0xC0000000u);
}

TEST_F(DsComponentTest, RoleAndPrivilegeChangesNotifyOnlyForTheWatchedBits)
{
    struct Case
    {
        const char* m_Name;
        bool m_Role; // else the privilege word
        DWORD m_Node;
        DWORD m_Value;
        DWORD m_Stored; // what the word holds afterwards
        int m_Notices;
    };
    // Each row starts from role 0x10000000 and privilege 0. Going to 0x10000004 changes bit 2,
    // which is not watched, so the word is stored without a notice; 0x10000002 changes bit 1 and
    // gives one. A word meant for another user is neither stored nor announced.
    const Case cases[] = {
        {"role of the own user by node 0", true, 0, 0x40000000u, 0x40000000u, 1},
        {"role of the own user by id", true, kMe, 0x80000000u, 0x80000000u, 1},
        {"role of another user", true, kOther, 0x40000000u, 0x10000000u, 0},
        {"unchanged role", true, 0, 0x10000000u, 0x10000000u, 0},
        {"role change in bits 2 to 27 only", true, 0, 0x10000004u, 0x10000004u, 0},
        {"role change in bit 1", true, 0, 0x10000002u, 0x10000002u, 1},
        {"share privilege", false, 0, 0x10000000u, 0x10000000u, 1},
        {"privilege outside the mask", false, 0, 0x00000100u, 0x00000100u, 0},
        {"unchanged privilege", false, 0, 0, 0, 0},
        {"privilege of another user", false, kOther, 0x02000000u, 0, 0},
    };
    for (const Case& c : cases) {
        // The user is reset before the observer is added, because setting the user information is
        // a notice in itself and would be counted.
        BeMe(0x10000000u, 0);
        CNoticeCounter observer;
        m_pApp->PrivilegeMgr().Add(&observer);
        if (c.m_Role)
            m_pBase->SetUserRole(c.m_Node, 0, c.m_Value);
        else
            m_pBase->SetUserPrivilege(c.m_Node, 0, c.m_Value);
        EXPECT_EQ(c.m_Role ? m_pApp->GetOwnUser().GetRole() : m_pApp->GetOwnUser().GetPri(), c.m_Stored) << c.m_Name;
        EXPECT_EQ(observer.m_nCount, c.m_Notices) << c.m_Name;
        // The observer lives for one round of the loop, so it must leave the manager before its
        // memory goes.
        m_pApp->PrivilegeMgr().Remove(&observer);
    }
    // The user information itself is one notice.
    CNoticeCounter observer;
    m_pApp->PrivilegeMgr().Add(&observer);
    BeMe();
    EXPECT_EQ(observer.m_nCount, 1);
    m_pApp->PrivilegeMgr().Remove(&observer);
}

TEST_F(DsComponentTest, UpdateUserNameTakesOnlyTheOwnNode)
{
    BeMe();
    // The name comes with a node id whose low byte is cleared. 0x01200200 is not the own node and
    // changes nothing; 0x01200100 matches the own id 0x01200105, so the low byte does not count in
    // the comparison.
    m_pBase->UpdateUserName(kOther & 0xFFFFFF00u, CKwString("x\0", 2));
    EXPECT_TRUE(m_pApp->GetOwnUser().GetImUserName().empty());
    m_pBase->UpdateUserName(kMe & 0xFFFFFF00u, CKwString("A\0n\0", 4));
    EXPECT_EQ(m_pApp->GetOwnUser().GetImUserName(), std::string("A\0n\0", 4));
}

TEST_F(DsComponentTest, CheckFailureReportsThePrinterImportsLastFailure)
{
    // The preset texts show whether the call writes: with nothing to report it answers 1 and
    // leaves them alone, with a failure it answers 0 and fills both.
    CKwString caption = "kept";
    CKwString text = "kept";
    {
        // The probe lives in a block of its own, so it counts the log lines of this one call, made
        // before there is an adapter.
        CKwTestLogProbe log;
        EXPECT_EQ(m_pBase->CheckFailure(caption, text), 1);
        EXPECT_EQ(log.CountContaining("CDsComponent::CheckFailure. pVP = NULL this="), 1u);
    }
    // An adapter with nothing failed yet.
    CDsVPrinterAdapter* printer = m_pApp->CreateVPrinterAdapter();
    EXPECT_EQ(m_pBase->CheckFailure(caption, text), 1);
    EXPECT_EQ(caption, "kept");
    // This system has no virtual printer: the import fails with 528.
    EXPECT_EQ(printer->ImportFile("/tmp/report.doc"), -1);
    EXPECT_EQ(printer->GetErrorCode(), 528);
    EXPECT_EQ(m_pBase->CheckFailure(caption, text), 0);
    EXPECT_EQ(caption, "Document import");
    EXPECT_EQ(text, "The virtual printer is not installed, so the file cannot be imported.");
}

TEST_F(DsComponentTest, CheckFailureOfAnotherCodeGivesTheGeneralText)
{
    // The maker is set before the adapter is created, so that the adapter works with this
    // provider. No import is run: the code 77 that the provider reports is enough for a failure.
    DsSetPrinterProviderMaker([] { return new CFailingProvider; });
    m_pApp->CreateVPrinterAdapter();
    CKwString caption, text;
    EXPECT_EQ(m_pBase->CheckFailure(caption, text), 0);
    EXPECT_EQ(text, "The file could not be imported.");
}

TEST_F(DsComponentTest, DisplayScaleOfAScreenWithoutItsSize)
{
    const RECT monitor{0, 0, 1024, 768};
    ASSERT_TRUE(KwPlatformSetMonitors(&monitor, 1));
    // A screen of 0 by 0 millimetres leaves no ratio to compute and would mean a division by zero.
    // Both directions then get the same 6.25, although 1024 and 768 differ.
    KwPlatformSetScreenMillimetres(0, 0);
    double h = 0, v = 0;
    DsGetDisplayScale(&h, &v);
    EXPECT_DOUBLE_EQ(h, 6.25);
    EXPECT_DOUBLE_EQ(v, 6.25);
    KwPlatformSetScreenMillimetres(-1, -1);
}

TEST_F(DsComponentTest, DocumentListAndTransferKeepACopyOfTheIds)
{
    BeMe(0x40000000u);
    ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    // The list comes in with three records and must go out with two: the call replaces the
    // contents and does not append to them.
    std::vector<CDVDocumentRecord> docs(3);
    DV()->GetDocumentList(docs);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].m_dwKind, 5u);
    EXPECT_EQ(docs[0].m_strName, "Whiteboard 1");
    EXPECT_EQ(docs[1].m_strName, "Whiteboard 2");
    EXPECT_EQ(docs[1].m_dwOwner, kMe);
    {
        // The block ends the life of the id list before the ids are asked for, so an application
        // that kept a reference to it would be caught.
        std::vector<DWORD> ids = {7, 9};
        DV()->TransferDocuments(ids, _TConInfo{}, CSessionKey(0x100, 1), _TConInfo{}, CSessionKey(0x100, 2));
    }
    // The caller's list is gone; the ids stay.
    EXPECT_EQ(m_pApp->IsDocTransferred(9), 1);
    EXPECT_EQ(m_pApp->IsDocTransferred(8), 0);
    // An empty transfer does not clear the ids taken earlier: 7 is still known as transferred
    // afterwards.
    DV()->TransferDocuments({}, _TConInfo{}, CSessionKey(), _TConInfo{}, CSessionKey());
    EXPECT_EQ(m_pApp->IsDocTransferred(7), 1);
}

TEST_F(DsComponentTest, WhiteboardsAreNumberedAfterTheHighestAndStopAtTwenty)
{
    BeMe(0x40000000u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    // Whiteboard 2 goes: the next takes 4.
    m_pApp->RemoveDocument(m_pApp->m_DocMgr.Documents()[1]->GetDocID());
    // After the removal, index 1 is the former third board. Its number is pinned to 3, so the next
    // board must take 4, one past the highest, and not the free 2.
    m_pApp->m_DocMgr.Documents()[1]->m_nNumber = 3;
    ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    EXPECT_EQ(m_pApp->m_DocMgr.Documents().back()->m_strTitle, "Whiteboard 4");
    const CDsDocument& board = *m_pApp->m_DocMgr.Documents().back();
    EXPECT_EQ(board.GetPageCount(), 1u);
    EXPECT_EQ(board.GetCurrentPageNo(), 1);
    EXPECT_EQ(board.m_nBuildState, 2u);
    // The limit counts the open documents and not the numbers given out, so boards are added until
    // there are 20, whatever the last one is called.
    while (m_pApp->m_DocMgr.GetCount() < 20)
        ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    // The answer is queued before the refused share, as the message box opens inside that call and
    // takes its answer from the queue.
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(DV()->ShareWhiteboard(), 0);
    EXPECT_EQ(m_pApp->m_DocMgr.GetCount(), 20u);
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "At most 20 documents can be open at a time.");
    EXPECT_EQ(boxes[0].m_caption, "Share a document");
    EXPECT_EQ(boxes[0].m_owner, m_hParent);
    // The low four bits of the type hold the set of buttons; icon and other flags above them are
    // left out of the comparison.
    EXPECT_EQ(boxes[0].m_type & 0xF, static_cast<UINT>(MB_OK));
}

TEST_F(DsComponentTest, InitializeTakesTheContainersAndANullOneNothing)
{
    // A null container is accepted with the same answer, 0, as a real one, so the return value
    // does not tell whether there is a container.
    EXPECT_EQ(m_pBase->Initialize(nullptr, 1), 0);
    EXPECT_EQ(m_pApp->GetContainer(), nullptr);
    CFakeContainer container;
    EXPECT_EQ(m_pBase->Initialize(&container, 1), 0);
    EXPECT_EQ(m_pApp->GetContainer(), &container);
    EXPECT_EQ(m_pApp->GetContainerDV(), static_cast<IContainerDV*>(&container));
    // Attach without a session refuses; Detach without one does nothing.
    EXPECT_EQ(m_pBase->Attach(nullptr), -1);
    EXPECT_EQ(m_pBase->Detach(3), 0);
    // Only type 1 synchronises the view.
    BeMe(0x40000000u);
    ASSERT_EQ(DV()->ShareWhiteboard(), 1);
    // With a board open and set as the master document, the command's type is what keeps the
    // container from being told.
    m_pApp->GetWbView()->SetMasterDoc(m_pApp->m_DocMgr.Documents().back().get());
    DV()->DocumentCommand(2);
    EXPECT_TRUE(container.m_DVCommands.empty());
    // The container is a local of this test while the application lives until the fixture deletes
    // it, so its pointers are cleared before the container goes.
    m_pApp->SetContainers(nullptr, nullptr);
}
