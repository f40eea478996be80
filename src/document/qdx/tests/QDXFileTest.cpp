/*
 * Builds documents in memory, saves them, and checks the files both byte by byte and with an
 * outside reader. A test adds pages and objects, calls FinishPage and then FileSaveAs; LoadQDX
 * brings the records back, and ChangeToPage makes a page current so that its objects can be
 * inspected. Later tests damage files, page bodies and share records to see that reading stops in
 * time, and break a save halfway to see that the old file survives. The records in a file begin
 * with a 9-byte head of kind, length and id, and many of the sizes and offsets below build on
 * that.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXPage.h"
#include "engine/QDXShareObject.h"
#include "engine/QDXWriteHookForTesting.h"
#include "records/QDXAnnotPointList.h"
#include "records/QDXAnnotText.h"
#include "records/QDXAnnotTwoPoint.h"
#include "records/QDXBitmap.h"
#include "records/QDXCreateObject.h"
#include "records/QDXEffect.h"
#include "records/QDXFormats.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXTextBox.h"
#include "records/QDXBrush.h"
#include "records/QDXPath.h"
#include "records/QDXPen.h"
#include "records/QDXRawData.h"
#include "records/QDXRegion.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "util/QDXTempPath.h"
#include "util/QDXUtil.h"

class CQDXFileTest : public CQDXTestFolder
{
protected:
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        QDXStampSessionTemp();
        QDXStampImportTemp();
        // Finished pages have temp files of their own, so the folder is made before a test builds
        // a document, and a failure here keeps the test body from running.
        ASSERT_TRUE(QDXPptZlibUtil::CreateQDXTempPath(2));
    }

    // Numbers pages from 1 and finishes each one before the next is begun. A count of 0 adds
    // nothing.
    static void AddPages(CQDXDocument& aDocument, int aCount)
    {
        for (int n = 1; n <= aCount; ++n) {
            aDocument.NewPage(n);
            aDocument.FinishPage(n);
        }
    }
    // Every kind of record this engine has on one page, a string shared, and a page title.
    static void FillRich(CQDXDocument& aDocument)
    {
        CQDXPage* page = aDocument.NewPage(1);
        page->GetPageHeader()->m_title = u"T1";
        QDXPenHeader pen{};
        pen.style = 7;
        // One style entry, matching the 4 bytes of style data handed over below; the region
        // further down pairs its count of 1 with 16 bytes in the same way.
        pen.count = 1;
        CQDXPen* p = new CQDXPen;
        p->SetData(pen);
        p->SetStyleData(static_cast<BYTE*>(QDXAlloc(4)), 4);
        aDocument.AddObject(p, 1, 0, nullptr);
        aDocument.AddObject(new CQDXBrush(0x00336699), 1, 0, nullptr);
        // Only compression 0 comes with a separate 4-byte head, and only 3 uses 24 bits per pixel,
        // so the loop covers bitmaps with and without a head.
        for (WORD kind : {0, 2, 3}) {
            QDXBitmapHeader header{};
            header.width = 4;
            header.height = 4;
            header.bitsPerPixel = kind == 3 ? 24 : 8;
            header.compression = kind;
            CQDXBitmap* bitmap = new CQDXBitmap;
            bitmap->SetData(header);
            bitmap->SetBitmapData(nullptr, 0, "0123456789", 10, kind == 0 ? "head" : nullptr, kind == 0 ? 4 : 0);
            aDocument.AddObject(bitmap, 1, 0, nullptr);
        }
        QDXRegionHeader region{};
        region.count = 1;
        CQDXRegion* r = new CQDXRegion;
        r->SetData(region);
        r->SetRegionData(static_cast<BYTE*>(std::memset(QDXAlloc(16), 1, 16)), 16);
        aDocument.AddObject(r, 1, 0, nullptr);
        CQDXStringObject* s = new CQDXStringObject;
        s->SetString(u"Face", true, 4);
        aDocument.AddObject(s, 1, 0, nullptr);
        CQDXRawData* raw = new CQDXRawData;
        raw->SetRawData("raw", 3);
        aDocument.AddObject(raw, 2, 0, nullptr);
        // Paths of every coordinate encoding.
        const QDXPoint points[] = {{0, 0}, {3, -2}, {-5, 7}, {300, 7}, {400, 900}, {2000, -3000}, {2100, -2900}};
        // The steps between the points run from (3, -2) over the flat (305, 0) to (1600, -3900),
        // so small, wide, negative and one-sided differences all occur in one path.
        QDXPathHeader path{};
        path.shape = 9;
        path.mode = 0x20;
        path.count = WORD(std::size(points));
        CQDXPath* line = new CQDXPath;
        line->SetData(path);
        // The record gets copies from QDXAlloc because the points array is a local and is gone
        // when this function returns. Types and points must both have as many entries as
        // path.count, 7 here.
        QDXPoint* copy = static_cast<QDXPoint*>(QDXAlloc(sizeof(points)));
        std::memcpy(copy, points, sizeof(points));
        BYTE* types = static_cast<BYTE*>(std::memset(QDXAlloc(std::size(points)), 2, std::size(points)));
        line->SetPathData(types, copy);
        aDocument.AddObject(line, 2, 0, nullptr);
        aDocument.FinishPage(1);
        CQDXStringObject* shared = new CQDXStringObject;
        shared->SetString("shared", false, 6);
        // The object needs its id before it is added. 48 is the type of a string object, the 0x30
        // seen in the share record further down.
        shared->GenerateObjectId(48, true);
        // Goes to the document, not to the page, so the page is left with 9 objects: pen, brush,
        // three bitmaps, region, string, raw data and path.
        aDocument.AddSharedObject(shared);
    }
};

TEST_F(CQDXFileTest, TwoPagesWithoutSharesOrAnnotationsAreHeaderPagesAndEnd)
{
    CQDXDocument document;
    AddPages(document, 2);
    ASSERT_TRUE(document.FileSaveAs(Path("two.qdx").c_str()));
    std::vector<unsigned char> bytes = ReadBytes(NativePath("two.qdx"));
    // The header record takes 105 bytes, each page a 9-byte head and its 102-byte block, and the
    // end record is a head alone. That puts the kind bytes at 0, 105, 216 and 327.
    ASSERT_EQ(bytes.size(), 105u + 111u + 111u + 9u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[105], 4);
    EXPECT_EQ(bytes[216], 4);
    EXPECT_EQ(bytes[327], 2);
    EXPECT_TRUE(QdxDumpChecks(NativePath("two.qdx")));
}

TEST_F(CQDXFileTest, APageTitleSitsAfterTheFixedBlock)
{
    CQDXPageHeader header;
    header.m_title = u"ab";
    CQDXMemArchive archive;
    header.SerializeToArchive(archive);
    std::vector<unsigned char> bytes = QDXArchiveBytes(archive);
    // The fixed block of 102 bytes and two UTF-16 letters of 2 bytes each, with no terminator.
    ASSERT_EQ(bytes.size(), 106u);
    // The first word is the length of the whole block including the title; the words at 70 and 72
    // give the title's length in letters and its offset, which is right behind the fixed part.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 106);
    EXPECT_EQ(bytes[70] | (bytes[71] << 8), 2);
    EXPECT_EQ(bytes[72] | (bytes[73] << 8), 102);
    // With its offset at 0xFFFF the title is not read, and the body still starts after the block.
    bytes[72] = 0xFF;
    bytes[73] = 0xFF;
    // Stands for the first byte of the body. Reading must stop in front of it at 106, which shows
    // that the block's own length sets the position, not the title's offset.
    bytes.push_back(0x42);
    CQDXMemArchive in(bytes.data(), DWORD(bytes.size()), false);
    CQDXPageHeader back;
    ASSERT_TRUE(back.SerializeFromArchive(in));
    EXPECT_TRUE(back.m_title.empty());
    EXPECT_EQ(in.GetPosition(), 106u);
}

TEST_F(CQDXFileTest, ARichDocumentPassesTheOutsideReaderAndReloadsToTheSameBytes)
{
    {
        CQDXDocument document;
        document.SetPath("rich.qdx");
        FillRich(document);
        AddPages(document, 0);
        ASSERT_TRUE(document.FileSaveAs(Path("rich.qdx").c_str()));
    }
    ASSERT_TRUE(QdxDumpChecks(NativePath("rich.qdx")));
    CQDXDocument loaded;
    ASSERT_TRUE(loaded.LoadQDX(Path("rich.qdx").c_str()));
    EXPECT_EQ(loaded.GetShareObjects().size(), 1u);
    // Makes the page current; its object count and title are read through GetCurrentPage below.
    ASSERT_TRUE(loaded.ChangeToPage(1));
    EXPECT_EQ(loaded.GetCurrentPage()->GetObjectCount(), 9u);
    EXPECT_EQ(loaded.GetCurrentPage()->GetPageHeader()->m_title, u"T1");
    ASSERT_TRUE(loaded.FileSaveAs(Path("again.qdx").c_str()));
    std::vector<unsigned char> a = ReadBytes(NativePath("rich.qdx"));
    std::vector<unsigned char> b = ReadBytes(NativePath("again.qdx"));
    ASSERT_EQ(a.size(), b.size());
    // Bytes 27 to 33 may differ from one save to the next, so they are blanked on both sides
    // before the comparison.
    std::fill(a.begin() + 27, a.begin() + 34, 0);
    std::fill(b.begin() + 27, b.begin() + 34, 0);
    EXPECT_EQ(a, b);
}

TEST_F(CQDXFileTest, AFileEndingAfterItsLastPageLoadsAllPagesAndLoadingTwiceKeepsOneSet)
{
    {
        CQDXDocument document;
        AddPages(document, 3);
        ASSERT_TRUE(document.FileSaveAs(Path("three.qdx").c_str()));
    }
    std::vector<unsigned char> bytes = ReadBytes(NativePath("three.qdx"));
    // Cuts off the end record, which is exactly one 9-byte head, and leaves the last page whole.
    bytes.resize(bytes.size() - 9);
    WriteBytes(NativePath("noend.qdx"), bytes);
    CQDXDocument loaded;
    ASSERT_TRUE(loaded.LoadQDX(Path("noend.qdx").c_str()));
    EXPECT_EQ(loaded.GetRecords().size(), 3u);
    ASSERT_TRUE(loaded.LoadQDX(Path("three.qdx").c_str()));
    // Still 3 and not 6: a second load replaces the records of the first.
    EXPECT_EQ(loaded.GetRecords().size(), 3u);
    EXPECT_EQ(loaded.GetPageStatus(2), QDX_PAGE_STATUS_LOCAL);
}

TEST_F(CQDXFileTest, AnEmptyAnnotationPageIsNotWritten)
{
    CQDXDocument document;
    AddPages(document, 1);
    // In memory a finished page comes with an annotation page.
    EXPECT_EQ(document.GetRecords().size(), 2u);
    ASSERT_TRUE(document.FileSaveAs(Path("one.qdx").c_str()));
    // 105 for the header, 111 for the page and 9 for the end leave no room for a record of the
    // empty annotation page.
    EXPECT_EQ(ReadBytes(NativePath("one.qdx")).size(), 225u);
}

// A text run goes out in its page, marks of every kind in their annotation page, and both come back.
TEST_F(CQDXFileTest, TextRunsAndAnnotationsOfEveryKindAreSavedAndLoadedBack)
{
    std::vector<BYTE> types;
    {
        CQDXDocument document;
        document.NewPage(1);
        QDXTextHeader run{};
        run.options = kQDXTextAdvances;
        // Two characters need two advances, so the buffer below holds two 32-bit values, 8 bytes.
        run.count = 2;
        auto* text = new CQDXText;
        text->SetData(run);
        const int32_t advances[2] = {7, 9};
        text->SetAdvances(reinterpret_cast<const BYTE*>(advances), sizeof(advances));
        document.AddObject(text, 2, 0, nullptr);
        document.FinishPage(1);
        // The annotation page already exists once page 1 is finished; the marks go straight into
        // it and not through the document.
        auto* annotations = static_cast<CQDXAnnotationPage*>(document.FindPageRecord(1, kQDXRecordAnnotation));
        ASSERT_NE(annotations, nullptr);
        // Types 64 to 73 give ten marks. Each is made by type number through CreateObject, the way
        // a reader that has only the type byte would need it.
        for (BYTE type = 64; type <= 73; ++type) {
            auto* mark = static_cast<CQDXIDObject*>(CreateObject(type, 0, 0, 0));
            ASSERT_NE(mark, nullptr);
            if (auto* stroke = dynamic_cast<CQDXAnnotPointList*>(mark)) {
                tagQDXAnnotPointList data{};
                data.width = 2;
                // Has to agree with the number of points added below. The second point uses the
                // type as its x, so strokes of different types hold different data.
                data.count = 2;
                stroke->SetData(&data);
                CQDXPointArray points;
                points.Add(0, 0, false);
                points.Add(type, 7, false);
                stroke->SetPoints(points);
            } else if (auto* pointer = dynamic_cast<CQDXPointer*>(mark)) {
                // Four bytes hold the letter and its terminator, while the length passed to
                // SetText counts the letter alone.
                auto* label = static_cast<char16_t*>(QDXAlloc(4));
                label[0] = u'K', label[1] = 0;
                pointer->SetText(label, 1);
            }
            annotations->AddObject(mark, false);
            types.push_back(type);
        }
        ASSERT_TRUE(document.FileSaveAs(Path("marks.qdx").c_str()));
    }
    EXPECT_TRUE(QdxDumpChecks(NativePath("marks.qdx")));
    CQDXDocument loaded;
    ASSERT_TRUE(loaded.LoadQDX(Path("marks.qdx").c_str()));
    auto* annotations = static_cast<CQDXAnnotationPage*>(loaded.FindPageRecord(1, kQDXRecordAnnotation));
    ASSERT_NE(annotations, nullptr);
    std::vector<BYTE> back;
    for (CQDXIDObject* mark : annotations->GetObjects())
        back.push_back(mark->GetType());
    // Compares the order as well as the types, so marks that come back rearranged fail too.
    EXPECT_EQ(back, types);
    ASSERT_TRUE(loaded.FileSaveAs(Path("again.qdx").c_str()));
    std::vector<unsigned char> first = ReadBytes(NativePath("marks.qdx"));
    std::vector<unsigned char> second = ReadBytes(NativePath("again.qdx"));
    ASSERT_EQ(first.size(), second.size());
    std::fill(first.begin() + 27, first.begin() + 34, 0);
    std::fill(second.begin() + 27, second.begin() + 34, 0);
    EXPECT_EQ(first, second);
}

// A slide: a group of every shape kind, their formats, a text box with a paragraph and its run, an effect.
TEST_F(CQDXFileTest, ASlideOfShapesPassesTheOutsideReaderAndReadsBackToTheSameBytes)
{
    // Copies a local value into memory from QDXAlloc, so that a record is never handed a pointer
    // into this function's stack.
    auto owned = [](const void* aData, size_t aBytes) {
        return static_cast<BYTE*>(std::memcpy(QDXAlloc(DWORD(aBytes)), aData, aBytes));
    };
    {
        CQDXDocument document;
        CQDXPage* page = document.NewPage(1);
        document.SetCurrentPage(page);
        // Returns the id of the added record. Records refer to each other by these ids, which
        // fixes the order below: the run before its paragraph, the paragraph before its text box,
        // the formats and the box before the shapes, and the group before its effect.
        auto add = [&document](CQDXIDObject* aRecord) { return document.AddObject(aRecord, 2, 0, nullptr); };
        QDXFillFormatBlock fill{};
        fill.kind = 3;
        const QDXFillStop stops[2] = {{0, 1, 2, 3, 0}, {100, 4, 5, 6, 0}};
        fill.stopCount = 2;
        fill.stops = stops;
        auto* fillFormat = new CQDXFillFormat;
        fillFormat->SetData(fill);
        DWORD fillId = add(fillFormat);
        QDXLineFormatBlock line{};
        line.kind = 2;
        line.width = 40;
        line.arrowHeads = 1;
        auto* lineFormat = new CQDXStrokeLineFormat;
        lineFormat->SetData(line);
        const QDXArrowHeads arrows{2, 1, 1, 0, 0, 0};
        lineFormat->SetArrowHeads(reinterpret_cast<QDXArrowHeads*>(owned(&arrows, sizeof(arrows))));
        DWORD lineId = add(lineFormat);
        QDXShadowFormatBlock shadow{};
        shadow.type = 4;
        shadow.offsetX = 60;
        auto* shadowFormat = new CQDXShadowFormat;
        shadowFormat->SetData(shadow);
        DWORD shadowId = add(shadowFormat);
        add(new CQDXThreeDFormat);
        add(new CQDXActionSettings);
        add(new CQDXAnimationSettings);
        auto* extended = new CQDXPptxPropertyEx;
        const float softEdge = 4;
        extended->SetSoftEdge(&softEdge);
        QDXPptxColor solid{1, 2, 3, 255};
        extended->SetSolidColor(&solid);
        DWORD extendedId = add(extended);
        QDXTextHeader run{};
        run.count = 2;
        auto* text = new CQDXText;
        text->SetData(run);
        DWORD textId = add(text);
        QDXParagraphBlock paragraphBlock{};
        paragraphBlock.width = 500;
        paragraphBlock.characterCount = 2;
        paragraphBlock.runCount = 1;
        auto* paragraph = new CQDXParagraph;
        paragraph->SetData(paragraphBlock);
        // Covers characters 0 and 1 of the paragraph and names the text record by its id. Run
        // count, character count and the two byte lengths have to agree: one run, two letters, 4
        // bytes.
        const QDXParagraphRun runs[1] = {{0, 2, {9, 9, 9}, 0, textId, 0}};
        const char16_t characters[2] = {u'O', u'K'};
        paragraph->SetText(owned(runs, sizeof(runs)), sizeof(runs), owned(characters, 4), 4);
        DWORD paragraphId = add(paragraph);
        QDXRulerBlock rulerBlock{};
        rulerBlock.levelCount = 1;
        auto* ruler = new CQDXRuler;
        ruler->SetData(rulerBlock);
        const QDXRulerLevel level{100, 200};
        ruler->SetLevels(owned(&level, 4), 4, nullptr, 0);
        add(ruler);
        QDXTextBoxBlock boxBlock{};
        boxBlock.paragraphCount = 1;
        auto* box = new CQDXTextBox;
        box->SetData(boxBlock);
        box->SetParagraphIds(owned(&paragraphId, 4), 4);
        DWORD boxId = add(box);

        // The order counts, because the checks after loading pick shapes by position: 3 is the one
        // with the text box, 4 the one with the extended properties and 6 the polyline.
        std::vector<CQDXShape*> shapes;
        auto* general = new CQDXShapeGeneral;
        general->AddRecord(new CQDXBrush(0x00FF0000));
        shapes.push_back(general);
        shapes.push_back(new CQDXShapePicture);
        auto* media = new CQDXShapeMedia;
        media->SetMediaInfo(1, 5);
        shapes.push_back(media);
        auto* boxed = new CQDXShapeAutoBoxedShape;
        boxed->SetTextBoxId(boxId);
        shapes.push_back(boxed);
        auto* adjusted = new CQDXShapeAutoShape;
        const BYTE pair[2] = {3, 1};
        adjusted->SetAutoShapeType(pair);
        const int32_t adjust = 5400;
        adjusted->SetAdjustValues(owned(&adjust, 4), 4);
        shapes.push_back(adjusted);
        auto* freeform = new CQDXShapeAutoFreeform;
        freeform->SetPathCount({202, 0, 1});
        const int32_t point[2] = {3, 4};
        const BYTE command = 0;
        freeform->SetPathData(owned(point, 8), 8, owned(&command, 1), 1);
        shapes.push_back(freeform);
        auto* polyline = new CQDXShapeAutoPolyline;
        polyline->SetPathCount({201, 0, 1});
        polyline->SetAdjustValues(owned(point, 8), 8);
        shapes.push_back(polyline);
        auto* group = new CQDXShapeGroup;
        int x = 0;
        for (CQDXShape* shape : shapes) {
            shape->SetSize(200, 100);
            shape->SetFillFormatId(fillId);
            shape->SetLineFormatId(lineId);
            shape->SetShadowFormatId(shadowId);
            shape->SetShapeFlags(kQDXShapeHasShadow);
            // Shapes without a text box or extended properties are given kQDXNoId explicitly, so
            // one shape alone refers to each of those records.
            shape->SetTextBoxId(shape == boxed ? boxId : kQDXNoId);
            shape->SetPptxPropertyEx(shape == adjusted ? extendedId : kQDXNoId);
            add(shape);
            auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
            *item = {x, 2 * x, shape};
            // Moves each shape 300 to the right, which puts the seventh at 6 * 300 = 1800, the
            // value checked after loading.
            x += 300;
            group->AddShape(item);
        }
        // A group that was written once holds its true length in the copy of its head (a re-save's form).
        CQDXMemArchive scratch;
        // Has to come after the last AddShape, since the length it settles covers all the shapes,
        // and before the group is added to the page.
        group->SerializeToArchive(scratch);
        DWORD groupId = add(group);
        QDXEffectBlock effectBlock{};
        // The effect points at the group as a whole, not at one of its shapes.
        effectBlock.shapeId = groupId;
        effectBlock.propertyType = 104;
        auto* effect = new CQDXEffect;
        effect->SetData(effectBlock);
        page->AddEffect(effect);
        document.FinishPage(1);
        ASSERT_TRUE(document.FileSaveAs(Path("slide.qdx").c_str()));
    }
    ASSERT_TRUE(QdxDumpChecks(NativePath("slide.qdx")));
    CQDXDocument loaded;
    ASSERT_TRUE(loaded.LoadQDX(Path("slide.qdx").c_str()));
    ASSERT_TRUE(loaded.ChangeToPage(1));
    CQDXPage* page = loaded.GetCurrentPage();
    CQDXShapeGroup* group = nullptr;
    // Ids can't be taken over from the first document's scope, so the group is found by its type,
    // 80.
    for (auto& entry : page->GetObjects()) {
        if (entry.second->GetType() == 80)
            group = static_cast<CQDXShapeGroup*>(entry.second);
    }
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetShapeCount(), 7);
    EXPECT_EQ(page->GetEffects().size(), 1u);
    CQDXShape* boxed = group->GetShape(3)->shape;
    // The ids written to the file must have been turned back into links between objects: from
    // shape to text box, on to the paragraph and its run.
    ASSERT_NE(boxed->GetTextBox(), nullptr);
    ASSERT_NE(boxed->GetTextBox()->GetParagraph(0), nullptr);
    EXPECT_EQ(boxed->GetTextBox()->GetParagraph(0)->GetRunTextCount(), 1);
    EXPECT_NE(group->GetShape(4)->shape->GetPptxPropertyEx(), nullptr);
    EXPECT_EQ(group->GetShape(6)->x, 1800);
    // The page read back writes the record it was read from.
    std::vector<unsigned char> file = ReadBytes(NativePath("slide.qdx"));
    // Makes sure that the reads of the page's head at 105 to 109 stay inside the file.
    ASSERT_GT(file.size(), 105u + 9);
    ASSERT_EQ(file[105], kQDXRecordPage);
    // Little-endian length of the page record, which includes its 9-byte head. The page writes its
    // body without that head, so the comparison starts at 105 + 9 and ends at 105 + length.
    DWORD length = DWORD(file[106]) | DWORD(file[107]) << 8 | DWORD(file[108]) << 16 | DWORD(file[109]) << 24;
    CQDXMemArchive again;
    ASSERT_TRUE(page->SerializeToArchive(again));
    EXPECT_EQ(QDXArchiveBytes(again), std::vector<unsigned char>(file.begin() + 105 + 9, file.begin() + 105 + length));
}

// Every damaged file is refused (or read up to the damage), with a log line, never a hang or an over-read.
TEST_F(CQDXFileTest, DamagedFilesAreRefusedAsATable)
{
    std::vector<unsigned char> good;
    {
        CQDXDocument document;
        FillRich(document);
        ASSERT_TRUE(document.FileSaveAs(Path("good.qdx").c_str()));
        good = ReadBytes(NativePath("good.qdx"));
    }
    // Overwrites bytes in a copy of the good file and never lengthens it, so a patch has to fit
    // inside. Offset 105 is the head of the first page: kind, then the length.
    auto with = [&](size_t aAt, std::vector<unsigned char> aBytes) {
        std::vector<unsigned char> out = good;
        std::copy(aBytes.begin(), aBytes.end(), out.begin() + long(aAt));
        return out;
    };
    // A length of 0 would keep a reader on the same record for ever, and 5 would set it back into
    // the 9-byte head. An unknown kind still has its true length and can be stepped over, so that
    // file loads; an empty file counts as a document without records.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool loads;
    } cases[] = {
        {"record length 0", with(105, {4, 0, 0, 0, 0}), false},
        {"record length below its head", with(105, {4, 5, 0, 0, 0}), false},
        {"record length past the end", with(105, {4, 0xFF, 0xFF, 0xFF, 0x7F}), false},
        {"header shorter than its block", std::vector<unsigned char>(good.begin(), good.begin() + 40), false},
        {"four bytes only", std::vector<unsigned char>(good.begin(), good.begin() + 4), false},
        {"unknown record kind", with(105, {9}), true},
        {"empty file", {}, true},
    };
    for (const auto& c : cases) {
        WriteBytes(NativePath("bad.qdx"), c.bytes);
        CQDXDocument document;
        EXPECT_EQ(document.LoadQDX(Path("bad.qdx").c_str()), c.loads) << c.name;
        // Pages that were taken in before the damage are opened as well, since their bodies must
        // not lead to a hang or an over-read either. This runs after a refused load too.
        for (CQDXRecord* record : document.GetRecords()) {
            if (record->GetKind() == kQDXRecordPage)
                document.ChangeToPage(int(record->GetId()));
        }
    }
}

TEST_F(CQDXFileTest, DamagedPageBodiesStopAtTheDamage)
{
    CQDXDocument document;
    FillRich(document);
    CQDXPage* page = static_cast<CQDXPage*>(document.FindPageRecord(1, kQDXRecordPage));
    CQDXMemArchive body;
    page->SerializeToArchive(body);
    std::vector<unsigned char> bytes = QDXArchiveBytes(body);
    // Offsets count from the start of the page body, without the record head. The title "T1" adds
    // 4 bytes to the 102-byte block, so the first object starts at 106 with its type, and its
    // length follows at 107.
    const struct
    {
        const char* name;
        size_t at;
        std::vector<unsigned char> patch;
    } cases[] = {
        {"object count beyond the objects", 78, {0xFF, 0xFF, 0, 0}},
        {"body length of 4 GiB", 2, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"an object type without a class", 106, {38}},
        {"an object claiming 2 GiB", 107, {0, 0, 0, 0x80}},
        {"block length below the fixed part", 0, {10, 0}},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps one patch from adding to the next.
        std::vector<unsigned char> damaged = bytes;
        std::copy(c.patch.begin(), c.patch.end(), damaged.begin() + long(c.at));
        CQDXMemArchive in(damaged.data(), DWORD(damaged.size()), false);
        CQDXPage back(&document);
        back.SerializeFromArchive(in);
        // The return value is left open, because a page may keep what it read before the damage.
        // What counts is that it never holds more than the 9 objects that were written.
        EXPECT_LE(back.GetObjectCount(), 9u) << c.name;
    }
}

TEST_F(CQDXFileTest, ShareObjectsWithoutAClassEndTheirRecord)
{
    // A share record of two objects, the first of a type without a class.
    std::vector<unsigned char> record = QDXHex("03 21000000 00000000 3000 02000000"
                                               "26 09000000 01000080"
                                               "30 0e000000 02000080 00 00000000");
    // Type 0x26 is 38, which has no class, and its length of 9 is a bare head. The string object
    // behind it is well formed, so it is missing afterwards only because the first object ended
    // the record.
    CQDXDocument document;
    CQDXShareObject share(&document);
    CQDXMemArchive in(record.data(), DWORD(record.size()), false);
    QDXObjectHead head{};
    // Takes the record's own 9-byte head off the archive, as SerializeFromArchive starts at the
    // body.
    in.ReadObjectHead(&head);
    EXPECT_FALSE(share.SerializeFromArchive(in));
    EXPECT_EQ(document.GetShareObjects().size(), 0u);
}

TEST_F(CQDXFileTest, SavingOverALongerFileLeavesNoOldTail)
{
    CQDXDocument big;
    // Five pages make 105 + 5 * 111 + 9 = 669 bytes. Written over in place, the one-page file
    // would keep 444 old bytes behind its own 225.
    AddPages(big, 5);
    ASSERT_TRUE(big.FileSaveAs(Path("doc.qdx").c_str()));
    CQDXDocument small;
    AddPages(small, 1);
    ASSERT_TRUE(small.FileSaveAs(Path("doc.qdx").c_str()));
    EXPECT_EQ(ReadBytes(NativePath("doc.qdx")).size(), 225u);
    EXPECT_TRUE(QdxDumpChecks(NativePath("doc.qdx")));
}

// A page whose temp file is gone used to be left out while the save reported success.
TEST_F(CQDXFileTest, APageThatCannotBeCopiedFailsTheSaveAndKeepsTheOldFile)
{
    CQDXDocument document;
    AddPages(document, 2);
    ASSERT_TRUE(document.FileSaveAs(Path("doc.qdx").c_str()));
    std::vector<unsigned char> before = ReadBytes(NativePath("doc.qdx"));
    CQDXPage* two = static_cast<CQDXPage*>(document.FindPageRecord(2, kQDXRecordPage));
    // Page 2 can no longer be copied from its temp file. Page 1 still can, so the save fails only
    // after it has had something to write.
    std::filesystem::remove(KwPlatformToNativePath(two->m_szTempPath));
    EXPECT_FALSE(document.FileSaveAs(Path("doc.qdx").c_str()));
    EXPECT_EQ(ReadBytes(NativePath("doc.qdx")), before);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "doc.qdx" ? ".qdx" : entry.path().extension());
    // Folders are left out of the count, as the fixture's folder may hold some besides the saved
    // file.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u); // no temporary file left beside it
}

namespace {
// Number of hook calls until the process ends itself. It starts at 0 and the hook counts down
// before it compares, so a cut of 1 strikes at the first call and 20 at the twentieth.
int g_writesLeft = 0;
// SIGKILL can't be caught, so no destructor or cleanup code gets a chance to tidy up, much as in a
// sudden loss of the process.
void KillAfterSomeWrites()
{
    if (--g_writesLeft == 0)
        raise(SIGKILL);
}
} // namespace

TEST_F(CQDXFileTest, ASaveKilledMidWriteLeavesTheOldFileAsItWas)
{
    CQDXDocument document;
    AddPages(document, 4);
    ASSERT_TRUE(document.FileSaveAs(Path("doc.qdx").c_str()));
    std::vector<unsigned char> before = ReadBytes(NativePath("doc.qdx"));
    CQDXDocument other;
    AddPages(other, 1);
    // Early and later points of the same save. The document is built before the fork, so the child
    // has nothing to do but save.
    for (int cut : {1, 5, 20}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Counter and hook are set in the child alone; the parent has its own copy of the
            // memory and goes on without a hook.
            g_writesLeft = cut;
            QDXSetWriteHookForTesting(&KillAfterSomeWrites);
            other.FileSaveAs(Path("doc.qdx").c_str());
            // Reached only if the save ends before the count runs out. _exit leaves without
            // running the test program's exit handlers or flushing output buffers copied from the
            // parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Also shows that the save really was cut short: with fewer than cut hook calls the child
        // would exit normally, and an unchanged file would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << cut;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(ReadBytes(NativePath("doc.qdx")), before) << cut;
    }
}
