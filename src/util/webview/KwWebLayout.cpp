/*
 * Breaks each block's text into lines that fit a width and works out the size of the whole page.
 * Lay walks the blocks from top to bottom, using FontOf and Measure, and replaces the lines and
 * the block index of the previous call. Measure adds up single-character advances, which Advance
 * asks of the drawing layer once per font and then keeps, so laying out again at another width is
 * mostly table lookups.
 */
#include "internal/KwWebLayout.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace {

// Every page text in one face (WenQuanYi through the face table, which has Latin and CJK alike).
constexpr char16_t kFace[] = u"SimSun";
constexpr int kBodyHeight = 16;
constexpr int kHeadingHeight = 24;
constexpr int kBlockGap = 8;

bool IsSpace(char16_t aChar)
{
    return aChar == u' ';
}

} // namespace

CKwWebLayout::CKwWebLayout()
{
    m_dc = CreateCompatibleDC(nullptr);
    m_body = CreateFontW(-kBodyHeight, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, kFace);
    m_heading = CreateFontW(-kHeadingHeight, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, kFace);
}

CKwWebLayout::~CKwWebLayout()
{
    if (m_dc != nullptr)
        DeleteDC(m_dc);
    if (m_body != nullptr)
        DeleteObject(m_body);
    if (m_heading != nullptr)
        DeleteObject(m_heading);
}

HFONT CKwWebLayout::FontOf(const CKwHtmlBlock& aBlock) const
{
    return aBlock.m_heading != 0 ? m_heading : m_body;
}

int CKwWebLayout::Advance(HFONT aFont, char16_t aChar) const
{
    // A table is filled with 65,536 entries of -1 at its font's first use. A width of 0 counts as
    // measured, since only negative entries are asked for again.
    std::vector<int>& advances = aFont == m_heading ? m_headingAdvances : m_bodyAdvances;
    if (advances.empty())
        advances.assign(0x10000, -1);
    if (advances[aChar] >= 0)
        return advances[aChar];
    int width = 0;
    if (m_dc != nullptr) {
        HGDIOBJ old = SelectObject(m_dc, aFont);
        SIZE size = {};
        GetTextExtentPoint32W(m_dc, &aChar, 1, &size);
        SelectObject(m_dc, old);
        width = size.cx;
    }
    advances[aChar] = width;
    return width;
}

int CKwWebLayout::Measure(HFONT aFont, const char16_t* aText, size_t aCount) const
{
    // Measuring every line's text again with the drawing layer costs a page tens of milliseconds; the advances of
    // the characters it has are few.
    long long width = 0;
    for (size_t i = 0; i < aCount; ++i)
        width += Advance(aFont, aText[i]);
    return static_cast<int>(std::min<long long>(width, 0x3FFFFFFF));
}

void CKwWebLayout::Lay(const CKwHtmlPage& aPage, int aWidth)
{
    m_lines.clear();
    m_firstLine.clear();
    const int room = std::max(aWidth - 2 * kMargin, 1);
    int y = kMargin;
    int widest = 0;
    for (size_t b = 0; b < aPage.m_blocks.size(); ++b) {
        const CKwHtmlBlock& block = aPage.m_blocks[b];
        // Index of the block's first line. The extra entry pushed after the loop closes the last
        // block, so LinesOf can read entry b + 1, and a block without text gets an empty range.
        m_firstLine.push_back(m_lines.size());
        const HFONT font = FontOf(block);
        const int height = block.m_heading != 0 ? kHeadingHeight + 6 : kBodyHeight + 4;
        const std::u16string& text = block.m_text;
        size_t at = 0;
        while (at < text.size()) {
            // Greedy: words (with the space before them) while they fit; a word alone on a line may overflow.
            size_t end = at;
            int width = 0;
            while (end < text.size()) {
                size_t wordEnd = end;
                while (wordEnd < text.size() && IsSpace(text[wordEnd]))
                    ++wordEnd;
                while (wordEnd < text.size() && !IsSpace(text[wordEnd]))
                    ++wordEnd;
                const int w = width + Measure(font, text.data() + end, wordEnd - end);
                // With a room of 50 and 8-pixel characters, "one two" takes "one" (24); " two"
                // would make 56, so the line is [0, 3) and the next starts at 4. The end > at test
                // lets the first word in however wide it is, so each line moves forward.
                if (w > room && end > at)
                    break;
                end = wordEnd;
                width = w;
                if (w > room)
                    break;
            }
            CKwWebLine line;
            line.m_block = b;
            line.m_begin = at;
            line.m_end = end;
            line.m_x = kMargin;
            line.m_y = y;
            line.m_width = width;
            line.m_height = height;
            m_lines.push_back(line);
            widest = std::max(widest, width);
            y += height;
            at = end;
            while (at < text.size() && IsSpace(text[at]))
                ++at;
        }
        y += kBlockGap;
    }
    m_firstLine.push_back(m_lines.size());
    m_contentWidth = widest + 2 * kMargin;
    // y already includes the gap after the last block: one body block of one line gives 8 + 20 + 8
    // + 8 = 44.
    m_contentHeight = y + kMargin;
}
