// The compact metafile form back to a playable enhanced metafile: records copied, JPEG references expanded from
// the page's blocks into stretch-DIB records, the header's total size fixed; and what a conversion needs first.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsImfEngine.h"
#include "CDsPage.h"
#include "DsImportFunctions.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// Appends the value low byte first, the order in which metafile fields are stored, whatever the
// host's own order.
void Put(std::vector<uint8_t>& aOut, uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aOut.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
}

// Copies the four bytes instead of casting the pointer, so any offset will do. The bounds are not
// checked: aOffset + 4 has to lie within aBytes.
uint32_t At(const std::vector<uint8_t>& aBytes, size_t aOffset)
{
    uint32_t v = 0;
    std::memcpy(&v, aBytes.data() + aOffset, 4);
    return v;
}

// A header of 108 bytes announcing aRecords records, with a total size the converter must fix.
std::vector<uint8_t> Header(uint32_t aRecords)
{
    std::vector<uint8_t> h;
    // The total size, 12345, is the thirteenth word and so sits at offset 48, where the tests
    // below look for the corrected value. The record count follows at 52 and includes the header
    // itself.
    for (uint32_t v : {1u, 108u, 0u, 0u, 99u, 99u, 0u, 0u, 2540u, 2540u, 0x464D4520u, 0x10000u, 12345u, aRecords})
        Put(h, v);
    // These 13 words and the 14 before make 27, exactly the 108 bytes that the second word
    // announces.
    for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 320u, 240u, 0u, 0u, 0u, 0u, 0u, 0u})
        Put(h, v);
    h.resize(108);
    return h;
}

// A comment record of exactly aSize bytes.
std::vector<uint8_t> Comment(uint32_t aSize)
{
    std::vector<uint8_t> r;
    // The record is its type, its whole size, the length of its data and then the data. The data
    // is 12 bytes shorter than the record, so aSize may not be below 12.
    Put(r, 70);
    Put(r, aSize);
    Put(r, aSize - 12);
    for (uint32_t i = 12; i < aSize; ++i)
        r.push_back(static_cast<uint8_t>(i));
    return r;
}

std::vector<uint8_t> EndOfFile()
{
    std::vector<uint8_t> r;
    // The record's size stands twice, as the second word and again as the last one, as the
    // end-of-file record requires.
    for (uint32_t v : {14u, 20u, 0u, 0u, 20u})
        Put(r, v);
    return r;
}

// A JPEG reference of aSize bytes to item aItem of block aBlock, drawing into 0,0 - 100,100.
std::vector<uint8_t> JpegReference(uint32_t aBlock, uint32_t aItem, uint32_t aSize = 100)
{
    std::vector<uint8_t> r;
    // A prefix of five words, 20 bytes, holds the reference itself. aSize goes into the size field
    // and also sets the real length below, so the two agree even for a shortened or lengthened
    // record.
    for (uint32_t v : {0x80000051u, aSize, aBlock, aItem, 0u})
        Put(r, v);
    // Twenty words, 80 bytes: the fixed part of a stretch-DIB record with a 16 by 16 source. The
    // four words after the source size, offsets and lengths of the DIB header and pixels, are zero
    // because they are only known once the JPEG has been expanded.
    for (uint32_t v :
         {81u, 80u, 0u, 0u, 100u, 100u, 0u, 0u, 0u, 0u, 16u, 16u, 0u, 0u, 0u, 0u, 0u, 0xCC0020u, 100u, 100u})
        Put(r, v);
    r.resize(aSize);
    return r;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& aParts)
{
    std::vector<uint8_t> out;
    for (const auto& p : aParts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives each test its own document with one page and one block holding a real JPEG, so that
// references to block 7, item 3 resolve and others do not.
class DsImfEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pPage = m_Doc.CreatePage();
        // Block 7 holds a 16 x 16 picture's JPEG as item 3.
        std::vector<uint8_t> dib;
        for (uint32_t v : {40u, 16u, 16u})
            Put(dib, v);
        // The planes, 1, and the bit count, 24, as two 16-bit fields, low byte first. With the
        // three words before and the six after, the header comes to 40 bytes.
        dib.push_back(1);
        dib.push_back(0);
        dib.push_back(24);
        dib.push_back(0);
        for (int i = 0; i < 6; ++i)
            Put(dib, 0);
        // A row is 16 * 3 = 48 bytes, already a multiple of four, so no padding is needed between
        // rows.
        for (int i = 0; i < 16 * 16; ++i) {
            dib.push_back(static_cast<uint8_t>(i));
            dib.push_back(static_cast<uint8_t>(255 - i));
            dib.push_back(0x80);
        }
        ASSERT_EQ(DsBmpToJpeg(m_Jpeg, dib.data(), static_cast<uint32_t>(dib.size()), -1), 1);
        auto block = std::make_unique<CDsBlock>(static_cast<uint32_t>(m_Jpeg.size() + 4));
        // Four extra bytes in front put the picture at offset 4, so a reader that ignored the
        // item's offset would not find the JPEG at the start of the block.
        block->SetID(7);
        ASSERT_TRUE(block->WriteAt(0, std::vector<uint8_t>(4, 0).data(), 4));
        ASSERT_TRUE(block->WriteAt(4, m_Jpeg.data(), static_cast<uint32_t>(m_Jpeg.size())));
        block->Items().push_back(CDsBlockItem{3, static_cast<uint32_t>(m_Jpeg.size()), 4});
        // The page takes the plain pointer first: once the block has been moved into the document,
        // block.get() would be null.
        m_pPage->AddBlock(block.get());
        m_Doc.AddBlock(std::move(block));
    }
    // Resets the engine before each conversion, since one reset serves for one conversion only.
    // The result is the whole output stream.
    std::vector<uint8_t> Convert(const std::vector<uint8_t>& aIn)
    {
        m_Engine.ResetEngine(m_pPage);
        CDsMemArchive in(aIn.data(), aIn.size());
        CDsMemArchive out;
        EXPECT_EQ(m_Engine.ConvertToEmf(in, out), 0);
        return out.Written();
    }

    CDsDocument m_Doc{1, 1, "page.emf"};
    CDsPage* m_pPage = nullptr;
    CDsImfEngine m_Engine;
    std::vector<uint8_t> m_Jpeg;
};

} // namespace

TEST_F(DsImfEngineTest, ConversionNeedsAResetEveryTime)
{
    const std::vector<uint8_t> in = Join({Header(2), EndOfFile()});
    CDsMemArchive first(in.data(), in.size());
    CDsMemArchive out;
    // Without a reset the call gives -1 before it touches either archive: the read position stays
    // at 0 and nothing is written.
    EXPECT_EQ(m_Engine.ConvertToEmf(first, out), -1);
    EXPECT_EQ(first.GetPosition(), 0u);
    EXPECT_TRUE(out.Written().empty());
    EXPECT_EQ(Convert(in).size(), in.size());
    CDsMemArchive again(in.data(), in.size());
    // The conversion inside Convert has used up its reset, so the same engine refuses the next
    // one.
    EXPECT_EQ(m_Engine.ConvertToEmf(again, out), -1);
}

TEST_F(DsImfEngineTest, PlainRecordsPassUnchangedButTheHeadersTotalSize)
{
    // Records of the fixed buffer's size and one just over it.
    const std::vector<uint8_t> in = Join({Header(4), Comment(4096), Comment(4100), EndOfFile()});
    const std::vector<uint8_t> out = Convert(in);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(At(out, 48), out.size());
    // The total size is the one field allowed to differ and is checked above, so it is copied over
    // from the output. The comparison then covers every other byte.
    std::vector<uint8_t> expected = in;
    std::memcpy(expected.data() + 48, out.data() + 48, 4);
    EXPECT_EQ(out, expected);
}

TEST_F(DsImfEngineTest, TheHeadersRecordCountEndsTheStream)
{
    // The header counts as the first of its two records, so one comment passes and the second
    // comment and the end-of-file record are never copied: 108 + 16 = 124 bytes.
    const std::vector<uint8_t> in = Join({Header(2), Comment(16), Comment(16), EndOfFile()});
    const std::vector<uint8_t> out = Convert(in);
    EXPECT_EQ(out.size(), 108u + 16u);
    EXPECT_EQ(At(out, 48), out.size());
}

TEST_F(DsImfEngineTest, BadReferencesAndCutRecordsAreLeftOut)
{
    std::vector<uint8_t> cut = Comment(64);
    // The record still announces 64 bytes but only 40 are there.
    cut.resize(40);
    struct Case
    {
        const char* m_Name;
        std::vector<uint8_t> m_Record;
    };
    // The last case names a block and an item that exist, so only its length of 60 bytes, less
    // than the 100 of a full reference, can be why it is dropped.
    const Case cases[] = {
        {"block key 0 and more than 100 bytes", JpegReference(0, 3, 104)},
        {"block key 0 at 100 bytes, not found", JpegReference(0, 3, 100)},
        {"an item the block lacks", JpegReference(7, 4)},
        {"a block the page lacks", JpegReference(8, 3)},
        {"a reference without its fixed part", JpegReference(7, 3, 60)},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> out = Convert(Join({Header(3), c.m_Record, EndOfFile()}));
        // The expected stream is the header and the end-of-file record alone, with the total size
        // taken from the output. That size is checked separately: 108 + 20 = 128.
        EXPECT_EQ(out, Join({[&] {
                                 std::vector<uint8_t> h = Header(3);
                                 std::memcpy(h.data() + 48, out.data() + 48, 4);
                                 return h;
                             }(),
                             EndOfFile()}))
            << c.m_Name;
        EXPECT_EQ(At(out, 48), 128u) << c.m_Name;
    }
    // A record longer than what is left ends the stream where it starts.
    const std::vector<uint8_t> out = Convert(Join({Header(3), Comment(16), cut}));
    EXPECT_EQ(out.size(), 124u);
}

TEST_F(DsImfEngineTest, AJpegReferenceBecomesAStretchDibThatAnotherReaderDraws)
{
    const std::vector<uint8_t> out = Convert(Join({Header(3), JpegReference(7, 3), EndOfFile()}));
    // Has to stop the test when the output is too short, because At reads at fixed offsets without
    // checking the length.
    ASSERT_GT(out.size(), 108u + 80u + 40u);
    EXPECT_EQ(At(out, 48), out.size());
    const size_t at = 108;
    EXPECT_EQ(At(out, at), 81u);
    const uint32_t size = At(out, at + 4);
    // Offsets and lengths within the record: the DIB header at 80, 40 bytes long, then the pixels
    // at 120, 768 bytes for 16 by 16 at three bytes each. The record is thus 80 + 40 + 768 = 888
    // bytes.
    EXPECT_EQ(At(out, at + 48), 80u);
    EXPECT_EQ(At(out, at + 52), 40u);
    EXPECT_EQ(At(out, at + 56), 120u);
    EXPECT_EQ(At(out, at + 60), 16u * 16u * 3u);
    EXPECT_EQ(size, 80u + 40u + 16u * 16u * 3u);
    // The raster operation and the target width come over from the reference unchanged.
    EXPECT_EQ(At(out, at + 68), 0xCC0020u);
    EXPECT_EQ(At(out, at + 72), 100u);
    EXPECT_EQ(At(out, at + 80), 40u);
    EXPECT_EQ(out.size(), 108u + size + 20u);
    // When the tool is not to be used, the test ends here with the byte checks above as its
    // result.
    if (!KwTestUseTool("emf2svg-conv"))
        return;
    const std::string folder = KwTestMakeTempDir("kwds-imf-");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(folder + "/page.emf", std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
    KwTestCommandResult svg =
        KwTestRunCommand({"emf2svg-conv", "-i", folder + "/page.emf", "-o", folder + "/page.svg"});
    // These checks do not stop the test when they fail, so the folder is still removed at the end.
    EXPECT_EQ(svg.status, 0);
    std::ifstream in(folder + "/page.svg");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<image"), std::string::npos) << text.substr(0, 400);
    KwTestRemoveTree(folder);
}
