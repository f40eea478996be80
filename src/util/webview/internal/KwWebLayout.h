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
    int ContentWidth() const { return m_contentWidth; }
    int ContentHeight() const { return m_contentHeight; }
    // The font of a block (headings larger and bold).
    HFONT FontOf(const CKwHtmlBlock& aBlock) const;
    // The width of aText[0, aCount) in aFont.
    int Measure(HFONT aFont, const char16_t* aText, size_t aCount) const;

    static constexpr int kMargin = 8;

private:
    HDC m_dc;
    HFONT m_body;
    HFONT m_heading;
    std::vector<CKwWebLine> m_lines;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
};
