// File-transfer units: every type from its fields to exact bytes and back through the factory, and the
// factory's refusals with their log lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppPduTestUtil.h"
#include "FTPduAll.h"
#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "QscTestLog.h"

namespace {

// The factory hands back a raw pointer that the caller must delete, so both built and decoded
// units go straight into this owner.
typedef std::unique_ptr<CFTPdu> FTPtr;

// Sizes the block from GetStreamLength and then streams the unit into it. StreamTo reports 1 even
// when a field was refused, so the stream's own state decides whether the encoding counts as a
// success (0) or a failure (10001).
std::string FTEncode(const CFTPdu& aPdu)
{
    return AppEncodeInto(aPdu.GetStreamLength(), [&aPdu](CKwMessageBlock& aBlock) {
        CKwByteStream stream(aBlock);
        EXPECT_EQ(1, aPdu.StreamTo(stream));
        return stream.IsGood() ? 0 : 10001;
    });
}

// One row per unit type. `make` builds a fresh unit on demand, `hex` is the whole wire image
// including the two type bytes, and `check` downcasts without a runtime test, so it may run only
// after the decoded type has been compared with `wType`.
struct FTCase
{
    WORD wType;
    std::function<FTPtr()> make;
    std::string hex;
    std::function<void(const CFTPdu&)> check;
};

std::vector<FTCase> FTCases()
{
    std::vector<FTCase> cases;
    // Integers are little-endian and strings carry a 16-bit length: 4097 is 0x1001, written 01 10,
    // and "f" becomes 01 00 66. The five numbers before the id all differ, so two swapped fields
    // would show in the bytes.
    cases.push_back({4097, [] { return FTPtr(new CFTPduShareFileRequest("f", "d", 1, 2, 3, 4, 5, kAppSidD, "u", 6)); },
                     "01 10 01 00 66 01 00 64 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 " + kAppHexD +
                         " 01 00 75 06 00 00 00",
                     [](const CFTPdu& g) {
                         const auto& u = static_cast<const CFTPduShareFileRequest&>(g);
                         EXPECT_EQ("d", u.GetFileDescription());
                         EXPECT_EQ(4u, u.GetStartBlockHandle());
                         QSC_EXPECT_SID_EQ(kAppSidD, u.GetSrcID());
                         EXPECT_EQ("u", u.GetUserNameA());
                         EXPECT_EQ(6u, u.GetCurrBlockHandle());
                     }});
    // The result is signed and four bytes wide: -1 goes out as ff ff ff ff and must come back as
    // -1.
    cases.push_back({4098, [] { return FTPtr(new CFTPduShareFileResponse("ab", 5, -1, "no")); },
                     "02 10 02 00 61 62 05 00 00 00 ff ff ff ff 02 00 6e 6f",
                     [](const CFTPdu& g) {
                         EXPECT_EQ(-1, static_cast<const CFTPduShareFileResponse&>(g).GetResult());
                         EXPECT_EQ("no", static_cast<const CFTPduShareFileResponse&>(g).GetReason());
                     }});
    cases.push_back({4099, [] { return FTPtr(new CFTPduFileStatus("ab", 5, 1)); },
                     "03 10 02 00 61 62 05 00 00 00 01 00 00 00",
                     [](const CFTPdu& g) {
                         EXPECT_EQ("ab", static_cast<const CFTPduFileStatus&>(g).GetFileName());
                         EXPECT_EQ(5u, static_cast<const CFTPduFileStatus&>(g).GetFileHandle());
                         EXPECT_EQ(1, static_cast<const CFTPduFileStatus&>(g).GetReason());
                     }});
    cases.push_back(
        {4100, [] { return FTPtr(new CFTPduFileBlock("a", 7, 8)); }, "04 10 01 00 61 07 00 00 00 08 00 00 00",
         [](const CFTPdu& g) { EXPECT_EQ(8u, static_cast<const CFTPduFileBlock&>(g).GetCurrBlockHandle()); }});
    // The file type takes two bytes here, unlike the four-byte handle before it; the search
    // response writes its file type and result in the same width.
    cases.push_back(
        {4101, [] { return FTPtr(new CFTPduSearchFileRequest("a", 7, 1)); }, "05 10 01 00 61 07 00 00 00 01 00",
         [](const CFTPdu& g) { EXPECT_EQ(1, static_cast<const CFTPduSearchFileRequest&>(g).GetFileType()); }});
    cases.push_back(
        {4102, [] { return FTPtr(new CFTPduSearchFileResponse("a", 7, 1, 2)); },
         "06 10 01 00 61 07 00 00 00 01 00 02 00",
         [](const CFTPdu& g) { EXPECT_EQ(2, static_cast<const CFTPduSearchFileResponse&>(g).GetResult()); }});
    return cases;
}

} // namespace

TEST(CFTPduTest, EveryTypeEncodesToItsBytesAndDecodesBack)
{
    std::set<int> covered;
    for (const FTCase& c : FTCases()) {
        SCOPED_TRACE("type " + std::to_string(c.wType));
        covered.insert(c.wType);
        FTPtr sent = c.make();
        EXPECT_EQ(c.wType, sent->GetPduType());
        // The announced length must equal the expected byte count exactly, because senders size
        // their block from it.
        EXPECT_EQ(QscBytes(c.hex).size(), sent->GetStreamLength());
        const std::string wire = FTEncode(*sent);
        EXPECT_EQ(c.hex, QscHex(wire));

        auto block = QscOwnedBlock(wire);
        FTPtr got(CFTPdu::StreamFrom(*block));
        ASSERT_NE(nullptr, got);
        EXPECT_EQ(c.wType, got->GetPduType());
        // Nothing may be left over: a decoder that skipped a trailing field would still return a
        // unit, but would leave bytes in the block.
        EXPECT_EQ(0u, block->GetChainedLength());
        c.check(*got);
        // Encoding the decoded unit again covers the fields that `check` does not look at.
        EXPECT_EQ(c.hex, QscHex(FTEncode(*got)));
    }
    // Guards the table itself: a type dropped from it would otherwise go unnoticed.
    EXPECT_EQ((std::set<int>{4097, 4098, 4099, 4100, 4101, 4102}), covered);
    // 2 bytes of type, 3 empty strings of 2 bytes, 6 numbers of 4 bytes and 12 bytes for the id
    // make 44.
    EXPECT_EQ(44u, CFTPduShareFileRequest().GetStreamLength()) << "a share request with empty strings";
}

TEST(CFTPduTest, FactoryRefusalsAndLogLines)
{
    // `failAlloc` picks the allocation that fails: -1 for none, 0 for the first, which is the unit
    // itself, and 1 for the next one, made while its fields are read. `logLines` pairs a text with
    // the number of times it must appear.
    struct Case
    {
        const char* name;
        std::string hex;
        AppLogLines logLines;
        long failAlloc;
    };
    // 4096 and 4103 sit just outside the valid range of 4097 to 4102. In the 0x7fff case the block
    // ends right after the length, so the string is refused on its length. The 20-character name
    // in the last case makes the string allocate during reading, which lets the second allocation
    // fail after the unit exists.
    const Case cases[] = {
        {"empty block",
         "",
         {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 1},
          {"WARN: CFTPdu::StreamFrom, error pdu type=0", 1}},
         -1},
        {"type 4096", "00 10", {{"WARN: CFTPdu::StreamFrom, error pdu type=4096", 1}}, -1},
        {"type 4103", "07 10 00 00", {{"WARN: CFTPdu::StreamFrom, error pdu type=4103", 1}}, -1},
        {"a lone file block type",
         "04 10",
         // The stream logs every read it skips after the first failure: name, handle, block.
         {{"ERROR: CKwByteStreamT::Read, can't read. m_ResultRead=10013", 3},
          {"WARN: CFTPdu::StreamFrom, get wrong data format, type=4100", 1}},
         -1},
        {"reason of 0x7fff bytes",
         "02 10 01 00 61 05 00 00 00 00 00 00 00 ff 7f",
         {{"ERROR: CKwByteStreamT::operator>>CKwString, too long, len=32767", 1},
          {"WARN: CFTPdu::StreamFrom, get wrong data format, type=4098", 1}},
         -1},
        {"no memory for the unit",
         "05 10 00 00",
         {{"WARN: CFTPdu::StreamFrom, can't allocate the pdu, type=4101", 1}},
         0},
        {"reading throws",
         "03 10 14 00 " + QscHex(std::string(20, 'n')) + " 05 00 00 00 01 00 00 00",
         {{"ERROR: CFTPdu::StreamFrom, catch an exception, type=4099", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = QscOwnedBlock(QscBytes(c.hex));
        FTPtr pdu;
        // The result lands in an owner declared outside the lambda, so it can be checked
        // afterwards and a unit returned by mistake is still freed.
        AppCheckRun(c.failAlloc, c.logLines, [&] { pdu.reset(CFTPdu::StreamFrom(*block)); });
        EXPECT_EQ(nullptr, pdu);
    }
}

TEST(CFTPduTest, PduTypeOfAStream)
{
    CKwMessageBlock empty(0);
    CKwByteStream emptyStream(empty);
    CQscLogProbe log;
    // An unreadable type is reported as 4096, a value the factory refuses too. The factory itself
    // logs type 0 for an empty block, so the two paths differ.
    EXPECT_EQ(4096, CFTPdu::GetPduType(emptyStream));
    EXPECT_EQ(1u, log.CountContaining("WARN: CFTPdu::GetPduType, can't get correct pdu type"));

    auto block = QscOwnedBlock(QscBytes("06 10"));
    CKwByteStream stream(*block);
    // Two bytes are enough to learn the type; no body has to follow. 06 10 is 0x1006, or 4102.
    EXPECT_EQ(4102, CFTPdu::GetPduType(stream));
}

// A 32767-character name is too long for the stream. StreamTo still returns 1, so a sender that
// looks at the return value alone would send a broken unit; it has to ask the stream.
TEST(CFTPduTest, SenderSeesARefusedStringInItsStream)
{
    CFTPduFileStatus pdu(CKwString(0x7FFF, 'f'), 1, 0);
    CKwMessageBlock mb(pdu.GetStreamLength());
    CKwByteStream stream(mb);
    EXPECT_EQ(1, pdu.StreamTo(stream));
    EXPECT_FALSE(stream.IsGood());
}
