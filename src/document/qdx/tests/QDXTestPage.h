#pragma once
// A presentation page built in memory for the shape, player and transition tests (and their benches): groups of
// general shapes (replayed drawing records or pictures) and text boxes with runs, bullets and a ruler, each group
// with the neutral state a player would give it.
#include <cstring>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBrush.h"
#include "records/QDXEffect.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXPath.h"
#include "records/QDXPen.h"
#include "records/QDXRawData.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "util/QDXUtil.h"

class CQDXTestPage
{
public:
    CQDXTestPage()
    {
        m_page = m_document.NewPage(1);
        m_document.SetCurrentPage(m_page);
    }

    CQDXDocument& Document() { return m_document; }
    CQDXPage& Page() { return *m_page; }
    DWORD Add(CQDXIDObject* aRecord) { return m_document.AddObject(aRecord, 2, 0, nullptr); }

    DWORD Pen(BYTE aStyle, WORD aWidth, COLORREF aColor)
    {
        auto* pen = new CQDXPen();
        QDXPenHeader h{};
        h.style = aStyle, h.width = aWidth, h.color = aColor;
        pen->SetData(h);
        return Add(pen);
    }
    DWORD Brush(COLORREF aColor)
    {
        auto* brush = new CQDXBrush();
        QDXBrushHeader h{};
        h.head.kind = 33;
        h.style = 0, h.red = GetRValue(aColor), h.green = GetGValue(aColor), h.blue = GetBValue(aColor);
        brush->SetData(h);
        return Add(brush);
    }
    // A path record (shape code of the drawing records, paint mode 3: stroke and fill) in the shape's own units.
    CQDXPath* Path(BYTE aShape, std::vector<QDXPoint> aPoints, DWORD aPen, DWORD aBrush, BYTE aMode = 0)
    {
        auto* path = new CQDXPath();
        QDXPathHeader h{};
        h.shape = aShape, h.mode = aMode, h.rop2 = R2_COPYPEN, h.penId = aPen, h.brushId = aBrush;
        h.count = WORD(aPoints.size());
        path->SetData(h);
        BYTE* types = static_cast<BYTE*>(QDXAlloc(DWORD(aPoints.size())));
        std::memset(types, PT_LINETO, aPoints.size());
        types[0] = PT_MOVETO;
        auto* points = static_cast<QDXPoint*>(QDXAlloc(DWORD(aPoints.size() * sizeof(QDXPoint))));
        std::memcpy(points, aPoints.data(), aPoints.size() * sizeof(QDXPoint));
        path->SetPathData(types, points);
        path->SetDocument(&m_document);
        return path;
    }

    // A group of one shape at (aX, aY) on the page; aShape sized aWidth x aHeight.
    CQDXShapeGroup* Group(CQDXShape* aShape, int aX, int aY, int aWidth, int aHeight, WORD aOrder = 0)
    {
        aShape->SetSize(aWidth, aHeight);
        if (aShape->GetFillFormatId() == 0)
            aShape->SetFillFormatId(kQDXNoId);
        aShape->SetLineFormatId(kQDXNoId);
        aShape->SetShadowFormatId(kQDXNoId);
        if (aShape->GetTextBoxId() == 0)
            aShape->SetTextBoxId(kQDXNoId);
        aShape->SetPptxPropertyEx(kQDXNoId);
        aShape->SetShapeFlags(aShape->GetShapeFlags() & BYTE(~kQDXShapeHasPptx));
        Add(aShape);
        auto* group = new CQDXShapeGroup();
        QDXShapeGroupHeader header{};
        header.drawOrder = aOrder;
        group->SetGroupHeader(header);
        group->SetOwnerPage(m_page);
        auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
        *item = {aX, aY, aShape};
        group->AddShape(item);
        Add(group);
        Place(group);
        return group;
    }

    // A general shape of drawing records: a filled rectangle with an ellipse and a diagonal inside, the way a
    // converted metafile lands, in the shape's own units.
    CQDXShapeGroup* Records(int aX, int aY, int aWidth, int aHeight, COLORREF aFill, COLORREF aInner, WORD aOrder = 0)
    {
        auto* shape = new CQDXShapeGeneral();
        const DWORD pen = Pen(0, 2, RGB(20, 20, 20));
        // The rectangle record reaches 18 units past its second corner.
        shape->AddRecord(Path(5, {{0, 0}, {aWidth - 18, aHeight - 18}}, pen, Brush(aFill)));
        shape->AddRecord(Path(1, {{aWidth / 4, aHeight / 4}, {aWidth * 3 / 4, aHeight * 3 / 4}}, pen, Brush(aInner)));
        shape->AddRecord(Path(8, {{0, aHeight - 1}, {aWidth / 2, 0}}, Pen(0, 3, RGB(250, 250, 40)), 0));
        return Group(shape, aX, aY, aWidth, aHeight, aOrder);
    }

    // A general shape showing a picture file (PNG, the "JPGX" container, or JPEG with aJpeg).
    CQDXShapeGroup* Picture(const std::vector<unsigned char>& aFile, bool aJpeg, int aX, int aY, int aWidth,
                            int aHeight, WORD aOrder = 0)
    {
        auto* raw = new CQDXRawData();
        raw->SetRawData(aFile.data(), DWORD(aFile.size()));
        auto* shape = new CQDXShapeGeneral();
        shape->SetFromFile(1);
        shape->SetFromFile2(aJpeg ? 1 : 0);
        shape->SetPictureId(Add(raw));
        return Group(shape, aX, aY, aWidth, aHeight, aOrder);
    }

    DWORD Font(const char* aFace, DWORD aHeight, DWORD aWeight)
    {
        auto* face = new CQDXStringObject();
        face->SetString(aFace, false, DWORD(std::strlen(aFace)));
        QDXFontDescriptorHeader fh{};
        fh.dwords[0] = Add(face);
        fh.metrics[0] = int(aHeight * 4 / 5), fh.metrics[1] = int(aHeight / 5);
        fh.dwords[2] = aHeight;
        fh.dwords[6] = aWeight;
        fh.bytes[6] = 3; // no smoothing: goldens stay exact
        auto* font = new CQDXFontDescriptor();
        font->SetData(fh);
        return Add(font);
    }
    // A run of text at its reference point, advances of 3/5 of the font's height.
    DWORD Run(const std::string& aText, int aX, int aY, DWORD aFont, DWORD aHeight, COLORREF aColor)
    {
        auto* chars = new CQDXStringObject();
        chars->SetString(aText.c_str(), false, DWORD(aText.size()));
        auto* text = new CQDXText();
        QDXTextHeader h{};
        h.x = aX, h.y = aY, h.options = 0x40, h.count = DWORD(aText.size()), h.stringId = Add(chars);
        h.fontId = aFont, h.effectsId = 0xFFFFFFFF, h.alignment = 0x11;
        h.text[0] = GetRValue(aColor), h.text[1] = GetGValue(aColor), h.text[2] = GetBValue(aColor);
        text->SetData(h);
        std::vector<DWORD> advances(aText.size(), aHeight * 3 / 5);
        text->SetAdvances(reinterpret_cast<const BYTE*>(advances.data()), DWORD(advances.size() * 4));
        text->SetDocument(&m_document);
        return Add(text);
    }
    // A paragraph of runs (and a bullet text, 0 none) in its box.
    DWORD Paragraph(const std::vector<DWORD>& aRuns, DWORD aBullet, QDXRect aBox)
    {
        QDXParagraphBlock block{};
        block.left = aBox.left, block.top = aBox.top;
        block.width = aBox.right - aBox.left, block.height = aBox.bottom - aBox.top;
        block.bulletType = aBullet != 0 ? 1 : 0;
        block.bulletTextId = aBullet;
        block.characterCount = DWORD(aRuns.size());
        block.runCount = WORD(aRuns.size());
        std::vector<QDXParagraphRun> runs;
        for (DWORD id : aRuns)
            runs.push_back({DWORD(runs.size()), 1, {}, 0, id, 0});
        auto* runBytes = static_cast<BYTE*>(QDXAlloc(DWORD(runs.size() * sizeof(QDXParagraphRun))));
        std::memcpy(runBytes, runs.data(), runs.size() * sizeof(QDXParagraphRun));
        auto* characters = static_cast<BYTE*>(QDXAlloc(DWORD(aRuns.size() * 2)));
        std::memset(characters, 'a', aRuns.size() * 2);
        auto* paragraph = new CQDXParagraph();
        paragraph->SetData(block);
        paragraph->SetText(runBytes, DWORD(runs.size() * sizeof(QDXParagraphRun)), characters, DWORD(aRuns.size() * 2));
        return Add(paragraph);
    }
    // A text box of the paragraphs with a ruler of two levels and a tab stop.
    DWORD TextBox(const std::vector<DWORD>& aParagraphs)
    {
        auto* ruler = new CQDXRuler();
        QDXRulerBlock rb{};
        rb.levelCount = 2, rb.tabCount = 1;
        ruler->SetData(rb);
        const QDXRulerLevel levels[2] = {{0, 360}, {360, 720}};
        const QDXRulerTab tab{1, 0, 1440};
        auto* levelBytes = static_cast<BYTE*>(QDXAlloc(sizeof(levels)));
        std::memcpy(levelBytes, levels, sizeof(levels));
        auto* tabBytes = static_cast<BYTE*>(QDXAlloc(sizeof(tab)));
        std::memcpy(tabBytes, &tab, sizeof(tab));
        ruler->SetLevels(levelBytes, sizeof(levels), tabBytes, sizeof(tab));
        QDXTextBoxBlock block{};
        block.rulerId = Add(ruler);
        block.paragraphCount = WORD(aParagraphs.size());
        auto* box = new CQDXTextBox();
        box->SetData(block);
        auto* ids = static_cast<BYTE*>(QDXAlloc(DWORD(aParagraphs.size() * 4)));
        std::memcpy(ids, aParagraphs.data(), aParagraphs.size() * 4);
        box->SetParagraphIds(ids, DWORD(aParagraphs.size() * 4));
        return Add(box);
    }
    // A text-only shape (a boxed auto shape with neither fill nor line) holding the text box.
    CQDXShapeGroup* Text(DWORD aTextBox, int aX, int aY, int aWidth, int aHeight, BYTE aFlags = 0, WORD aOrder = 0)
    {
        auto* shape = new CQDXShapeAutoBoxedShape();
        const BYTE pair[2] = {1, 0};
        shape->SetAutoShapeType(pair);
        shape->SetTextBoxId(aTextBox);
        shape->SetShapeFlags(aFlags);
        return Group(shape, aX, aY, aWidth, aHeight, aOrder);
    }

    // The state a player gives a group without effects: where its bounds are, unturned, opaque.
    static void Place(CQDXShapeGroup* aGroup, BYTE aTransparency = 0, WORD aRotation = 0, int aWidth = 0,
                      int aHeight = 0)
    {
        QDXRect b{};
        aGroup->GetBoundRect(&b);
        QDXDrawState& s = aGroup->GetCurrentState();
        s.left = b.left, s.top = b.top;
        s.width = aWidth != 0 ? aWidth : b.right - b.left;
        s.height = aHeight != 0 ? aHeight : b.bottom - b.top;
        s.refX = s.width / 2, s.refY = s.height / 2;
        s.centerX = s.left + s.width / 2, s.centerY = s.top + s.height / 2;
        s.rotation = aRotation;
        s.transparency = aTransparency;
    }

private:
    CQDXDocument m_document;
    CQDXPage* m_page = nullptr;
};
