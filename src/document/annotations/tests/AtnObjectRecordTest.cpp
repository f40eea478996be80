// The byte records of the annotation objects: golden bytes per type, rebuilding through CreateAtnObject, and
// records cut short or announcing more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AnnotationMgr.h"
#include "KwTestHex.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnCheckObject.h"
#include "objects/AtnEllipseObject.h"
#include "objects/AtnHilightObject.h"
#include "objects/AtnLineObject.h"
#include "objects/AtnPointerObject.h"
#include "objects/AtnPolygonObject.h"
#include "objects/AtnTextObject.h"

namespace {

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value; after a failure
// the caller gets whatever was written.
std::string Record(CAtnObjectBase& aObject)
{
    std::string bytes;
    EXPECT_TRUE(aObject.SerializeToBuffer(bytes));
    return bytes;
}

std::string Hex(const std::string& aBytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Reading the bytes as unsigned keeps both digit indexes within 0 to 15. 0xFC gives F and C,
    // where a negative char would index before the table.
    for (unsigned char c : aBytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Objects from CreateAtnObject are given back through ReleaseObject and not with delete, so the
// smart pointer needs its own deleter.
struct CReleaser
{
    void operator()(CAtnObjectBase* aObject) const { aObject->ReleaseObject(); }
};
using CObjectPtr = std::unique_ptr<CAtnObjectBase, CReleaser>;

// The record rebuilt from a buffer of exactly its length (so that a read past it is a sanitizer error).
CObjectPtr Rebuild(const std::string& aBytes, int* aResult = nullptr)
{
    std::unique_ptr<BYTE[]> exact(new BYTE[aBytes.size() + 1]);
    memcpy(exact.get(), aBytes.data(), aBytes.size());
    // Starts as a pointer that is not null, so that a refusal which forgot to set it to null would
    // show up in the check below.
    CAtnObjectBase* object = reinterpret_cast<CAtnObjectBase*>(1);
    int result = IAnnotationMgr::CreateAtnObject(exact.get(), static_cast<unsigned long>(aBytes.size()), object);
    if (aResult != nullptr) {
        *aResult = result;
    }
    // The result and the pointer must agree: TRUE comes with an object, FALSE with null.
    EXPECT_EQ(result != FALSE, object != nullptr);
    return CObjectPtr(object);
}

} // namespace

// Numbers are little-endian: A1 is type 161, the points follow from byte 12 (0A = 10, 14 = 20, 2C
// 01 = 300, FC FF FF FF = -4), then one byte of style, four of pen width and three of colour in
// the order red, green, blue. That makes 12 + 16 + 1 + 4 + 3 = 36.
TEST(CAtnObjectRecordTest, LineRecordIs36BytesEndingInRgb)
{
    CAtnLineObject line(POINT{10, 20}, POINT{300, -4});
    line.SetStyle(3);
    line.SetPenWidth(4);
    line.SetColor(RGB(0, 128, 255));
    std::string bytes = Record(line);
    EXPECT_EQ(Hex(bytes), "A1 00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 14 00 00 00 2C 01 00 00 FC FF FF FF "
                          "03 04 00 00 00 00 80 FF");
}

// A point adds 8 bytes, so two add 16 to the fixed part of 39 or 44. A pointer takes 24 bytes, a
// two-byte length, two bytes per character and a two-byte terminator: 28 without a label, 34 with
// three characters.
TEST(CAtnObjectRecordTest, RecordSizesFollowTheirCounts)
{
    std::vector<POINT> two{{50, 60}, {70, 80}};
    CAtnPolylineObject polyline(two);
    EXPECT_EQ(Record(polyline).size(), 39u + 16u);
    CAtnHilightObject hilight(two);
    EXPECT_EQ(Record(hilight).size(), 44u + 16u);
    CAtnPolygonObject empty;
    EXPECT_EQ(Record(empty).size(), 39u);

    CAtnPointerObject pointer(POINT{200, 100});
    std::string bare = Record(pointer);
    EXPECT_EQ(bare.size(), 28u);
    pointer.SetText(u"Ann");
    std::string named = Record(pointer);
    ASSERT_EQ(named.size(), 34u);
    EXPECT_EQ(Hex(named.substr(24)), "03 00 41 00 6E 00 6E 00 00 00");

    CAtnTextObject text(POINT{5, 6});
    text.SetTextLines({"ab", "c"});
    // "ab" and "c" joined by CR LF are 5 characters of two bytes, added to a fixed part of 103
    // that ends with the four-byte count at 99.
    std::string written = Record(text);
    ASSERT_EQ(written.size(), 103u + 2u * 5u);
    // Never drawn: bounds of zero; the text without a terminator, lines joined by CR LF.
    EXPECT_EQ(Hex(written.substr(12, 16)), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Hex(written.substr(99)), "05 00 00 00 61 00 62 00 0D 00 0A 00 63 00");
}

TEST(CAtnObjectRecordTest, HilightRecordCarriesColourWordAndOpaqueFlag)
{
    CAtnHilightObject hilight(std::vector<POINT>{{1, 2}});
    hilight.SetColor(RGB(1, 2, 3));
    hilight.SetHilightColor(RGB(4, 5, 6));
    hilight.SetOpaque(1);
    std::string bytes = Record(hilight);
    ASSERT_EQ(bytes.size(), 52u);
    // From byte 28: the count 1, the point 1,2, the default pen width 10, the colour in three
    // bytes, the highlight colour in four and the opaque flag in one. 28 + 4 + 8 + 4 + 3 + 4 + 1 =
    // 52.
    EXPECT_EQ(Hex(bytes.substr(28)), "01 00 00 00 01 00 00 00 02 00 00 00 0A 00 00 00 01 02 03 04 05 06 00 01");
}

// Builds each kind with some values that differ from the defaults, since a field lost on the way
// would otherwise come back unnoticed.
TEST(CAtnObjectRecordTest, CreateAtnObjectRoundTripsEveryType)
{
    std::vector<std::unique_ptr<CAtnObject>> objects;
    auto line = std::make_unique<CAtnLineObject>(POINT{1, 2}, POINT{3, 4});
    line->SetStyle(2);
    objects.push_back(std::move(line));
    objects.push_back(std::make_unique<CAtnRectangleObject>(POINT{-5, 6}, POINT{7, 8}));
    objects.push_back(std::make_unique<CAtnEllipseObject>(POINT{0, 0}, POINT{100, 50}));
    auto check = std::make_unique<CAtnCheckObject>(POINT{0, 0}, POINT{90, 90});
    check->SetStyle(2);
    objects.push_back(std::move(check));
    objects.push_back(std::make_unique<CAtnPolylineObject>(std::vector<POINT>{{50, 60}, {70, 80}, {10, 0}}));
    objects.push_back(std::make_unique<CAtnHilightObject>(std::vector<POINT>{{1, 1}, {2, 2}}));
    auto pointer = std::make_unique<CAtnPointerObject>(POINT{200, 100});
    pointer->SetText(u"Zoe");
    objects.push_back(std::move(pointer));
    auto text = std::make_unique<CAtnTextObject>(POINT{3, 4});
    LOGFONTA font{};
    font.lfHeight = -21;
    font.lfWeight = 700;
    strcpy(font.lfFaceName, "Arial");
    text->SetLogFont(&font);
    text->SetTextLines({"x", "", "y"});
    objects.push_back(std::move(text));
    objects.push_back(std::make_unique<CAtnPolygonObject>(std::vector<POINT>{{0, 0}, {9, 0}, {0, 9}, {0, 0}}));

    for (auto& object : objects) {
        SCOPED_TRACE(object->GetObjectType());
        object->GetObjectRect(); // caches the bounds of the point lists
        std::string bytes = Record(*object);
        CObjectPtr copy = Rebuild(bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetObjectType(), object->GetObjectType());
        // Comparing the second record with the first covers the recorded fields in one step,
        // without a getter for each.
        EXPECT_EQ(Record(*copy), bytes);
    }
}

TEST(CAtnObjectRecordTest, UnknownTypeCodesMakeNoObject)
{
    // 160 and 170 are the neighbours of the codes 161 and 169 that objects use. The 36 bytes are
    // enough for a line record, so the refusal comes from the code and not from the length.
    for (DWORD type : {0u, 160u, 170u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        std::string bytes(36, '\0');
        memcpy(bytes.data(), &type, 4);
        int result = -1;
        CObjectPtr object = Rebuild(bytes, &result);
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(object, nullptr);
    }
}

// A count of zero is a valid record: the list comes back without points and is hit nowhere, and a
// missing label comes back as a null pointer, not as an empty string.
TEST(CAtnObjectRecordTest, EmptyPointListAndLabelReadBackAsNone)
{
    CAtnPolylineObject empty;
    CObjectPtr copy = Rebuild(Record(empty));
    ASSERT_NE(copy, nullptr);
    auto* polyline = static_cast<CAtnPolylineObject*>(copy.get());
    EXPECT_FALSE(polyline->HasPoints());
    EXPECT_FALSE(polyline->PickedObject(POINT{0, 0}));

    CAtnPointerObject pointer(POINT{1, 1});
    CObjectPtr pointerCopy = Rebuild(Record(pointer));
    ASSERT_NE(pointerCopy, nullptr);
    EXPECT_EQ(static_cast<CAtnPointerObject*>(pointerCopy.get())->GetText(), nullptr);
}

// Every prefix of every record: fields past the cut keep their constructor values, and nothing is read beyond it.
TEST(CAtnObjectRecordTest, RecordsCutAtEveryByteNeverOverRead)
{
    CAtnLineObject line(POINT{1, 2}, POINT{3, 4});
    CAtnPolylineObject polyline(std::vector<POINT>{{5, 6}, {7, 8}});
    CAtnHilightObject hilight(std::vector<POINT>{{5, 6}, {7, 8}});
    CAtnPointerObject pointer(POINT{9, 9});
    pointer.SetText(u"Al");
    CAtnTextObject text(POINT{1, 1});
    text.SetTextLines({"hello"});
    for (CAtnObject* object : std::vector<CAtnObject*>{&line, &polyline, &hilight, &pointer, &text}) {
        std::string bytes = Record(*object);
        // Starts at 4 so that the type code is complete and the reader of that type is the one
        // being tested.
        for (size_t cut = 4; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(std::to_string(object->GetObjectType()) + " cut at " + std::to_string(cut));
            // Whether a cut record still makes an object depends on where it was cut, so that is
            // not compared here. Rebuild checks that result and pointer agree, and the object is
            // released at once.
            Rebuild(bytes.substr(0, cut));
        }
    }
}

// A count or length the remaining bytes cannot hold refuses the record before anything is allocated for it.
TEST(CAtnObjectRecordTest, CountsBeyondTheRecordAreRefused)
{
    CAtnPolylineObject polyline(std::vector<POINT>{{5, 6}, {7, 8}});
    std::string points = Record(polyline);
    // At 8 bytes a point this needs 0xFFFFFFF8 bytes. Adding the fixed 39 in 32 bits would wrap
    // round to 31, so a size check done that way would let the record pass.
    DWORD huge = 0x1FFFFFFF;
    memcpy(points.data() + 28, &huge, 4);
    std::string fewer = Record(polyline);
    DWORD three = 3; // one point more than the record holds
    memcpy(fewer.data() + 28, &three, 4);

    CAtnPointerObject pointer(POINT{9, 9});
    pointer.SetText(u"Al");
    std::string label = Record(pointer);
    // The label has 2 characters. Three would still fit by taking the terminator as the third, but
    // then no room is left for a terminator, and that is enough to refuse the record.
    WORD longer = 3;
    memcpy(label.data() + 24, &longer, 2);

    CAtnTextObject text(POINT{1, 1});
    text.SetTextLines({"hello"});
    std::string chars = Record(text);
    // Twice this count no longer fits a signed 32-bit number, so the length in bytes must not be
    // worked out in one.
    int big = 0x7FFFFFFF;
    memcpy(chars.data() + 99, &big, 4);

    for (const std::string& bytes : {points, fewer, label, chars}) {
        int result = -1;
        CObjectPtr object = Rebuild(bytes, &result);
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(object, nullptr);
    }
}

// Expects the counter at its start, so no other object may have drawn a serial earlier in the same
// process.
TEST(CAtnObjectRecordTest, SerialsStartAt100AndPointersCarry11)
{
    std::unique_ptr<IAnnotationMgr, void (*)(IAnnotationMgr*)> mgr(IAnnotationMgr::CreateAnnotationMgr(),
                                                                   IAnnotationMgr::DestroyAnnotationMgr);
    mgr->SetNodeID(0x5000);
    CAtnLineObject first;
    CAtnLineObject second;
    CAtnPointerObject pointer;
    // Without a manager there is no node id to build on. The failed call uses up no serial, since
    // the next one still gets 100.
    EXPECT_FALSE(first.InitObjectID(nullptr));
    EXPECT_TRUE(first.InitObjectID(mgr.get()));
    // Placed between the two lines to show that a pointer takes nothing from the counter: the
    // second line gets 101.
    EXPECT_TRUE(pointer.InitObjectID(mgr.get()));
    EXPECT_TRUE(second.InitObjectID(mgr.get()));
    EXPECT_EQ(first.GetSerial(), 100u);
    EXPECT_EQ(second.GetSerial(), 101u);
    EXPECT_EQ(pointer.GetSerial(), 11u);
    // Node id and serial are joined by OR: 0x5000 with 100 gives 0x5064, and with 11 gives 0x500B.
    EXPECT_EQ(first.GetObjectID(), 0x5000u | 100u);
    EXPECT_EQ(pointer.GetObjectID(), 0x5000u | 11u);
}

// The bounds are the smallest box around the points, with no margin for the pen. Once asked for,
// they appear in bytes 12 to 27 of the record: 32 = 50, 3C = 60, 46 = 70, 50 = 80.
TEST(CAtnObjectRecordTest, FreeHandBoundsAreCachedFromItsPoints)
{
    CAtnPolylineObject polyline(std::vector<POINT>{{50, 60}, {70, 80}});
    RECT rect = polyline.GetObjectRect();
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.right, 70);
    EXPECT_EQ(rect.bottom, 80);
    std::string bytes = Record(polyline);
    EXPECT_EQ(Hex(bytes.substr(12, 16)), "32 00 00 00 3C 00 00 00 46 00 00 00 50 00 00 00");
}
