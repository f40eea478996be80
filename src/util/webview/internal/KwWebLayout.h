#pragma once
// The page's text laid out for a width with the drawing layer's metrics: lines of blocks, each line a range of its
// block's text at a place on the page. Window thread.
#include <string>
#include <vector>

#include "KwGdiTypes.h"
#include "KwHtmlReader.h"

struct CKwWebLine
{
    size_t m_block = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};

class CKwWebLayout
{
public:
    CKwWebLayout();
    ~CKwWebLayout();
    CKwWebLayout(const CKwWebLayout&) = delete;
    CKwWebLayout& operator=(const CKwWebLayout&) = delete;

    // Lays aPage out for a client area aWidth pixels wide.
    void Lay(const CKwHtmlPage& aPage, int aWidth);
    const std::vector<CKwWebLine>& Lines() const { return m_lines; }
    // The lines of block aBlock: [first, last) of Lines().
    std::pair<size_t, size_t> LinesOf(size_t aBlock) const
    {
        if (aBlock + 1 >= m_firstLine.size())
            return {m_lines.size(), m_lines.size()};
        return {m_firstLine[aBlock], m_firstLine[aBlock + 1]};
    }
    int ContentWidth() const { return m_contentWidth; }
    int ContentHeight() const { return m_contentHeight; }
    // The font of a block (headings larger and bold).
    HFONT FontOf(const CKwHtmlBlock& aBlock) const;
    // The width of aText[0, aCount) in aFont: the sum of its characters' advances, each measured once.
    int Measure(HFONT aFont, const char16_t* aText, size_t aCount) const;

    static constexpr int kMargin = 8;

private:
    int Advance(HFONT aFont, char16_t aChar) const;

    HDC m_dc;
    // By UTF-16 unit; -1 until measured.
    mutable std::vector<int> m_bodyAdvances;
    mutable std::vector<int> m_headingAdvances;
    HFONT m_body;
    HFONT m_heading;
    std::vector<CKwWebLine> m_lines;
    std::vector<size_t> m_firstLine;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
};
