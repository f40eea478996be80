/*
 * Tests the document engine: changing pages, giving objects ids, keeping pages in temp files,
 * annotations, and the ordered table that holds objects by id. The fixture stamps the temp folder
 * names and creates a folder before it builds the document. A page passes through NewPage,
 * AddObject and FinishPage, after which ChangeToPage can select it, and commands the document
 * sends arrive in a recording view. The table test at the end needs no document and counts
 * deletions to check ownership.
 */
#include <gtest/gtest.h>

#include <memory>

#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXObjectTable.h"
#include "engine/QDXPage.h"
#include "engine/QDXViewBase.h"
#include "records/QDXPen.h"
#include "records/QDXStringObject.h"
#include "util/QDXTempPath.h"

namespace {
// A view that keeps the commands it is told about.
class CRecordingView : public CQDXViewBase
{
public:
    // Entry i of both vectors describes the same command. A test that clears just one of them
    // loses that pairing and should go on reading only the one it cleared.
    bool Notify(CQDXCmdBase* aCmd) override
    {
        m_codes.push_back(aCmd->code);
        m_pages.push_back(aCmd->pageNo);
        return true;
    }
    std::vector<int> m_codes;
    std::vector<int> m_pages;
};

// Style is the one attribute that differs between these pens, so two of the same style count as
// equal. The raw pointer is handed to AddObject and the tests do not delete it.
CQDXPen* Pen(BYTE aStyle)
{
    QDXPenHeader header{};
    header.style = aStyle;
    header.width = 2;
    CQDXPen* pen = new CQDXPen;
    pen->SetData(header);
    return pen;
}
} // namespace

class CQDXDocumentTest : public CQDXTestFolder
{
protected:
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        QDXStampSessionTemp();
        QDXStampImportTemp();
        ASSERT_TRUE(QDXPptZlibUtil::CreateQDXTempPath(2));
        m_doc.reset(new CQDXDocument);
        m_doc->SetPath("deck.qdx");
        m_doc->AttachView(&m_view);
    }
    void TearDown() override
    {
        // The document removes its temp page files as it goes, so it has to go before the test
        // folder does.
        m_doc.reset();
        CQDXTestFolder::TearDown();
    }

    CQDXPage* AddPage(int aPageNo, int aPens = 0)
    {
        CQDXPage* page = m_doc->NewPage(aPageNo);
        // Equal pens are kept once on a page, so the styles must differ for each call to add an
        // object. Five styles are cycled: up to five pens give as many objects, and a sixth would
        // repeat style 0.
        for (int i = 0; i < aPens; ++i)
            m_doc->AddObject(Pen(BYTE(i % 5)), 1, 0, nullptr);
        m_doc->FinishPage(aPageNo);
        return page;
    }

    // Declared before m_doc and therefore destroyed after it, so the attached view outlives the
    // document.
    CRecordingView m_view;
    std::unique_ptr<CQDXDocument> m_doc;
};

TEST_F(CQDXDocumentTest, ChangingToAPageAsksForItsMissingNeighbours)
{
    // The header promises five pages but just 1 and 3 are present, so arriving at 3 asks for 2 and
    // 4.
    m_doc->GetDocumentHeader()->m_dwPageCount = 5;
    AddPage(1);
    AddPage(3);
    EXPECT_TRUE(m_doc->ChangeToPage(3));
    EXPECT_EQ(m_doc->GetCurrentPage()->GetPageNo(), 3);
    EXPECT_EQ(m_view.m_codes, (std::vector<int>{CMD_PAGE_REQUEST, CMD_PAGE_REQUEST}));
    EXPECT_EQ(m_view.m_pages, (std::vector<int>{2, 4}));
    m_view.m_pages.clear();
    // Changing to an absent page fails and leaves the current page in place, but still asks for
    // the page that was wanted.
    EXPECT_FALSE(m_doc->ChangeToPage(2));
    EXPECT_EQ(m_doc->GetCurrentPage()->GetPageNo(), 3);
    EXPECT_EQ(m_view.m_pages, (std::vector<int>{2}));
    m_view.m_pages.clear();
    EXPECT_TRUE(m_doc->ChangeToPage(1));
    EXPECT_EQ(m_view.m_pages, (std::vector<int>{2})); // none for page 0
}

TEST_F(CQDXDocumentTest, TheLastPageAsksForNothingBeyondIt)
{
    m_doc->GetDocumentHeader()->m_dwPageCount = 2;
    AddPage(1);
    AddPage(2);
    EXPECT_TRUE(m_doc->ChangeToPage(2));
    EXPECT_TRUE(m_view.m_pages.empty());
    m_doc->NextPage();
    // NextPage on the last page has to leave the current page as it is.
    EXPECT_EQ(m_doc->GetCurrentPage()->GetPageNo(), 2);
    EXPECT_TRUE(m_doc->ChangeToPage(1));
    m_view.m_codes.clear();
    m_doc->PreviousPage();
    EXPECT_TRUE(m_view.m_codes.empty());
}

TEST_F(CQDXDocumentTest, EqualAttributesAreKeptOnce)
{
    m_doc->NewPage(1);
    DWORD first = m_doc->AddObject(Pen(0), 1, 0, nullptr);
    // A separate allocation with the same contents: the returned id is the first pen's, and the
    // page still holds one object.
    DWORD second = m_doc->AddObject(Pen(0), 1, 0, nullptr);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_doc->GetWorkingPage()->GetObjectCount(), 1u);
    m_doc->FinishPage(1);
}

TEST_F(CQDXDocumentTest, PageCountWithoutAHeaderCountIsTheHighestPage)
{
    AddPage(1);
    AddPage(2);
    AddPage(7);
    // Three pages are present, but the answer is the highest number, 7; the gaps count as pages
    // that are out.
    EXPECT_EQ(m_doc->GetPageCount(), 7);
    EXPECT_EQ(m_doc->GetPageStatus(4), QDX_PAGE_STATUS_OUT);
    EXPECT_EQ(m_doc->GetPageStatus(7), QDX_PAGE_STATUS_MEMORY);
}

TEST_F(CQDXDocumentTest, AnObjectIdOfAnotherPageIsRefused)
{
    CQDXPage* one = AddPage(1, 1);
    CQDXPage* two = AddPage(2, 1);
    DWORD idOfTwo = two->GetObjects().begin()->first;
    CKwTestLogProbe log;
    // An id carries its page number as a table index, so page 1 can tell that this one belongs to
    // page 2.
    EXPECT_EQ(one->GetObjectByID(idOfTwo), nullptr);
    EXPECT_EQ(one->GetObjectByID(0), nullptr);
    EXPECT_NE(two->GetObjectByID(idOfTwo), nullptr);
    KwLogWaitWrittenForTest();
    // Two lookups on page 1 were refused but one such line is expected, as id 0 does not produce
    // this message.
    EXPECT_EQ(log.CountContaining("CQDXPage::GetObjectByID.usTableIndex:2 not equal Pageno:1."), 1u);
}

TEST_F(CQDXDocumentTest, APageSwitchedAwayFromComesBackFromItsFileWithItsIds)
{
    CQDXPage* one = AddPage(1, 4);
    AddPage(2, 2);
    ASSERT_TRUE(m_doc->ChangeToPage(1));
    std::vector<DWORD> ids;
    for (const auto& entry : one->GetObjects())
        ids.push_back(entry.first);
    ASSERT_EQ(ids.size(), 4u);
    ASSERT_TRUE(m_doc->ChangeToPage(2));
    // Leaving the page drops its objects, while the CQDXPage itself stays in the document, so the
    // pointer remains usable.
    EXPECT_EQ(one->GetObjectCount(), 0u);
    EXPECT_EQ(m_doc->GetPageStatus(1), QDX_PAGE_STATUS_LOCAL);
    ASSERT_TRUE(m_doc->ChangeToPage(1));
    std::vector<DWORD> back;
    for (const auto& entry : one->GetObjects())
        back.push_back(entry.first);
    // The ids must survive the round trip through the file, because references to objects are made
    // by id.
    EXPECT_EQ(back, ids);
}

TEST_F(CQDXDocumentTest, TempPageFilesAreCreatedExclusivelyAndGoWithTheirPage)
{
    CQDXPage* page = m_doc->NewPage(1);
    // The temp name is already fixed by NewPage, so a file can be planted there before FinishPage
    // comes to write the page.
    std::string planted = KwPlatformToNativePath(page->m_szTempPath);
    WriteBytes(planted, {1, 2, 3});
    // A name that exists already is never written through.
    m_doc->FinishPage(1);
    EXPECT_EQ(ReadBytes(planted), (std::vector<unsigned char>{1, 2, 3}));
    CQDXPage* two = m_doc->NewPage(2);
    m_doc->FinishPage(2);
    std::string path = KwPlatformToNativePath(two->m_szTempPath);
    EXPECT_EQ(ReadBytes(path).size(), 111u);
    EXPECT_NE(std::string(page->m_szTempPath), std::string(two->m_szTempPath));
    m_doc.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CQDXDocumentTest, AnnotationsGoToTheCurrentAnnotationPage)
{
    AddPage(1);
    ASSERT_TRUE(m_doc->ChangeToPage(1));
    ASSERT_NE(m_doc->GetCurrentAnnotationPage(), nullptr);
    CQDXStringObject* mark = new CQDXStringObject;
    CQDXCmdBase add(CMD_ANNOT_ADD, kQDXCmdCategory);
    add.object = mark;
    m_doc->HandleCmdMessage(&add);
    EXPECT_EQ(m_doc->GetCurrentAnnotationPage()->GetObjectCount(), 1u);
    EXPECT_EQ(QDXObjectIdTable(mark->GetObjectId()), 1u);
    // A stack object that shares nothing but the id with the stored one, so the deletion has to
    // match by id and not by pointer.
    CQDXStringObject probe;
    probe.SetObjectId(mark->GetObjectId());
    CQDXCmdBase remove(CMD_ANNOT_DELETE, kQDXCmdCategory);
    remove.object = &probe;
    m_doc->HandleCmdMessage(&remove);
    EXPECT_EQ(m_doc->GetCurrentAnnotationPage()->GetObjectCount(), 0u);
}

TEST_F(CQDXDocumentTest, TempFoldersStayTheSameUntilTheNextStamp)
{
    char a[260], b[260], c[260];
    ASSERT_TRUE(QDXGetTempPath(a, 1));
    ASSERT_TRUE(QDXGetTempPath(b, 1));
    EXPECT_STREQ(a, b);
    EXPECT_FALSE(QDXGetTempPath(nullptr, 1));
    ASSERT_TRUE(QDXGetTempPath(c, 0));
    // Finding c at position 0 means that a begins with it: the kind 1 folder lies inside the kind
    // 0 folder.
    EXPECT_EQ(std::string(a).rfind(c, 0), 0u);
    EXPECT_NE(std::string(c).find("\\QDX\\PPTemp\\"), std::string::npos);
}

// Clearing the temp folders removes a link found there, never what it points to.
TEST_F(CQDXDocumentTest, RemovingTheTempFoldersNeverFollowsALink)
{
    std::filesystem::create_directories(NativePath("outside"));
    WriteBytes(NativePath("outside/keep.txt"), {1});
    char kind2[260];
    ASSERT_TRUE(QDXGetTempPath(kind2, 2));
    std::string native = KwPlatformToNativePath(kind2);
    std::filesystem::create_directory_symlink(NativePath("outside"), native + "/link");
    WriteBytes(native + "/page.page", {1});
    // Kind 0 is the folder above, so removing it takes the kind 2 folder along, with the page file
    // and the link in it. What the link points to must remain.
    EXPECT_TRUE(QDXPptZlibUtil::RemoveQDXTempPath(0));
    EXPECT_FALSE(std::filesystem::exists(native));
    EXPECT_TRUE(std::filesystem::exists(NativePath("outside/keep.txt")));
    EXPECT_EQ(std::filesystem::status(m_dir + "/cache/QDX").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

namespace {
// A record that counts its own deletion.
class CQDXCountedRecord : public CQDXIDObject
{
public:
    // Keeps a reference to the caller's counter, which must outlive each record; the test
    // therefore declares it outside the table's scope.
    CQDXCountedRecord(DWORD aId, int& aDeleted) : m_deleted(aDeleted) { SetObjectId(aId); }
    ~CQDXCountedRecord() override { ++m_deleted; }

private:
    int& m_deleted;
};
} // namespace

TEST(QDXObjectTableTest, IdsInAnyOrderAreFoundInOrderAndTheLaterOfAnIdWins)
{
    int deleted = 0;
    std::vector<CQDXIDObject*> kept;
    {
        CQDXObjectTable table;
        // Ids 9 and 2 come twice, so kept[4] replaces kept[1] and kept[6] replaces kept[2]. Those
        // two earlier pointers dangle afterwards and must not be dereferenced.
        for (DWORD id : {5u, 9u, 2u, 7u, 9u, 1u, 2u}) {
            auto* record = new CQDXCountedRecord(id, deleted);
            table.Put(id, record);
            kept.push_back(record);
        }
        EXPECT_EQ(table.Find(9), kept[4]);
        EXPECT_EQ(table.Find(2), kept[6]);
        EXPECT_EQ(deleted, 2) << "the earlier records of ids 9 and 2 went";
        EXPECT_EQ(table.Find(3), nullptr);
        std::vector<DWORD> ids;
        for (const auto& entry : table)
            ids.push_back(entry.first);
        EXPECT_EQ(ids, (std::vector<DWORD>{1, 2, 5, 7, 9}));
        // Deleting the earlier entry without comparing pointers would destroy the very object
        // being stored.
        table.Put(7, kept[3]); // the same object again stays
        EXPECT_EQ(deleted, 2);
        table.Put(12, new CQDXCountedRecord(12, deleted));
        EXPECT_EQ(table.size(), 6u);
    }
    // Seven records from the loop and the one with id 12 make eight: two were deleted when
    // replaced, and the table's destructor deletes the remaining six.
    EXPECT_EQ(deleted, 8);
}
