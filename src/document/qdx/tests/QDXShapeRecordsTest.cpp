/*
 * Builds shape, format, text and effect records in memory and checks how they are written, read
 * back, compared, measured and linked. Small builders fill each record with fixed values. One pair
 * of helpers writes a record to bytes and reads bytes back through the factory, so most file
 * checks compare byte vectors. Where a record refers to another by id, a fixture document files
 * the targets first, because bounds, text and group items are looked up there. Records handed to a
 * document or page are not deleted by the tests; those held in a unique_ptr or on the stack are
 * not filed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBrush.h"
#include "records/QDXCreateObject.h"
#include "records/QDXEffect.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXFormats.h"
#include "records/QDXPen.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "util/QDXUtil.h"

namespace {
// The record is not const because a write also changes it: the length is stored in it, and a
// group's next write differs from its first.
std::vector<unsigned char> ShapeBytes(CQDXIDObject& aRecord)
{
    CQDXMemArchive archive;
    aRecord.SerializeToArchive(archive);
    return QDXArchiveBytes(archive);
}

// Through the factory (with the shape peek) and back out again.
std::unique_ptr<CQDXIDObject> ShapeReadBack(const std::vector<unsigned char>& aBytes, bool* aRead = nullptr)
{
    CQDXMemArchive in(aBytes.data(), DWORD(aBytes.size()), false);
    std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(in.ReadObject(nullptr)));
    // A null object gives false without a read. The object is returned even when its fields are
    // refused, so a caller can tell bytes that match no class from bytes of a known class with bad
    // contents.
    bool read = object && object->SerializeFromArchive(in);
    if (aRead != nullptr)
        *aRead = read;
    return object;
}

// A failed read gives an empty vector, which cannot equal the bytes of a real record, so the
// callers need no separate check for it.
std::vector<unsigned char> ShapeRoundTrip(const std::vector<unsigned char>& aBytes)
{
    bool read = false;
    std::unique_ptr<CQDXIDObject> object = ShapeReadBack(aBytes, &read);
    return read ? ShapeBytes(*object) : std::vector<unsigned char>{};
}

// Copies the values into a QDXAlloc block for a record's setter; nothing here frees it. The
// setters take the size separately in bytes, so two int32_t values go with 8. An empty vector is
// kept away from here by the callers, which pass nullptr instead.
template <typename T>
BYTE* Owned(const std::vector<T>& aValues)
{
    auto* data = static_cast<BYTE*>(QDXAlloc(DWORD(aValues.size() * sizeof(T))));
    std::memcpy(data, aValues.data(), aValues.size() * sizeof(T));
    return data;
}

// Every reference is set to kQDXNoId and the flags to 0, so a shape starts with nothing to look up
// and its bounds are its bare rectangle. Taking the concrete type as a template parameter keeps it
// on return, so a caller can go on with setters of the derived class.
template <typename Shape>
Shape* Sized(Shape* aShape, int32_t aWidth, int32_t aHeight)
{
    aShape->SetSize(aWidth, aHeight);
    aShape->SetFillFormatId(kQDXNoId);
    aShape->SetLineFormatId(kQDXNoId);
    aShape->SetShadowFormatId(kQDXNoId);
    aShape->SetTextBoxId(kQDXNoId);
    aShape->SetPptxPropertyEx(kQDXNoId);
    aShape->SetShapeFlags(0);
    return aShape;
}

// The second byte of the pair is the count of adjust values. It has to stay 0 here, since the
// factory makes a CQDXShapeAutoShape of type 5 as soon as the count is 1.
CQDXShapeAutoBoxedShape* Boxed(BYTE aType = 5)
{
    auto* shape = Sized(new CQDXShapeAutoBoxedShape, 100, 50);
    const BYTE pair[2] = {aType, 0};
    shape->SetAutoShapeType(pair);
    return shape;
}

// The fields are filled for every kind, though a kind writes only some of them, so the length
// shows what was stored: 14 bytes for kind 0, 18 for kind 1. block.stops points into the by-value
// parameter and is good only until this function returns.
CQDXFillFormat* Fill(BYTE aKind, std::vector<QDXFillStop> aStops = {})
{
    QDXFillFormatBlock block{};
    block.kind = aKind;
    block.value = 0.5f;
    block.color[0] = 9, block.transparency = 40;
    block.pictureId = 0x1234;
    block.gradient[0] = 1, block.gradient[3] = 4, block.gradient[5] = 6;
    block.stopCount = DWORD(aStops.size());
    block.stops = aStops.data();
    auto* fill = new CQDXFillFormat;
    fill->SetData(block);
    return fill;
}

// Arrow heads need two steps that must agree: the flag in the block and the separate QDXAlloc copy
// given to the line. With a null aArrows both are left out and the record is 6 bytes shorter.
CQDXStrokeLineFormat* Line(BYTE aKind, WORD aWidth, const QDXArrowHeads* aArrows = nullptr)
{
    QDXLineFormatBlock block{};
    block.kind = aKind;
    block.width = aWidth;
    block.value1 = 1, block.value2 = 2;
    block.color[0] = 0xAA;
    block.arrowHeads = aArrows != nullptr ? 1 : 0;
    auto* line = new CQDXStrokeLineFormat;
    line->SetData(block);
    if (aArrows != nullptr) {
        auto* arrows = static_cast<QDXArrowHeads*>(QDXAlloc(sizeof(QDXArrowHeads)));
        *arrows = *aArrows;
        line->SetArrowHeads(arrows);
    }
    return line;
}

// The offsets are signed, so a shadow can also fall to the left or upwards; -2 is written as fe
// ff.
CQDXShadowFormat* Shadow(BYTE aType, int16_t aDx, int16_t aDy)
{
    QDXShadowFormatBlock block{};
    block.type = aType;
    block.offsetX = aDx, block.offsetY = aDy;
    auto* shadow = new CQDXShadowFormat;
    shadow->SetData(block);
    return shadow;
}

// The block counts runs and characters while SetText takes bytes, so both are derived from the
// same vectors: u"abc" gives a count of 3 and a size of 6. Empty runs or text are passed as
// nullptr with size 0.
CQDXParagraph* Paragraph(std::vector<QDXParagraphRun> aRuns, std::u16string aText, DWORD aBullet = 0)
{
    QDXParagraphBlock block{};
    block.width = 700;
    block.bulletTextId = aBullet;
    block.characterCount = DWORD(aText.size());
    block.runCount = WORD(aRuns.size());
    auto* paragraph = new CQDXParagraph;
    paragraph->SetData(block);
    paragraph->SetText(aRuns.empty() ? nullptr : Owned(aRuns), DWORD(aRuns.size() * sizeof(QDXParagraphRun)),
                       aText.empty() ? nullptr : Owned(std::vector<char16_t>(aText.begin(), aText.end())),
                       DWORD(aText.size() * 2));
    return paragraph;
}

// The callbacks pass the setters pointers to their own locals, which are gone once aFill returns.
// The record therefore has to keep copies, not the pointers.
CQDXPptxPropertyEx* Extended(std::function<void(CQDXPptxPropertyEx&)> aFill)
{
    auto* record = new CQDXPptxPropertyEx;
    aFill(*record);
    return record;
}

// The two rectangles get different values and signs at different places, so a swapped or shifted
// field changes the bytes that the round trip compares.
QDXPptxGradient PptxGradient(std::vector<QDXPptxStop> aStops)
{
    QDXPptxGradient gradient{};
    gradient.word0 = 7;
    gradient.first = 1.5f;
    gradient.stops = std::move(aStops);
    gradient.rectA[0] = 100, gradient.rectA[1] = 100, gradient.rectB[2] = -100, gradient.rectB[3] = -100;
    return gradient;
}

// A page to resolve references on: formats and text are filed, then the shapes refer to them by id.
class CQDXShapePage
{
public:
    // The page is made current before anything is added. The document hands out the pointer and
    // the fixture does not delete it.
    CQDXShapePage()
    {
        m_page = m_document.NewPage(1);
        m_document.SetCurrentPage(m_page);
    }
    // Returns the id under which the record was filed, which is what shapes, paragraphs and text
    // boxes store. A format must be added before the shape that names it is measured.
    DWORD Add(CQDXIDObject* aRecord) { return m_document.AddObject(aRecord, 2, 0, nullptr); }
    CQDXDocument& Document() { return m_document; }
    CQDXPage* Page() { return m_page; }

private:
    CQDXDocument m_document;
    CQDXPage* m_page;
};
} // namespace

// Lengths are given as sums where a record has a variable part: the fixed part first, then the
// items. A change of layout then shows which part moved.
TEST(QDXShapeRecordsTest, EachWritesItsLengthAndReadsBackTheSameBytes)
{
    const QDXArrowHeads arrows{1, 2, 3, 4, 1, 2};
    struct Case
    {
        const char* name;
        std::function<CQDXIDObject*()> make;
        size_t length;
    };
    const Case cases[] = {
        {"empty group", [] { return new CQDXShapeGroup; }, 52},
        {"group with bounds",
         [] {
             // The flag is what brings the rectangle into the file: four 32-bit values, so 52 + 16
             // = 68 bytes.
             QDXShapeGroupHeader header{};
             header.flags = kQDXGroupHasBounds;
             header.drawOrder = 3;
             header.bounds = {1, 2, 3, 4};
             auto* group = new CQDXShapeGroup;
             group->SetGroupHeader(header);
             return group;
         },
         68},
        {"general shape with two records",
         [] {
             // The two records are stored whole inside the shape, 14 bytes for the brush and 17
             // for the pen, and they count towards the shape's own length.
             auto* shape = Sized(new CQDXShapeGeneral, 10, 10);
             shape->AddRecord(new CQDXBrush(0x00112233));
             QDXPenHeader pen{};
             auto* p = new CQDXPen;
             p->SetData(pen);
             shape->AddRecord(p);
             shape->SetFromFile(1);
             return shape;
         },
         53 + 14 + 17},
        {"picture", [] { return Sized(new CQDXShapePicture, 1, 1); }, 63},
        {"media with a value",
         [] {
             auto* media = Sized(new CQDXShapeMedia, 1, 1);
             media->SetMediaInfo(2, 77);
             return media;
         },
         46},
        {"media of kind 3",
         [] {
             // The value 77 is set here too, but kind 3 does not store it: 42 bytes against 46 for
             // kind 2.
             auto* media = Sized(new CQDXShapeMedia, 1, 1);
             media->SetMediaInfo(3, 77);
             return media;
         },
         42},
        {"boxed shape", [] { return Boxed(); }, 43},
        {"auto shape of two adjust values",
         [] {
             // The count of 2 in the pair and the 8 bytes of values must agree. The file has the
             // 43 bytes of a boxed shape and 2 * 4 more.
             auto* shape = Sized(new CQDXShapeAutoShape, 5, 5);
             const BYTE pair[2] = {12, 2};
             shape->SetAutoShapeType(pair);
             shape->SetAdjustValues(Owned(std::vector<int32_t>{-1, 21600}), 8);
             return shape;
         },
         51},
        {"freeform of three points",
         [] {
             // Three points take 3 * 8 bytes of coordinates and then one byte each, which makes
             // 27. The fixed part is 44, one more than a boxed shape's, because the point count is
             // 16 bits wide.
             auto* shape = Sized(new CQDXShapeAutoFreeform, 5, 5);
             shape->SetPathCount({202, 0, 3});
             shape->SetPathData(Owned(std::vector<int32_t>{0, 0, 5, 5, -5, 9}), 24, Owned(std::vector<BYTE>{0, 1, 1}),
                                3);
             return shape;
         },
         44 + 27},
        {"freeform without points", [] { return Sized(new CQDXShapeAutoFreeform, 5, 5); }, 44},
        {"polyline of two points",
         [] {
             // A polyline takes its points through the adjust values and has no byte per point: 2
             // * 8 = 16.
             auto* shape = Sized(new CQDXShapeAutoPolyline, 5, 5);
             shape->SetPathCount({201, 0, 2});
             shape->SetAdjustValues(Owned(std::vector<int32_t>{1, 2, 3, 4}), 16);
             return shape;
         },
         44 + 16},
        {"fill none", [] { return Fill(0); }, 14},
        {"fill solid", [] { return Fill(1); }, 18},
        {"fill pattern", [] { return Fill(2); }, 21},
        {"fill gradient of two stops",
         [] {
             return Fill(3, {{0, 1, 2, 3, 4}, {100, 5, 6, 7, 8}});
         },
         28 + 16},
        {"fill gradient without stops", [] { return Fill(3); }, 28},
        {"fill texture", [] { return Fill(4); }, 18},
        {"fill background", [] { return Fill(5); }, 14},
        {"fill picture", [] { return Fill(6); }, 18},
        {"line none", [] { return Line(0, 20); }, 18},
        {"line solid", [] { return Line(1, 20); }, 22},
        {"line pattern with arrow heads", [arrows] { return Line(2, 20, &arrows); }, 25 + 6},
        {"action settings", [] { return new CQDXActionSettings; }, 47},
        {"animation settings", [] { return new CQDXAnimationSettings; }, 34},
        {"shadow", [] { return Shadow(3, -20, 40); }, 19},
        {"3-D", [] { return new CQDXThreeDFormat; }, 86},
        {"text box of two paragraphs",
         [] {
             // Each paragraph id takes 4 bytes after a fixed part of 31, so two make 39.
             QDXTextBoxBlock block{};
             block.paragraphCount = 2;
             block.rulerId = 99;
             auto* box = new CQDXTextBox;
             box->SetData(block);
             box->SetParagraphIds(Owned(std::vector<DWORD>{5, 6}), 8);
             return box;
         },
         39},
        {"ruler",
         [] {
             // A tab takes 4 bytes in memory but 3 on file, so the two tabs go in as 8 bytes and
             // come out as 6. Copying the array straight to the file would break this length.
             QDXRulerBlock block{};
             block.levelCount = 1;
             block.tabCount = 2;
             auto* ruler = new CQDXRuler;
             ruler->SetData(block);
             ruler->SetLevels(Owned(std::vector<QDXRulerLevel>{{1, 2}}), 4,
                              Owned(std::vector<QDXRulerTab>{{1, 0, 720}, {2, 0, 1440}}), 8);
             return ruler;
         },
         15 + 4 + 6},
        {"paragraph of one run and three characters",
         [] {
             // The run takes 19 bytes on file and the three UTF-16 characters 2 each.
             return Paragraph({{0, 3, {1, 2, 3}, 0, 7, 0}}, u"abc");
         },
         67 + 19 + 6},
        {"effect without a property value",
         [] {
             // Property type 105 is written without its value. Type 106 in the next case adds the
             // 4 bytes, 126 against 122.
             QDXEffectBlock block{};
             block.propertyType = 105;
             block.colorTo = 1, block.colorFrom = 2;
             auto* effect = new CQDXEffect;
             effect->SetData(block);
             return effect;
         },
         122},
        {"effect with a property value",
         [] {
             QDXEffectBlock block{};
             block.propertyType = 106;
             block.propertyValue = 0x3F800000;
             auto* effect = new CQDXEffect;
             effect->SetData(block);
             return effect;
         },
         126},
        {"extended effects: soft edge only",
         [] {
             return Extended([](CQDXPptxPropertyEx& r) {
                 const float radius = 3;
                 r.SetSoftEdge(&radius);
             });
         },
         25},
        {"extended effects: every stored descriptor",
         [] {
             // Sets the descriptors in one call through pointers to these locals. The two terms of
             // 65 are the gradients without their stops, and a stop takes 8 bytes: 16 for the two
             // in the fill, 8 for the one in the line.
             return Extended([](CQDXPptxPropertyEx& r) {
                 QDXPptxPropertySet set;
                 QDXPptxGlow glow{5, {1, 2, 3, 4}};
                 QDXPptxOuterShadow shadow{1, 2, 3, 45, 100, 90, 10, 0, 7, {9, 9, 9, 9}};
                 QDXPptxEffectBlock block{1, 2, 3, {}};
                 QDXPptxReflection reflection{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 4};
                 QDXPptxTextEffect text{};
                 text.bytes[1] = 2;
                 QDXPptxFillUnion line{};
                 line.kind = 3;
                 line.gradient = PptxGradient({{0, {1, 2, 3, 4}}});
                 QDXPptxBlock1025 block1025{};
                 block1025.last = 2;
                 QDXPptxGradient gradient = PptxGradient({{0, {}}, {50, {}}});
                 const float soft = 2;
                 set.glow = &glow, set.outerShadow = &shadow, set.effectBlock = &block, set.reflection = &reflection;
                 set.textEffect = &text, set.lineFill = &line, set.block1025 = &block1025;
                 set.gradientFill = &gradient;
                 float soft2 = soft;
                 set.softEdge = &soft2;
                 r.SetAll(set);
             });
         },
         21 + 65 + 16 + 8 + 34 + 16 + 50 + 4 + 33 + 2 + 65 + 8 + 1},
        {"extended effects: picture fill with data",
         [] {
             // The two data blocks are stored after the fixed 102 bytes, 3 + 1 = 4 of them here.
             return Extended([](CQDXPptxPropertyEx& r) {
                 QDXPptxPictureFill picture{};
                 picture.dataA = {1, 2, 3};
                 picture.dataB = {4};
                 r.SetPictureFill(&picture);
             });
         },
         21 + 102 + 4},
        {"extended effects: picture fill of kind 2",
         [] {
             // With kind 2 the data is not written although it is set, and the fixed part is
             // shorter as well: 54 bytes instead of 102.
             return Extended([](CQDXPptxPropertyEx& r) {
                 QDXPptxPictureFill picture{};
                 picture.kind = 2;
                 picture.dataA = {1, 2, 3};
                 r.SetPictureFill(&picture);
             });
         },
         21 + 54},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CQDXIDObject> record(c.make());
        // The second write is the one that reads back the same: a group's head copy holds the first's length.
        ShapeBytes(*record);
        std::vector<unsigned char> bytes = ShapeBytes(*record);
        // A wrong size stops the test here, since the comparisons below would add nothing to it.
        ASSERT_EQ(bytes.size(), c.length) << c.name;
        EXPECT_EQ(record->GetLength(), c.length) << c.name;
        // A group read back already holds its length, so its first write repeats these bytes and
        // needs no second one.
        EXPECT_EQ(ShapeRoundTrip(bytes), bytes) << c.name;
    }
}

// Layouts pinned byte for byte where the file order differs from the fields' order.
TEST(QDXShapeRecordsTest, FieldsGoToTheirPlacesOnFile)
{
    // Numbers are little-endian: the rotation 900 is 0x0384 and stands as 84 03, the id 0x00040001
    // as 01 00 04 00. The type 7 and its count of 0 come last.
    std::unique_ptr<CQDXShapeAutoBoxedShape> boxed(Boxed(7));
    boxed->SetShadowFormatId(0x55); // neither the shadow nor the 3-D flag: written as none
    boxed->SetRotation(900);
    boxed->SetObjectId(0x00040001);
    EXPECT_EQ(ShapeBytes(*boxed), QDXHex("51 2b000000 01000400 01 00 64000000 32000000 8403 ffffffff ffffffff ffffffff"
                                         "ffffffff ffffffff 07 00"));
    boxed->SetShapeFlags(kQDXShapeHasShadow);
    // The id was kept in the record all along and only left out of the file; setting the flag
    // brings it back. Byte 29 is its low byte: 21 bytes up to the rotation, then two other ids of
    // 4 bytes.
    EXPECT_EQ(ShapeBytes(*boxed)[29], 0x55);

    // Six different values show the order on file: the first two of each triple change places, so
    // 1 2 3 becomes 2 1 3 and 4 5 6 becomes 5 4 6. The line's value2 likewise goes before value1.
    const QDXArrowHeads arrows{1, 2, 3, 4, 5, 6};
    std::unique_ptr<CQDXStrokeLineFormat> line(Line(1, 0x0102, &arrows));
    EXPECT_EQ(ShapeBytes(*line), QDXHex("53 1c000000 00000000 00 01 00 00 0201 02 01 aa000000 01 020103 050406"));

    std::unique_ptr<CQDXShadowFormat> shadow(Shadow(4, -2, 3));
    EXPECT_EQ(ShapeBytes(*shadow), QDXHex("56 13000000 00000000 04 00 00 000000 feff 0300"));

    QDXEffectBlock block{};
    block.colorTo = 0x11, block.colorFrom = 0x22, block.propertyType = 100, block.propertyValue = 5;
    CQDXEffect effect;
    effect.SetData(block);
    // Only the tail is compared, counted from the end: colorTo, colorFrom, the property type and
    // its value. This works because type 100 is one that stores its value; without it the last 16
    // bytes would start 4 bytes earlier.
    std::vector<unsigned char> bytes = ShapeBytes(effect);
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 16, bytes.end()), QDXHex("11000000 22000000 64000000 05000000"));

    CQDXPptxPropertyEx glow;
    // The colour's last byte moves to the front on file while the other three keep their order, 10
    // 20 30 40 becoming 40 10 20 30. It is not a plain reversal.
    QDXPptxGlow descriptor{1.0f, {0x10, 0x20, 0x30, 0x40}};
    glow.SetGlow(&descriptor);
    EXPECT_EQ(ShapeBytes(glow), QDXHex("5e 1d000000 00000000 00000000 01000000 00000000 0000803f 40102030"));

    // The duplicated head holds the length as it was before the patch: 0 on the first write, then the real one.
    CQDXShapeGroup group;
    std::vector<unsigned char> first = ShapeBytes(group);
    EXPECT_EQ(std::vector<unsigned char>(first.begin(), first.begin() + 18),
              QDXHex("50 34000000 00000000 50 00000000 00000000"));
    std::vector<unsigned char> second = ShapeBytes(group);
    // The head is 9 bytes and its copy starts with the type byte at 9, so byte 10 is the low byte
    // of the copied length: 0x34 is 52.
    EXPECT_EQ(second[10], 0x34);
}

TEST(QDXShapeRecordsTest, FactoryPicksTheShapeClassFromTheKindBytes)
{
    // The temporary unique_ptr lives until the end of the whole statement, so the cast result is
    // compared before the object is deleted. Types 202 and 201 are tried with counts of 9 and 0.
    EXPECT_NE(dynamic_cast<CQDXShapeAutoFreeform*>(std::unique_ptr<CQDXObject>(CreateObject(81, 1, 202, 9)).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CQDXShapeAutoPolyline*>(std::unique_ptr<CQDXObject>(CreateObject(81, 1, 201, 0)).get()),
              nullptr);
    std::unique_ptr<CQDXObject> boxed(CreateObject(81, 1, 5, 0));
    EXPECT_NE(dynamic_cast<CQDXShapeAutoBoxedShape*>(boxed.get()), nullptr);
    // The cast to the boxed class alone would also pass for a class derived from it. This one
    // rules out CQDXShapeAutoShape, which the same type gives once the count is not 0.
    EXPECT_EQ(dynamic_cast<CQDXShapeAutoShape*>(boxed.get()), nullptr);
    EXPECT_NE(dynamic_cast<CQDXShapeAutoShape*>(std::unique_ptr<CQDXObject>(CreateObject(81, 1, 5, 1)).get()), nullptr);
    EXPECT_NE(dynamic_cast<CQDXShapeGeneral*>(std::unique_ptr<CQDXObject>(CreateObject(81, 0, 255, 0)).get()), nullptr);
    EXPECT_NE(dynamic_cast<CQDXShapePicture*>(std::unique_ptr<CQDXObject>(CreateObject(81, 13, 255, 0)).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CQDXShapeMedia*>(std::unique_ptr<CQDXObject>(CreateObject(81, 16, 255, 0)).get()), nullptr);
    // These types do not need the kind bytes. 81 is left out because its class depends on them,
    // and 88 because it is the unknown type tried below.
    for (BYTE type : {80, 82, 83, 84, 85, 86, 87, 90, 91, 92, 93, 94}) {
        std::unique_ptr<CQDXIDObject> object(static_cast<CQDXIDObject*>(CreateObject(type, 255, 255, 0)));
        ASSERT_TRUE(object) << int(type);
        EXPECT_EQ(object->GetType(), type);
    }
    // The probe has to exist before the two failing calls, so that their messages are counted.
    CKwTestLogProbe log;
    EXPECT_EQ(CreateObject(81, 2, 0, 0), nullptr);
    EXPECT_EQ(CreateObject(88, 0, 0, 0), nullptr);
    // The log may be written later than the call that logs, so the counts are taken only after the
    // wait. The type appears in hexadecimal: 88 is 58.
    KwLogWaitWrittenForTest();
    EXPECT_EQ(log.CountContaining("QDX CreateObject(). Unknow ShapeType!"), 1u);
    EXPECT_EQ(log.CountContaining("QDX Unknow ObjectType = 58"), 1u);

    // An auto shape without adjust values is read back as a boxed shape.
    CQDXShapeAutoShape plain;
    Sized(&plain, 1, 1);
    std::unique_ptr<CQDXIDObject> back = ShapeReadBack(ShapeBytes(plain));
    EXPECT_NE(dynamic_cast<CQDXShapeAutoBoxedShape*>(back.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CQDXShapeAutoShape*>(back.get()), nullptr);
}

TEST(QDXShapeRecordsTest, EqualFormatsAreThoseWithEqualBlocks)
{
    // Both gradients have one stop, so their blocks agree and only the stops' contents differ. The
    // solid fill differs in its kind and its stop count.
    std::unique_ptr<CQDXFillFormat> a(Fill(3, {{0, 1, 1, 1, 1}})), b(Fill(3, {{9, 9, 9, 9, 9}})), c(Fill(1));
    b->SetObjectId(77); // a filed record equals a fresh one
    EXPECT_TRUE(a->IsEqual(b.get())) << "gradient stops are not compared";
    EXPECT_FALSE(a->IsEqual(c.get()));
    // The two differ in their last byte alone, so a comparison that stopped short of it would call
    // them equal.
    const QDXArrowHeads one{1, 1, 1, 1, 1, 1}, two{1, 1, 1, 1, 1, 2};
    std::unique_ptr<CQDXStrokeLineFormat> l1(Line(1, 20, &one)), l2(Line(1, 20, &two)), l3(Line(1, 20, &one));
    EXPECT_FALSE(l1->IsEqual(l2.get()));
    EXPECT_TRUE(l1->IsEqual(l3.get()));
    std::unique_ptr<CQDXShadowFormat> s1(Shadow(1, 2, 3)), s2(Shadow(1, 2, 4));
    EXPECT_FALSE(s1->IsEqual(s2.get()));
    // Records of two different classes are unequal, and asking is allowed.
    EXPECT_FALSE(s1->IsEqual(a.get()));

    // Each call builds a new record, so p1 and p2 can be equal only by their contents and not by
    // shared pointers.
    auto glowOf = [](float aRadius) {
        return Extended([aRadius](CQDXPptxPropertyEx& r) {
            QDXPptxGlow glow{aRadius, {}};
            r.SetGlow(&glow);
            QDXPptxGradient gradient = PptxGradient({{0, {1, 2, 3, 4}}});
            r.SetGradientFill(&gradient);
        });
    };
    std::unique_ptr<CQDXPptxPropertyEx> p1(glowOf(2)), p2(glowOf(2)), p3(glowOf(3));
    EXPECT_TRUE(p1->IsEqual(p2.get()));
    EXPECT_FALSE(p1->IsEqual(p3.get()));
    // The glow stays as it was and one colour byte of the stop goes from 4 to 5, so the stop alone
    // makes the difference.
    QDXPptxGradient other = PptxGradient({{0, {1, 2, 3, 5}}});
    p2->SetGradientFill(&other);
    EXPECT_FALSE(p1->IsEqual(p2.get())) << "extended effects compare their stops";

    // The runs differ only in the text id they refer to, 5 against 6, while the characters are the
    // same.
    std::unique_ptr<CQDXParagraph> q1(Paragraph({{0, 1, {}, 0, 5, 0}}, u"a")),
        q2(Paragraph({{0, 1, {}, 0, 6, 0}}, u"a"));
    EXPECT_FALSE(q1->IsEqual(q2.get()));
}

TEST(QDXShapeRecordsTest, DisplayBoundsGrowByLineShadowAndThreeDFormats)
{
    const QDXArrowHeads arrows{2, 3, 1, 0, 0, 0};
    struct Case
    {
        const char* name;
        std::function<void(CQDXShapePage&, CQDXShape&)> setUp;
        QDXRect bounds;
    };
    // A 100 x 50 shape at (1000, 2000).
    const Case cases[] = {
        {"no formats", [](CQDXShapePage&, CQDXShape&) {}, {1000, 2000, 1100, 2050}},
        {"hairline: one point",
         [](CQDXShapePage& p, CQDXShape& s) { s.SetLineFormatId(p.Add(Line(1, 5))); },
         {980, 1980, 1120, 2070}},
        {"40-wide line: half of it",
         [](CQDXShapePage& p, CQDXShape& s) { s.SetLineFormatId(p.Add(Line(1, 40))); },
         {980, 1980, 1120, 2070}},
        {"arrow heads: half the largest size",
         [arrows](CQDXShapePage& p, CQDXShape& s) { s.SetLineFormatId(p.Add(Line(1, 40, &arrows))); },
         {900, 1900, 1200, 2150}},
        {"shadow type 3",
         [](CQDXShapePage& p, CQDXShape& s) {
             // The right and bottom edges move by the offset of 10, to 1110 and 2060, while the
             // left and top edges reach out beyond the shape.
             s.SetShadowFormatId(p.Add(Shadow(3, 10, 10)));
             s.SetShapeFlags(kQDXShapeHasShadow);
         },
         {967, 1967, 1110, 2060}},
        {"shadow type 12",
         [](CQDXShapePage& p, CQDXShape& s) {
             // The rectangle moved by -10 runs from 990 to 1090; the right and bottom edges then
             // reach 2400 further, to 3490 and 4450. The top stays at 2000 since the vertical
             // offset is 0.
             s.SetShadowFormatId(p.Add(Shadow(12, -10, 0)));
             s.SetShapeFlags(kQDXShapeHasShadow);
         },
         {990, 2000, 3490, 4450}},
        {"shadow id without its flag",
         [](CQDXShapePage& p, CQDXShape& s) { s.SetShadowFormatId(p.Add(Shadow(12, 0, 0))); },
         {1000, 2000, 1100, 2050}},
        {"3-D extent replaces the rectangle",
         [](CQDXShapePage& p, CQDXShape& s) {
             QDXThreeDFormatBlock block{};
             // The extent is a left and top with a width and height, so its edges are 900 + 400 =
             // 1300 and 1800 + 300 = 2100.
             block.extent = {900, 1800, 400, 300};
             auto* threeD = new CQDXThreeDFormat;
             threeD->SetData(block);
             s.SetThreeDFormatId(p.Add(threeD));
             s.SetShapeFlags(kQDXShapeHasThreeD);
         },
         {900, 1800, 1300, 2100}},
        {"quarter turn (the turn is by 3.14159 / 2, so the right edges fall a hair short)",
         [](CQDXShapePage&, CQDXShape& s) { s.SetRotation(900); },
         {1024, 1975, 1074, 2075}},
        {"glow and reflection",
         [](CQDXShapePage& p, CQDXShape& s) {
             s.SetPptxPropertyEx(p.Add(Extended([](CQDXPptxPropertyEx& r) {
                 // The glow counts as 20: left and top move out by half of it, right and bottom by
                 // all of it. That leaves a height of 2070 - 1990 = 80, of which the reflection
                 // adds 50 percent, 40, and its distance of 30.7 cut to 30.
                 QDXPptxGlow glow{10, {}}; // below one point: one point
                 r.SetGlow(&glow);
                 QDXPptxReflection reflection{};
                 reflection.values[1] = 30.7f, reflection.values[7] = 50;
                 r.SetReflection(&reflection);
             })));
         },
         {990, 1990, 1120, 2070 + 40 + 20 + 30}},
        {"outer shadow below the bottom edge, moved down",
         [](CQDXShapePage& p, CQDXShape& s) {
             s.SetPptxPropertyEx(p.Add(Extended([](CQDXPptxPropertyEx& r) {
                 QDXPptxOuterShadow shadow{};
                 // The scale of -100 mirrors the 50-high shape below its bottom edge, to 2050 to
                 // 2100. Direction 90 then moves it down by the distance of 100, to 2150 to 2200,
                 // and the bounds take in both shape and shadow.
                 shadow.distance = 100, shadow.direction = 90, shadow.scaleY = -100, shadow.alignment = 1;
                 r.SetOuterShadow(&shadow);
             })));
         },
         {1000, 2000, 1100, 2200}},
    };
    for (const Case& c : cases) {
        // Each case gets its own document, so formats filed for one cannot be found by another.
        CQDXShapePage page;
        auto* shape = Boxed();
        c.setUp(page, *shape);
        page.Add(shape);
        shape->SetPosition(1000, 2000);
        EXPECT_EQ(shape->GetDisplayBoundRect(), c.bounds) << c.name;
        // Asked after the display bounds, this also shows that working them out leaves the shape's
        // own rectangle alone.
        EXPECT_EQ(shape->GetShapeRect(), (QDXRect{1000, 2000, 1100, 2050})) << c.name;
        EXPECT_EQ(shape->GetCenter().x, 1050) << c.name;
    }
}

TEST(QDXShapeRecordsTest, AGroupReadsItsItemsBackAndDropsThoseWhoseShapeIsMissing)
{
    std::vector<unsigned char> bytes;
    DWORD kept = 0;
    {
        // This document ends with the block, so the group read below can find only what the second
        // document holds.
        CQDXShapePage page;
        auto* a = Boxed();
        auto* b = Boxed();
        kept = page.Add(a);
        page.Add(b);
        auto* group = new CQDXShapeGroup;
        for (auto [x, y, shape] : {QDXShapeItem{10, 20, a}, QDXShapeItem{500, 0, b}}) {
            // The item is raw memory from QDXAlloc and is filled before the group gets it; the
            // group keeps this block, and the test does not free it.
            auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
            *item = {x, y, shape};
            ASSERT_TRUE(group->AddShape(item));
        }
        EXPECT_FALSE(group->AddShape(nullptr));
        QDXRect bounds{};
        group->GetBoundRect(&bounds);
        // The first shape covers 10 to 110 by 20 to 70 and the second 500 to 600 by 0 to 50; this
        // is their union.
        EXPECT_EQ(bounds, (QDXRect{10, 0, 600, 70}));
        EXPECT_EQ(group->GetTextLayout(), 1);
        // The bytes are taken while the group has two items, before the third comes and goes: 52 +
        // 2 * 12 = 76.
        bytes = ShapeBytes(*group);
        page.Add(group);
        // A shape that goes away takes its item with it.
        auto* passing = Boxed();
        auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
        *item = {0, 0, passing};
        group->AddShape(item);
        EXPECT_EQ(group->GetShapeCount(), 3);
        // The group holds a plain pointer to the shape. Without the removal on deletion that item
        // would point at freed memory.
        delete passing;
        EXPECT_EQ(group->GetShapeCount(), 2);
    }
    ASSERT_EQ(bytes.size(), 52u + 24);
    CQDXShapePage page;
    auto* shape = Boxed();
    // Only the first shape's id is given here. The second one's has no record in this document,
    // which is the case under test.
    shape->SetObjectId(kept);
    page.Page()->AddObject(shape, 2, 0);
    // The ids are looked up during the read, so the reading page and the group's document must
    // both be set before it.
    page.Document().SetReadingPage(page.Page());
    CQDXShapeGroup group;
    group.SetDocument(&page.Document());
    CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
    // A missing shape is not a failed read: the item is dropped and the rest is kept.
    EXPECT_TRUE(group.SerializeFromArchive(in));
    ASSERT_EQ(group.GetShapeCount(), 1);
    EXPECT_EQ(group.GetCounter(), 1);
    EXPECT_EQ(group.GetShape(0)->shape, shape);
    EXPECT_EQ(group.GetShape(0)->x, 10);
    EXPECT_EQ(shape->GetShapeGroup(), &group);
    EXPECT_EQ(group.GetShape(1), nullptr);
}

TEST(QDXShapeRecordsTest, TextBoxesFindTheirParagraphsAndAGroupOfTextOnlyLaysOutAsText)
{
    CQDXShapePage page;
    QDXFontDescriptorHeader font{};
    font.metrics[0] = 200, font.metrics[1] = 50;
    // The height comes out as 250 with this negative value, just as it does with the positive one
    // in the last test.
    font.dwords[2] = DWORD(-250);
    auto* descriptor = new CQDXFontDescriptor;
    descriptor->SetData(font);
    DWORD fontId = page.Add(descriptor);
    QDXTextHeader run{};
    run.x = 2000, run.y = 3000;
    run.alignment = 0x10 | 0x01; // left, top
    run.fontId = fontId;
    run.text[0] = 0x80;
    auto* text = new CQDXText;
    text->SetData(run);
    DWORD textId = page.Add(text);
    // Runs at one x: the paragraph's width makes the bounds' width.
    auto* paragraph = Paragraph({{0, 1, {}, 0, textId, 0}}, u"x");
    DWORD paragraphId = page.Add(paragraph);
    QDXTextBoxBlock block{};
    block.paragraphCount = 2;
    auto* box = new CQDXTextBox;
    box->SetData(block);
    // No record was filed under the second id. Its place must stay, or the index of a paragraph
    // after it would shift.
    box->SetParagraphIds(Owned(std::vector<DWORD>{paragraphId, 0x0004FFFF}), 8);
    DWORD boxId = page.Add(box);
    auto* shape = Boxed();
    shape->SetTextBoxId(boxId);
    page.Add(shape);
    shape->SetPosition(0, 0);

    // The checks follow the references down from shape to box to paragraph to run, and at each
    // step the link back up.
    EXPECT_EQ(shape->GetTextBox(), box);
    EXPECT_EQ(box->GetOwnerShape(), shape);
    EXPECT_EQ(box->GetParagraph(0), paragraph);
    EXPECT_EQ(box->GetParagraph(1), nullptr) << "an id not found keeps its place";
    EXPECT_EQ(box->GetParagraph(2), nullptr);
    EXPECT_EQ(paragraph->GetTextBox(), box);
    ASSERT_EQ(paragraph->GetRunTextCount(), 1);
    EXPECT_EQ(text->GetParagraph(), paragraph);
    QDXRect r{};
    paragraph->GetBounds(&r);
    // A margin of a thirty-second is added on each side: 700 >> 5 is 21 and 250 >> 5 is 7, which
    // gives 1979, 2993, 2721 and 3257.
    const int32_t width = 700, height = 250;
    EXPECT_EQ(r, (QDXRect{2000 - (width >> 5), 3000 - (height >> 5), 2700 + (width >> 5), 3250 + (height >> 5)}));
    BYTE colour[3];
    paragraph->GetFirstRunColor(colour);
    EXPECT_EQ(colour[0], 0x80);
    // The shape's bounds take in its text.
    EXPECT_EQ(shape->GetDisplayBoundRect(), (QDXRect{0, 0, r.right, r.bottom}));

    std::unique_ptr<CQDXShape> second(Boxed());
    box->SetOwnerShape(second.get()); // a second owner changes nothing
    EXPECT_EQ(box->GetOwnerShape(), shape);

    CQDXShapeGroup group;
    auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
    *item = {0, 0, shape};
    group.AddShape(item);
    // The layout is 2 for text alone and 3 once the shape also has a fill; the shapes without text
    // gave 1 above.
    EXPECT_EQ(group.GetTextLayout(), 2);
    shape->SetFillFormatId(page.Add(Fill(1)));
    EXPECT_EQ(group.GetTextLayout(), 3);
    BYTE fill[3];
    group.GetFirstFillColor(fill);
    EXPECT_EQ(fill[0], 9);
}

TEST(QDXShapeRecordsTest, DamagedCountsFailTheReadWithoutAllocating)
{
    const struct
    {
        const char* name;
        const char* hex;
    } cases[] = {
        {"freeform of 65535 points",
         "51 2c000000 00000000 01 00 00000000 00000000 0000 ffffffff ffffffff ffffffff ffffffff ffffffff ca ffff"},
        {"auto shape of 255 values",
         "51 2b000000 00000000 01 00 00000000 00000000 0000 ffffffff ffffffff ffffffff ffffffff ffffffff 05 ff"},
        {"gradient fill of 2^32-1 stops", "52 1c000000 00000000 03 00000000 0000000000 00000000 00 ffffffff"},
        {"text box of 65535 paragraphs", "5a 1f000000 00000000 00000000 00000000 00000000 00000000 00000000 ffff"},
        {"ruler past its end", "5b 0f000000 00000000 ffff ffff 0000"},
        {"gradient of 2^32-1 stops",
         "5e 29000000 00000000 01000000 00000000 00000000 0000 0000 00000000 0000 0000 00000000 ffffffff"},
        {"general shape whose record runs past it",
         "51 35000000 00000000 00 00 00000000 00000000 0000 ffffffff ffffffff ffffffff ffffffff ffffffff 0100 00000000"
         "21 ff000000 00000000"},
    };
    // The records have a valid type and a fixed part, so the factory still makes an object; it is
    // the count or inner length that asks for more than there is. The 255 adjust values would need
    // 1020 bytes after a record that ends at 43.
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = QDXHex(c.hex);
        // Starting from true makes sure that the false below was set by the read.
        bool read = true;
        std::unique_ptr<CQDXIDObject> object = ShapeReadBack(bytes, &read);
        ASSERT_TRUE(object) << c.name;
        EXPECT_FALSE(read) << c.name;
    }
}

TEST(QDXShapeRecordsTest, APageKeepsItsEffectsInIndexOrder)
{
    CQDXShapePage page;
    for (DWORD index : {3u, 1u, 2u, 1u}) {
        QDXEffectBlock block{};
        block.index = index;
        // The type numbers the effects by arrival, 10 to 13, so the result shows more than the
        // index order: the two with index 1 keep the order they came in, 11 before 13.
        block.effectType = BYTE(10 + page.Page()->GetEffects().size());
        auto* effect = new CQDXEffect;
        effect->SetData(block);
        page.Page()->AddEffect(effect);
    }
    std::vector<std::pair<DWORD, BYTE>> order;
    for (CQDXIDObject* effect : page.Page()->GetEffects())
        order.push_back(
            {static_cast<CQDXEffect*>(effect)->GetIndex(), static_cast<CQDXEffect*>(effect)->GetHeader()->effectType});
    const std::vector<std::pair<DWORD, BYTE>> expected = {{1, 11}, {1, 13}, {2, 12}, {3, 10}};
    EXPECT_EQ(order, expected);
}

TEST(QDXShapeRecordsTest, TextBoundsTakeInTheRunsOutlineAndReflection)
{
    // Orientation 0 is horizontal text and 2 vertical, which decides the side the reflection is
    // added to.
    for (BYTE orientation : {0, 2}) {
        CQDXShapePage page;
        QDXFontDescriptorHeader font{};
        font.metrics[0] = 200, font.metrics[1] = 50;
        font.dwords[2] = 250;
        auto* descriptor = new CQDXFontDescriptor;
        descriptor->SetData(font);
        auto* effects = Extended([](CQDXPptxPropertyEx& r) {
            QDXPptxTextEffect outline{};
            // There are 12700 of these units to a point and 20 page units to a point, hence 635 to
            // a page unit. The width is 40 page units.
            outline.width = 635 * 40; // 2 points
            r.SetTextEffect(&outline);
            QDXPptxReflection reflection{};
            // The distance of 10.9 is cut to 10, and the 50 is the percentage of the size that is
            // reflected.
            reflection.values[1] = 10.9f, reflection.values[6] = 0, reflection.values[7] = 50;
            r.SetReflection(&reflection);
        });
        QDXTextHeader run{};
        run.x = 1000, run.y = 1000;
        run.alignment = 0x10 | 0x01;
        run.fontId = page.Add(descriptor);
        run.effectsId = page.Add(effects);
        auto* text = new CQDXText;
        text->SetData(run);
        // The run must be filed before it is measured, since its font and effects are found by id
        // through the document.
        page.Add(text);
        QDXTextBoxBlock block{};
        block.orientation = orientation;
        CQDXTextBox box;
        box.SetData(block);
        // The paragraph is empty because it is only the link by which the run reaches the text box
        // and its orientation.
        std::unique_ptr<CQDXParagraph> paragraph(Paragraph({}, u""));
        paragraph->SetTextBox(&box);
        text->SetParagraph(paragraph.get());
        QDXRect r{};
        text->GetBoundRect(&r);
        // (1000, 1000, 1000, 1250), grown by the 40-unit outline, then by the reflection: half the height below,
        // or half the width to the left for vertical text, plus the distance.
        if (orientation == 0)
            EXPECT_EQ(r, (QDXRect{980, 980, 1040, 1290 + 155 + 10}));
        else
            EXPECT_EQ(r, (QDXRect{980 - 30 - 10, 980, 1040, 1290}));
    }
}
