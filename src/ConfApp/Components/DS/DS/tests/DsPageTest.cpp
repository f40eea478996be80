// Pages as tables: natural sizes of every body, objects by type code, descriptions and body blocks as bytes,
// completion through shared blocks, rotation, annotation removal by ownership, and what a peer's description
// cannot make a page allocate.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "CDsApplication.h"
#include "CDsBlankPageObject.h"
#include "CDsDibObject.h"
#include "CDsDocument.h"
#include "CDsEmfObject.h"
#include "CDsImfObject.h"
#include "CDsPage.h"
#include "CDsViewBase.h"
#include "CDsWmfObject.h"
#include "DsCommands.h"
#include "DsCreateObject.h"
#include "DsPrivilege.h"
#include "DsTestBytes.h"
#include "DsTestPictures.h"
#include "DsWmfDump.h"
#include "KwGdiDc.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformRegistry.h"
#include "KwTestLogProbe.h"
#include "KwUserPaint.h"

namespace {

// Builds the smallest metafile as 16-bit words: an optional placeable header of 11 words, then a
// header of 9 and an end record of 3. That gives 46 bytes with the placeable header and 24
// without; aUnitsPerInch counts only with it.
std::vector<uint8_t> Wmf(bool aPlaceable, uint16_t aUnitsPerInch)
{
    std::vector<uint16_t> words;
    if (aPlaceable)
        words = {0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, aUnitsPerInch, 0, 0, 0};
    // The 12 is the metafile's length in words, 9 of header and 3 of end record, and must follow
    // any record added here. The placeable header is not counted in it.
    std::vector<uint16_t> body{1, 9, 0x300, 12, 0, 0, 3, 0, 0, 3, 0, 0};
    words.insert(words.end(), body.begin(), body.end());
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A packed 24-bit bitmap of aW by aH pixels.
std::vector<uint8_t> Bitmap(LONG aW, LONG aH)
{
    // Rows are padded to whole 32-bit words: 96 pixels take exactly 288 bytes, while 5 pixels need
    // 15 and get 16.
    size_t stride = ((size_t(aW) * 24 + 31) / 32) * 4;
    // Every byte starts as 0x80, which makes the pixels mid-grey; the header then overwrites the
    // first 40.
    std::vector<uint8_t> dib(40 + stride * size_t(aH), 0x80);
    BITMAPINFOHEADER h{40, aW, aH, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, 40);
    return dib;
}

// Records the commands its document raises and passes on.
struct CRecordingView : CDsViewBase
{
    std::vector<uint32_t> m_Raised;
    std::vector<std::pair<uint32_t, uint32_t>> m_Told; // code, parameter
    void OnCmdMessage(CDsDocCmd& aCmd) override { m_Raised.push_back(aCmd.m_nCode); }
    void OnDocNotify(CDsDocCmd& aCmd) override { m_Told.emplace_back(aCmd.m_nCode, aCmd.m_nParam); }
};

// An annotation of its own: a rectangle that a point hits.
struct CBox : CDsIDObject
{
    RECT m_Box;
    CBox(uint32_t aType, uint32_t aOwner, RECT aBox) : CDsIDObject(aType), m_Box(aBox) { SetOwner(aOwner); }
    void Draw(const CDsPaintContext&) override {}
    int HitTest(LONG aX, LONG aY) override
    {
        // The right and bottom edges lie outside: a box of 0, 0, 10, 10 is hit at 9, 9 but not at
        // 10, 10, and an empty box is never hit.
        return aX >= m_Box.left && aX < m_Box.right && aY >= m_Box.top && aY < m_Box.bottom;
    }
};

// gtest builds a new fixture for each test, so the recorded commands start empty and a role or
// node ID set on m_App ends with its test.
struct CPageFixture : ::testing::Test
{
    CDsApplication m_App;
    CDsDocument m_Doc{7, kDsDocWhiteboard, "notes.doc"};
    CRecordingView m_View;
    CPageFixture() { m_Doc.AddView(&m_View); }
};

} // namespace

// Page units are twentieths of a millimetre, while an EMF frame counts hundredths, so a frame is
// divided by 5: 21000 by 29700 becomes 4200 by 5940, the size a blank page has too.
TEST_F(CPageFixture, BodiesTakeTheirNaturalSizes)
{
    HDC screen = GetDC(nullptr);
    // Bitmaps are sized by the screen's own resolution. At 0.25 mm per pixel, for example, 96
    // pixels would be 24 mm or 480 page units; the casts in the table drop any fraction.
    double mmPerPx = double(GetDeviceCaps(screen, HORZSIZE)) / GetDeviceCaps(screen, HORZRES);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> a4 = Emf(21000, 29700);
    std::vector<uint8_t> placeable = Wmf(true, 1440);
    std::vector<uint8_t> plain = Wmf(false, 0);
    std::vector<uint8_t> dib = Bitmap(96, 48);
    struct Case
    {
        const char* m_Name;
        // A factory rather than an object, because PushBlock with true hands the new body to the
        // page. The lambdas hold the byte vectors by reference, so those must outlive the loop.
        std::function<CDsIDObject*()> m_Make;
        LONG m_W;
        LONG m_H;
    };
    const Case cases[] = {
        {"blank", [] { return new CDsBlankPageObject; }, 4200, 5940},
        {"EMF of 21000 by 29700",
         [&] {
             auto* emf = new CDsEmfObject;
             emf->SetPackedData(a4.data(), static_cast<uint32_t>(a4.size()), nullptr, 0);
             return emf;
         },
         4200, 5940},
        // 0, 0, 1440, 720 at 1440 units per inch: extents 2540 by 1270, a fifth of them in page units.
        {"placeable WMF",
         [&] {
             auto* wmf = new CDsWmfObject;
             wmf->SetData(placeable.data(), static_cast<uint32_t>(placeable.size()));
             return wmf;
         },
         508, 254},
        {"packed bitmap of 96 by 48",
         [&] {
             auto* d = new CDsDibObject;
             d->SetData(dib.data(), static_cast<uint32_t>(dib.size()));
             return d;
         },
         static_cast<LONG>(96 * mmPerPx * 20), static_cast<LONG>(48 * mmPerPx * 20)},
    };
    for (const Case& c : cases) {
        // A new page for each case, so that the size checked comes from this body and not from the
        // one before.
        CDsPage page(&m_Doc, &m_App);
        page.PushBlock(c.m_Make(), true, 0, 1);
        EXPECT_EQ(page.GetWidth(), c.m_W) << c.m_Name;
        EXPECT_EQ(page.GetHeight(), c.m_H) << c.m_Name;
        EXPECT_TRUE(page.IsComplete()) << c.m_Name; // an empty block list is complete at once
    }
    // One command for each of the four bodies pushed with 0, 1 as the last arguments.
    EXPECT_EQ(std::count(m_View.m_Raised.begin(), m_View.m_Raised.end(), CMD_DOC_ACTIVE_PAGE), 4);
    // Presentations start in landscape; a Windows metafile without a placeable header has no size of its own.
    CDsDocument slides(8, kDsDocPresentation, "deck.PPTX");
    CDsPage page(&slides, &m_App);
    EXPECT_EQ(page.GetWidth(), 5940);
    auto* wmf = new CDsWmfObject;
    wmf->SetData(plain.data(), static_cast<uint32_t>(plain.size()));
    page.PushBlock(wmf, true, 0, 0);
    // Having no size of its own does not stop the metafile from being decoded; the page just keeps
    // its landscape width.
    EXPECT_EQ(wmf->Decode(), 1);
    EXPECT_NE(wmf->GetMetafile(), nullptr);
    EXPECT_EQ(page.GetWidth(), 5940);
}

TEST_F(CPageFixture, MetafilesThatCannotHoldTheirHeaderGiveNoPicture)
{
    // Zero units per inch would divide by zero; a placeable header cut short; an IMF header too short for its
    // signature.
    std::vector<uint8_t> noUnits = Wmf(true, 0);
    std::vector<uint8_t> cut = Wmf(true, 1440);
    // 18 bytes end inside the 22-byte placeable header, after the units per inch but before the
    // checksum.
    cut.resize(18);
    // Ten words end at byte 40, exactly where the signature of an enhanced metafile header begins.
    std::vector<uint8_t> imf = Words({1, 100, 0, 0, 0, 0, 0, 0, 0, 0});
    for (auto* bytes : {&noUnits, &cut}) {
        CDsWmfObject wmf;
        // SetData takes the damaged bytes without complaint. The refusal comes from Decode, and
        // the object's rectangle stays empty.
        ASSERT_EQ(wmf.SetData(bytes->data(), static_cast<uint32_t>(bytes->size())), 0);
        EXPECT_EQ(wmf.Decode(), 0);
        EXPECT_EQ(wmf.GetMetafile(), nullptr);
        RECT r;
        wmf.GetObjectRect(&r);
        EXPECT_EQ(r.right, 0);
    }
    // An EMF body serves to write the block form; its leading type code is then replaced by the
    // IMF one, so CDsImfObject reads a well-formed block around a bad picture.
    CDsEmfObject packed;
    packed.SetPackedData(imf.data(), static_cast<uint32_t>(imf.size()), nullptr, 0);
    CDsMemArchive body;
    packed.SerializeToArchive(body);
    body.Seek(0);
    uint32_t two = kDsBodyImf;
    std::vector<uint8_t> bytes = body.Written();
    std::memcpy(bytes.data(), &two, 4);
    CDsMemArchive in(bytes.data(), bytes.size());
    CDsImfObject imfBody;
    ASSERT_EQ(imfBody.SerializeFromArchive(in), 1);
    imfBody.SetEngine(&m_App.m_ImfEngine);
    m_App.m_ImfEngine.ResetEngine(nullptr);
    EXPECT_EQ(imfBody.Decode(), 0);
}

TEST(DsObjectTest, CreateDsObjectMakesTheBodiesOfKnownCodesAndLeavesThePosition)
{
    struct Case
    {
        uint32_t m_Type;
        bool m_Made;
    };
    // 161 is refused here only because no annotation maker is set yet; further down the same code
    // yields an object.
    const Case cases[] = {{1, true},  {2, true},  {4, true},    {5, true},    {6, true},   {7, true},
                          {3, false}, {0, false}, {166, false}, {169, false}, {161, false}};
    for (const Case& c : cases) {
        // The extra word in front puts the type code at offset 4, so the position check tells a
        // restored position from one reset to the start.
        std::vector<uint8_t> bytes = Words({0xAB, c.m_Type, 0, 0});
        CDsMemArchive in(bytes.data(), bytes.size());
        in.Skip(4);
        std::unique_ptr<CDsIDObject> made(CreateDsObject(in));
        EXPECT_EQ(made != nullptr, c.m_Made) << c.m_Type;
        if (made) {
            EXPECT_EQ(made->GetObjType(), c.m_Type);
        }
        EXPECT_EQ(in.GetPosition(), 4u) << c.m_Type;
    }
    // Annotations come from their maker.
    DsSetAnnotationMaker([](uint32_t aType) -> CDsIDObject* { return new CBox(aType, 0, RECT{0, 0, 0, 0}); });
    std::vector<uint8_t> bytes = Words({161});
    CDsMemArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CDsIDObject> made(CreateDsObject(in));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjType(), 161u);
    // The maker set above would build a box for any code, so a null result means that
    // CreateDsObject itself turns 166 away.
    bytes = Words({166});
    CDsMemArchive refused(bytes.data(), bytes.size());
    EXPECT_EQ(CreateDsObject(refused), nullptr);
    // The maker is not tied to an object of this test. Left in place, it would make the table's
    // refusal of 161 fail on a repeated run.
    DsSetAnnotationMaker(nullptr);
}

TEST_F(CPageFixture, DescriptionAndBodyBlockAreTheBytesOnTheWire)
{
    CDsPage page(&m_Doc, &m_App);
    page.SetPageNo(3);
    page.SetPageBodyBlock(0x21);
    auto shared = std::make_unique<CDsBlock>();
    CDsMemArchive header;
    CDsBlock described;
    // One block header: id 0x21, a word, the data size 40 and one item, which is its id 0x70,
    // length 8 and offset 16.
    std::vector<uint8_t> one = Words({0x21, 9, 40, 1, 0x70, 8, 16});
    CDsMemArchive oneIn(one.data(), one.size());
    ASSERT_TRUE(shared->ReadHeader(oneIn));
    page.AddBlock(shared.get());
    page.SetPageDataBlock(0x22);
    CDsMemArchive out;
    ASSERT_EQ(page.SerializeToArchive(out), 1);
    // The order is page number, body block id, width, height, number of blocks, each block's
    // header, and the page data block id last.
    EXPECT_EQ(out.Written(), Words({3, 0x21, 4200, 5940, 1, 0x21, 9, 40, 1, 0x70, 8, 16, 0x22}));

    // Read by a viewer's page: the block goes into the document's table.
    CDsPage back(&m_Doc, &m_App);
    CDsMemArchive in(out.Written().data(), out.Written().size());
    ASSERT_EQ(back.SerializeFromArchive(in), 1);
    EXPECT_EQ(back.GetPageNo(), 3);
    EXPECT_EQ(back.GetPageDataBlock(), 0x22u);
    ASSERT_EQ(back.Blocks().size(), 1u);
    EXPECT_EQ(back.Blocks()[0], m_Doc.FindBlock(0x21));
    // A description carries only block headers; the data comes separately.
    EXPECT_FALSE(back.Blocks()[0]->HasData());

    // A body's block: the object head, then the block's data form.
    std::vector<uint8_t> emf = Emf(100, 100);
    CDsEmfObject body;
    body.SetPackedData(emf.data(), static_cast<uint32_t>(emf.size()), nullptr, 0);
    CDsMemArchive bodyOut;
    body.SerializeToArchive(bodyOut);
    // The head is type, owner and serial. The block's length is 8 more than the EMF because two
    // length words precede the bytes: the EMF's own, and 0 for the empty second buffer.
    std::vector<uint8_t> want =
        Words({1, 0, body.GetSerial(), 0, static_cast<uint32_t>(8 + emf.size()), static_cast<uint32_t>(emf.size()), 0});
    want.insert(want.end(), emf.begin(), emf.end());
    EXPECT_EQ(bodyOut.Written(), want);
    CDsMemArchive bodyIn(want.data(), want.size());
    // CreateDsObject only peeks at the type, so the same archive can go straight on to
    // SerializeFromArchive, which reads the head again.
    std::unique_ptr<CDsIDObject> read(CreateDsObject(bodyIn));
    ASSERT_EQ(read->SerializeFromArchive(bodyIn), 1);
    RECT r;
    read->GetObjectRect(&r);
    // 100 hundredths of a millimetre are 20 page units.
    EXPECT_EQ(r.right, 20);
    // A body whose block ends without data keeps none.
    std::vector<uint8_t> empty = Words({1, 0, 5, 0, 0});
    CDsMemArchive emptyIn(empty.data(), empty.size());
    CDsEmfObject none;
    EXPECT_EQ(none.SerializeFromArchive(emptyIn), 0);
    int owned = 0;
    EXPECT_EQ(none.GetBlock(&owned), nullptr);
}

// Reading is all or nothing: after a refused description the page has no blocks and still its
// initial number -1, although the bytes named page 1.
TEST_F(CPageFixture, CountsInAPeersDescriptionAreBoundedByItsBytes)
{
    struct Case
    {
        const char* m_Name;
        std::vector<uint8_t> m_Bytes;
    };
    // In each case the fifth word is the block count. With 3 blocks only 20 bytes follow, while a
    // block header takes at least 16, so the first would fit and the second not; even that first
    // one must not stay in the page.
    const Case cases[] = {
        {"four billion blocks", Words({1, 0, 10, 10, 0xFFFFFFFF, 0})},
        {"more blocks than bytes", Words({1, 0, 10, 10, 3, 1, 2, 3, 0, 0})},
        {"a block of a million items", Words({1, 0, 10, 10, 1, 1, 2, 3, 1000000, 0})},
        {"no page data block id", Words({1, 0, 10, 10, 0})},
    };
    for (const Case& c : cases) {
        CDsPage page(&m_Doc, &m_App);
        CDsMemArchive in(c.m_Bytes.data(), c.m_Bytes.size());
        EXPECT_EQ(page.SerializeFromArchive(in), 0) << c.m_Name;
        EXPECT_TRUE(page.Blocks().empty()) << c.m_Name;
        EXPECT_EQ(page.GetPageNo(), -1) << c.m_Name;
    }
}

TEST_F(CPageFixture, OneBlockListedByTwoPagesCompletesBoth)
{
    // Lists block 0x55 with 4 bytes of data and one item: id 9, length 2, offset 1.
    std::vector<uint8_t> description = Words({1, 0, 100, 100, 1, 0x55, 0, 4, 1, 9, 2, 1, 0});
    CDsPage first(&m_Doc, &m_App);
    CDsPage second(&m_Doc, &m_App);
    CDsMemArchive a(description.data(), description.size());
    CDsMemArchive b(description.data(), description.size());
    ASSERT_EQ(first.SerializeFromArchive(a), 1);
    ASSERT_EQ(second.SerializeFromArchive(b), 1);
    // The second description names an id already in the document's table, so both pages point to
    // the same block object.
    ASSERT_EQ(first.Blocks()[0], second.Blocks()[0]);
    first.PushBlock(new CDsBlankPageObject, true, 0, 0);
    second.PushBlock(new CDsBlankPageObject, true, 0, 0);
    // A page with a body is still incomplete while a listed block lacks its data.
    EXPECT_FALSE(first.IsComplete());
    EXPECT_FALSE(second.IsComplete());
    // The data arrives once, for the one block.
    std::vector<uint8_t> data = Words({0, 4, 0xDDCCBBAA});
    CDsMemArchive in(data.data(), data.size());
    ASSERT_TRUE(first.Blocks()[0]->ReadData(in));
    // The data arrives in the block without either page being told; PreparePageObject is called on
    // each before completeness is checked.
    EXPECT_EQ(first.PreparePageObject(), 1);
    EXPECT_EQ(second.PreparePageObject(), 1);
    EXPECT_TRUE(first.IsComplete() && second.IsComplete());
    std::vector<uint8_t> item;
    EXPECT_EQ(second.GetBlockItemData(0x55, 9, item), 1);
    // The word 0xDDCCBBAA lies in memory as AA BB CC DD, and two bytes from offset 1 are BB CC.
    EXPECT_EQ(item, (std::vector<uint8_t>{0xBB, 0xCC}));
    EXPECT_EQ(second.GetBlockItemData(0x55, 10, item), 0);
    // An item past its block's data counts as missing.
    second.Blocks()[0]->Items()[0].m_nOffset = 3;
    // Offset 3 plus length 2 is 5, one past the 4 bytes the block holds.
    EXPECT_EQ(second.GetBlockItemData(0x55, 9, item), 0);
}

TEST_F(CPageFixture, PushingBodiesThePageDoesNotOwnOrWithoutTakingTheirSize)
{
    // Has to exist before the calls whose log lines are counted below.
    CKwTestLogProbe log;
    CDsPage page(&m_Doc, &m_App);
    // Lives on the stack, so the page must not take it over and delete it; PushBlock with false
    // logs a line and leaves the page without a body.
    CDsBlankPageObject notOwned;
    page.PushBlock(&notOwned, false, 0, 1);
    EXPECT_EQ(page.GetPageObject(), nullptr);
    EXPECT_EQ(log.CountContaining("CDsPage::PushBlock. "), 1u);
    std::vector<uint8_t> emf = Emf(1000, 2000);
    auto* body = new CDsEmfObject;
    body->SetPackedData(emf.data(), static_cast<uint32_t>(emf.size()), nullptr, 0);
    page.SetPageBodyBlock(0x99);
    // With 1, 0 the page takes the body but neither its size, which would be 200 by 400, nor a new
    // body block id, and no command is raised.
    page.PushBlock(body, true, 1, 0);
    EXPECT_EQ(page.GetPageBodyBlock(), 0x99u);
    EXPECT_EQ(page.GetWidth(), 4200);
    EXPECT_TRUE(m_View.m_Raised.empty());
    // Rotation turns only the shown size.
    page.SetRotation(90);
    EXPECT_EQ(page.GetPageWidth(), 5940);
    EXPECT_EQ(page.GetPageHeight(), 4200);
    EXPECT_EQ(page.GetWidth(), 4200);
    page.SetRotation(180);
    EXPECT_EQ(page.GetPageWidth(), 4200);
    page.SetRotation(45);
    // 45 is not a quarter turn, and the width is shown unturned.
    EXPECT_EQ(page.GetPageWidth(), 4200);
    EXPECT_EQ(page.ReleasePageObject(), 1);
    EXPECT_EQ(page.GetPageBody(), nullptr);
    // Without a body the answer is 0, whatever id was set before, and the call logs one line. The
    // earlier call, made while the body was there, logged none.
    EXPECT_EQ(page.GetPageBodyBlock(), 0u);
    EXPECT_EQ(log.CountContaining("CDsPage::GetPageBodyBlock. PageBody not exists"), 1u);
}

TEST_F(CPageFixture, ErasingTakesOnlyWhatTheParticipantMayErase)
{
    // Ownership is decided by this ID: boxes with owner 10 are the participant's own.
    m_App.m_nNodeID = 10;
    CDsPage page(&m_Doc, &m_App);
    page.AddObject(new CBox(161, 10, RECT{0, 0, 10, 10})); // mine, under the point
    page.AddObject(new CBox(161, 20, RECT{0, 0, 10, 10})); // another's, under the point
    page.AddObject(new CBox(161, 10, RECT{50, 50, 60, 60})); // mine, elsewhere
    page.AddObject(new CBox(kDsPointerWithLabel, 10, RECT{90, 90, 95, 95}));
    page.AddObject(new CBox(kDsPointerWithLabel, 20, RECT{90, 90, 95, 95}));
    // Read before erasing, since the box is gone afterwards and the notification carries its
    // serial.
    uint32_t mineUnder = page.Objects().front()->GetSerial();
    EXPECT_EQ(page.EraseObjectsAt(5, 5), 1);
    EXPECT_EQ(page.GetObjectCount(), 4u);
    ASSERT_EQ(m_View.m_Told.size(), 1u);
    EXPECT_EQ(m_View.m_Told[0], std::make_pair(uint32_t{CMD_DOC_PAGE_ANNOTATION_DELETE}, mineUnder));
    // A presenter erases another's too.
    m_App.m_nRole = kDsRolePresenter;
    page.EraseObjectsAt(5, 5);
    // Left are the participant's box at 50, 50 and the two pointers, one of each owner.
    EXPECT_EQ(page.GetObjectCount(), 3u);
    page.RemoveMyPointers();
    EXPECT_EQ(page.GetObjectCount(), 2u);
    page.RemoveObjectsOf(20);
    EXPECT_EQ(page.GetObjectCount(), 1u);
    // The three are the two erased boxes and the participant's own pointer.
    EXPECT_EQ(m_View.m_Told.size(), 3u); // removing by owner tells nobody
    page.RemoveAllObjects();
    EXPECT_EQ(page.GetObjectCount(), 0u);
}

TEST_F(CPageFixture, ThePageKeepsItsOwnCopiesOfEngineData)
{
    CDsPage page(&m_Doc, &m_App);
    auto* bytes = new uint8_t[5]{1, 2, 3, 4, 5};
    page.SetPageData(2, bytes, 5);
    delete[] bytes; // the receive path frees its buffer at once
    EXPECT_EQ(page.GetPageData(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(page.GetPageDataType(), 2u);
    uint8_t state[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    page.SetPageChangeState(state);
    // Changing the caller's array after the call shows that the page holds a copy.
    state[0] = 0;
    EXPECT_EQ(page.GetPageChangeState()[0], 9);
    EXPECT_EQ(page.GetPageChangeState()[5], 0); // a word and a byte, the rest padding
    page.SetPageChangeState(nullptr);
    EXPECT_EQ(page.GetPageChangeState(), nullptr);
}

TEST(DsWmfDumpTest, APlainSwitchDumpsIntoTheUsersOwnLogFolder)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vantorel\\Debug\\NeedDebug", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    struct Case
    {
        const char* m_Value;
        bool m_On;
    };
    // The built-in secret of old turns nothing on.
    const Case cases[] = {{"hxvjjqlludlv", false}, {"0", false}, {"true", true}, {"1", true}};
    // The value is rewritten on each pass and the answer must follow, so the switch has to be read
    // anew on every call. The last row leaves it on for the dump below.
    for (const Case& c : cases) {
        RegSetValueExA(key, "NeedWmfPage", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.m_Value),
                       static_cast<DWORD>(std::strlen(c.m_Value) + 1));
        EXPECT_EQ(DsWmfDumpWanted(), c.m_On) << c.m_Value;
    }
    std::string path = DsDumpWmfPage({1, 2, 3});
    ASSERT_FALSE(path.empty());
    // rfind with position 0 matches only at the start, so this checks that the path begins with
    // the log folder.
    EXPECT_EQ(path.rfind(std::string(CKwLog::Instance()->GetLogDir()) + "\\DS\\", 0), 0u);
    struct stat file
    {};
    struct stat folder
    {};
    ASSERT_EQ(stat(KwPlatformToNativePath(path.c_str()).c_str(), &file), 0);
    // The path uses backslashes, so the folder is cut off at the last one and both are converted
    // to native form before stat.
    std::string dir = path.substr(0, path.find_last_of('\\'));
    ASSERT_EQ(stat(KwPlatformToNativePath(dir.c_str()).c_str(), &folder), 0);
    // Only the owner may read or write the dump, and only the owner may enter its folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_size, 3);
    // A missing value counts as off, and removing it keeps the switch from staying on for later
    // tests.
    RegDeleteValueA(key, "NeedWmfPage");
    EXPECT_FALSE(DsWmfDumpWanted());
    RegCloseKey(key);
}
