/*
 * Stores, compares and links the text of a shape: text boxes, their rulers and their paragraphs.
 * Each record's ReadBody takes the fields in the order its WriteBody puts them, counts before
 * lists. After loading, SetOwnerShape starts the linking: it finds the paragraphs by id on the
 * document's lookup page and calls SetTextBox, which collects the run texts and works out the
 * paragraph's bounds. CalcBounds then joins those bounds, so it needs the linking done first.
 * Bounds are kept once they are not zero.
 */
#include "records/QDXTextBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXFormats.h"
#include "records/QDXText.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
// Without a document there is no page; the lookups below then find nothing instead of failing.
CQDXPage* PageOf(CQDXDocument* aDocument)
{
    return aDocument != nullptr ? aDocument->GetLookupPage() : nullptr;
}
} // namespace

// The cast is reached only after the base comparison has accepted the other object.
bool CQDXTextBox::IsEqual(CQDXIDObject* aOther)
{
    return CQDXBlockRecord::IsEqual(aOther) && m_ids.Equals(static_cast<CQDXTextBox*>(aOther)->m_ids);
}

// The list is written to the length the count calls for, not the length of the buffer, because
// ReadBody relies on the count.
void CQDXTextBox::WriteBody(CQDXArchive& aArchive)
{
    for (int32_t margin : m_block.margins)
        aArchive.WriteInt(margin);
    aArchive.WriteByte(m_block.orientation).WriteByte(m_block.wordWrap).WriteByte(m_block.horizontalAnchor);
    aArchive.WriteByte(m_block.verticalAnchor).WriteWord(m_block.paragraphCount);
    m_ids.WriteTo(aArchive, DWORD(m_block.paragraphCount) * 4);
}

bool CQDXTextBox::ReadBody(CQDXArchive& aArchive)
{
    for (int32_t& margin : m_block.margins)
        aArchive.ReadInt(margin);
    aArchive.ReadByte(m_block.orientation).ReadByte(m_block.wordWrap).ReadByte(m_block.horizontalAnchor);
    aArchive.ReadByte(m_block.verticalAnchor).ReadWord(m_block.paragraphCount);
    // The stream holds no ruler id, so a value from before the read is cleared.
    m_block.rulerId = 0;
    m_ids.Free();
    if (m_block.paragraphCount == 0)
        return true;
    if (!m_ids.ReadList(aArchive, m_block.paragraphCount, 4, "text box paragraph list")) {
        // Count and list must agree, so a failed read leaves an empty text box.
        m_block.paragraphCount = 0;
        return false;
    }
    return true;
}

// The first shape stays the owner; later calls and null are ignored.
void CQDXTextBox::SetOwnerShape(CQDXShape* aShape)
{
    if (m_pOwner != nullptr || aShape == nullptr)
        return;
    m_pOwner = aShape;
    m_paragraphs.RemoveAll();
    CQDXPage* page = PageOf(m_pDocument);
    DWORD held = m_ids.m_nLength / 4;
    for (DWORD i = 0; i < m_block.paragraphCount; ++i) {
        DWORD id = 0;
        // Ids the buffer lacks count as 0: with a count of 3 and 8 bytes held, the third paragraph
        // gets id 0. The copy avoids relying on the alignment of the byte buffer.
        if (i < held)
            std::memcpy(&id, m_ids.m_pData + 4 * i, 4);
        CQDXIDObject* found = page != nullptr ? page->GetObjectByID(id) : nullptr;
        auto* paragraph = found != nullptr && found->GetType() == 92 ? dynamic_cast<CQDXParagraph*>(found) : nullptr;
        if (paragraph != nullptr)
            paragraph->SetTextBox(this);
        // Null entries are added as well, so positions keep matching the id list: if the second of
        // three is not found, the third still has index 2.
        m_paragraphs.Add(paragraph, 0);
    }
}

// The index is checked against the stored count, and a valid one can still give null for a
// paragraph that was not found.
CQDXParagraph* CQDXTextBox::GetParagraph(int aIndex) const
{
    if (aIndex < 0 || aIndex >= int(m_block.paragraphCount))
        return nullptr;
    return m_paragraphs.GetAt(aIndex);
}

// Joins the paragraph boxes, turns the result with the shape, then adds the shadow. It returns at
// once when bounds exist already or no paragraphs are linked.
void CQDXTextBox::CalcBounds()
{
    if (m_paragraphs.GetCount() == 0 || !QDXIsRectZero(m_bounds))
        return;
    QDXRect bounds{};
    bool first = true;
    for (int i = 0; i < m_paragraphs.GetCount(); ++i) {
        CQDXParagraph* paragraph = m_paragraphs.GetAt(i);
        if (paragraph == nullptr)
            continue;
        QDXRect r{};
        paragraph->GetBounds(&r);
        // The first box is taken as it is. While the joined box has no area the next one replaces
        // it, so an empty box at some far position does not stretch the result; later empty boxes
        // are skipped.
        if (first) {
            bounds = r;
            first = false;
        } else if (bounds.bottom == bounds.top || bounds.right == bounds.left) {
            bounds = r;
        } else if (r.right > r.left && r.bottom > r.top) {
            QDXUnionRect(bounds, r);
        }
    }
    if (m_pOwner != nullptr && m_pOwner->GetRotation() != 0) {
        // Rotation is in tenths of a degree, so 900 gives about 1.5708 radians.
        double angle = double(m_pOwner->GetRotation()) * 3.14159 / 1800.0;
        double c = std::cos(angle), s = std::sin(angle);
        double cx = m_pOwner->GetCenter().x, cy = m_pOwner->GetCenter().y;
        const QDXPoint corners[4] = {{bounds.left, bounds.top},
                                     {bounds.right, bounds.top},
                                     {bounds.right, bounds.bottom},
                                     {bounds.left, bounds.bottom}};
        // The upright box around the four turned corners. A box from (100, 100) to (200, 120)
        // turned by 900 about (150, 110) becomes (140, 60) to (160, 160). The turn is about the
        // shape's centre, not the text's.
        QDXRect turned{};
        for (int i = 0; i < 4; ++i) {
            int32_t x = int32_t((corners[i].x - cx) * c - (corners[i].y - cy) * s + cx + 0.5);
            int32_t y = int32_t((corners[i].x - cx) * s + (corners[i].y - cy) * c + cy + 0.5);
            if (i == 0)
                turned = {x, y, x, y};
            else
                QDXUnionRect(turned, {x, y, x, y});
        }
        bounds = turned;
    }
    if (m_pOwner != nullptr) {
        if (CQDXShadowFormat* shadow = m_pOwner->GetShadowFormat()) {
            const QDXShadowFormatBlock& b = *shadow->GetHeader();
            // For these types the box grows to cover its copy moved by the shadow offset: 0 to 100
            // with an offset of 5 becomes 0 to 105. As this follows the turn, the offset itself is
            // not turned.
            if (b.type == 1 || b.type == 2 || b.type == 5 || b.type == 6 || b.type == 14)
                QDXUnionRect(bounds, {bounds.left + b.offsetX, bounds.top + b.offsetY, bounds.right + b.offsetX,
                                      bounds.bottom + b.offsetY});
        }
    }
    m_bounds = bounds;
}

// The counts in the block are not touched here, though WriteBody goes by them, so the caller has
// to keep them in step with the arrays.
void CQDXRuler::SetLevels(BYTE* aLevels, DWORD aLevelBytes, BYTE* aTabs, DWORD aTabBytes)
{
    m_levels.Take(aLevels, aLevelBytes);
    m_tabs.Take(aTabs, aTabBytes);
}

bool CQDXRuler::IsEqual(CQDXIDObject* aOther)
{
    if (!CQDXBlockRecord::IsEqual(aOther))
        return false;
    auto* other = static_cast<CQDXRuler*>(aOther);
    return m_levels.Equals(other->m_levels) && m_tabs.Equals(other->m_tabs);
}

// A tab takes 3 bytes in the stream, without the unused byte of the 4-byte structure. Tabs that do
// not lie wholly within the buffer are written as zeros, so the stream matches the count.
void CQDXRuler::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteWord(m_block.levelCount).WriteWord(m_block.tabCount).WriteWord(m_block.value);
    m_levels.WriteTo(aArchive, DWORD(m_block.levelCount) * 4);
    for (WORD i = 0; i < m_block.tabCount; ++i) {
        QDXRulerTab tab{};
        if ((i + 1u) * sizeof(QDXRulerTab) <= m_tabs.m_nLength)
            std::memcpy(&tab, m_tabs.m_pData + i * sizeof(QDXRulerTab), sizeof(QDXRulerTab));
        aArchive.WriteByte(tab.type).WriteWord(tab.position);
    }
}

bool CQDXRuler::ReadBody(CQDXArchive& aArchive)
{
    aArchive.ReadWord(m_block.levelCount).ReadWord(m_block.tabCount).ReadWord(m_block.value);
    m_levels.Free();
    m_tabs.Free();
    // Both lists are checked against the archive before memory is taken for them: 5 levels and 2
    // tabs need 5 * 4 + 2 * 3 = 26 bytes. A failure sets both counts to 0.
    if (!QDXCanReadList(aArchive, uint64_t(m_block.levelCount) * 4 + uint64_t(m_block.tabCount) * 3, 1, "ruler") ||
        !m_levels.ReadFrom(aArchive, DWORD(m_block.levelCount) * 4)) {
        m_block.levelCount = m_block.tabCount = 0;
        return false;
    }
    if (m_block.tabCount == 0)
        return true;
    auto* tabs = static_cast<QDXRulerTab*>(QDXAlloc(DWORD(m_block.tabCount) * sizeof(QDXRulerTab)));
    if (tabs == nullptr)
        return false;
    for (WORD i = 0; i < m_block.tabCount; ++i) {
        // Clearing the entry also gives the unused byte a fixed value, which matters when IsEqual
        // compares the buffers.
        tabs[i] = {};
        aArchive.ReadByte(tabs[i].type).ReadWord(tabs[i].position);
    }
    // The buffer owns the array from here on, so it is not freed in this method.
    m_tabs.Take(reinterpret_cast<BYTE*>(tabs), DWORD(m_block.tabCount) * sizeof(QDXRulerTab));
    return true;
}

void CQDXParagraph::SetText(BYTE* aRuns, DWORD aRunBytes, BYTE* aCharacters, DWORD aCharacterBytes)
{
    m_runs.Take(aRuns, aRunBytes);
    m_characters.Take(aCharacters, aCharacterBytes);
}

bool CQDXParagraph::IsEqual(CQDXIDObject* aOther)
{
    return CQDXBlockRecord::IsEqual(aOther) && m_runs.Equals(static_cast<CQDXParagraph*>(aOther)->m_runs);
}

// The block's unstored field and the zero byte of a run are left out. The order of the spacings,
// after, before, within, has to stay the same as in ReadBody.
void CQDXParagraph::WriteBody(CQDXArchive& aArchive)
{
    const QDXParagraphBlock& b = m_block;
    aArchive.WriteInt(b.left).WriteInt(b.top).WriteInt(b.width).WriteInt(b.height);
    aArchive.WriteByte(b.indentLevel).WriteByte(b.language).WriteByte(b.alignment).WriteByte(b.baselineAlignment);
    for (const QDXSpacing& s : {b.after, b.before, b.within})
        aArchive.WriteByte(s.rule).WriteWord(s.value);
    aArchive.WriteByte(b.textDirection).WriteByte(b.wordWrap).WriteByte(b.farEastLineBreak);
    aArchive.WriteByte(b.hangingPunctuation).WriteByte(b.bulletType).WriteByte(b.numberedStyle);
    aArchive.WriteWord(b.bulletCharacter).WriteWord(b.startValue).WriteByte(b.number).WriteDWord(b.word);
    aArchive.WriteByte(b.relativeSize).WriteBytes(b.bulletColor, 3).WriteDWord(b.bulletTextId);
    aArchive.WriteDWord(b.characterCount).WriteWord(b.runCount);
    // Runs and characters fill their counts (zeros for what the buffers lack), so the record reads back whole.
    for (WORD i = 0; i < b.runCount; ++i) {
        QDXParagraphRun run{};
        if ((i + 1u) * sizeof(QDXParagraphRun) <= m_runs.m_nLength)
            run = Runs()[i];
        aArchive.WriteDWord(run.start).WriteDWord(run.length).WriteBytes(run.color, 3);
        aArchive.WriteDWord(run.textId).WriteDWord(run.effectsId);
    }
    m_characters.WriteTo(aArchive, b.characterCount * 2);
}

bool CQDXParagraph::ReadBody(CQDXArchive& aArchive)
{
    QDXParagraphBlock& b = m_block;
    aArchive.ReadInt(b.left).ReadInt(b.top).ReadInt(b.width).ReadInt(b.height);
    aArchive.ReadByte(b.indentLevel).ReadByte(b.language).ReadByte(b.alignment).ReadByte(b.baselineAlignment);
    for (QDXSpacing* s : {&b.after, &b.before, &b.within})
        aArchive.ReadByte(s->rule).ReadWord(s->value);
    aArchive.ReadByte(b.textDirection).ReadByte(b.wordWrap).ReadByte(b.farEastLineBreak);
    aArchive.ReadByte(b.hangingPunctuation).ReadByte(b.bulletType).ReadByte(b.numberedStyle);
    aArchive.ReadWord(b.bulletCharacter).ReadWord(b.startValue).ReadByte(b.number).ReadDWord(b.word);
    aArchive.ReadByte(b.relativeSize).ReadBytes(b.bulletColor, 3).ReadDWord(b.bulletTextId);
    aArchive.ReadDWord(b.characterCount).ReadWord(b.runCount);
    m_runs.Free();
    m_characters.Free();
    // A run takes 19 bytes in the stream (4 + 4 + 3 + 4 + 4) against 20 in memory, so 2 runs and
    // 10 characters need 38 + 20 = 58. The sum is made in 64 bits so that large counts cannot wrap
    // round, and a failure clears both counts.
    if (!QDXCanReadList(aArchive, uint64_t(b.runCount) * 19 + uint64_t(b.characterCount) * 2, 1, "paragraph")) {
        b.runCount = 0;
        b.characterCount = 0;
        return false;
    }
    if (b.runCount > 0) {
        auto* runs = static_cast<QDXParagraphRun*>(QDXAlloc(DWORD(b.runCount) * sizeof(QDXParagraphRun)));
        if (runs == nullptr)
            return false;
        for (WORD i = 0; i < b.runCount; ++i) {
            runs[i] = {};
            aArchive.ReadDWord(runs[i].start).ReadDWord(runs[i].length).ReadBytes(runs[i].color, 3);
            aArchive.ReadDWord(runs[i].textId).ReadDWord(runs[i].effectsId);
        }
        m_runs.Take(reinterpret_cast<BYTE*>(runs), DWORD(b.runCount) * sizeof(QDXParagraphRun));
    }
    return m_characters.ReadFrom(aArchive, b.characterCount * 2);
}

CQDXPage* CQDXParagraph::ReferencePage()
{
    return PageOf(m_pDocument);
}

// The first box is kept. The texts must be resolved before GetBounds, which measures them, and the
// centre for the draw state follows from those bounds: 100 to 301 gives 200. The 64-bit difference
// keeps extreme coordinates from overflowing.
void CQDXParagraph::SetTextBox(CQDXTextBox* aBox)
{
    if (m_pTextBox != nullptr || aBox == nullptr)
        return;
    m_pTextBox = aBox;
    InitializeText();
    GetBounds(&m_bounds);
    m_drawState.centerX = int32_t(m_bounds.left + (int64_t(m_bounds.right) - m_bounds.left) / 2);
    m_drawState.centerY = int32_t(m_bounds.top + (int64_t(m_bounds.bottom) - m_bounds.top) / 2);
}

// Finds the bullet and run texts by id and points them back to this paragraph. Id 0, an unknown id
// or an object of another type gives no text.
void CQDXParagraph::InitializeText()
{
    CQDXPage* page = ReferencePage();
    auto textById = [page](DWORD aId) -> CQDXText* {
        CQDXIDObject* found = page != nullptr && aId != 0 ? page->GetObjectByID(aId) : nullptr;
        return found != nullptr && found->GetType() == 5 ? dynamic_cast<CQDXText*>(found) : nullptr;
    };
    if (m_block.bulletTextId != 0) {
        m_pBullet = textById(m_block.bulletTextId);
        if (m_pBullet != nullptr)
            m_pBullet->SetParagraph(this);
    } else {
        QDXTrace("CQDXParagraph::InitializeText.BulletType:%ld,NumberedStyle:%ld", long(m_block.bulletType),
                 long(m_block.numberedStyle));
    }
    // Emptied first so that a repeated call does not list the texts twice.
    m_runTexts.RemoveAll();
    // Goes by the whole runs in the buffer, not by the stored count. Runs without a text are left
    // out, so an index into m_runTexts can differ from the run's own index.
    DWORD held = m_runs.m_nLength / sizeof(QDXParagraphRun);
    for (DWORD i = 0; i < held; ++i) {
        if (CQDXText* text = textById(Runs()[i].textId)) {
            text->SetParagraph(this);
            m_runTexts.Add(text, 0);
        }
    }
}

// Measures once, when the bounds are still zero and there are run texts, and returns the kept
// rectangle afterwards. Without run texts the result stays zero.
void CQDXParagraph::GetBounds(QDXRect* aOut)
{
    if (QDXIsRectZero(m_bounds) && m_runTexts.GetCount() > 0) {
        QDXRect r{};
        m_runTexts.GetAt(0)->GetBoundRect(&r);
        for (int i = 1; i < m_runTexts.GetCount(); ++i) {
            QDXRect other{};
            m_runTexts.GetAt(i)->GetBoundRect(&other);
            QDXUnionRect(r, other);
        }
        // Runs of no width borrow the paragraph's stored width; this precedes the bullet, whose
        // box would otherwise hide the missing width.
        if (r.left == r.right)
            r.right = r.left + m_block.width;
        if (m_pBullet != nullptr) {
            QDXRect bullet{};
            m_pBullet->GetBoundRect(&bullet);
            QDXUnionRect(r, bullet);
        }
        // Adds a margin of 1/32 of the size on each side: a width of 320 gives 10 left and right,
        // one below 32 gives none.
        int32_t dx = int32_t((int64_t(r.right) - r.left) >> 5), dy = int32_t((int64_t(r.bottom) - r.top) >> 5);
        m_bounds = {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
    }
    if (aOut != nullptr)
        *aOut = m_bounds;
}

void CQDXParagraph::GetFirstRunColor(BYTE aOut[3])
{
    // White is the answer when there is no first run text.
    aOut[0] = aOut[1] = aOut[2] = 255;
    if (CQDXText* first = m_runTexts.GetAt(0))
        first->GetTextColor(aOut);
}
